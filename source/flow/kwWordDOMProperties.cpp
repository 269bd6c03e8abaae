/*
 * Copies, compares and sets the formatting of tab stops, borders, runs and paragraphs. Assign
 * writes field by field into an existing object, and the Clone methods, but for the tab stop's, go
 * through CloneByAssign, so a new field has to be added to Assign as well. Owned parts are
 * duplicated, while the style, GDI font and font pool of run properties are shared as plain
 * pointers. Borders and tab stops missing in the source leave those of dest in place, so assigning
 * to a used object overlays it rather than resetting it. Some setters also change marks or related
 * names, which decides where Assign may call them and where it writes the field itself.
 */
#include "kwWordDOMProperties.h"

#include <algorithm>
#include <cmath>

#include "ItemCast.h"
#include "kwWordDOMStyles.h"

namespace kw {
namespace {

// dest's side becomes a copy of source's when source has that side.
void CopySide(const std::unique_ptr<TkwBorder>& source, std::unique_ptr<TkwBorder>& dest) {
  // A missing side is skipped, not cleared. A replaced side is freed, so a pointer taken earlier
  // from dest's getter no longer holds.
  if (source) dest = source->Clone();
}

// The style, and from a style its id and name.
void TakeStyle(TkwStyle* value, TkwStyle*& style, UnicodeString& styleID, UnicodeString& styleName) {
  style = value;
  // Null drops only the link: an id and name set earlier stay, so a style can still be referred to
  // by id without its object.
  if (value == nullptr) return;
  styleID = value->GetStyleID();
  styleName = value->GetStyleName();
}

bool SameSide(const TkwBorder* a, const TkwBorder* b) noexcept {
  // Two absent sides are equal and one absent side is a difference; past this line both pointers
  // can be dereferenced.
  if (a == nullptr || b == nullptr) return a == b;
  return a->DoesBorderHaveSameProperties(*b);
}

}  // namespace

// TkwTab

void TkwTab::Assign(const TkwTab& source, TkwTab& dest) noexcept {
  dest.FleadingChar = source.FleadingChar;
  dest.FPosition = source.FPosition;
  dest.FTabStopValue = source.FTabStopValue;
}

// A tab stop owns nothing, so its copy constructor does the whole job.
std::unique_ptr<TkwTab> TkwTab::Clone() const { return std::make_unique<TkwTab>(*this); }

// TkwBorder

void TkwBorder::Assign(const TkwBorder& source, TkwBorder& dest) {
  dest.FColor = source.FColor;
  dest.FcustomImageID = source.FcustomImageID;
  dest.FisFrame = source.FisFrame;
  dest.Fshadow = source.Fshadow;
  dest.Fspace = source.Fspace;
  dest.FPenStyle = source.FPenStyle;
  dest.FKind = source.FKind;
  dest.FborderWidth = source.FborderWidth;
}

std::unique_ptr<TkwBorder> TkwBorder::Clone() const { return CloneByAssign(*this); }

bool TkwBorder::DoesBorderHaveSameProperties(const TkwBorder& anotherBorder) const noexcept {
  return FborderWidth == anotherBorder.FborderWidth && SameRGBColor(FColor, anotherBorder.FColor) &&
         FisFrame == anotherBorder.FisFrame && FPenStyle == anotherBorder.FPenStyle && FKind == anotherBorder.FKind &&
         Fshadow == anotherBorder.Fshadow && Fspace == anotherBorder.Fspace;
}

// TkwParaBorder

void TkwParaBorder::Assign(const TkwParaBorder& source, TkwParaBorder& dest) {
  // Without this check, self-assignment would replace each side by its own clone and invalidate
  // pointers handed out by the getters.
  if (&source == &dest) return;
  CopySide(source.FBottom, dest.FBottom);
  CopySide(source.FLeft, dest.FLeft);
  CopySide(source.FRight, dest.FRight);
  CopySide(source.FTop, dest.FTop);
}

std::unique_ptr<TkwParaBorder> TkwParaBorder::Clone() const { return CloneByAssign(*this); }

bool TkwParaBorder::DoesBorderHaveSameProperties(const TkwParaBorder* anotherBorder) const noexcept {
  if (anotherBorder == nullptr) return false;
  return SameSide(GetBottom(), anotherBorder->GetBottom()) && SameSide(GetLeft(), anotherBorder->GetLeft()) &&
         SameSide(GetRight(), anotherBorder->GetRight()) && SameSide(GetTop(), anotherBorder->GetTop());
}

// TkwPageBorder

void TkwPageBorder::Assign(const TkwPageBorder& source, TkwPageBorder& dest) {
  if (&source == &dest) return;
  CopySide(source.FBottom, dest.FBottom);
  CopySide(source.FTop, dest.FTop);
  CopySide(source.FRight, dest.FRight);
  CopySide(source.FLeft, dest.FLeft);
  dest.FPageBorderDisplay = source.FPageBorderDisplay;
  dest.FPageBorderOffsetFrom = source.FPageBorderOffsetFrom;
  dest.FzOrder = source.FzOrder;
  dest.FbottomLeftCustomImageID = source.FbottomLeftCustomImageID;
  dest.FbottomRightCustomImageID = source.FbottomRightCustomImageID;
  dest.FtopLeftCustomImageID = source.FtopLeftCustomImageID;
  dest.FtopRightCustomImageID = source.FtopRightCustomImageID;
}

std::unique_ptr<TkwPageBorder> TkwPageBorder::Clone() const { return CloneByAssign(*this); }

// TkwRunProperties

TkwRunProperties::TkwRunProperties() : FBrush(std::make_unique<TkwBrush>()) {
  // Black is only the starting value: FAutoColor stays true, so the colour does not count as
  // stated.
  FBrush->Color = MakeRGBColor(0, 0, 0);
}

TkwRunProperties::~TkwRunProperties() = default;

// A font can be replaced but not removed here; only Assign from a source without a font clears it.
void TkwRunProperties::SetFont(std::unique_ptr<TkwFont> value) noexcept {
  if (value) FFont = std::move(value);
}

void TkwRunProperties::SetStyle(TkwStyle* value) { TakeStyle(value, FStyle, FStyleID, FStyleName); }

void TkwRunProperties::SetHighLightColor(TkwRGBColor value) noexcept {
  FHighLightColor = value;
  FIsHighLightColor = true;
}

// Overwrites all three names, so a differing ASCII or ANSI name has to be set after this call.
void TkwRunProperties::SetFontName(const UnicodeString& value) {
  FFontName = value;
  FASCII = value;
  FANSI = value;
}

void TkwRunProperties::SetShading(std::optional<TkwRGBColor> value) noexcept {
  // No value gives 0, which states "no shading" and hides a style's shading; the initial -1,
  // unstated, cannot be restored through this setter.
  FShading = value ? 1 : 0;
  FShadingColor = value.value_or(TkwRGBColor{});
}

// The weights add up to 256, so a grey keeps its own value: 62 is dark, 63 is not. Pure blue gives
// 255 * 29 / 256 = 28 and is dark; pure red gives 75 and is not.
bool IsDarkFill(TkwRGBColor color) noexcept {
  // Luminance at most a quarter of white's: text of the automatic colour stays black on a middle grey.
  return (color.Red * 76 + color.Green * 151 + color.Blue * 29) / 256 <= 62;
}

TkwRGBColor MixShading(TkwRGBColor pattern, TkwRGBColor fill, int share) noexcept {
  // Keeps both weights from going negative, so each mixed channel lies between its two inputs and
  // fits in eight bits.
  share = std::clamp(share, 0, 1000);
  const auto mix = [share](std::uint8_t front, std::uint8_t back) {
    // Adding 500 rounds to the nearest value: 0 over 255 at share 300 gives (178500 + 500) / 1000
    // = 179, where plain division would give 178.
    return static_cast<std::uint8_t>((front * share + back * (1000 - share) + 500) / 1000);
  };
  return TkwRGBColor{mix(pattern.Red, fill.Red), mix(pattern.Green, fill.Green), mix(pattern.Blue, fill.Blue)};
}

void TkwRunProperties::Assign(const TkwRunProperties& source, TkwRunProperties& dest) {
  if (&source == &dest) return;
  dest.FAllCaps = source.FAllCaps;
  dest.FANSI = source.FANSI;
  dest.FASCII = source.FASCII;
  // Frees dest's former brush, so a reference from an earlier GetBrush must not be used
  // afterwards.
  dest.FBrush = CopyAttribute(*source.FBrush);
  dest.FAutoColor = source.FAutoColor;
  dest.FCS = source.FCS;
  dest.FEastAsia = source.FEastAsia;
  dest.FRightToLeft = source.FRightToLeft;
  dest.FComplexFontSize = source.FComplexFontSize;
  dest.FComplexBold = source.FComplexBold;
  dest.FComplexItalic = source.FComplexItalic;
  dest.FExplicitlySetVal = source.FExplicitlySetVal;
  // A source without a font object gives a copy without one: an empty default font would draw the copy at
  // 8 points in no named face, where the source draws in its own name and size.
  dest.FFont = source.FFont ? CopyAttribute(*source.FFont) : nullptr;
  dest.SetFontName(source.FFontName);
  dest.FFontPool = source.FFontPool;
  dest.FFontSize = source.FFontSize;
  dest.FFontStyles = source.FFontStyles;
  dest.FGDIFont = source.FGDIFont;
  dest.FHidden = source.FHidden;
  // The setter turns the highlight flag on, so the next line must follow it; in the other order
  // every copy would come out highlighted.
  dest.SetHighLightColor(source.FHighLightColor);
  dest.FIsHighLightColor = source.FIsHighLightColor;
  dest.FShading = source.FShading;
  dest.FShadingColor = source.FShadingColor;
  dest.FInterCharSpace = source.FInterCharSpace;
  // Brings the style's name along. The id is copied after it, so the source's own id wins, also
  // when it has no style or its id was changed later.
  dest.SetStyle(source.FStyle);
  dest.FStyleID = source.FStyleID;
  dest.FTab = source.FTab;
  dest.FTextAlignment = source.FTextAlignment;
  dest.FTextAlignmentStated = source.FTextAlignmentStated;
  dest.FUnderlinePosition = source.FUnderlinePosition;
  dest.FUnderlineThickness = source.FUnderlineThickness;
  dest.FWordSpace = source.FWordSpace;
  // Without a border in the source, dest keeps the one it has.
  if (source.FRunBorder) dest.FRunBorder = source.FRunBorder->Clone();
}

std::unique_ptr<TkwRunProperties> TkwRunProperties::Clone() const { return CloneByAssign(*this); }

// TkwParagraphProperties

TkwParagraphProperties::TkwParagraphProperties() : FRunProperties(std::make_unique<TkwRunProperties>()) {}

TkwParagraphProperties::~TkwParagraphProperties() = default;

void TkwParagraphProperties::SetShading(std::optional<TkwRGBColor> value) noexcept {
  FShading = value ? 1 : 0;
  FShadingColor = value.value_or(TkwRGBColor{});
}

void TkwParagraphProperties::SetHAlignment(TkwHAlignment value) noexcept {
  FHAlignment = value;
  // Even setting haLeft, the default, counts as stated and then overrides a style's alignment.
  FExplicitlySetParaProperties.Include(kExplicitParaAlignment);
}

// Sets the whole and exact values together: 12.6 is kept as 12.6 and gives 13 whole pixels. The
// clamp keeps the conversion to int in range and a huge length from turning into kUnset.
void TkwParagraphProperties::SetExact(double pixels, int& whole, double& exact) noexcept {
  // NaN would pass through the clamp and has no valid conversion to int; both values stay as they
  // were.
  if (!std::isfinite(pixels)) return;
  // Within the range of the whole pixels, short of the unset marks.
  exact = std::clamp(pixels, -2147483000.0, 2147483000.0);
  // Halves follow the current rounding mode, by default to the even neighbour: 2.5 gives 2 and 3.5
  // gives 4.
  whole = static_cast<int>(std::nearbyint(exact));
}

void TkwParagraphProperties::SetStyle(TkwStyle* value) { TakeStyle(value, FStyle, FStyleID, FStyleName); }

void TkwParagraphProperties::Assign(const TkwParagraphProperties& source, TkwParagraphProperties& dest) {
  if (&source == &dest) return;
  dest.FAfterAutoSpacing = source.FAfterAutoSpacing;
  dest.FcontextualSpace = source.FcontextualSpace;
  dest.FRightToLeft = source.FRightToLeft;
  dest.FDefaultTabStop = source.FDefaultTabStop;
  dest.FExplicitlySetParaProperties = source.FExplicitlySetParaProperties;
  dest.FFirstLineIndent = source.FFirstLineIndent;
  // The copy states what the source states: marking the alignment here would make a copied layer override
  // an alignment it never stated.
  dest.FHAlignment = source.FHAlignment;
  dest.FHanging = source.FHanging;
  dest.FKeepLines = source.FKeepLines;
  dest.FLeftIndent = source.FLeftIndent;
  dest.FLineSpacing = source.FLineSpacing;
  dest.FLineSpacingRule = source.FLineSpacingRule;
  dest.FNumId = source.FNumId;
  dest.FLevel = source.FLevel;
  dest.FPageBreakBefore = source.FPageBreakBefore;
  if (source.FParaBorder) dest.FParaBorder = source.FParaBorder->Clone();
  dest.FShading = source.FShading;
  dest.FShadingColor = source.FShadingColor;
  dest.FRightIndent = source.FRightIndent;
  // The nested run properties are replaced as a whole, so pointers to dest's former ones become
  // invalid.
  dest.FRunProperties = source.FRunProperties ? source.FRunProperties->Clone() : nullptr;
  // The whole and exact spacings are copied as fields because SetSpaceAfter and SetSpaceBefore
  // would drop the fraction.
  dest.FSpaceAfter = source.FSpaceAfter;
  dest.FSpaceBefore = source.FSpaceBefore;
  dest.FSpaceAfterExact = source.FSpaceAfterExact;
  dest.FSpaceBeforeExact = source.FSpaceBeforeExact;
  dest.FWidowControl = source.FWidowControl;
  dest.FStyleID = source.FStyleID;
  dest.FStyleName = source.FStyleName;
  dest.FVAlignment = source.FVAlignment;
  // The list is replaced as a whole, never merged; an empty source list leaves dest's stops
  // standing.
  if (!source.FTabs.empty()) dest.FTabs = source.FTabs;
}

std::unique_ptr<TkwParagraphProperties> TkwParagraphProperties::Clone() const { return CloneByAssign(*this); }

}  // namespace kw
