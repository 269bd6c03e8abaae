#pragma once

// Runs the whole load of an RTF document: the parser set over the input, then the layout engine, which lays
// every page out at once.
//
// Ownership: the handler owns the document context and the laid-out pages, each page owning the drawables
// made for it. The sections, which own the body the pages point into, stay here until the document type
// takes them (TakeSections); whoever holds them must free the pages first (ReleasePages) and the context
// last. Each load replaces pages, sections and context. Not thread-safe.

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

class TkwRTFDocumentHandler : public TObject {
 public:
  // document: the document type the loaded context belongs to; may be null.
  explicit TkwRTFDocumentHandler(TkwBaseDocumentHandler* document);
  ~TkwRTFDocumentHandler() override;
  TkwRTFDocumentHandler(const TkwRTFDocumentHandler&) = delete;
  TkwRTFDocumentHandler& operator=(const TkwRTFDocumentHandler&) = delete;

  // Raises EFOpenError for a file that cannot be opened. The file stays open until the next load.
  void LoadDocument(const UnicodeString& fileName);
  // Any input is read as RTF. Raises what reading the stream raises; a failed load leaves no pages.
  void LoadDocument(Stream& stream);

  bool GetIsLoaded() const noexcept { return FIsLoaded; }
  // 0 before a load.
  int GetPageCount() const noexcept { return static_cast<int>(FPages.size()); }
  // The laid-out page with that 1-based number; null outside 1..PageCount.
  TkwWordPage* GetPage(int index) const noexcept;
  // The drawables of that page (not owned); empty outside 1..PageCount.
  TkwDocItemList GetPageElements(int index) const;

  // The sections of the last load, with the body; the caller owns them from now on.
  ObjectList<TkwSection> TakeSections() noexcept;
  // Frees the laid-out pages.
  void ReleasePages() noexcept;

  TkwDocumentMediator& GetMediator() const noexcept { return *FMediator; }
  UnicodeString GetFileName() const { return {}; }

 private:
  // Pages, then sections, then the context: each refers to the next.
  void ReleaseModel() noexcept;

  TkwBaseDocumentHandler* FDocument;
  std::unique_ptr<Stream> FStream;
  UnicodeString FFilename;
  bool FIsLoaded = false;
  std::vector<std::unique_ptr<TkwWordPage>> FPages;
  ObjectList<TkwSection> FSections;
  std::unique_ptr<TkwDocumentMediator> FMediator;
};

}  // namespace kw
