#pragma once

// The PDF document type of the document framework and its page: a PDF file opened through the model's
// facade, its pages drawn for the viewer from a recording of their content.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Geometry.h"
#include "kwPageElements.h"
#include "kwvClasses.h"
#include "kwvPDAnnot.h"

namespace kw {

class Metafile;
class RecordedGraphics;
class Stream;
class TkwPDBaseObject;
class TkwPDDictionary;
class TkwPDFDocumentHandler;
class TkwPDFormField;
class TkwPDFOutline;
class TkwPDImageDevice;
class TkwPDPage;
struct TkwPDFPageText;
class TkwvPDFDocument;
namespace writer {
class TkwPDFEngine;
}

// One page of a PDF document. A page over a model page records the page's content once, on its first Draw,
// and replays that recording turned and stretched on every Draw; its owning document may drop the recording
// to keep memory within a budget, and the next Draw records again. A page whose recording would take more
// than the document's page budget keeps none: it is drawn directly from the model on every Draw, at the
// resolution of its first. A page made from a metafile (by taking
// pages from another document) draws that metafile. The model page and the facade belong to the document's
// facade and outlive the page. Not thread-safe.
class TkwvPDFPage : public TkwBasePage, public IkwReleasablePageElements, public IkwReleasableDrawing {
 public:
  // An empty page.
  TkwvPDFPage();
  // Over a model page; the size in points is read now, whatever the facade's unit.
  TkwvPDFPage(TkwPDPage* page, TkwPDFDocumentHandler* handler);
  // From a metafile; pageSize is in pixels at 96 per inch. The caller sets the document.
  TkwvPDFPage(std::unique_ptr<Metafile> pageEMF, const TkwPageSize& pageSize);
  ~TkwvPDFPage() override;

  // A model page: in the facade's unit, width and height exchanged for a quarter-turned page. A page from a
  // metafile: in the document's unit (pixels without a document).
  TkwPageSize GetPageSize() override;
  // Fills (0, 0, width, height) white and draws the page turned clockwise by rotation and fitted to it; a
  // rotation other than the seven page rotations leaves it white. A model page is recorded at xDPI by yDPI
  // the first time (72 when not positive); a failing recording raises and is tried again next time.
  using TkwBasePage::Draw;
  void Draw(Canvas& canvas, int width, int height, int xDPI, int yDPI, int rotation) override;

  // The normal appearances of the annotations that print (the Print flag, not Hidden) drawn over a page drawn
  // at width x height pixels, turned as the page; an appearance that cannot be drawn is left out. Nothing for
  // a page without a model page.
  void DrawPrintableAnnots(Canvas& canvas, double width, double height);
  // As Draw at rotation 0, but fitted to width x height pixels that need not be whole, so that a page written
  // anew at the page's exact size keeps its drawing's scale. A page drawn directly (beyond its budget) and a
  // page from a metafile are drawn at whole pixels. A recording made here keeps JPEG pictures drawn whole as
  // their data, which a metafile canvas writes as it is.
  void DrawExactly(Canvas& canvas, double width, double height, int dpi);

  TkwPDPage* GetPDFPage() const noexcept { return FPDFPage; }
  // The model page's annotations; null for a page without a model page or without /Annots.
  std::vector<TkwPDAnnotPtr>* GetAnnots();
  // The same list: the form fields are its widget annotations.
  std::vector<TkwPDAnnotPtr>* GetAllFormFields() { return GetAnnots(); }
  // Hands both to the model page; nothing without one.
  void InsertAnnotation(TkwPDAnnot& annot, TkwPDAnnot* inReplyTo);
  TkwvPDFDocument* GetDocument() const noexcept { return FDocument; }
  void SetDocument(TkwvPDFDocument* value) noexcept { FDocument = value; }
  // The metafile the page was made from; owned by the page, null for a model page. A packed one is inflated
  // by this call; the pointer holds until the next Draw or PackMetafile.
  Metafile* GetMetafile();
  void SetMetafile(std::unique_ptr<Metafile> value);
  // Deflates the metafile's bytes and frees them where that saves a quarter or more (text pages do, JPEG
  // data does not), as a document holds the metafile of every page it took until it writes them. A page
  // packed before lets its inflated copy go.
  void PackMetafile();
  bool IsPacked() const noexcept { return !FPackedMetafile.empty(); }

  // The page's text elements in drawing order, made on the first call and kept until ReleasePageElements;
  // owned by the page (callers may change them in place). A page from a metafile has none. A failing run
  // raises and keeps nothing.
  TkwDocItemList& GetPageElements() override;
  void ReleasePageElements() noexcept override;

