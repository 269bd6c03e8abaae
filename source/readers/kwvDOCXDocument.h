#pragma once

// The DOCX and DOTX document type of the document framework and its page: a document laid out completely
// at load, each page drawn from the items laid out for it, turned and fitted like every other page type.

#include <map>
#include <memory>

#include "Lists.h"
#include "kwWordDocumentHandler.h"
#include "kwPageElements.h"
#include "kwWordDOMPage.h"
#include "kwvClasses.h"

namespace kw {

class Metafile;
class TkwDOCXDocumentHandler;
class TkwWordDocumentHandler;
class TkwSection;
class TkwvDOCXDocument;

// One laid-out page of a word-processing document. Its lists refer to items of the document's pages and
// sections; the document outlives its pages. The page's recording is made on the first Draw and kept. Not
// thread-safe.
class TkwvDOCXPage : public TkwBasePage, public IkwReleasableDrawing {
 public:
  explicit TkwvDOCXPage(TkwBaseDocument* document);
  ~TkwvDOCXPage() override;

  // The paragraphs and tables laid out on the page (not owned).
  TkwDocItemList& GetPageElements() override { return FDomElements; }
  TkwDocItemList& GetDomElements() noexcept { return FDomElements; }
  // The drawables in painting order (not owned).
  TkwDocItemList& GetDrawables() noexcept { return FPageElements; }
  // In the document's measurement unit.
  TkwPageSize GetPageSize() override;
  // Pixels at 96 per inch.
  void SetPageSize(const TkwPageSize& value) noexcept { FPageSize = value; }
  // Fills (0, 0, width, height) white and draws the page turned clockwise by rotation and fitted to it; a
  // rotation other than the seven page rotations leaves it white. The resolutions are not used.
  using TkwBasePage::Draw;
  void Draw(Canvas& canvas, int width, int height, int xDPI, int yDPI, int rotation) override;
  void ReleaseDrawing() noexcept override;

 private:
  void Record();

  TkwBaseDocument* FDocument;
  TkwDocItemList FDomElements;
  TkwDocItemList FPageElements;
  TkwPageSize FPageSize{};
  std::unique_ptr<Metafile> FRecording;
};

// Wraps each laid-out page of a flow document (handler.GetPage(1..PageCount)) in a page of the document
// type, numbered from 1, in place of what pages held.
template <typename TPage, typename THandler>
void WrapLaidOutPages(TkwBaseDocument* document, const THandler& handler,
                      std::map<int, std::unique_ptr<TPage>>& pages) {
  pages.clear();
  for (int index = 1; index <= handler.GetPageCount(); ++index) {
    TkwWordPage& laidOut = *handler.GetPage(index);
    auto page = std::make_unique<TPage>(document);
    page->SetPageSize(laidOut.GetPageSize());
    for (TkwDocItem* item : laidOut.GetPageElements()) page->GetDrawables().Add(item);
    for (TkwDocItem* item : laidOut.GetPageRawElements()) page->GetDomElements().Add(item);
    page->SetPageNumber(index);
    pages[index] = std::move(page);
  }
}

// What the word-processing document types share: the loaded model (the handler with the document context
// and laid-out pages, the sections with the body and the header and footer items) and the pages made from
// it. A new load replaces all of it. Not thread-safe.
class TkwvWordDocument : public TkwBaseDocument {
 public:
  TkwvWordDocument();
  ~TkwvWordDocument() override;

  // Null outside 1..PageCount.
  TkwPage* GetPage(int index) override;
  // 0 before a load.
  int GetPageCount() override;
  const ObjectList<TkwSection>& GetSections() const noexcept { return FSections; }

 protected:
  // Marks the document loaded, frees the previous model and loads through the handler: from the stream
  // when there is one, else from the file.
  void Load(std::unique_ptr<TkwWordDocumentHandler> handler, Stream* stream, const UnicodeString& fileName);
  TkwWordDocumentHandler* GetHandler() const noexcept { return FHandler.get(); }
  virtual std::unique_ptr<TkwvDOCXPage> NewPage() { return std::make_unique<TkwvDOCXPage>(this); }

 private:
  // Frees pages, sections and handler, in that order.
  void ReleaseModel() noexcept;
  void BuildPageCache();

  // Freed by ReleaseModel in the order pages, sections, handler: each refers to the next.
  std::unique_ptr<TkwWordDocumentHandler> FHandler;
  ObjectList<TkwSection> FSections;
  std::map<int, std::unique_ptr<TkwvDOCXPage>> FPageCollection;
};

// Opens DOCX and DOTX files.
class TkwvDOCXDocument : public TkwvWordDocument {
 public:
  static TkwEngineCapabilities GetEngineCapabilities() { return {TkwEngineCapability::ecOpen}; }

  // A missing or unreadable file, or one that is neither a DOCX package nor a zip archive, is declined
  // without loading and without an error; an encrypted package raises EDOCXExceptions.
  void LoadFromFile(const UnicodeString& fileName, const UnicodeString& password) override;
  // With freeStream the document takes the stream and frees it, also when loading fails.
  void LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) override;

  TkwDOCXDocumentHandler* GetDOCHandler() const noexcept;

 private:
  void TakeDocumentInfo();
};

}  // namespace kw
