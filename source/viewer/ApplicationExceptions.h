#pragma once

// The application's answer to an exception that reached an event handler: by default a message box with the
// exception's text, after which the event loop goes on. Code that Qt calls back (slots, event filters,
// widget handlers) catches at its own boundary and hands the exception here, since Qt's widget libraries
// are built without exception support and must not be unwound through. User-interface thread only.

#include <exception>
#include <functional>

namespace kw {

using TkwExceptionHandler = std::function<void(const std::exception& error)>;

// Replaces the handler (an empty one restores the message box) and answers the previous one. Tests install
// a recording handler so that nothing blocks.
TkwExceptionHandler SetApplicationExceptionHandler(TkwExceptionHandler handler);

void HandleApplicationException(const std::exception& error);

// Runs `body`, handing any std::exception it raises to HandleApplicationException.
template <typename TBody>
void GuardEventHandler(TBody&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    HandleApplicationException(error);
  }
}

}  // namespace kw