  bool HasRecording() const noexcept { return FPageEMF != nullptr; }
  // True once a recording went beyond the page budget: the page is drawn directly from then on.
  bool DrawsDirectly() const noexcept { return FDrawsDirectly; }
  // The bytes the recording takes (its serialised size, which holds images at 4 bytes a pixel); 0 without.
  std::size_t GetRecordingSize() const noexcept { return FRecordingSize; }
  // Frees the recording; the next Draw records the page again.
  void DropRecording() noexcept;
  // The same: a conversion that has drawn the page lets go of its recording (and the pictures it holds).
  void ReleaseDrawing() noexcept override { DropRecording(); }

 private:
  friend class TkwvPDFDocument;

  // forWriting: the recording is made for a writer, which keeps JPEG pictures drawn whole as their data.
  void Record(int xDPI, int yDPI, bool forWriting = false);
  void DrawDirectly(Canvas& canvas, int width, int height, int rotation);
  void DrawMetafile(Canvas& canvas, int width, int height, int rotation);

  TkwPDPage* FPDFPage = nullptr;
  TkwPageSize FPageSize{};  // points
  TkwPDFDocumentHandler* FPDFDocumentHandler = nullptr;
  TkwvPDFDocument* FDocument = nullptr;
  std::unique_ptr<RecordedGraphics> FPageEMF;
  std::size_t FRecordingSize = 0;
  bool FDrawsDirectly = false;
  double FDirectDPI[2] = {72, 72};
  TRectF FDirectFrame;  // the page's frame in device pixels at FDirectDPI
  std::uint64_t FLastDrawn = 0;  // the owner's draw tick of the latest Draw
  std::unique_ptr<Metafile> FPageMetafile;
  // The packed metafile: its deflated bytes (empty when not packed), their inflated size and the size it was
  // set to (0 x 0 when its header tells).
  std::vector<std::uint8_t> FPackedMetafile;
  std::size_t FPackedBytes = 0;
  int FPackedWidth = 0, FPackedHeight = 0;
  std::unique_ptr<TkwPDFPageText> FPageText;
};

// The PDF document type: loads a file or stream through the facade, asking for a password through
// OnNeedPassword until the file opens or the handler cancels, hands out pages (cached by 1-based number)
// and saves the loaded file. A new load replaces every page and the bookmark tree. Page recordings are kept within a budget:
// once they take more bytes than it allows, those of the least recently drawn pages are dropped, never that
// of the page being drawn. A page whose recording alone would take more than the page budget (by default a
// quarter of the default budget) is drawn directly instead. Raises what the facade raises; a password
// request (ExPasswordRequired) only when no OnNeedPassword handler is set. Not thread-safe.
class TkwvPDFDocument : public TkwBaseDocument {
 public:
  static constexpr std::size_t kDefaultRecordingBudget = std::size_t{256} << 20;
  static constexpr std::size_t kNoRecordingBudget = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kDefaultPageRecordingBudget = kDefaultRecordingBudget / 4;
  static constexpr std::size_t kDefaultUnpackedBudget = std::size_t{64} << 20;

  TkwvPDFDocument();
  ~TkwvPDFDocument() override;

  static TkwEngineCapabilities GetEngineCapabilities() {
    return {TkwEngineCapability::ecOpen, TkwEngineCapability::ecSave};
  }
  static TkwDocumentType GetDocumentType() { return TkwDocumentType::dtFixed; }

  // Also the unit model pages report sizes in.
  void SetMeasurementUnit(TkwMeasurementUnit value) override;
  // Null when there is no such page. The loaded file's pages come first, then the pages taken by Assign.
  TkwPage* GetPage(int index) override;
  // The loaded file's pages plus those taken by Assign.
  int GetPageCount() override;
  // Appends the pages of sourceDocument named by pageRange (empty: all), each drawn into a metafile at its
  // size in pixels at 96 dpi, numbered after every page held. Raises ExInvalidPageError for a bad range.
  void Assign(TkwBaseDocument& sourceDocument, const UnicodeString& pageRange) override;
  // Writes the document where OnNeedOutputFileName or OnNeedOutputStream says: the loaded file as it is
  // while no page was assigned, else every page as a new PDF file. A document without pages raises
  // ExNoPageToWrite before asking for the output; raises ExFileCreateError or ExInvalidStream when no target
  // was given, and what writing raises. A failed save leaves an existing file as it was.
  bool Save() override;
  void LoadFromFile(const UnicodeString& fileName, const UnicodeString& password) override;
  void LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) override;
  // Write the loaded file while no page was assigned (false without a facade: nothing written), else every
  // page as a new PDF file.
  bool SaveToFile(const UnicodeString& fileName) override;
  bool SaveToStream(Stream& stream) override;

