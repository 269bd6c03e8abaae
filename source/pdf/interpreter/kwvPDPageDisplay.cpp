#include "kwvPDContentStream.h"
#include "kwvPDContents.h"
#include "kwvPDDictionary.h"
#include "kwvPDExportDevice.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFieldAppearance.h"
#include "kwvPDForm.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDState.h"
#include "kwvPDStream.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

// Running a page: its box and crop, then its content streams in order as one stream.

namespace kw {

namespace {

// The appearances a viewer makes for the page's fields (a form that asks for them), drawn with the page as
// the values it shows; empty for a page without such fields.
std::vector<std::unique_ptr<TkwPDStream>> MadeAppearances(TkwPDElement& contents) {
  auto* document = dynamic_cast<TkwPDFDocumentHandler*>(contents.GetParentDoc());
  auto* page = dynamic_cast<TkwPDPage*>(contents.GetParentElement());
  TkwPDDictionary* pageDict = page != nullptr ? page->GetDictionary() : nullptr;
  if (document == nullptr || pageDict == nullptr) return {};
  try {
    return MakeFieldAppearances(*document, *pageDict);
  } catch (const std::exception&) {
    return {};
  }
}

// Over the page's content, from the state the page started in.
void DrawMadeAppearances(TkwPDExportDevice& exportDev, TkwObject* document,
                         const std::vector<std::unique_ptr<TkwPDStream>>& made, TkwPDState& state) {
  for (const auto& stream : made) {
    try {
      TkwPDForm form(document, nullptr, stream.get());
      exportDev.DrawFormXObject(state, form);
    } catch (const std::exception&) {
      // A value that cannot be drawn is left out; the others still draw.
    }
  }
}

}  // namespace

void TkwPDPage::Display(TkwPDExportDevice& outDev, double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop,
                        bool printing, bool renderAnnots) {
  DisplaySlice(outDev, hDPI, vDPI, rotate, useMediaBox, crop, -1, -1, -1, -1, printing, renderAnnots);
}

void TkwPDPage::DisplaySlice(TkwPDExportDevice& outDev, double hDPI, double vDPI, int rotate, bool useMediaBox,
                             bool crop, double sliceX, double sliceY, double sliceW, double sliceH, bool printing,
                             bool renderAnnots) {
  if (!outDev.CheckPageSlice(this, hDPI, vDPI, rotate, useMediaBox, crop, sliceX, sliceY, sliceW, sliceH)) return;
  // Reduced modulo 360 whatever the page stores (a /Rotate of 630 is 270).
  rotate = (rotate % 360 + GetRotate() % 360) % 360;
  if (rotate < 0) rotate += 360;
  TkwPDRect box;
  bool localCrop = crop;
  MakeBox(hDPI, vDPI, rotate, useMediaBox, outDev.GetUpsideDown(), sliceX, sliceY, sliceW, sliceH, box, localCrop);
  TkwPDContents* contents = GetContents();
  if (contents == nullptr) return;
  const TkwPDRect* cropBox = GetCropbox();
  if (cropBox == nullptr) cropBox = GetMediabox();
  // The part of the crop box beyond the media box is left out; a box drawn as it is stays the page's own.
  TkwPDRect visible;
  if (cropBox != nullptr && GetVisibleBox(visible) &&
      (visible.GetLeft() != std::min(cropBox->GetLeft(), cropBox->GetRight()) ||
       visible.GetRight() != std::max(cropBox->GetLeft(), cropBox->GetRight()) ||
       visible.GetTop() != std::min(cropBox->GetTop(), cropBox->GetBottom()) ||
       visible.GetBottom() != std::max(cropBox->GetTop(), cropBox->GetBottom())))
    cropBox = &visible;
  contents->Display(outDev, hDPI, vDPI, GetPageNum(), rotate, &box, cropBox, renderAnnots);
}

void TkwPDContents::Display(TkwPDExportDevice& exportDev, double hDPI, double vDPI, int pageNum, int rotate,
                            const TkwPDRect* box, const TkwPDRect* cropBox, bool renderAnnots) {
  const int count = GetStreamCount();
  const std::vector<std::unique_ptr<TkwPDStream>> made =
      renderAnnots ? MadeAppearances(*this) : std::vector<std::unique_ptr<TkwPDStream>>();
  if (count < 1) {
    TkwPDState state(hDPI, vDPI, rotate, cropBox);
    exportDev.StartPage(pageNum, state);
    if (renderAnnots) RenderAnnots(exportDev, hDPI, vDPI, cropBox);
    DrawMadeAppearances(exportDev, GetParentDoc(), made, state);
    exportDev.EndPage();
    return;
  }
  if (FContentStrmList == nullptr) BuildList();
  for (const auto& stream : *FContentStrmList) {
    stream->SetState(nullptr);
    stream->ClearArgs();
  }
  TkwPDContentStream* first = GetStream(0);
  first->SetState(std::make_shared<TkwPDState>(hDPI, vDPI, rotate, cropBox));
  exportDev.StartPage(pageNum, *first->GetState());
  struct TEndPage {
    TkwPDExportDevice& Device;
    ~TEndPage() { Device.EndPage(); }
  } const endPage{exportDev};
  if (cropBox != nullptr && cropBox->GetIsValid()) {
    TkwPDState& state = *first->GetState();
    state.MoveTo(cropBox->GetLeft(), cropBox->GetTop());
    state.LineTo(cropBox->GetRight(), cropBox->GetTop());
    state.LineTo(cropBox->GetRight(), cropBox->GetBottom());
    state.LineTo(cropBox->GetLeft(), cropBox->GetBottom());
    state.ClosePath();
    exportDev.Clip(state);
    state.ClearPath();
  }
  // Kept for the made appearances, whatever states the content leaves open.
  if (!made.empty()) exportDev.SaveState(*first->GetState());
  TkwPDContentStream* previous = nullptr;
  for (const auto& stream : *FContentStrmList) {
    if (previous != nullptr) {
      stream->SetState(previous->GetState()->Copy());
      previous->MovePendingOperands(*stream);
      stream->SetFontChanged(previous->GetFontChanged());
    }
    stream->Display(exportDev, hDPI, vDPI, pageNum, rotate, box, cropBox);
    previous = stream.get();
  }
  if (renderAnnots) RenderAnnots(exportDev, hDPI, vDPI, cropBox);
  if (!made.empty()) {
    TkwPDState state(hDPI, vDPI, rotate, cropBox);
    exportDev.ResetDevice(state);
    DrawMadeAppearances(exportDev, GetParentDoc(), made, state);
  }
}

}  // namespace kw
