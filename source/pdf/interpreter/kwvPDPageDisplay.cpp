#include "kwvPDContentStream.h"
#include "kwvPDContents.h"
#include "kwvPDExportDevice.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDState.h"

#include <algorithm>
#include <memory>

// Running a page: its box and crop, then its content streams in order as one stream.

namespace kw {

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
  if (count < 1) {
    TkwPDState state(hDPI, vDPI, rotate, cropBox);
    exportDev.StartPage(pageNum, state);
    if (renderAnnots) RenderAnnots(exportDev, hDPI, vDPI, cropBox);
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
}

}  // namespace kw
