#pragma once

// The RTF document type of the document framework: a document laid out completely at load, each page
// drawn from the items laid out for it. Reading only.

#include <map>
#include <memory>

#include "Lists.h"
#include "kwvClasses.h"
#include "kwvDOCXDocument.h"

namespace kw {

class TkwRTFDocumentHandler;
class TkwSection;

// One laid-out page: the drawing of the flow document pages.
class TkwRTFPage : public TkwvDOCXPage {
 public:
  using TkwvDOCXPage::TkwvDOCXPage;
};

// Opens RTF files. The document owns the whole loaded model: the handler (document context and laid-out
// pages), the sections with the body, and its pages. A new load replaces all of it. Not thread-safe.
class TkwRTFDocument : public TkwBaseDocument {
 public:
  TkwRTFDocument();
  ~TkwRTFDocument() override;

  static TkwEngineCapabilities GetEngineCapabilities() { return {TkwEngineCapability::ecOpen}; }

  // Null outside 1..PageCount.
  TkwPage* GetPage(int index) override;
  // 0 before a load.
  int GetPageCount() override;
  // Any file is read as RTF; the password is not used. Raises EFOpenError for a file that cannot be opened.
  void LoadFromFile(const UnicodeString& fileName, const UnicodeString& password) override;
  // With freeStream the document takes the stream and frees it, also when loading fails.
  void LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) override;

  TkwRTFDocumentHandler* GetRTFHandler() const noexcept { return FRTFHandler.get(); }
  const ObjectList<TkwSection>& GetSections() const noexcept { return FSections; }

 private:
  // Frees pages, sections and handler, in that order.
  void ReleaseModel() noexcept;
  void ReadPages();

  std::unique_ptr<TkwRTFDocumentHandler> FRTFHandler;
  ObjectList<TkwSection> FSections;
  std::map<int, std::unique_ptr<TkwRTFPage>> FPageCollection;
};

}  // namespace kw
