#pragma once

// Runs the whole load of a Word 97-2003 document: package, parser set, styles into the document context,
// the story items, then the layout engine, which lays every page out at once. The package, the parsers and
// the engine live only during a load; ownership of the rest as for every word-processing handler. Not
// thread-safe.

#include "Streams.h"
#include "kwWordDocumentHandler.h"

namespace kw {

class TkwDOCDocumentHandler : public TkwWordDocumentHandler {
 public:
  using TkwWordDocumentHandler::TkwWordDocumentHandler;
  using TkwWordDocumentHandler::LoadDocument;
  // Raises EDOCXExceptions for files that cannot be shown (encrypted, older formats) and what the readers
  // raise for damaged ones. A failed load leaves no pages.
  void LoadDocument(Stream& stream) override;
};

}  // namespace kw
