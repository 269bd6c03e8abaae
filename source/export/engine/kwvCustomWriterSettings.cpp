/*
 * Holds the paper table and the setters, copies and conversions of the settings objects that need
 * more than a plain store. A page setter first offers its change to the pages of the attached
 * engines, matching them against this page's old value, and only then stores its own. Lengths are
 * multiplied by a factor on the way in and divided by it on the way out, while the Assign methods
 * move stored values across without converting them. Percentages and JPEG quality are clamped in
 * their setters, so other code can rely on their ranges.
 */
#include "kwvCustomWriterSettings.h"

#include <algorithm>
#include <utility>

#include "kwvCustomWriterHelper.h"

namespace kw::writer {

namespace {

// Turns a stored margin back into the caller's units, side by side; the factor must not be zero.
TkwRect DivideRect(const TkwRect& rect, double factor) noexcept {
  return {rect.Left / factor, rect.Top / factor, rect.Right / factor, rect.Bottom / factor};
}

// Out-of-range input is pulled to the nearest end rather than refused: -5 becomes 0 and 130
// becomes 100.
int Percent(int value) noexcept { return std::clamp(value, 0, 100); }

}  // namespace

// The fallback also covers zero and negative settings, which would otherwise give empty or
// negative page sizes and a division by zero where lengths are converted to twips. The value is
// read on each call, so sizes already computed do not follow a later change.
int EngineScreenPPI() noexcept {
  const int ppi = EngineScreenPixelsPerInch;
  return ppi > 0 ? ppi : kScreenPixelsPerInch;
}

// Kept as the printer tables have them: ps11X17 is 10 inches wide, EnvC4 9.1057, and Ledger, EnvB6 and
// FanfoldUS are wider than tall.
const std::array<TkwPaperDimensions, kNamedPaperSizes> kPaperSizeInches = {{
    {8.5, 11},          // Letter
    {8.5, 11},          // LetterSmall
    {11, 17},           // Tabloid
    {17, 11},           // Ledger
    {8.5, 14},          // Legal
    {5.5, 8.5},         // Statement
    {7.25, 10.5},       // Executive
    {11.6929, 16.5354}, // A3
    {8.2677, 11.6929},  // A4
    {8.2677, 11.6929},  // A4Small
    {5.8267, 8.2677},   // A5
    {9.8425, 13.8976},  // B4
    {6.9291, 9.8425},   // B5
    {8.5, 13},          // Folio
    {8.4645, 10.8267},  // Quarto
    {10, 14},           // ps10X14
    {10, 17},           // ps11X17
    {8.5, 11},          // Note
    {4.125, 9.5},       // Env10
    {4.5, 10.375},      // Env11
    {4.75, 11},         // Env12
    {5, 11.5},          // Env14
    {17, 22},           // CSheet
    {22, 34},           // DSheet
    {34, 44},           // ESheet
    {4.3307, 8.6614},   // EnvDL
    {6.3779, 9.0157},   // EnvC5
    {12.7559, 18.0314}, // EnvC3
    {9.1057, 12.7559},  // EnvC4
    {4.4881, 6.3779},   // EnvC6
    {4.4881, 9.0157},   // EnvC65
    {9.8425, 13.8976},  // EnvB4
    {6.9291, 9.8425},   // EnvB5
    {6.9291, 4.9212},   // EnvB6
    {4.3307, 9.0551},   // EnvItaly
    {3.875, 7.5},       // EnvMonarch
    {3.625, 6.5},       // EnvPersonal
    {14.875, 11},       // FanfoldUS
    {8.5, 12},          // FanfoldStdGerman
    {9.8425, 13.8976},  // ISOB4
}};

// --- TkwPageSettings ----------------------------------------------------------------------------------

// The parent may still be under construction here, so the size is set without consulting it.
TkwPageSettings::TkwPageSettings(TObject* parent) : FParent(parent) { ApplyPaperSize(); }

void TkwPageSettings::ApplyPaperSize() {
  // Custom equals the table's length, so this return also keeps the index below within bounds.
  if (FPaperSize == TkwPaperSize::Custom) return;
  const TkwPaperDimensions& inches = kPaperSizeInches[std::size_t(FPaperSize)];
  const int ppi = EngineScreenPPI();
  // Written directly in engine pixels, without the native factor. Letter at 96 pixels per inch
  // gives 816 x 1056, and landscape swaps that to 1056 x 816.
  FWidth = inches.Width * ppi;
  FHeight = inches.Height * ppi;
  if (FOrientation == TPrinterOrientation::poLandscape) std::swap(FWidth, FHeight);
}

// Size, paper and orientation are copied together, so nothing is recalculated and a custom size
// survives. The fields are written directly, so follower pages are not touched.
void TkwPageSettings::Assign(const TkwPageSettings& source) {
  FPaperSize = source.FPaperSize;
  FWidth = source.FWidth;
  FHeight = source.FHeight;
  FLeftMargin = source.FLeftMargin;
  FRightMargin = source.FRightMargin;
  FTopMargin = source.FTopMargin;
  FBottomMargin = source.FBottomMargin;
  FHeaderHeight = source.FHeaderHeight;
  FFooterHeight = source.FFooterHeight;
  FBinNumber = source.FBinNumber;
  FOrientation = source.FOrientation;
}

// Under any other parent, or none, the list is empty and a setter changes just its own page. The
// pointers are borrowed from the engines and collected anew for each change.
std::vector<TkwPageSettings*> TkwPageSettings::FollowerPages() const {
  std::vector<TkwPageSettings*> pages;
  if (const auto* settings = dynamic_cast<const TkwDocSettings*>(FParent)) {
    for (TkwCustomDocumentEngine* engine : settings->GetEngineList()) pages.push_back(&engine->GetPage());
  }
  return pages;
}

// Followers are compared before this page's field is overwritten, because the old value is what
// marks a page as still following. If the margin goes from 10 to 20 pixels, an engine page at 10
// moves to 20 and one at 15 keeps its own. Followers receive the pixel value computed with this
// page's factor, not their own.
void TkwPageSettings::SetLength(double TkwPageSettings::*field, double value) {
  const double stored = value * FNativeFactor;
  for (TkwPageSettings* page : FollowerPages()) {
    if (page->*field == this->*field) page->*field = stored;
  }
  this->*field = stored;
}

void TkwPageSettings::SetSize(double TkwPageSettings::*field, double value) {
  if (FPaperSize != TkwPaperSize::Custom) return;
  const double stored = value * FNativeFactor;
  for (TkwPageSettings* page : FollowerPages()) {
    // A follower on a named size is passed over even when its number matches, since its size
    // belongs to the paper table.
    if (page->FPaperSize == TkwPaperSize::Custom && page->*field == this->*field) page->*field = stored;
  }
  this->*field = stored;
}

void TkwPageSettings::SetPaperSize(TkwPaperSize value) {
  for (TkwPageSettings* page : FollowerPages()) {
    // The follower goes through its own setter, so its size is worked out with its own
    // orientation.
    if (page->FPaperSize == FPaperSize) page->SetPaperSize(value);
  }
  FPaperSize = value;
  // Runs even when the size is unchanged, which recomputes a named size at the current screen
  // resolution.
  ApplyPaperSize();
}

void TkwPageSettings::SetOrientation(TPrinterOrientation value) {
  // Without this return, setting the same orientation twice would swap the sides back while the
  // orientation stayed the same.
  if (value == FOrientation) return;
  for (TkwPageSettings* page : FollowerPages()) {
    if (page->FOrientation == FOrientation) page->SetOrientation(value);
  }
  // Swapping the current values instead of reading the table makes this work for custom sizes too.
  std::swap(FWidth, FHeight);
  FOrientation = value;
}

void TkwPageSettings::SetWidth(double value) { SetSize(&TkwPageSettings::FWidth, value); }

void TkwPageSettings::SetHeight(double value) { SetSize(&TkwPageSettings::FHeight, value); }

// --- TkwFrame -----------------------------------------------------------------------------------------

double TkwFrame::Factor() const noexcept {
  // The engine is asked each time, so a margin stored earlier reads differently once the engine's
  // factor changes.
  const auto* engine = dynamic_cast<const TkwCustomDocumentEngine*>(FParent);
  return engine ? engine->GetNativeConversionFactor() : 1.0;
}

void TkwFrame::Assign(const TkwFrame& source) {
  FIsLeft = source.FIsLeft;
  FIsRight = source.FIsRight;
  FIsTop = source.FIsTop;
  FIsBottom = source.FIsBottom;
  FInternalMargin = source.FInternalMargin;
}

TkwRect TkwFrame::GetInternalMargin() const noexcept { return DivideRect(FInternalMargin, Factor()); }

void TkwFrame::SetInternalMargin(const TkwRect& value) noexcept {
  FInternalMargin = ScaleRect(value, Factor());
}

// --- TkwBorder, TkwParaBorder -------------------------------------------------------------------------

void TkwBorder::Assign(const TkwBorder& source) {
  FDrawBottom = source.FDrawBottom;
  FDrawLeft = source.FDrawLeft;
  FDrawTop = source.FDrawTop;
  FDrawRight = source.FDrawRight;
  FWidth = source.FWidth;
  FColor = source.FColor;
  FStyle = source.FStyle;
}

void TkwParaBorder::Assign(const TkwBorder& source) {
  // A plain border has no distance from the text, so this object then keeps its own.
  if (const auto* para = dynamic_cast<const TkwParaBorder*>(&source)) FSpaceFromText = para->FSpaceFromText;
  // The qualified name selects the base copy; a plain Assign call would enter this override again.
  TkwBorder::Assign(source);
}

// --- TkwTextFormatting, TkwTableSettings --------------------------------------------------------------

void TkwTextFormatting::Assign(const TkwTextFormatting& source) {
  FBeforeSpace = source.FBeforeSpace;
  FLeftIndent = source.FLeftIndent;
  FRightIndent = source.FRightIndent;
  FFirstLineIndent = source.FFirstLineIndent;
  FLineSpacing = source.FLineSpacing;
  FAlignment = source.FAlignment;
  FBorder.Assign(source.FBorder);
}

void TkwTableSettings::Assign(const TkwTableSettings& source) {
  FColumnWidth = source.FColumnWidth;
  FRowHeight = source.FRowHeight;
  FInternalMargin = source.FInternalMargin;
  FAutoAdjustColumnWidth = source.FAutoAdjustColumnWidth;
  FEnableTitle = source.FEnableTitle;
  FTitleHeight = source.FTitleHeight;
}

TkwRect TkwTableSettings::GetInternalMargin() const noexcept {
  return DivideRect(FInternalMargin, FNativeFactor);
}

// --- TkwImageSettings ---------------------------------------------------------------------------------

TkwImageSettings::TkwImageSettings(TObject* parent) : FParent(parent), FSourceDPI(EngineScreenPPI()) {}

void TkwImageSettings::Assign(const TkwImageSettings& source) {
  SetOutputImageFormat(source.FOutputImageFormat);
  FCenter = source.FCenter;
  FAutosize = source.FAutosize;
  FStretch = source.FStretch;
  FTransparent = source.FTransparent;
  FKeepAspectRatio = source.FKeepAspectRatio;
  FInclination = source.FInclination;
  FIsFrame = source.FIsFrame;
  FImagePixelFormat = source.FImagePixelFormat;
  // Copied without clamping, as the source's setter has already kept it in range; the same holds
  // for the opacity below.
  FJPEGQuality = source.FJPEGQuality;
  FSourceDPI = source.FSourceDPI;
  FOpacity = source.FOpacity;
}

void TkwImageSettings::SetOutputImageFormat(TkwOutputImageFormat value) {
  // Without an engine as parent every format is accepted. The throw comes before the store, so a
  // refused format leaves the old one in place.
  if (auto* engine = dynamic_cast<TkwCustomDocumentEngine*>(FParent);
      engine && !engine->IsImageFormatSupported(value)) {
    throw ExInvalidImageFormat();
  }
  FOutputImageFormat = value;
}

void TkwImageSettings::SetJPEGQuality(int value) noexcept { FJPEGQuality = std::clamp(value, 1, 100); }

void TkwImageSettings::SetOpacity(TkwRenderingOpacity value) noexcept { FOpacity = Percent(value); }

// --- TkwTextEffects, TkwLineArtSettings ---------------------------------------------------------------

void TkwTextEffects::Assign(const TkwTextEffects& source) {
  SetTextRenderMode(source.FTextRenderMode);
  SetTextRise(source.FTextRise);
  SetOpacity(source.FOpacity);
}

void TkwTextEffects::SetOpacity(TkwRenderingOpacity value) noexcept { FOpacity = Percent(value); }

void TkwLineArtSettings::SetOpacity(TkwRenderingOpacity value) noexcept { FOpacity = Percent(value); }

// --- TkwEmailSettings ---------------------------------------------------------------------------------

void TkwEmailSettings::Assign(const TkwEmailSettings& source) {
  FHost = source.FHost;
  FUserID = source.FUserID;
  FPassword = source.FPassword;
  FAttachments = source.FAttachments;
  FBody = source.FBody;
  FDate = source.FDate;
  FFromAddress = source.FFromAddress;
  FFromName = source.FFromName;
  FReplyTo = source.FReplyTo;
  FSubject = source.FSubject;
  FRecipientList = source.FRecipientList;
  FReceiptRecipient = source.FReceiptRecipient;
  FCCList = source.FCCList;
  FBCCList = source.FBCCList;
  FAuthenticationRequired = source.FAuthenticationRequired;
  FPort = source.FPort;
}

// Copies through Assign, so a field added to the class reaches clones only once Assign copies it.
// The login data is carried over as well.
std::unique_ptr<TkwEmailSettings> TkwEmailSettings::Clone() const {
  auto clone = std::make_unique<TkwEmailSettings>();
  clone->Assign(*this);
  clone->FReceiptRecipient.clear();
  return clone;
}

}  // namespace kw::writer
