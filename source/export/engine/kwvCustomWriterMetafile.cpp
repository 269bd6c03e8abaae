// The engine's metafile calls: metafiles played as items, stretched onto the page canvas, and the page
// canvas itself turned into items when its page closes.

#include <cmath>

#include "EmfPlayer.h"
#include "EmfRecorder.h"
#include "kwvCustomWriterHelper.h"
#include "kwvMetafileProcessor.h"

namespace kw::writer {

void TkwCustomDocumentEngine::PlayMetafile(Metafile& metafile) {
  if (!FIsDocumentStarted) return;
  FNoSorting = false;
  ProcessMetafile(metafile, 0, 0);
}

void TkwCustomDocumentEngine::PlayMetafile(double x, double y, Metafile& metafile) {
  if (!FIsDocumentStarted) return;
  FNoSorting = false;
  ProcessMetafile(metafile, XToNative(x), YToNative(y));
}

void TkwCustomDocumentEngine::PlayMetafile(const TkwRect& destRect, const Metafile& metafile) {
  if (!FIsDocumentStarted || !FCanvas) return;
  FNoSorting = false;
  const double factor = EngineUnitToPixelFactor(FMeasurementUnit);
  const TRect rect{RoundInt(destRect.Left * factor), RoundInt(destRect.Top * factor),
                   RoundInt(destRect.Right * factor), RoundInt(destRect.Bottom * factor)};
  kw::PlayMetafile(metafile, *FCanvas, rect);
}

void TkwCustomDocumentEngine::ProcessMetafile(Metafile& metafile, double x, double y) {
  TkwMetafileProcessor processor(*this);
  processor.CombineCharsToSentence = true;
  const int ppi = EngineScreenPPI();
  if (!FCapabilities.Contains(TkwCapabilityKind::ckInputRes) && (FInputXRes != ppi || FInputYRes != ppi)) {
    // Redrawn at the page size so the input resolution's scaling is in the records.
    Metafile copy;
    {
      auto canvas = CreateMetafileCanvas(copy);
      kw::PlayMetafile(metafile, *canvas,
                       TRect{0, 0, RoundInt(XToNative(FPage.GetWidth())), RoundInt(YToNative(FPage.GetHeight()))});
    }
    processor.Execute(copy, x + FBandRect.Left, y + FBandRect.Top);
    return;
  }
  processor.Execute(metafile, x + FBandRect.Left, y + FBandRect.Top);
}

}  // namespace kw::writer
