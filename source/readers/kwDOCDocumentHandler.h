#pragma once

// Runs the whole load of a Word 97-2003 document: package, parser set, styles into the document context,
// the story items, then the layout engine, which lays every page out at once.
//
// Ownership as for the other word-processing handlers: the handler owns the document context and the
// laid-out pages; the sections, which own the body the pages point into, stay here until the document type
// takes them (TakeSections), and whoever holds them frees the pages first (ReleasePages) and the context
// last. The package, the parsers and the engine live only during a load. Not thread-safe.

#include <memory>
#include <vector>

#include "Lists.h"
#include "Object.h"
#include "Streams.h"
#include "kwClasses.h"

namespace kw {

class TkwDocumentMediator;
class TkwSection;
class TkwWordPage;

class TkwDOCDocumentHandler : public TObject {
 public:
  // document: the document type the loaded context belongs to; may be null.
  explicit TkwDOCDocumentHandler(TkwBaseDocumentHandler* document);
  ~TkwDOCDocumentHandler() override;
  TkwDOCDocumentHandler(const TkwDOCDocumentHandler&) = delete;
  TkwDOCDocumentHandler& operator=(const TkwDOCDocumentHandler&) = delete;

  // Raises ExFileNotFound or ExFileOpenError for a file that is missing or cannot be opened; then as the
  // stream form. The file stays open until the next load or the handler goes.
  void LoadDocument(const UnicodeString& fileName);
  // Raises EDOCXExceptions for files that cannot be shown (encrypted, older formats) and what the readers
  // raise for damaged ones. A failed load leaves no pages.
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
  std::unique_ptr<TkwDocumentMediator> FMediator;
};

}  // namespace kw
