// The converting half of the PDF document type: pages of any document taken as metafiles, and every page
// written as a new PDF file through the PDF engine.
#include <cmath>
#include <memory>

#include "EmfRecorder.h"
#include "Metafile.h"
#include "Streams.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwvConvUtils.h"
#include "kwvExPDFEngine.h"
#include "kwvPDFDocument.h"
#include "kwvPDFDocumentHandler.h"

namespace kw {

namespace {

constexpr int kScreenDPI = 96;

// A page extent in whole pixels, halves to even; at least one pixel, so that every page can be drawn.
int PixelExtent(double value) noexcept {
  if (!std::isfinite(value) || value < 1) return 1;
  if (value > 1e6) return 1000000;
  return int(std::nearbyint(value));
}

// The page's size in pixels at 96 dpi, whatever the unit its document reports in.
TkwPageSize PixelSize(TkwPage& page, TkwMeasurementUnit unit) {
  const TkwPageSize size = page.GetPageSize();
  return {double(ConvertUnit(unit, TkwMeasurementUnit::muPixels, size.Height)),
          double(ConvertUnit(unit, TkwMeasurementUnit::muPixels, size.Width))};
}

// The page drawn into a metafile of width x height pixels at 96 dpi; the metafile's frame is the page.
std::unique_ptr<Metafile> DrawIntoMetafile(TkwBasePage& page, int width, int height) {
  auto metafile = std::make_unique<Metafile>();
  metafile->SetWidth(width);
  metafile->SetHeight(height);
  {
    const std::unique_ptr<Canvas> canvas = CreateMetafileCanvas(*metafile);
    page.Draw(*canvas, width, height, kScreenDPI, kScreenDPI, 0);
  }
  return metafile;
}

}  // namespace

void TkwvPDFDocument::Assign(TkwBaseDocument& sourceDocument, const UnicodeString& pageRange) {
  const TkwPageRange numbers = ParsePageRange(pageRange, sourceDocument.GetPageCount());
  for (const int number : numbers) {
    DoBeginAssignPage(number);
    auto* source = dynamic_cast<TkwBasePage*>(sourceDocument.GetPage(number));
    if (source == nullptr) throw ExInvalidPageError();
    const TkwPageSize size = PixelSize(*source, sourceDocument.GetMeasurementUnit());
    const int width = PixelExtent(size.Width), height = PixelExtent(size.Height);
    auto page = std::make_unique<TkwvPDFPage>(DrawIntoMetafile(*source, width, height),
                                              TkwPageSize{double(height), double(width)});
    page->SetDocument(this);
    // After the loaded file's pages and those assigned before, so no cached file page is replaced.
    const int key = GetFilePageCount() + FAssignedPageCount + 1;
    page->SetPageNumber(key);
    FPageCollection[key] = std::move(page);
    ++FAssignedPageCount;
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
  preferences.SetUseImagesAsResources(false);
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
    engine->GetPage().SetPaperSize(TkwPaperSize::Custom);
    engine->GetPage().SetHeight(height);
    engine->GetPage().SetWidth(width);
    if (i == 1) {
      engine->BeginDoc();
    } else {
      engine->NewPage();
    }
    // Pages of the loaded file hold no metafile: they are drawn into one as Assign draws.
    std::unique_ptr<Metafile> drawn;
    Metafile* metafile = page->GetMetafile();
    if (metafile == nullptr) {
      drawn = DrawIntoMetafile(*page, width, height);
      metafile = drawn.get();
    }
    engine->PlayMetafile(*metafile);
  }
  engine->EndDoc();
}

}  // namespace kw
