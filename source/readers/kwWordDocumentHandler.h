#pragma once

// What the word-processing document handlers share: the file road, the laid-out pages and the sections,
// the document context, and the layout of a parsed document.
//
// Ownership: the handler owns the document context (styles, lists, resources) and the laid-out pages, each
// page owning the drawables made for it. The sections, which own the body and the header and footer items
// the pages point into, stay here until the document type takes them (TakeSections); whoever holds them
// must free the pages first (ReleasePages) and the context last. Each load replaces pages, sections and
// context. Not thread-safe.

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
class TkwWordParser;

class TkwWordDocumentHandler : public TObject {
 public:
  // document: the document type the loaded context belongs to; may be null.
  explicit TkwWordDocumentHandler(TkwBaseDocumentHandler* document);
  ~TkwWordDocumentHandler() override;
  TkwWordDocumentHandler(const TkwWordDocumentHandler&) = delete;
  TkwWordDocumentHandler& operator=(const TkwWordDocumentHandler&) = delete;

  // Raises ExFileNotFound or ExFileOpenError for a file that is missing or cannot be opened; then as the
  // stream form. The file stays open until the next load or the handler goes.
  void LoadDocument(const UnicodeString& fileName);
  // A failed load leaves no pages.
  virtual void LoadDocument(Stream& stream) = 0;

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

 protected:
  // Frees the last load's model and makes a new context for the next one.
  TkwDocumentMediator& RenewModel();
  // Lays out the parsed document; its pages and sections become the handler's.
  void LayOut(TkwWordParser& parser);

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
