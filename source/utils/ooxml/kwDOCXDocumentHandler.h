#pragma once

// Runs the whole load of a DOCX or DOTX document: package, parser set, styles and lists into the document
// context, then the layout engine, which lays every page out at once.
//
// Ownership: the handler owns the document context (styles, lists, resources) and the laid-out pages, each
// page owning the drawables made for it. The sections, which own the body and the header and footer items
// the pages point into, stay here until the document type takes them (TakeSections); whoever holds them
// must free the pages first (ReleasePages) and the context last. The package, the parsers and the engine
// live only during a load. Each load replaces pages, sections and context. Not thread-safe.

#include <memory>
#include <vector>

#include "Lists.h"
#include "Object.h"
#include "Streams.h"
#include "kwClasses.h"

namespace kw {

class TkwDocumentMediator;
class TkwSection;
class TkwWordDocumentInfo;
class TkwWordPage;

inline constexpr const char* kMsgNoMainDocument = "The package holds no main document";

class TkwDOCXDocumentHandler : public TObject {
 public:
  // document: the document type the loaded context belongs to; may be null.
  explicit TkwDOCXDocumentHandler(TkwBaseDocumentHandler* document);
  ~TkwDOCXDocumentHandler() override;
  TkwDOCXDocumentHandler(const TkwDOCXDocumentHandler&) = delete;
  TkwDOCXDocumentHandler& operator=(const TkwDOCXDocumentHandler&) = delete;

  // Raises ExFileNotFound or ExFileOpenError for a file that is missing or cannot be opened; then as the
  // stream form. The file stays open until the next load or the handler goes.
  void LoadDocument(const UnicodeString& fileName);
  // Raises EDOCXExceptions for an encrypted package or a package without a main document, EZipError for
  // bytes that are not a zip archive, and what the readers raise for damaged parts. A failed load leaves
  // no pages.
  void LoadDocument(Stream& stream);

  int GetPageCount() const noexcept { return static_cast<int>(FPages.size()); }
  // The laid-out page with that 1-based number; null outside 1..PageCount.
  TkwWordPage* GetPage(int index) const noexcept;
  // The drawables of that page (not owned); empty outside 1..PageCount.
  TkwDocItemList GetPageElements(int index) const;
  // Pixels at 96 per inch; the same for every document.
  static TkwPageSize GetPageSize() noexcept { return {1122, 794}; }

  // The sections of the last load, with the body; the caller owns them from now on.
  ObjectList<TkwSection> TakeSections() noexcept;
  // The core properties of the last load; null when the package has none.
  std::unique_ptr<TkwWordDocumentInfo> TakeDocumentInfo() noexcept;
  // An encrypted package is a compound file holding an EncryptedPackage stream instead of a zip archive:
  // raises EDOCXExceptions ("encrypted document") for one. Other streams pass, at the position they had.
  static void RefuseEncryptedPackage(Stream& stream);
  // Frees the laid-out pages.
  void ReleasePages() noexcept;

  TkwDocumentMediator& GetMediator() const noexcept { return *FMediator; }
  // Saving is not offered.
  UnicodeString GetFileName() const { return {}; }
  void SaveDocument(Stream&) {}
  void SaveDocument(const UnicodeString&) {}

 private:
  // Pages, then sections, then the context: each refers to the next.
  void ReleaseModel() noexcept;

  TkwBaseDocumentHandler* FDocument;
  std::unique_ptr<Stream> FStream;
  UnicodeString FFilename;
  std::vector<std::unique_ptr<TkwWordPage>> FPages;
  ObjectList<TkwSection> FSections;
  std::unique_ptr<TkwWordDocumentInfo> FDocumentInfo;
  std::unique_ptr<TkwDocumentMediator> FMediator;
};

}  // namespace kw
