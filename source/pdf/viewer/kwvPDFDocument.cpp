#include "kwvPDFDocument.h"

#include <algorithm>

#include "EmfPlayer.h"
#include "Metafile.h"
#include "PageRotation.h"
#include "RecordedGraphics.h"
#include "Streams.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwvPDFContentExtractor.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFOutline.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDPage.h"

namespace kw {

namespace {

constexpr double kDefaultRecordingDPI = 72;

// A page's /Rotate as the display applies it: modulo 360, and 0 for a value no quarter turn gives.
int NormalisedRotation(int rotate) noexcept {
  const int r = (rotate % 360 + 360) % 360;
  return r % 90 == 0 ? r : 0;
}

// Switches the facade to a unit and back, also when reading the page raises.
class UnitGuard {
 public:
  UnitGuard(TkwPDFDocumentHandler& handler, TkwMeasurementUnit unit)
      : FHandler(handler), FPrevious(handler.GetMeasurementUnit()) {
    FHandler.SetMeasurementUnit(unit);
  }
  ~UnitGuard() { FHandler.SetMeasurementUnit(FPrevious); }
  UnitGuard(const UnitGuard&) = delete;
  UnitGuard& operator=(const UnitGuard&) = delete;

 private:
  TkwPDFDocumentHandler& FHandler;
  TkwMeasurementUnit FPrevious;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TkwvPDFPage

TkwvPDFPage::TkwvPDFPage() = default;

TkwvPDFPage::TkwvPDFPage(TkwPDPage* page, TkwPDFDocumentHandler* handler)
    : FPDFPage(page), FPDFDocumentHandler(handler) {
  if (FPDFPage == nullptr) return;
  if (FPDFDocumentHandler == nullptr) {
    FPageSize = FPDFPage->GetPageSize();
    return;
  }
  const UnitGuard points(*FPDFDocumentHandler, TkwMeasurementUnit::muPoints);
  FPageSize = FPDFPage->GetPageSize();
}

TkwvPDFPage::TkwvPDFPage(std::unique_ptr<Metafile> pageEMF, const TkwPageSize& pageSize)
    : FPageSize{pageSize.Height * 0.75, pageSize.Width * 0.75}, FPageMetafile(std::move(pageEMF)) {}

TkwvPDFPage::~TkwvPDFPage() = default;

void TkwvPDFPage::SetMetafile(std::unique_ptr<Metafile> value) {
  FPageMetafile = std::move(value);
  FPackedMetafile.clear();
  FPackedMetafile.shrink_to_fit();
}

TkwPageSize TkwvPDFPage::GetPageSize() {
  if (FPDFPage == nullptr) {
    const TkwMeasurementUnit unit =
        FDocument != nullptr ? FDocument->GetMeasurementUnit() : TkwMeasurementUnit::muPixels;
    return {PointsToUnit(unit, FPageSize.Height), PointsToUnit(unit, FPageSize.Width)};
  }
  const TkwMeasurementUnit unit =
      FPDFDocumentHandler != nullptr ? FPDFDocumentHandler->GetMeasurementUnit() : TkwMeasurementUnit::muPixels;
  // The display turns the page by its /Rotate, so a quarter-turned page is drawn as wide as it is high.
  const bool turned = NormalisedRotation(FPDFPage->GetRotate()) % 180 != 0;
  const double width = turned ? FPageSize.Height : FPageSize.Width;
  const double height = turned ? FPageSize.Width : FPageSize.Height;
  return {PointsToUnit(unit, height), PointsToUnit(unit, width)};
}

void TkwvPDFPage::Record(int xDPI, int yDPI, bool forWriting) {
  MemoryStream stream;
  const double hDPI = xDPI > 0 ? xDPI : kDefaultRecordingDPI;
  const double vDPI = yDPI > 0 ? yDPI : kDefaultRecordingDPI;
  bool overBudget = false;
  TRectF frame;
  std::unique_ptr<RecordedGraphics> recording;
  {
    std::unique_ptr<TkwPDImageDevice> device = FDocument != nullptr ? FDocument->CreateRenderingDevice(stream)
                                                                    : TkwvPDFDocument::MakeRenderingDevice(stream);
    device->SetRecordingBudget(FDocument != nullptr ? FDocument->GetPageRecordingBudget()
                                                    : TkwvPDFDocument::kDefaultPageRecordingBudget);
    device->SetKeepRecording(true);
    device->SetRecordJpegData(forWriting);
    FPDFPage->Display(*device, hDPI, vDPI, 0, true, false, true, true);
    overBudget = device->IsOverBudget();
    frame = device->GetPageFrame();
    recording = device->TakeRecording();
  }
  // The recording holds all the page draws with: what the model parsed for it goes until the page is
  // recorded again.
  FPDFPage->ReleaseParsedContent();
  if (overBudget) {
    FDrawsDirectly = true;
    FDirectDPI[0] = hDPI;
    FDirectDPI[1] = vDPI;
    FDirectFrame = frame;
    return;
  }
  // A page without contents records nothing: it stays a white page.
  if (recording == nullptr) recording = std::make_unique<RecordedGraphics>();
  FRecordingSize = recording->GetMemorySize();
  FPageEMF = std::move(recording);
}

// The page interpreted again, its recording played onto the target part by part as it is made.
void TkwvPDFPage::DrawDirectly(Canvas& canvas, int width, int height, int rotation) {
  const TRectF frame = FDirectFrame;
  const Matrix toOrigin(1, 0, 0, 1, -frame.Left, -frame.Top);
  DrawRotatedAndFitted(canvas, width, height, rotation, frame.Width(), frame.Height(), [&](DrawingDevice& target) {
    RecordedGraphicsPlayer player(target, toOrigin, frame);
    MemoryStream unused;
    std::unique_ptr<TkwPDImageDevice> device = FDocument != nullptr ? FDocument->CreateRenderingDevice(unused)
                                                                    : TkwvPDFDocument::MakeRenderingDevice(unused);
    device->SetDirectOutput([&player](const RecordedGraphics& part) { player.Play(part); });
    FPDFPage->Display(*device, FDirectDPI[0], FDirectDPI[1], 0, true, false, true, true);
    player.Finish();
  });
  FPDFPage->ReleaseParsedContent();
}

std::vector<TkwPDAnnotPtr>* TkwvPDFPage::GetAnnots() { return FPDFPage != nullptr ? FPDFPage->GetAnnots() : nullptr; }

void TkwvPDFPage::InsertAnnotation(TkwPDAnnot& annot, TkwPDAnnot* inReplyTo) {
  if (FPDFPage != nullptr) FPDFPage->InsertAnnotation(annot, inReplyTo);
}

TkwDocItemList& TkwvPDFPage::GetPageElements() {
  if (FPageText == nullptr) {
    if (FPDFPage == nullptr) {
      FPageText = std::make_unique<TkwPDFPageText>();
      return FPageText->Items;
    }
    {
      TkwPDFContentExtractor extractor;
      FPDFPage->Display(extractor, 72, 72, 0, true, false, false, false);
      FPageText = extractor.TakePageText();
    }
    // What the model parsed for the page is not needed for its text again.
    FPDFPage->ReleaseParsedContent();
  }
  return FPageText->Items;
}

void TkwvPDFPage::ReleasePageElements() noexcept { FPageText.reset(); }

void TkwvPDFPage::DropRecording() noexcept {
  if (FPageEMF == nullptr) return;
  if (FDocument != nullptr) FDocument->PageDropped(*this);
  FPageEMF.reset();
  FRecordingSize = 0;
}

void TkwvPDFPage::Draw(Canvas& canvas, int width, int height, int xDPI, int yDPI, int rotation) {
  if (FPDFPage == nullptr) {
    DrawMetafile(canvas, width, height, rotation);
    return;
  }
  if (FPageEMF == nullptr && !FDrawsDirectly) {
    Record(xDPI, yDPI);
    if (FDocument != nullptr) FDocument->FRecordedBytes += FRecordingSize;
  }
  if (FDocument != nullptr) FDocument->PageDrawn(*this);
  if (FDrawsDirectly) {
    DrawDirectly(canvas, width, height, rotation);
    return;
  }
  const RecordedGraphics& recording = *FPageEMF;
  const TRectF& bounds = recording.GetBounds();
  const Matrix toOrigin(1, 0, 0, 1, -bounds.Left, -bounds.Top);
  DrawRotatedAndFitted(canvas, width, height, rotation, bounds.Width(), bounds.Height(),
                       [&](DrawingDevice& device) { recording.Replay(device, toOrigin); });
}

// Played as the metafile document type plays its pages, so that the metafile's frame fills the page; an empty
// page stays white.
void TkwvPDFPage::DrawMetafile(Canvas& canvas, int width, int height, int rotation) {
  const Metafile* metafile = GetMetafile();
  const double w = metafile != nullptr ? metafile->GetWidth() : 0;
  const double h = metafile != nullptr ? metafile->GetHeight() : 0;
  DrawRotatedAndFitted(canvas, width, height, rotation, w, h, [&](DrawingDevice& device) {
    if (metafile != nullptr) PlayMetafile(*metafile, device, TRectF{0, 0, w, h});
  });
  // A packed page stays packed.
  if (!FPackedMetafile.empty()) FPageMetafile.reset();
}

// ---------------------------------------------------------------------------------------------------------
// TkwvPDFDocument

TkwvPDFDocument::TkwvPDFDocument() = default;

TkwvPDFDocument::~TkwvPDFDocument() {
  // Pages and bookmark nodes point into the facade's model: they go first.
  ReleasePages();
  FPDFDocumentHandler.reset();
}

void TkwvPDFDocument::SetMeasurementUnit(TkwMeasurementUnit value) {
  TkwBaseDocument::SetMeasurementUnit(value);
  if (FPDFDocumentHandler != nullptr) FPDFDocumentHandler->SetMeasurementUnit(value);
}

TkwPage* TkwvPDFDocument::GetPage(int index) {
  if (const auto it = FPageCollection.find(index); it != FPageCollection.end()) return it->second.get();
  if (FPDFDocumentHandler == nullptr || index > GetFilePageCount()) return nullptr;
  TkwPDPage* modelPage = FPDFDocumentHandler->GetPage(index);
  if (modelPage == nullptr) return nullptr;
  auto page = std::make_unique<TkwvPDFPage>(modelPage, FPDFDocumentHandler.get());
  page->SetDocument(this);
  page->SetPageNumber(index);
  TkwvPDFPage* result = page.get();
  FPageCollection[index] = std::move(page);
  return result;
}

int TkwvPDFDocument::GetFilePageCount() {
  return FPDFDocumentHandler != nullptr ? FPDFDocumentHandler->GetPageCount() : 0;
}

int TkwvPDFDocument::GetPageCount() { return GetFilePageCount() + FAssignedPageCount; }

void TkwvPDFDocument::LoadFromFile(const UnicodeString& fileName, const UnicodeString& password) {
  const AnsiString name = UnicodeToUTF8(fileName);
  Load(password, [&name](TkwPDFDocumentHandler& handler) { handler.LoadDocument(name); });
  FFileName = fileName;
}

void TkwvPDFDocument::LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) {
  if (stream == nullptr) throw ExInvalidStream();
  Load(password, [stream, freeStream](TkwPDFDocumentHandler& handler) { handler.LoadDocument(stream, freeStream); });
}

void TkwvPDFDocument::Load(const UnicodeString& password,
                           const std::function<void(TkwPDFDocumentHandler&)>& load) {
  if (FPDFDocumentHandler == nullptr) {
    FPDFDocumentHandler = std::make_unique<TkwPDFDocumentHandler>();
    FPDFDocumentHandler->SetMeasurementUnit(GetMeasurementUnit());
  }
  // The facade lets go of the loaded file as soon as it starts: the pages and bookmark nodes over it go
  // now, and the document counts as loaded again only once a load succeeds.
  ReleasePages();
  SetIsLoaded(false);
  // Passwords reach the facade as UTF-8, which it turns into the file's password bytes.
  FPDFDocumentHandler->SetPassword(UnicodeToUTF8(password));
  while (true) {
    try {
      load(*FPDFDocumentHandler);
      SetIsLoaded(true);
      return;
    } catch (const ExPasswordRequired&) {
      // Nobody to ask: the caller learns why nothing loaded.
      if (!GetOnNeedPassword()) throw;
    }
    if (!AskPassword()) return;
    FPDFDocumentHandler->SetPassword(UnicodeToUTF8(FPassword));
  }
}

bool TkwvPDFDocument::GetIsRepaired() {
  return GetIsLoaded() && FPDFDocumentHandler != nullptr && FPDFDocumentHandler->GetIsRepaired();
}

bool TkwvPDFDocument::AskPassword() {
  if (!GetOnNeedPassword()) return false;
  if (FPasswordEventArg == nullptr) FPasswordEventArg = std::make_unique<TkwNeedPasswordEventArgs>();
  FPasswordEventArg->SetAttemptCount(FPasswordEventArg->GetAttemptCount() + 1);
  DoNeedPassword(*FPasswordEventArg);
  FPassword = FPasswordEventArg->GetPassword();
  return !FPasswordEventArg->GetCancel();
}

bool TkwvPDFDocument::SaveToFile(const UnicodeString& fileName) {
  if (FAssignedPageCount > 0) {
    WritePages(nullptr, fileName);
    return true;
  }
  if (FPDFDocumentHandler == nullptr) return false;
  FPDFDocumentHandler->SaveDocument(UnicodeToUTF8(fileName));
  return true;
}

bool TkwvPDFDocument::SaveToStream(Stream& stream) {
  if (FAssignedPageCount > 0) {
    WritePages(&stream, {});
    return true;
  }
  if (FPDFDocumentHandler == nullptr) return false;
  FPDFDocumentHandler->SaveDocument(&stream);
  return true;
}

TkwPDFOutline* TkwvPDFDocument::GetBookmarkRoot() {
  if (FBookmarkRoot == nullptr && FPDFDocumentHandler != nullptr)
    FBookmarkRoot = std::make_unique<TkwPDFOutline>(nullptr, FPDFDocumentHandler->GetBookmarkRoot());
  return FBookmarkRoot.get();
}

std::unique_ptr<TkwPDImageDevice> TkwvPDFDocument::CreateRenderingDevice(Stream& stream) {
  return MakeRenderingDevice(stream);
}

std::unique_ptr<TkwPDImageDevice> TkwvPDFDocument::MakeRenderingDevice(Stream& stream) {
  auto device = std::make_unique<TkwPDImageDevice>(&stream, true, false, true);
  // Draw paints the page white before each replay; a white page in the recording would be painted twice.
  device->SetTransparantBackground(true);
  return device;
}

void TkwvPDFDocument::ReleasePages() noexcept {
  FBookmarkRoot.reset();
  FPageCollection.clear();
  FAssignedPageCount = 0;
  FUnpackedPages.clear();
  FUnpackedBytes = 0;
  FRecordedBytes = 0;
}

void TkwvPDFDocument::PageDrawn(TkwvPDFPage& page) {
  page.FLastDrawn = ++FDrawTick;
  KeepWithinBudget(page);
}

void TkwvPDFDocument::PageDropped(const TkwvPDFPage& page) noexcept {
  FRecordedBytes -= std::min(FRecordedBytes, page.GetRecordingSize());
}

void TkwvPDFDocument::KeepWithinBudget(const TkwvPDFPage& shown) noexcept {
  // A linear walk per dropped page: documents hold at most some thousands of pages, and drops are rare.
  while (FRecordedBytes > FRecordingBudget) {
    TkwvPDFPage* oldest = nullptr;
    for (const auto& [number, page] : FPageCollection)
      if (page.get() != &shown && page->HasRecording() && (oldest == nullptr || page->FLastDrawn < oldest->FLastDrawn))
        oldest = page.get();
    if (oldest == nullptr) return;
    oldest->DropRecording();
  }
}

}  // namespace kw
