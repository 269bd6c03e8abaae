/*
 * Holds the paper size table and the copying and page size logic of the writer's settings objects.
 * Assign copies stored values, and the paragraph and page settings keep their own native factor
 * while doing so. Paper size and orientation work on the same stored width and height, so either
 * may be set first with the same result.
 */
#include "kwRTFWriterSettings.h"

#include <utility>

namespace kw::rtf {

// Indexed by the numeric value of TkwPaperSize, so the entries must stay in the order of that
// enumeration.
const std::array<TkwPaperDimensions, 41> kPaperSizes = {{
    {8.5, 11},          {8.5, 11},          {11, 17},           {17, 11},           {8.5, 14},
    {5.5, 8.5},         {7.25, 10.5},       {11.6929, 16.5354}, {8.2677, 11.6929},  {8.2677, 11.6929},
    {5.8267, 8.2677},   {9.8425, 13.8976},  {6.9291, 9.8425},   {8.5, 13},          {8.4645, 10.8267},
    {10, 14},           {10, 17},           {8.5, 11},          {4.125, 9.5},       {4.5, 10.375},
    {4.75, 11},         {5, 11.5},          {17, 22},           {22, 34},           {34, 44},
    {4.3307, 8.6614},   {6.3779, 9.0157},   {12.7559, 18.0314}, {9.1057, 12.7559},  {4.4881, 6.3779},
    {4.4881, 9.0157},   {9.8425, 13.8976},  {6.9291, 9.8425},   {6.9291, 4.9212},   {4.3307, 9.0551},
    {3.875, 7.5},       {3.625, 6.5},       {14.875, 11},       {8.5, 12},          {9.8425, 13.8976},
    {0, 0},
}};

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
  // A plain border as source has no side lines to give, so this object's own sides and text
  // distance stay as they were.
  if (const auto* para = dynamic_cast<const TkwParaBorder*>(&source)) {
    FSpaceFromText = para->FSpaceFromText;
    FHasSides = para->FHasSides;
    FSides = para->FSides;
    FSideSpaces = para->FSideSpaces;
  }
  TkwBorder::Assign(source);
}

// The border exists from construction on, which lets GetBorder and Assign dereference it without a
// check.
TkwTextFormatting::TkwTextFormatting() : FBorder(std::make_unique<TkwParaBorder>()) {}

void TkwTextFormatting::Assign(const TkwTextFormatting& source) {
  FBeforeSpace = source.FBeforeSpace;
  FAfterSpace = source.FAfterSpace;
  FLeftIndent = source.FLeftIndent;
  FRightIndent = source.FRightIndent;
  FFirstLineIndent = source.FFirstLineIndent;
  FLineSpacing = source.FLineSpacing;
  FAlignment = source.FAlignment;
  // Copies the contents, not the pointer: each object keeps its own border.
  FBorder->Assign(*source.FBorder);
  FUseLineSpacing = source.FUseLineSpacing;
  FLineSpacingOption = source.FLineSpacingOption;
  FRightToLeft = source.FRightToLeft;
  FPageBreakBefore = source.FPageBreakBefore;
  FTabStops = source.FTabStops;
}

void TkwImageSettings::Assign(const TkwImageSettings& source) { *this = source; }

void TkwFrame::Assign(const TkwFrame& source) { *this = source; }

void TkwTextEffects::Assign(const TkwTextEffects& source) { *this = source; }

TkwPageSettings::TkwPageSettings() { SetPaperSize(TkwPaperSize::A4); }

void TkwPageSettings::Assign(const TkwPageSettings& source) {
  // The memberwise copy below overwrites the factor too, so it is saved first and put back.
  const double factor = FNativeFactor;
  *this = source;
  FNativeFactor = factor;
}

void TkwPageSettings::SetPaperSize(TkwPaperSize value) noexcept {
  FPaperSize = value;
  // Returns before the lookup, whose 0 by 0 entry would wipe the current size.
  if (value == TkwPaperSize::Custom) return;
  const TkwPaperDimensions& paper = kPaperSizes[static_cast<std::size_t>(value)];
  // Inches to points to pixels: 8.5 inches are 612 points, then multiplied by PixelsPerPoint.
  double width = paper.Width * 72 * PixelsPerPoint;
  double height = paper.Height * 72 * PixelsPerPoint;
  if (FOrientation == TPrinterOrientation::poLandscape) std::swap(width, height);
  FWidth = width;
  FHeight = height;
}

void TkwPageSettings::SetOrientation(TPrinterOrientation value) noexcept {
  // Without this return, setting the same orientation twice would exchange the sides back.
  if (value == FOrientation) return;
  std::swap(FWidth, FHeight);
  FOrientation = value;
}

}  // namespace kw::rtf
