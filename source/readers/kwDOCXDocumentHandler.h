#pragma once

// Runs the whole load of a DOCX or DOTX document: package, parser set, styles and lists into the document
// context, then the layout engine, which lays every page out at once. The package, the parsers and the
// engine live only during a load; ownership of the rest as for every word-processing handler. Not
// thread-safe.

#include <memory>

#include "Streams.h"
#include "kwWordDocumentHandler.h"

namespace kw {

class TkwWordDocumentInfo;

inline constexpr const char* kMsgNoMainDocument = "The package holds no main document";

class TkwDOCXDocumentHandler : public TkwWordDocumentHandler {
 public:
  explicit TkwDOCXDocumentHandler(TkwBaseDocumentHandler* document);
  ~TkwDOCXDocumentHandler() override;

  using TkwWordDocumentHandler::LoadDocument;
  // Raises EDOCXExceptions for an encrypted package or a package without a main document, EZipError for
  // bytes that are not a zip archive, and what the readers raise for damaged parts. A failed load leaves
  // no pages.
  void LoadDocument(Stream& stream) override;

  // The core properties of the last load; null when the package has none.
  std::unique_ptr<TkwWordDocumentInfo> TakeDocumentInfo() noexcept;
  // An encrypted package is a compound file holding an EncryptedPackage stream instead of a zip archive:
  // raises EDOCXExceptions ("encrypted document") for one. Other streams pass, at the position they had.
  static void RefuseEncryptedPackage(Stream& stream);

 private:
  std::unique_ptr<TkwWordDocumentInfo> FDocumentInfo;
};

}  // namespace kw
