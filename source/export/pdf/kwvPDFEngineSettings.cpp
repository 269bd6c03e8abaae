/*
 * Copies PDF writer settings between objects, turns viewer and compression choices into PDF text
 * and zlib levels, and decides whether an image or thumbnail matches one described earlier.
 * Copying goes field by field into an existing object, and the nested presentation mode is copied
 * by value too, so two settings objects share nothing. The text builders return bare dictionary
 * entries, which the caller must place inside the dictionary of the catalog or page. The
 * comparisons change nothing and test formats before sizes.
 */
#include "kwvPDFEngineSettings.h"

#include <zlib.h>

namespace kw::writer {

void TkwPDFPreferences::Assign(const TkwPreferences& source) {
  TkwPlainSheetPreferences::Assign(source);
  // A source of another preferences class still hands over its base part above; the three PDF
  // fields then keep their present values.
  if (const auto* pdf = dynamic_cast<const TkwPDFPreferences*>(&source)) {
    FEmbedTrueTypeFonts = pdf->FEmbedTrueTypeFonts;
    FApplyEmfCharSpacing = pdf->FApplyEmfCharSpacing;
    FVersion = pdf->FVersion;
  }
}

void TkwCompression::Assign(const TkwCompression& source) noexcept {
  FEnabled = source.FEnabled;
  FLevel = source.FLevel;
}

int TkwCompression::GetZLibLevel() const noexcept {
  switch (FLevel) {
    case TkwCompressionLevel::cFastest: return Z_NO_COMPRESSION;
    case TkwCompressionLevel::cNormal: return Z_BEST_SPEED;
    case TkwCompressionLevel::cMaxCompress: return Z_DEFAULT_COMPRESSION;
  }
  // Reached only by a value outside the enumeration.
  return Z_DEFAULT_COMPRESSION;
}

void TkwPresentationMode::Assign(const TkwPresentationMode& source) noexcept {
  FDuration = source.FDuration;
  FTransitionEffect = source.FTransitionEffect;
}

void TkwViewerPreferences::Assign(const TkwViewerPreferences& source) {
  FPageLayout = source.FPageLayout;
  FPageMode = source.FPageMode;
  FHideToolBar = source.FHideToolBar;
  FHideMenuBar = source.FHideMenuBar;
  FHideWindowUI = source.FHideWindowUI;
  FFitWindow = source.FFitWindow;
  FCenterWindow = source.FCenterWindow;
  FNonFullScreenPageMode = source.FNonFullScreenPageMode;
  // Copies the contents rather than the pointer, so each object keeps its own mode. Both pointers
  // can be dereferenced because they start out filled and SetPresentationMode ignores null.
  FPresentationMode->Assign(*source.FPresentationMode);
}

void TkwViewerPreferences::SetPresentationMode(std::unique_ptr<TkwPresentationMode> value) noexcept {
  if (value) FPresentationMode = std::move(value);
}

// The default branches cover pmUseNone and plOneColumn as well as unknown values. With the
// settings untouched the result is "/PageMode/UseNone/PageLayout/OneColumn/ViewerPreferences <<
// >>".
std::string TkwViewerPreferences::GetViewerPreferences() const {
  std::string text = "/PageMode";
  switch (FPageMode) {
    case TkwPageMode::pmUseOutlines: text += "/UseOutlines"; break;
    case TkwPageMode::pmUseThumbs: text += "/UseThumbs"; break;
    case TkwPageMode::pmFullScreen: text += "/FullScreen"; break;
    default: text += "/UseNone"; break;
  }
  text += "/PageLayout";
  switch (FPageLayout) {
    case TkwPageLayout::plSinglePage: text += "/SinglePage"; break;
    case TkwPageLayout::plTwoColumnLeft: text += "/TwoColumnLeft"; break;
    case TkwPageLayout::plTwoColumnRight: text += "/TwoColumnRight"; break;
    default: text += "/OneColumn"; break;
  }
  text += "/ViewerPreferences <<";
  // Flags are written only when set, since a missing entry means false to a PDF viewer.
  if (FCenterWindow) text += "/CenterWindow true";
  if (FFitWindow) text += "/FitWindow true";
  if (FHideWindowUI) text += "/HideWindowUI true";
  if (FHideMenuBar) text += "/HideMenubar true";
  if (FHideToolBar) text += "/HideToolbar true";
  // The entry says what to show on leaving full screen, so it has a meaning only in that page
  // mode.
  if (FPageMode == TkwPageMode::pmFullScreen) {
    text += "/NonFullScreenPageMode";
    switch (FNonFullScreenPageMode) {
      case TkwNonFullScreenPageMode::nfspmUseOutlines: text += "/UseOutlines"; break;
      case TkwNonFullScreenPageMode::nfspmUseThumbs: text += "/UseThumbs"; break;
      default: text += "/UseNone"; break;
    }
  }
  return text + " >>";
}

// Each style starts with the name that follows /S and may carry further keys such as /Dm, /M or
// /Di. The duration serves both as the page's display time and as the length of the transition: 3
// with teWipeBottomToTop gives "/Dur 3/Trans <</Type/Trans/D 3/S/Wipe/Di 90 >>".
std::string TkwViewerPreferences::GetTransitionEffectAndDuration(int duration, TkwTransitionEffect effect) {
  const char* style = "/R";
  switch (effect) {
    case TkwTransitionEffect::teNone: style = "/R"; break;
    case TkwTransitionEffect::teSplitHorizontalInward: style = "/Split/Dm/H/M/I"; break;
    case TkwTransitionEffect::teSplitHorizontalOutward: style = "/Split/Dm/H/M/O"; break;
    case TkwTransitionEffect::teSplitVerticalInward: style = "/Split/Dm/V/M/I"; break;
    case TkwTransitionEffect::teSplitVerticalOutward: style = "/Split/Dm/V/M/O"; break;
    case TkwTransitionEffect::teBlindsHorizontal: style = "/Blinds/Dm/H"; break;
    case TkwTransitionEffect::teBlindsVertical: style = "/Blinds/Dm/V"; break;
    case TkwTransitionEffect::teBoxInward: style = "/Box/M/I"; break;
    case TkwTransitionEffect::teBoxOutward: style = "/Box/M/O"; break;
    case TkwTransitionEffect::teWipeLeftToRight: style = "/Wipe/Di 0"; break;
    case TkwTransitionEffect::teWipeBottomToTop: style = "/Wipe/Di 90"; break;
    case TkwTransitionEffect::teWipeRightToLeft: style = "/Wipe/Di 180"; break;
    case TkwTransitionEffect::teWipeTopToBottom: style = "/Wipe/Di 270"; break;
    case TkwTransitionEffect::teDissolve: style = "/Dissolve"; break;
    case TkwTransitionEffect::teGlitterLeftToRight: style = "/Glitter/Di 0"; break;
    case TkwTransitionEffect::teGlitterTopToBottom: style = "/Glitter/Di 270"; break;
    case TkwTransitionEffect::teGlitterTopLeftToBottomRight: style = "/Glitter/Di 315"; break;
  }
  const std::string d = std::to_string(duration);
  return "/Dur " + d + "/Trans <</Type/Trans/D " + d + "/S" + style + " >>";
}

bool TkwPDFImageSettings::IsEqual(const TkwImageItem& item, int originalWidth, int originalHeight) const noexcept {
  const TkwImageSettings& other = item.GetSettings();
  if (other.GetOutputImageFormat() != GetOutputImageFormat()) return false;
  // Quality matters only for JPEG; for other formats a difference in it is ignored.
  if (GetOutputImageFormat() == TkwOutputImageFormat::ifJPEG && other.GetJPEGQuality() != GetJPEGQuality()) {
    return false;
  }
  if (other.GetImagePixelFormat() != GetImagePixelFormat() || other.GetSourceDPI() != GetSourceDPI() ||
      other.GetAutoSize() != GetAutoSize()) {
    return false;
  }
  const double w0 = originalWidth, h0 = originalHeight;
  // When just one side stretches, the picture's own size is compared with the side that does not:
  // the item's size if this variant was stretched, otherwise the size stored in this variant.
  if (other.GetStretch() != GetStretch()) {
    if (GetStretch()) return w0 == item.GetWidth() || h0 == item.GetHeight();
    return w0 == FImageWidth || h0 == FImageHeight;
  }
  // Both stretch here, so one variant serves items of different sizes.
  if (GetStretch()) return true;
  // From here on neither side stretches, and both dimensions must match exactly, without
  // tolerance.
  if (FImageWidth != item.GetWidth() || FImageHeight != item.GetHeight()) return false;
  const bool originalSize = w0 == FImageWidth && h0 == FImageHeight;
  // Centring makes no difference when the picture fills the area: 200 x 100 pixels in a 200 x 100
  // area leave no margin. With any other size, the two placements differ and the variant is
  // refused.
  if (other.GetCenter() != GetCenter()) return originalSize;
  if (GetCenter() && originalSize) return w0 <= item.GetWidth() && h0 <= item.GetHeight();
  return true;
}

bool TkwPDFThumbnailItem::IsEqual(const TkwPDFThumbnailItem& other) const noexcept {
  if (FImagePixelFormat != other.FImagePixelFormat || FOutputImageFormat != other.FOutputImageFormat) {
    return false;
  }
  // Qualities 80 and 90 make two JPEG thumbnails differ, but two BMP ones still count as equal.
  return FOutputImageFormat != TkwOutputImageFormat::ifJPEG || FJPEGQuality == other.FJPEGQuality;
}

// The edges are copied as they stand, with no check of their order.
void TkwSigFieldBounds::Assign(const TkwSigFieldBounds& source) noexcept {
  FLLeft = source.FLLeft;
  FLTop = source.FLTop;
  FLRight = source.FLRight;
  FLBotom = source.FLBotom;
}

}  // namespace kw::writer
