/*
 * Presents laid-out word-processing documents as pages of the document framework. Loading hands a
 * file or stream to a handler, takes over the sections it built and wraps each laid-out page in a
 * page object that refers to the same items. Drawing records those items into a metafile once and
 * replays it on later draws. Because pages, sections and handler refer to one another,
 * ReleaseModel must take them down in its fixed order, both before a new load and on destruction.
 */
#include "kwvDOCXDocument.h"

#include <cmath>
#include <string>

#include "Canvas.h"
#include "EmfPlayer.h"
#include "EmfRecorder.h"
#include "Metafile.h"
#include "PageRotation.h"
#include "Streams.h"
#include "kwDOCXDocumentHandler.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwvDocumentFramework.h"

namespace kw {

// ---------------------------------------------------------------------------------------------------------
// TkwvDOCXPage

TkwvDOCXPage::TkwvDOCXPage(TkwBaseDocument* document) : FDocument(document) {}

TkwvDOCXPage::~TkwvDOCXPage() = default;

TkwPageSize TkwvDOCXPage::GetPageSize() {
  const TkwMeasurementUnit unit = FDocument != nullptr ? FDocument->GetMeasurementUnit() : TkwMeasurementUnit::muPixels;
  // The stored size is in pixels at 96 per inch, so 960 pixels become 720 points before the
  // conversion to the document's unit.
  return {PointsToUnit(unit, FPageSize.Height * 72 / 96), PointsToUnit(unit, FPageSize.Width * 72 / 96)};
}

void TkwvDOCXPage::Record() {
  auto recording = std::make_unique<Metafile>();
  // The frame is the whole page, whatever the items cover.
  recording->SetWidth(static_cast<int>(std::nearbyint(FPageSize.Width)));
  recording->SetHeight(static_cast<int>(std::nearbyint(FPageSize.Height)));
  {
    // This scope ends both canvases, the drawing canvas before the surface it draws on, before the
    // recording is kept.
    std::unique_ptr<Canvas> surface = CreateMetafileCanvas(*recording);
    const TkwCanvasClass& canvasClass = GetDefaultCanvasClass();
    if (!canvasClass.IsAssigned()) throw EAbstractError();
    std::unique_ptr<TkwBaseCanvas> canvas = canvasClass.CreateOn(surface.get());
    for (TkwDocItem* item : FPageElements) item->Draw(*canvas);
  }
  // Stored only after every item has been drawn, so a draw that throws leaves no partial recording
  // behind and the next one starts afresh.
  FRecording = std::move(recording);
}

void TkwvDOCXPage::Draw(Canvas& canvas, int width, int height, int /*xDPI*/, int /*yDPI*/, int rotation) {
  // A rotation that is not a page rotation does not trigger a recording; without an earlier one,
  // the width and height below stay 0.
  if (FRecording == nullptr && IsPageRotation(rotation)) Record();
  const double w = FRecording != nullptr ? FRecording->GetWidth() : 0;
  const double h = FRecording != nullptr ? FRecording->GetHeight() : 0;
  DrawRotatedAndFitted(canvas, width, height, rotation, w, h, [&](DrawingDevice& device) {
    PlayMetafile(*FRecording, device, TRectF{0, 0, w, h});
  });
}

// Gives up only the cached metafile; the next draw with a valid rotation records it again from the
// page's items.
void TkwvDOCXPage::ReleaseDrawing() noexcept { FRecording.reset(); }

// ---------------------------------------------------------------------------------------------------------
// TkwvWordDocument

TkwvWordDocument::TkwvWordDocument() = default;

TkwvWordDocument::~TkwvWordDocument() { ReleaseModel(); }

void TkwvWordDocument::ReleaseModel() noexcept {
  // The page objects go first because they point at items of the handler's pages and of the
  // sections. The handler's pages must go before the sections taken from it, and the handler,
  // which owns the document context, goes last.
  FPageCollection.clear();
  if (FHandler != nullptr) FHandler->ReleasePages();
  FSections.Clear();
  FHandler.reset();
}

TkwPage* TkwvWordDocument::GetPage(int index) {
  const auto it = FPageCollection.find(index);
  return it != FPageCollection.end() ? it->second.get() : nullptr;
}

int TkwvWordDocument::GetPageCount() { return FHandler != nullptr ? FHandler->GetPageCount() : 0; }

void TkwvWordDocument::Load(std::unique_ptr<TkwWordDocumentHandler> handler, Stream* stream,
                            const UnicodeString& fileName) {
  SetIsLoaded(true);
  ReleaseModel();
  // Stored before loading, so after a load that throws the handler is still here while the page
  // collection stays empty.
  FHandler = std::move(handler);
  if (stream != nullptr)
    FHandler->LoadDocument(*stream);
  else
    FHandler->LoadDocument(fileName);
  BuildPageCache();
}

void TkwvWordDocument::BuildPageCache() {
  FSections = FHandler->TakeSections();
  // Handler page numbers start at 1 and serve unchanged as the keys that GetPage looks up.
  for (int index = 1; index <= FHandler->GetPageCount(); ++index) {
    TkwWordPage& laidOut = *FHandler->GetPage(index);
    std::unique_ptr<TkwvDOCXPage> page = NewPage();
    page->SetPageSize(laidOut.GetPageSize());
    for (TkwDocItem* item : laidOut.GetPageElements()) page->GetDrawables().Add(item);
    for (TkwDocItem* item : laidOut.GetPageRawElements()) page->GetDomElements().Add(item);
    page->SetPageNumber(index);
    FPageCollection[index] = std::move(page);
  }
}

// ---------------------------------------------------------------------------------------------------------
// TkwvDOCXDocument

TkwDOCXDocumentHandler* TkwvDOCXDocument::GetDOCHandler() const noexcept {
  // The cast holds because both load methods of this class pass Load a TkwDOCXDocumentHandler;
  // before the first load the result is null.
  return static_cast<TkwDOCXDocumentHandler*>(GetHandler());
}

void TkwvDOCXDocument::LoadFromFile(const UnicodeString& fileName, const UnicodeString& /*password*/) {
  UnicodeString format;
  {
    // The file is opened here only to detect its format; the block closes it before the handler
    // opens it again by name.
    std::unique_ptr<FileStream> file;
    try {
      file = std::make_unique<FileStream>(UnicodeToUTF8(fileName), FileMode::OpenRead);
    } catch (const Exception&) {
      return;
    }
    format = TkwBrevoFramework::PredictFormat(file.get());
    if (format == u".doc") {
      // Only an encrypted package is worth a word; other compound files are not this type's.
      file->SetPosition(0);
      TkwDOCXDocumentHandler::RefuseEncryptedPackage(*file);
      return;
    }
  }
  // A plain zip is let through as well; if it has no main document, the handler raises the error.
  if (format != u".docx" && format != u".zip") return;
  FFileName = fileName;
  Load(std::make_unique<TkwDOCXDocumentHandler>(this), nullptr, fileName);
  TakeDocumentInfo();
}

void TkwvDOCXDocument::LoadFromStream(Stream* stream, const UnicodeString& /*password*/, bool freeStream) {
  if (stream == nullptr) throw ExInvalidStream();
  // Done before Load, which can throw, so that the stream's ownership is already settled by then.
  SetSourceStream(stream, freeStream);
  // Unlike the file form, nothing is declined by format here: bytes that are not a zip archive
  // make the load raise.
  Load(std::make_unique<TkwDOCXDocumentHandler>(this), stream, UnicodeString());
  TakeDocumentInfo();
}

void TkwvDOCXDocument::TakeDocumentInfo() {
  // When the package has no core properties, SetDocumentInfo is not called.
  if (std::unique_ptr<TkwWordDocumentInfo> info = GetDOCHandler()->TakeDocumentInfo()) SetDocumentInfo(std::move(info));
}

}  // namespace kw
