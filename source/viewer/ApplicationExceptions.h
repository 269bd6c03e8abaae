#pragma once

// The application's answer to an exception that reached an event handler: by default a message box with the
// exception's text, after which the event loop goes on. Code that Qt calls back (slots, event filters,
// widget handlers) catches at its own boundary and hands the exception here, since Qt's widget libraries
// are built without exception support and must not be unwound through. A file that could not be opened
// (ExkwDocumentNotOpened) is told in the user's words, naming the file, with the library's text as detail.
// User-interface thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "Exceptions.h"
#include "Strings.h"

namespace kw {

// Why a file did not open, as the user is told.
enum class TkwOpenFailure : std::uint8_t {
  ofUnsupported,    // no document type reads files of its kind
  ofDamaged,        // its document type could not read it
  ofUnreadable,     // the file could not be read at all
  ofWrongPassword,  // every allowed password attempt failed
  ofNeedsPassword,  // a password is needed and nobody could be asked for it
  ofEncrypted,      // encrypted in a way that cannot be read
  ofTooLarge,       // pages too large to lay out
  ofWordVersion,    // a Word document of a version before Word 97
};

inline constexpr const char* kMsgDocumentNotOpened = "The document could not be opened";

// A file that did not open: its name, the reason, and the library's own message as detail (empty when
// there is none).
class ExkwDocumentNotOpened : public Exception {
 public:
  ExkwDocumentNotOpened(UnicodeString fileName, TkwOpenFailure reason, std::string detail = {})
      : Exception(kMsgDocumentNotOpened),
        FFileName(std::move(fileName)),
        FReason(reason),
        FDetail(std::move(detail)) {}
  const UnicodeString& GetFileName() const noexcept { return FFileName; }
  TkwOpenFailure GetReason() const noexcept { return FReason; }
  const std::string& GetDetail() const noexcept { return FDetail; }

 private:
  UnicodeString FFileName;
  TkwOpenFailure FReason;
  std::string FDetail;
};

inline constexpr const char* kMsgPagesNotRead = "Pages of the document could not be read";

// A page of an open document that could not be drawn: the document's file name (empty for a stream), the
// first such page and the library's message as detail.
class ExkwPagesNotRead : public Exception {
 public:
  ExkwPagesNotRead(UnicodeString fileName, int page, std::string detail)
      : Exception(kMsgPagesNotRead), FFileName(std::move(fileName)), FPage(page), FDetail(std::move(detail)) {}
  const UnicodeString& GetFileName() const noexcept { return FFileName; }
  int GetPage() const noexcept { return FPage; }
  const std::string& GetDetail() const noexcept { return FDetail; }

 private:
  UnicodeString FFileName;
  int FPage;
  std::string FDetail;
};

inline constexpr const char* kMsgDocumentRepaired = "The document was damaged and has been repaired";

// A file that opened although it was damaged: told once after the load, naming the file (empty for a stream).
class ExkwDocumentRepaired : public Exception {
 public:
  explicit ExkwDocumentRepaired(UnicodeString fileName)
      : Exception(kMsgDocumentRepaired), FFileName(std::move(fileName)) {}
  const UnicodeString& GetFileName() const noexcept { return FFileName; }

 private:
  UnicodeString FFileName;
};

// The reason a load that raised `error` gives the user.
TkwOpenFailure ClassifyOpenFailure(const std::exception& error);

// The parts of the message about a file that did not open: "“name.pdf” could not be opened.", the reason
// in a sentence, and the detail.
struct TkwOpenFailureText {
  UnicodeString Title;
  UnicodeString Reason;
  UnicodeString Detail;
};
TkwOpenFailureText DescribeOpenFailure(const ExkwDocumentNotOpened& error);
// "Some pages of “name.pdf” could not be read.", what the user sees of them, and the detail.
TkwOpenFailureText DescribePagesNotRead(const ExkwPagesNotRead& error);
// "“name.pdf” is damaged.", and that it was repaired to show what could be read.
TkwOpenFailureText DescribeDocumentRepaired(const ExkwDocumentRepaired& error);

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
