// The converting half of the PDF document type: pages of any document taken as metafiles, and every page
// written as a new PDF file through the PDF engine.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include <zlib.h>

#include "EmfRecorder.h"
#include "Metafile.h"
#include "RecordedGraphics.h"
#include "Streams.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwvConvUtils.h"
#include "kwvExPDFEngine.h"
#include "kwvPDFDocument.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDArray.h"
#include "kwvPDCatalog.h"
#include "kwvPDDictionary.h"
#include "kwvPDFieldAppearance.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDFormField.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"

namespace kw {

namespace {

constexpr int kScreenDPI = 96;

// A page extent in whole pixels, halves to even; at least one pixel, so that every page can be drawn.
int PixelExtent(double value) noexcept {
  if (!std::isfinite(value) || value < 1) return 1;
  if (value > 1e6) return 1000000;
  return int(std::nearbyint(value));
}

// The size itself where it is a usable page size, else the whole pixels it is drawn at.
TkwPageSize ExactSize(const TkwPageSize& size, int width, int height) noexcept {
  const auto usable = [](double v) { return std::isfinite(v) && v >= 1 && v <= 1e6; };
  return {usable(size.Height) ? size.Height : double(height), usable(size.Width) ? size.Width : double(width)};
}

// The page's size in pixels at 96 dpi, whatever the unit its document reports in.
TkwPageSize PixelSize(TkwPage& page, TkwMeasurementUnit unit) {
  const TkwPageSize size = page.GetPageSize();
  return {double(ConvertUnit(unit, TkwMeasurementUnit::muPixels, size.Height)),
          double(ConvertUnit(unit, TkwMeasurementUnit::muPixels, size.Width))};
}

// The page drawn into a metafile of width x height pixels at 96 dpi; the metafile's frame is the page. A PDF
// page is fitted to its exact size (exactWidth x exactHeight pixels) and gets its printable annotations over
// it, as on paper.
std::unique_ptr<Metafile> DrawIntoMetafile(TkwBasePage& page, int width, int height, double exactWidth,
                                           double exactHeight) {
  auto metafile = std::make_unique<Metafile>();
  metafile->SetWidth(width);
  metafile->SetHeight(height);
  {
    const std::unique_ptr<Canvas> canvas = CreateMetafileCanvas(*metafile);
    if (auto* pdfPage = dynamic_cast<TkwvPDFPage*>(&page)) {
      pdfPage->DrawExactly(*canvas, exactWidth, exactHeight, kScreenDPI);
      pdfPage->DrawPrintableAnnots(*canvas, exactWidth, exactHeight);
    } else {
      page.Draw(*canvas, width, height, kScreenDPI, kScreenDPI, 0);
    }
  }
  return metafile;
}

// Default user space onto a page box (left, bottom, right, top) shown turned clockwise by rotation and
// stretched to width x height pixels, y down.
Matrix UserSpaceToPage(double left, double bottom, double right, double top, int rotation, double width,
                       double height) {
  const bool turned = rotation % 180 != 0;
  const double sx = width / (turned ? top - bottom : right - left);
  const double sy = height / (turned ? right - left : top - bottom);
  switch (rotation) {
    case 90: return Matrix(0, sy, sx, 0, -bottom * sx, -left * sy);
    case 180: return Matrix(-sx, 0, 0, sy, right * sx, -bottom * sy);
    case 270: return Matrix(0, -sy, -sx, 0, top * sx, right * sy);
    default: return Matrix(sx, 0, 0, -sy, -left * sx, top * sy);
  }
}

}  // namespace

Metafile* TkwvPDFPage::GetMetafile() {
  if (FPageMetafile != nullptr || FPackedMetafile.empty()) return FPageMetafile.get();
  std::vector<std::uint8_t> bytes(FPackedBytes);
  uLongf size = uLongf(bytes.size());
  if (uncompress(bytes.data(), &size, FPackedMetafile.data(), uLong(FPackedMetafile.size())) != Z_OK ||
      size != bytes.size())
    return nullptr;
  auto metafile = std::make_unique<Metafile>();
  metafile->SetBytes(std::move(bytes));
  metafile->SetWidth(FPackedWidth);
  metafile->SetHeight(FPackedHeight);
  FPageMetafile = std::move(metafile);
  return FPageMetafile.get();
}

void TkwvPDFPage::PackMetafile() {
  if (!FPackedMetafile.empty()) {
    FPageMetafile.reset();
    return;
  }
  if (FPageMetafile == nullptr) return;
  const std::span<const std::uint8_t> bytes = FPageMetafile->GetBytes();
  std::vector<std::uint8_t> packed(compressBound(uLong(bytes.size())));
  uLongf size = uLongf(packed.size());
  if (bytes.empty() || compress2(packed.data(), &size, bytes.data(), uLong(bytes.size()), Z_BEST_SPEED) != Z_OK ||
      size > bytes.size() / 4 * 3)
    return;
  packed.resize(size);
  packed.shrink_to_fit();
  FPackedMetafile = std::move(packed);
  FPackedBytes = bytes.size();
  FPackedWidth = FPageMetafile->HasSetSize() ? FPageMetafile->GetWidth() : 0;
  FPackedHeight = FPageMetafile->HasSetSize() ? FPageMetafile->GetHeight() : 0;
  FPageMetafile.reset();
}

std::vector<TkwPDDictionary*> ListedWidgetKids(std::unordered_set<const TkwPDBaseObject*>& onPage,
                                               TkwPDFDocumentHandler& document, TkwPDFormField& field) {
  std::vector<TkwPDDictionary*> out;
  TkwPDDictionary* dict = field.GetDictionary();
  auto* kids = dict != nullptr ? dynamic_cast<TkwPDArray*>(dict->LookUp("Kids")) : nullptr;
  TkwPDCatalog* catalog = document.GetCatalog();
  if (kids == nullptr || onPage.empty() || catalog == nullptr) return out;
  for (int i = 0; i < kids->GetLength(); ++i) {
    auto* kid = dynamic_cast<TkwPDDictionary*>(kids->Get(i));
    if (kid == nullptr || kid == dict || !onPage.contains(kid) || catalog->GetAcroFormField(kid) != &field) continue;
    onPage.erase(kid);
    out.push_back(kid);
  }
  return out;
}

void TkwvPDFPage::DrawExactly(Canvas& canvas, double width, double height, int dpi) {
  const int w = PixelExtent(width), h = PixelExtent(height);
  if (FPDFPage != nullptr && FPageEMF == nullptr && !FDrawsDirectly) {
    Record(dpi, dpi, true);
    if (FDocument != nullptr) FDocument->FRecordedBytes += FRecordingSize;
  }
  const TRectF bounds = FPageEMF != nullptr ? FPageEMF->GetBounds() : TRectF{};
  if (FPDFPage == nullptr || FDrawsDirectly || FPageEMF == nullptr || !(bounds.Width() > 0 && bounds.Height() > 0) ||
      !(width >= 1 && height >= 1)) {
    Draw(canvas, w, h, dpi, dpi, 0);
    return;
  }
  if (FDocument != nullptr) FDocument->PageDrawn(*this);
  canvas.SetBrush({clWhite, CanvasBrushStyle::Solid});
  canvas.FillRect({0, 0, w, h});
  const double sx = width / bounds.Width(), sy = height / bounds.Height();
  FPageEMF->Replay(canvas, Matrix(sx, 0, 0, sy, -bounds.Left * sx, -bounds.Top * sy));
}

void TkwvPDFPage::DrawPrintableAnnots(Canvas& canvas, double width, double height) {
  std::vector<TkwPDAnnotPtr>* annots = GetAnnots();
  TkwPDRect box;
  if (annots == nullptr || annots->empty() || !(width > 0 && height > 0) || !FPDFPage->GetVisibleBox(box)) return;
  const double left = std::min(box.GetLeft(), box.GetRight()), right = std::max(box.GetLeft(), box.GetRight());
  const double bottom = std::min(box.GetTop(), box.GetBottom()), top = std::max(box.GetTop(), box.GetBottom());
  if (!(right > left && top > bottom)) return;
  const int rotate = (FPDFPage->GetRotate() % 360 + 360) % 360;
  const Matrix toPage = UserSpaceToPage(left, bottom, right, top, rotate % 90 == 0 ? rotate : 0, width, height);
  const TkwPDRect* crop = FPDFPage->GetCropbox() != nullptr ? FPDFPage->GetCropbox() : FPDFPage->GetMediabox();
  const double cropTop = crop != nullptr ? std::max(crop->GetTop(), crop->GetBottom()) : top;
  auto* document = dynamic_cast<TkwPDFDocumentHandler*>(FPDFPage->GetParentDoc());
  const auto draw = [&](TkwPDAnnot& annot) {
    try {
      const TkwPDAnnotFlags flags = annot.GetFlags();
      if (!flags.Contains(TkwPDAnnotFlag::afPrint) || flags.Contains(TkwPDAnnotFlag::afHidden)) return;
      const TkwPDRect* rect = annot.GetRect();
      if (rect == nullptr || annot.GetNormalAP() == nullptr) return;
      // The page already shows the appearance made from the field's value in place of this one.
      if (TkwPDDictionary* dict = annot.GetDictionary();
          document != nullptr && dict != nullptr && IsFieldAppearanceMade(*document, *dict))
        return;
      MemoryStream unused;
      std::unique_ptr<RecordedGraphics> recording;
      {
        TkwPDImageDevice device(&unused, true, false, true);
        device.SetTransparantBackground(true);
        device.SetSkipGlyphsOffFrame(false);
        device.SetKeepRecording(true);
        annot.Display(device, kScreenDPI, kScreenDPI);
        recording = device.TakeRecording();
      }
      if (recording == nullptr || recording->IsEmpty()) return;
      // The appearance's box fills the annotation's rectangle, which the annotation gives downwards from the
      // top of the page's crop box.
      const TRectF& b = recording->GetBounds();
      const double rl = std::min(rect->GetLeft(), rect->GetRight()), rr = std::max(rect->GetLeft(), rect->GetRight());
      const double rb = cropTop - std::max(rect->GetTop(), rect->GetBottom());
      const double rt = cropTop - std::min(rect->GetTop(), rect->GetBottom());
      if (!(b.Width() > 0 && b.Height() > 0 && rr > rl && rt > rb)) return;
      const double kx = (rr - rl) / b.Width(), ky = (rt - rb) / b.Height();
      const Matrix toRect(kx, 0, 0, -ky, rl - b.Left * kx, rt + b.Top * ky);
      recording->Replay(canvas, toRect * toPage);
    } catch (const std::exception&) {
      // An appearance that cannot be read is left out; the page and the other annotations still draw.
    }
  };
  std::unordered_set<const TkwPDBaseObject*> onPage;
  if (auto* listed = FPDFPage->GetDictionary() != nullptr
                         ? dynamic_cast<TkwPDArray*>(FPDFPage->GetDictionary()->LookUp("Annots"))
                         : nullptr)
    for (int i = 0; i < listed->GetLength(); ++i) onPage.insert(listed->Get(i));
  for (const TkwPDAnnotPtr& annot : *annots) {
    if (annot == nullptr) continue;
    // A field listed once for its widget kids shows through each of them: every kid the page lists that
    // answers for this field is drawn with its own flags and appearance.
    if (auto* field = dynamic_cast<TkwPDFormField*>(annot.get()); field != nullptr && document != nullptr)
      for (TkwPDDictionary* widget : ListedWidgetKids(onPage, *document, *field)) {
        TkwPDAnnot kid(document, FPDFPage, widget);
        draw(kid);
      }
    draw(*annot);
  }
}

void TkwvPDFDocument::Assign(TkwBaseDocument& sourceDocument, const UnicodeString& pageRange) {
  const TkwPageRange numbers = ParsePageRange(pageRange, sourceDocument.GetPageCount());
  for (const int number : numbers) {
    DoBeginAssignPage(number);
    auto* source = dynamic_cast<TkwBasePage*>(sourceDocument.GetPage(number));
    if (source == nullptr) throw ExInvalidPageError();
    const TkwPageSize size = PixelSize(*source, sourceDocument.GetMeasurementUnit());
    const int width = PixelExtent(size.Width), height = PixelExtent(size.Height);
    // The page keeps the source's exact size; the metafile's frame takes whole pixels.
    const TkwPageSize exact = ExactSize(size, width, height);
    auto page = std::make_unique<TkwvPDFPage>(DrawIntoMetafile(*source, width, height, exact.Width, exact.Height),
                                              exact);
    // The page's own recording, if it keeps one, is not needed beside the one just made.
    ReleaseDrawing(*source);
    page->SetDocument(this);
    // After the loaded file's pages and those assigned before, so no cached file page is replaced.
    const int key = GetFilePageCount() + FAssignedPageCount + 1;
    page->SetPageNumber(key);
    if (const Metafile* metafile = page->GetMetafile()) FUnpackedBytes += metafile->GetBytes().size();
    FUnpackedPages.push_back(key);
    FPageCollection[key] = std::move(page);
    ++FAssignedPageCount;
    // A page written soon after is not packed: pages are packed once those waiting hold more than the budget.
    if (FUnpackedBytes > FUnpackedBudget) {
      for (const int waiting : FUnpackedPages)
        if (const auto it = FPageCollection.find(waiting); it != FPageCollection.end()) it->second->PackMetafile();
      FUnpackedPages.clear();
      FUnpackedBytes = 0;
    }
    DoEndAssignPage(number, GetPageCount());
  }
}

bool TkwvPDFDocument::Save() {
  const int count = GetPageCount();
  // Before asking for the output: a host that opens it on request keeps what it held.
  if (count == 0) throw ExNoPageToWrite();
  DoNeedOutput(TkwOutputItem::oiDocument, 1, count);
  Stream* stream = nullptr;
  if (GetStreamOutput()) {
    stream = GetOutStream();
    if (stream == nullptr) throw ExInvalidStream();
  } else if (GetOutFilePath().empty()) {
    throw ExFileCreateError();
  }
  if (FAssignedPageCount > 0 || FPDFDocumentHandler == nullptr) {
    WritePages(stream, GetOutFilePath());
    return true;
  }
  if (stream != nullptr) return SaveToStream(*stream);
  // The file gets the name the engine would give it.
  writer::TkwPDFEngine naming;
  naming.SetFileName(UnicodeToUTF8(GetOutFilePath()));
  return SaveToFile(UTF8ToUnicode(naming.GetOutputFileName()));
}

std::unique_ptr<writer::TkwPDFEngine> TkwvPDFDocument::CreatePDFEngine() {
  return std::make_unique<writer::TkwPDFEngine>();
}

void TkwvPDFDocument::WritePages(Stream* stream, const UnicodeString& fileName) {
  // Freed however the save ends; a document left open drops its temporary file, so an existing file stays.
  const std::unique_ptr<writer::TkwPDFEngine> engine = CreatePDFEngine();
  engine->SetMeasurementUnit(TkwUnitType::muPixels);
  engine->SetInputXRes(kScreenDPI);
  engine->SetInputYRes(kScreenDPI);
  writer::TkwPDFPreferences& preferences = engine->GetPDFPreferences();
  preferences.SetShowSetupDialog(false);
  preferences.SetOpenAfterCreate(false);
  preferences.SetEmbedTrueTypeFonts(writer::TkwTTFontEmbedding::etfSubset);
  // A picture drawn again (a pattern's cell, a logo on every page) is written once and placed each time.
  preferences.SetUseImagesAsResources(true);
  // Each page is written as the next one begins and its items freed, so a long document never holds the
  // items of all its pages at once.
  preferences.SetProcessAfterEachPage(true);
  if (stream != nullptr) {
    engine->SetUserStream(stream);
    preferences.SetOutputToUserStream(true);
  } else {
    if (fileName.empty()) throw ExFileCreateError();
    engine->SetFileName(UnicodeToUTF8(fileName));
  }
  const int count = GetPageCount();
  for (int i = 1; i <= count; ++i) {
    auto* page = dynamic_cast<TkwvPDFPage*>(GetPage(i));
    if (page == nullptr) throw ExInvalidPageError();
    const TkwPageSize size = PixelSize(*page, GetMeasurementUnit());
    const int width = PixelExtent(size.Width), height = PixelExtent(size.Height);
    // Set before the page opens: the page takes the engine's page settings as it is made.
    const TkwPageSize exact = ExactSize(size, width, height);
    engine->GetPage().SetPaperSize(TkwPaperSize::Custom);
    engine->GetPage().SetHeight(exact.Height);
    engine->GetPage().SetWidth(exact.Width);
    if (i == 1) {
      engine->BeginDoc();
    } else {
      engine->NewPage();
    }
    // Pages of the loaded file hold no metafile: they are drawn into one as Assign draws.
    std::unique_ptr<Metafile> drawn;
    Metafile* metafile = page->GetMetafile();
    if (metafile == nullptr) {
      drawn = DrawIntoMetafile(*page, width, height, exact.Width, exact.Height);
      metafile = drawn.get();
      // Written once: the recording made for it would stay until the budget drops it.
      page->DropRecording();
    }
    engine->PlayMetafile(*metafile);
    // A packed page lets its inflated copy go; one held unpacked stays so, as Assign left it.
    if (page->IsPacked()) page->PackMetafile();
  }
  engine->EndDoc();
}

}  // namespace kw