  TkwPDFDocumentHandler* GetPDFDocumentHandler() const noexcept { return FPDFDocumentHandler.get(); }
  // The cross-reference data of the loaded file was damaged or cut, and was rebuilt.
  bool GetIsRepaired() override;
  // The root of the bookmark tree, made on the first call and kept until the next load; its children are
  // the outline's top-level items. Null before the first load.
  TkwPDFOutline* GetBookmarkRoot();
  // Bytes; kNoRecordingBudget keeps every recording.
  std::size_t GetRecordingBudget() const noexcept { return FRecordingBudget; }
  void SetRecordingBudget(std::size_t value) noexcept { FRecordingBudget = value; }
  // Bytes one page's recording may take in memory while it is made; a page beyond is drawn directly.
  std::size_t GetPageRecordingBudget() const noexcept { return FPageRecordingBudget; }
  void SetPageRecordingBudget(std::size_t value) noexcept { FPageRecordingBudget = value; }
  // The bytes of assigned pages' metafiles that may wait for Save unpacked; beyond it those waiting are
  // packed (see TkwvPDFPage::PackMetafile).
  std::size_t GetUnpackedBudget() const noexcept { return FUnpackedBudget; }
  void SetUnpackedBudget(std::size_t value) noexcept { FUnpackedBudget = value; }
  // The bytes the pages' recordings take now.
  std::size_t GetRecordedBytes() const noexcept { return FRecordedBytes; }

 protected:
  // The device a page records through; the recording is appended to stream.
  virtual std::unique_ptr<TkwPDImageDevice> CreateRenderingDevice(Stream& stream);
  static std::unique_ptr<TkwPDImageDevice> MakeRenderingDevice(Stream& stream);
  // The engine Save writes through; set up for pixels at 96 dpi afterwards.
  virtual std::unique_ptr<writer::TkwPDFEngine> CreatePDFEngine();

 private:
  friend class TkwvPDFPage;

  void Load(const UnicodeString& password, const std::function<void(TkwPDFDocumentHandler&)>& load);
  bool AskPassword();
  // Frees the pages and the bookmark tree, which point into the facade's model.
  void ReleasePages() noexcept;
  // Called by a page on each Draw, after it recorded when it did.
  void PageDrawn(TkwvPDFPage& page);
  void PageDropped(const TkwvPDFPage& page) noexcept;
  void KeepWithinBudget(const TkwvPDFPage& shown) noexcept;
  int GetFilePageCount();
  // Every page through a new PDF engine, to the stream when given, else to the file.
  void WritePages(Stream* stream, const UnicodeString& fileName);

  UnicodeString FPassword;
  std::unique_ptr<TkwPDFDocumentHandler> FPDFDocumentHandler;
  std::unique_ptr<TkwNeedPasswordEventArgs> FPasswordEventArg;
  std::unique_ptr<TkwPDFOutline> FBookmarkRoot;
  std::map<int, std::unique_ptr<TkwvPDFPage>> FPageCollection;
  std::size_t FRecordingBudget = kDefaultRecordingBudget;
  std::size_t FPageRecordingBudget = kDefaultPageRecordingBudget;
  std::size_t FRecordedBytes = 0;
  std::uint64_t FDrawTick = 0;
  int FAssignedPageCount = 0;  // pages taken by Assign, numbered after the file's
  // Assigned pages whose metafiles wait for Save unpacked, by number, and the bytes those hold: beyond
  // FUnpackedBudget they are packed, so only a long run of waiting pages pays for the packing.
  std::size_t FUnpackedBudget = kDefaultUnpackedBudget;
  std::vector<int> FUnpackedPages;
  std::size_t FUnpackedBytes = 0;
};

// The widget kids of field among onPage, the objects a page's /Annots lists, that the catalog answers with
// field (kids that are fields of their own are listed for themselves), in the field's order; each kid found
// leaves onPage, so it is met once.
[[nodiscard]] std::vector<TkwPDDictionary*> ListedWidgetKids(std::unordered_set<const TkwPDBaseObject*>& onPage,
                                                             TkwPDFDocumentHandler& document, TkwPDFormField& field);

}  // namespace kw
