#pragma once

// Formatting of the flow model: character formatting of runs, paragraph formatting, tab stops, border lines
// and their groupings for paragraphs and pages. Readers fill them as read; the style resolver overlays them
// into the final formatting that layout and drawing read.
//
// Lengths are pixels at 96 per inch, except the paragraph line spacing (twips for exact and at-least
// spacing, 240ths of a line for automatic spacing). kUnset marks a number not given at this level; -1 marks
// no font, colour or numbering reference. Each class owns its brush, font, borders, nested run properties
// and additional information; styles, the GDI font and the font pool are references. Not thread-safe.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Object.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwWordDOMClasses.h"

namespace kw {

class TkwStyle;

// The value of a number not given at this level.
inline constexpr int kUnset = 2147483647;

// Elements of TkwExplicitlySetValues and TkwExplicitlySetParaProperties: the values a source states. The
// style resolver overlays a toggle, the colour, the font size and the alignment only where they are marked.
inline constexpr std::uint8_t kExplicitBold = 1;
inline constexpr std::uint8_t kExplicitItalic = 2;
inline constexpr std::uint8_t kExplicitUnderline = 4;
inline constexpr std::uint8_t kExplicitColor = 8;
inline constexpr std::uint8_t kExplicitFontSize = 16;
inline constexpr std::uint8_t kExplicitStrikeOut = 32;
inline constexpr std::uint8_t kExplicitParaAlignment = 1;
inline constexpr std::uint8_t kExplicitParaLevel = 4;
inline constexpr std::uint8_t kExplicitParaNumId = 8;

// Fonts by name and size, shared by the run properties of one document; it does not own the fonts.
using TkwFontPool = std::map<UnicodeString, TkwFont*>;

// One tab stop of a paragraph; a value.
class TkwTab : public TObject {
 public:
  TkwTabStopChar GetLeadingChar() const noexcept { return FleadingChar; }
  void SetLeadingChar(TkwTabStopChar value) noexcept { FleadingChar = value; }
  // Pixels from the paragraph's left edge.
  int GetPosition() const noexcept { return FPosition; }
  void SetPosition(int value) noexcept { FPosition = value; }
  TkwTabStopValue GetTabStopValue() const noexcept { return FTabStopValue; }
  void SetTabStopValue(TkwTabStopValue value) noexcept { FTabStopValue = value; }

  static void Assign(const TkwTab& source, TkwTab& dest) noexcept;
  std::unique_ptr<TkwTab> Clone() const;

 private:
  TkwTabStopChar FleadingChar = TkwTabStopChar::tscNone;
  int FPosition = 0;
  TkwTabStopValue FTabStopValue = TkwTabStopValue::tsvStart;
};

using TkwTabList = std::vector<TkwTab>;

// One border line.
class TkwBorder : public TObject {
 public:
  TkwBorder() = default;
  explicit TkwBorder(int borderWidth) noexcept : FborderWidth(borderWidth) {}

  const UnicodeString& GetCustomImageID() const noexcept { return FcustomImageID; }
  void SetCustomImageID(UnicodeString value) { FcustomImageID = std::move(value); }
  TkwRGBColor GetColor() const noexcept { return FColor; }
  void SetColor(TkwRGBColor value) noexcept { FColor = value; }
  bool GetShadow() const noexcept { return Fshadow; }
  void SetShadow(bool value) noexcept { Fshadow = value; }
  // Distance between border and text.
  int Getspace() const noexcept { return Fspace; }
  void Setspace(int value) noexcept { Fspace = value; }
  bool GetIsFrame() const noexcept { return FisFrame; }
  void SetIsFrame(bool value) noexcept { FisFrame = value; }
  int GetBorderWidth() const noexcept { return FborderWidth; }
  void SetBorderWidth(int value) noexcept { FborderWidth = value; }
  TkwDashStyle GetPenStyle() const noexcept { return FPenStyle; }
  void SetPenStyle(TkwDashStyle value) noexcept { FPenStyle = value; }
  TkwBorderKind GetKind() const noexcept { return FKind; }
  void SetKind(TkwBorderKind value) noexcept { FKind = value; }

  static void Assign(const TkwBorder& source, TkwBorder& dest);
  std::unique_ptr<TkwBorder> Clone() const;
  // Width, colour, frame flag, pen style, kind, shadow and space agree; the custom image id is not compared.
  bool DoesBorderHaveSameProperties(const TkwBorder& anotherBorder) const noexcept;

 private:
  UnicodeString FcustomImageID;
  TkwRGBColor FColor{};
  bool Fshadow = false;
  int Fspace = 0;
  bool FisFrame = false;
  int FborderWidth = 0;
  TkwDashStyle FPenStyle = TkwDashStyle::dsSolid;
  TkwBorderKind FKind = TkwBorderKind::bkSingle;
};

// The borders of a paragraph; each side may be absent.
class TkwParaBorder : public TObject {
 public:
  TkwBorder* GetLeft() const noexcept { return FLeft.get(); }
  TkwBorder* GetRight() const noexcept { return FRight.get(); }
  TkwBorder* GetTop() const noexcept { return FTop.get(); }
  TkwBorder* GetBottom() const noexcept { return FBottom.get(); }
  TkwBorder* GetBar() const noexcept { return FBar.get(); }
  TkwBorder* GetBetween() const noexcept { return FBetween.get(); }
  void SetLeft(std::unique_ptr<TkwBorder> value) noexcept { FLeft = std::move(value); }
  void SetRight(std::unique_ptr<TkwBorder> value) noexcept { FRight = std::move(value); }
  void SetTop(std::unique_ptr<TkwBorder> value) noexcept { FTop = std::move(value); }
  void SetBottom(std::unique_ptr<TkwBorder> value) noexcept { FBottom = std::move(value); }
  void SetBar(std::unique_ptr<TkwBorder> value) noexcept { FBar = std::move(value); }
  void SetBetween(std::unique_ptr<TkwBorder> value) noexcept { FBetween = std::move(value); }

  // Bottom, left, right and top: dest gets a copy of each side source has. Bar and between stay dest's.
  static void Assign(const TkwParaBorder& source, TkwParaBorder& dest);
  std::unique_ptr<TkwParaBorder> Clone() const;
  // Left, right, top and bottom agree (both absent, or both present and alike); false for null. Consecutive
  // paragraphs with the same borders share one border box.
  bool DoesBorderHaveSameProperties(const TkwParaBorder* anotherBorder) const noexcept;

 private:
  std::unique_ptr<TkwBorder> FLeft;
  std::unique_ptr<TkwBorder> FRight;
  std::unique_ptr<TkwBorder> FTop;
  std::unique_ptr<TkwBorder> FBottom;
  std::unique_ptr<TkwBorder> FBar;
  std::unique_ptr<TkwBorder> FBetween;
};

// The border around the pages of a section.
class TkwPageBorder : public TObject {
 public:
  TkwBorder* GetLeft() const noexcept { return FLeft.get(); }
  TkwBorder* GetRight() const noexcept { return FRight.get(); }
  TkwBorder* GetTop() const noexcept { return FTop.get(); }
  TkwBorder* GetBottom() const noexcept { return FBottom.get(); }
  void SetLeft(std::unique_ptr<TkwBorder> value) noexcept { FLeft = std::move(value); }
  void SetRight(std::unique_ptr<TkwBorder> value) noexcept { FRight = std::move(value); }
  void SetTop(std::unique_ptr<TkwBorder> value) noexcept { FTop = std::move(value); }
  void SetBottom(std::unique_ptr<TkwBorder> value) noexcept { FBottom = std::move(value); }
  TkwPageBorderDisplay GetPageBorderDisplay() const noexcept { return FPageBorderDisplay; }
  void SetPageBorderDisplay(TkwPageBorderDisplay value) noexcept { FPageBorderDisplay = value; }
  TkwPageBorderZOrder GetZOrder() const noexcept { return FzOrder; }
  void SetZOrder(TkwPageBorderZOrder value) noexcept { FzOrder = value; }
  TkwPageBorderOffsetFrom GetPageBorderOffsetFrom() const noexcept { return FPageBorderOffsetFrom; }
  void SetPageBorderOffsetFrom(TkwPageBorderOffsetFrom value) noexcept { FPageBorderOffsetFrom = value; }
  int GetBottomLeftCustomImageID() const noexcept { return FbottomLeftCustomImageID; }
  void SetBottomLeftCustomImageID(int value) noexcept { FbottomLeftCustomImageID = value; }
  int GetBottomRightCustomImageID() const noexcept { return FbottomRightCustomImageID; }
  void SetBottomRightCustomImageID(int value) noexcept { FbottomRightCustomImageID = value; }
  int GetTopLeftCustomImageID() const noexcept { return FtopLeftCustomImageID; }
  void SetTopLeftCustomImageID(int value) noexcept { FtopLeftCustomImageID = value; }
  int GetTopRightCustomImageID() const noexcept { return FtopRightCustomImageID; }
  void SetTopRightCustomImageID(int value) noexcept { FtopRightCustomImageID = value; }

  // dest gets a copy of each side source has; display, offset origin, z-order and corner ids are copied.
  static void Assign(const TkwPageBorder& source, TkwPageBorder& dest);
  std::unique_ptr<TkwPageBorder> Clone() const;

 private:
  std::unique_ptr<TkwBorder> FLeft;
  std::unique_ptr<TkwBorder> FRight;
  std::unique_ptr<TkwBorder> FTop;
  std::unique_ptr<TkwBorder> FBottom;
  TkwPageBorderDisplay FPageBorderDisplay = TkwPageBorderDisplay::pbdAllPages;
  TkwPageBorderZOrder FzOrder = TkwPageBorderZOrder::pbzBack;
  TkwPageBorderOffsetFrom FPageBorderOffsetFrom = TkwPageBorderOffsetFrom::pbofPage;
  int FbottomLeftCustomImageID = 0;
  int FbottomRightCustomImageID = 0;
  int FtopLeftCustomImageID = 0;
  int FtopRightCustomImageID = 0;
};

// A fill dark enough that text of the automatic colour on it is drawn white.
bool IsDarkFill(TkwRGBColor color) noexcept;
// The colour a shading pattern shows: share thousandths (0 to 1000) of the pattern colour over the fill.
TkwRGBColor MixShading(TkwRGBColor pattern, TkwRGBColor fill, int share) noexcept;

// Character formatting. The brush colour is the text colour. A new object is unset: font size kUnset, no
// font object, references -1.
class TkwRunProperties : public TObject {
 public:
  TkwRunProperties();
  TkwRunProperties(const TkwRunProperties&) = delete;
  TkwRunProperties& operator=(const TkwRunProperties&) = delete;
  ~TkwRunProperties() override;

  TkwBrush& GetBrush() const noexcept { return *FBrush; }
  // The text colour is automatic (none stated, or stated as automatic): drawn white on a dark fill.
  bool GetAutoColor() const noexcept { return FAutoColor; }
  void SetAutoColor(bool value) noexcept { FAutoColor = value; }
  int GetInterCharSpace() const noexcept { return FInterCharSpace; }
  void SetInterCharSpace(int value) noexcept { FInterCharSpace = value; }
  int GetWordSpace() const noexcept { return FWordSpace; }
  void SetWordSpace(int value) noexcept { FWordSpace = value; }
  TkwFont* GetFont() const noexcept { return FFont.get(); }
  // Null is ignored.
  void SetFont(std::unique_ptr<TkwFont> value) noexcept;
  const UnicodeString& GetStyleID() const noexcept { return FStyleID; }
  void SetStyleID(UnicodeString value) { FStyleID = std::move(value); }
  TkwStyle* GetStyle() const noexcept { return FStyle; }
  // A style also gives its id and name to StyleID and StyleName.
  void SetStyle(TkwStyle* value);
  // Unstated until set, so that a style's setting shows through; baseline when never stated.
  TkwTextAlignment GetTextAlignment() const noexcept { return FTextAlignment; }
  bool GetTextAlignmentStated() const noexcept { return FTextAlignmentStated; }
  void SetTextAlignment(TkwTextAlignment value) noexcept {
    FTextAlignment = value;
    FTextAlignmentStated = true;
  }
  TkwFont* GetGDIFont() const noexcept { return FGDIFont; }
  void SetGDIFont(TkwFont* value) noexcept { FGDIFont = value; }
  bool GetTab() const noexcept { return FTab; }
  void SetTab(bool value) noexcept { FTab = value; }
  TkwFontPool* GetFontPool() const noexcept { return FFontPool; }
  void SetFontPool(TkwFontPool* value) noexcept { FFontPool = value; }
  TkwRGBColor GetHighLightColor() const noexcept { return FHighLightColor; }
  // Also sets IsHighLightColor.
  void SetHighLightColor(TkwRGBColor value) noexcept;
  bool GetIsHighLightColor() const noexcept { return FIsHighLightColor; }
  void SetIsHighLightColor(bool value) noexcept { FIsHighLightColor = value; }
  // Shading behind the text, drawn as a highlight is (a highlight wins). Unstated until set, so that a
  // style's shading shows through; stated without a colour, the run shows none.
  bool GetShadingStated() const noexcept { return FShading >= 0; }
  bool GetHasShading() const noexcept { return FShading > 0; }
  TkwRGBColor GetShadingColor() const noexcept { return FShadingColor; }
  void SetShading(std::optional<TkwRGBColor> value) noexcept;
  int GetUnderlinePosition() const noexcept { return FUnderlinePosition; }
  void SetUnderlinePosition(int value) noexcept { FUnderlinePosition = value; }
  int GetUnderlineThickness() const noexcept { return FUnderlineThickness; }
  void SetUnderlineThickness(int value) noexcept { FUnderlineThickness = value; }
  // Unstated until set, so that a style's setting shows through; off when never stated.
  bool GetCaps() const noexcept { return FAllCaps > 0; }
  bool GetCapsStated() const noexcept { return FAllCaps >= 0; }
  void SetCaps(bool value) noexcept { FAllCaps = value ? 1 : 0; }
  // Whole points; kUnset when not given.
  int GetFontSize() const noexcept { return FFontSize; }
  void SetFontSize(int value) noexcept { FFontSize = value; }
  const UnicodeString& GetFontName() const noexcept { return FFontName; }
  // Also the ASCII and ANSI font names.
  void SetFontName(const UnicodeString& value);
  TkwFontStyles GetFontStyle() const noexcept { return FFontStyles; }
  void SetFontStyle(TkwFontStyles value) noexcept { FFontStyles = value; }
  const UnicodeString& GetASCII() const noexcept { return FASCII; }
  void SetASCII(UnicodeString value) { FASCII = std::move(value); }
  const UnicodeString& GetANSI() const noexcept { return FANSI; }
  void SetANSI(UnicodeString value) { FANSI = std::move(value); }
  const UnicodeString& GetCS() const noexcept { return FCS; }
  void SetCS(UnicodeString value) { FCS = std::move(value); }
  const UnicodeString& GetEastAsia() const noexcept { return FEastAsia; }
  void SetEastAsia(UnicodeString value) { FEastAsia = std::move(value); }
  // Complex-script settings. Unstated until set, so that a style's setting shows through: a right-to-left
  // run; the size (half-points, kUnset when not given), bold and italic of its complex-script text.
  bool GetRightToLeft() const noexcept { return FRightToLeft > 0; }
  bool GetRightToLeftStated() const noexcept { return FRightToLeft >= 0; }
  void SetRightToLeft(bool value) noexcept { FRightToLeft = value ? 1 : 0; }
  int GetComplexFontSize() const noexcept { return FComplexFontSize; }
  void SetComplexFontSize(int value) noexcept { FComplexFontSize = value; }
  bool GetComplexBold() const noexcept { return FComplexBold > 0; }
  bool GetComplexBoldStated() const noexcept { return FComplexBold >= 0; }
  void SetComplexBold(bool value) noexcept { FComplexBold = value ? 1 : 0; }
  bool GetComplexItalic() const noexcept { return FComplexItalic > 0; }
  bool GetComplexItalicStated() const noexcept { return FComplexItalic >= 0; }
  void SetComplexItalic(bool value) noexcept { FComplexItalic = value ? 1 : 0; }
  TkwExplicitlySetValues GetExplicitlySetVal() const noexcept { return FExplicitlySetVal; }
  void SetExplicitlySetVal(TkwExplicitlySetValues value) noexcept { FExplicitlySetVal = value; }
  // Hidden text. Unstated until set, so that a style's setting shows through; shown when never stated.
  bool GetHidden() const noexcept { return FHidden > 0; }
  bool GetHiddenStated() const noexcept { return FHidden >= 0; }
  void SetHidden(bool value) noexcept { FHidden = value ? 1 : 0; }
  const UnicodeString& GetStyleName() const noexcept { return FStyleName; }
  void SetStyleName(UnicodeString value) { FStyleName = std::move(value); }
  TkwBorder* GetRunBorder() const noexcept { return FRunBorder.get(); }
  void SetRunBorder(std::unique_ptr<TkwBorder> value) noexcept { FRunBorder = std::move(value); }
  // Reader-specific data of any class, owned.
  TObject* GetAdditionalInfo() const noexcept { return FAdditionalInfo.get(); }
  void SetAdditionalInfo(std::unique_ptr<TObject> value) noexcept { FAdditionalInfo = std::move(value); }
  int GetFontreference() const noexcept { return FFontreference; }
  void SetFontreference(int value) noexcept { FFontreference = value; }
  int GetColorReference() const noexcept { return FColorReference; }
  void SetColorReference(int value) noexcept { FColorReference = value; }
  int GetHighlightColorReference() const noexcept { return FHighlightColorReference; }
  void SetHighlightColorReference(int value) noexcept { FHighlightColorReference = value; }

  // Copies the formatting; dest gets its own brush, font and run border. StyleName (but through the style),
  // AdditionalInfo and the three references are not copied.
  static void Assign(const TkwRunProperties& source, TkwRunProperties& dest);
  std::unique_ptr<TkwRunProperties> Clone() const;

 private:
  std::unique_ptr<TkwBrush> FBrush;
  bool FAutoColor = true;
  int FInterCharSpace = 0;
  int FWordSpace = 0;
  std::unique_ptr<TkwFont> FFont;
  UnicodeString FStyleID;
  TkwStyle* FStyle = nullptr;
  TkwTextAlignment FTextAlignment = TkwTextAlignment::taBaseline;
  bool FTextAlignmentStated = false;
  TkwFont* FGDIFont = nullptr;
  bool FTab = false;
  TkwFontPool* FFontPool = nullptr;
  TkwRGBColor FHighLightColor{};
  bool FIsHighLightColor = false;
  TkwRGBColor FShadingColor{};
  std::int8_t FShading = -1;  // -1 unstated, 0 none
  int FUnderlinePosition = 0;
  int FUnderlineThickness = 0;
  std::int8_t FAllCaps = -1;  // -1 unstated
  int FFontSize = kUnset;
  UnicodeString FFontName;
  TkwFontStyles FFontStyles{};
  UnicodeString FASCII;
  UnicodeString FANSI;
  UnicodeString FCS;
  UnicodeString FEastAsia;
  std::int8_t FRightToLeft = -1;  // -1 unstated
  int FComplexFontSize = kUnset;
  std::int8_t FComplexBold = -1;    // -1 unstated
  std::int8_t FComplexItalic = -1;  // -1 unstated
  TkwExplicitlySetValues FExplicitlySetVal{};
  std::int8_t FHidden = -1;  // -1 unstated
  UnicodeString FStyleName;
  std::unique_ptr<TkwBorder> FRunBorder;
  std::unique_ptr<TObject> FAdditionalInfo;
  int FFontreference = -1;
  int FColorReference = -1;
  int FHighlightColorReference = 0;
};

// Paragraph formatting, with the paragraph-level character formatting in RunProperties. A new object is
// unset: spacing, indents and line spacing kUnset, references and numbering -1.
class TkwParagraphProperties : public TObject {
 public:
  TkwParagraphProperties();
  TkwParagraphProperties(const TkwParagraphProperties&) = delete;
  TkwParagraphProperties& operator=(const TkwParagraphProperties&) = delete;
  ~TkwParagraphProperties() override;

  // Whole pixels; setting them drops a fraction set with the exact setters below.
  int GetSpaceBefore() const noexcept { return FSpaceBefore; }
  void SetSpaceBefore(int value) noexcept { FSpaceBefore = value; FSpaceBeforeExact = kNoFraction; }
  int GetSpaceAfter() const noexcept { return FSpaceAfter; }
  void SetSpaceAfter(int value) noexcept { FSpaceAfter = value; FSpaceAfterExact = kNoFraction; }
  // The spacing at the length the source states (pixels with their fraction), for the layout; the whole
  // pixels become the value rounded. Unset (kUnset) while the whole pixels are unset; values that are not
  // finite are ignored.
  double GetSpaceBeforeExact() const noexcept { return ExactOf(FSpaceBefore, FSpaceBeforeExact); }
  void SetSpaceBeforeExact(double pixels) noexcept { SetExact(pixels, FSpaceBefore, FSpaceBeforeExact); }
  double GetSpaceAfterExact() const noexcept { return ExactOf(FSpaceAfter, FSpaceAfterExact); }
  void SetSpaceAfterExact(double pixels) noexcept { SetExact(pixels, FSpaceAfter, FSpaceAfterExact); }
  int GetFirstLineIndent() const noexcept { return FFirstLineIndent; }
  void SetFirstLineIndent(int value) noexcept { FFirstLineIndent = value; }
  int GetLeftIndent() const noexcept { return FLeftIndent; }
  void SetLeftIndent(int value) noexcept { FLeftIndent = value; }
  int GetRightIndent() const noexcept { return FRightIndent; }
  void SetRightIndent(int value) noexcept { FRightIndent = value; }
  // Twips with srExact and srAtleast, 240ths of a single line with srAuto.
  int GetLineSpacing() const noexcept { return FLineSpacing; }
  void SetLineSpacing(int value) noexcept { FLineSpacing = value; }
  int GetDefaultTabStop() const noexcept { return FDefaultTabStop; }
  void SetDefaultTabStop(int value) noexcept { FDefaultTabStop = value; }
  int GetHanging() const noexcept { return FHanging; }
  void SetHanging(int value) noexcept { FHanging = value; }
  TkwHAlignment GetHAlignment() const noexcept { return FHAlignment; }
  // Also marks the alignment as stated explicitly.
  void SetHAlignment(TkwHAlignment value) noexcept;
  TkwVAlignment GetVAlignment() const noexcept { return FVAlignment; }
  void SetVAlignment(TkwVAlignment value) noexcept { FVAlignment = value; }
  TkwRunProperties* GetRunProperties() const noexcept { return FRunProperties.get(); }
  void SetRunProperties(std::unique_ptr<TkwRunProperties> value) noexcept { FRunProperties = std::move(value); }
  const UnicodeString& GetStyleID() const noexcept { return FStyleID; }
  void SetStyleID(UnicodeString value) { FStyleID = std::move(value); }
  const UnicodeString& GetStyleName() const noexcept { return FStyleName; }
  void SetStyleName(UnicodeString value) { FStyleName = std::move(value); }
  TkwStyle* GetStyle() const noexcept { return FStyle; }
  // A style also gives its id and name to StyleID and StyleName.
  void SetStyle(TkwStyle* value);
  TkwParaBorder* GetParaBorder() const noexcept { return FParaBorder.get(); }
  void SetParaBorder(std::unique_ptr<TkwParaBorder> value) noexcept { FParaBorder = std::move(value); }
  // Shading of the paragraph's area. Unstated until set, so that a style's shading shows through; stated
  // without a colour, the paragraph shows none.
  bool GetShadingStated() const noexcept { return FShading >= 0; }
  bool GetHasShading() const noexcept { return FShading > 0; }
  TkwRGBColor GetShadingColor() const noexcept { return FShadingColor; }
  void SetShading(std::optional<TkwRGBColor> value) noexcept;
  // The three switches below are unstated until set, so that a style's setting shows through; off when
  // never stated.
  bool GetPageBreakBefore() const noexcept { return FPageBreakBefore > 0; }
  bool GetPageBreakBeforeStated() const noexcept { return FPageBreakBefore >= 0; }
  void SetPageBreakBefore(bool value) noexcept { FPageBreakBefore = value ? 1 : 0; }
  bool GetKeepLinesTogetherInSamePage() const noexcept { return FKeepLines > 0; }
  bool GetKeepLinesTogetherInSamePageStated() const noexcept { return FKeepLines >= 0; }
  void SetKeepLinesTogetherInSamePage(bool value) noexcept { FKeepLines = value ? 1 : 0; }
  // Widow and orphan control: a page never ends after the first line of the paragraph nor starts with its
  // last. Unstated until set, so a style's setting shows through; off when never stated.
  bool GetWidowControl() const noexcept { return FWidowControl > 0; }
  bool GetWidowControlStated() const noexcept { return FWidowControl >= 0; }
  void SetWidowControl(bool value) noexcept { FWidowControl = value ? 1 : 0; }
  bool GetAfterAutoSpacing() const noexcept { return FAfterAutoSpacing; }
  void SetAfterAutoSpacing(bool value) noexcept { FAfterAutoSpacing = value; }
  bool GetContextualSpace() const noexcept { return FcontextualSpace > 0; }
  bool GetContextualSpaceStated() const noexcept { return FcontextualSpace >= 0; }
  void SetContextualSpace(bool value) noexcept { FcontextualSpace = value ? 1 : 0; }
  // A right-to-left paragraph: its lines run from the right, and left and right of its alignment and
  // indents count from that side. Unstated until set, so a style's setting shows through.
  bool GetRightToLeft() const noexcept { return FRightToLeft > 0; }
  bool GetRightToLeftStated() const noexcept { return FRightToLeft >= 0; }
  void SetRightToLeft(bool value) noexcept { FRightToLeft = value ? 1 : 0; }
  TkwTabList& GetTabs() noexcept { return FTabs; }
  const TkwTabList& GetTabs() const noexcept { return FTabs; }
  int GetNumberID() const noexcept { return FNumId; }
  void SetNumberID(int value) noexcept { FNumId = value; }
  int GetNumberLevel() const noexcept { return FLevel; }
  void SetNumberLevel(int value) noexcept { FLevel = value; }
  TkwSpacingRule GetLineSpacingRule() const noexcept { return FLineSpacingRule; }
  void SetLineSpacingRule(TkwSpacingRule value) noexcept { FLineSpacingRule = value; }
  TkwExplicitlySetParaProperties GetExplicitlySetParaProperties() const noexcept {
    return FExplicitlySetParaProperties;
  }
  void SetExplicitlySetParaProperties(TkwExplicitlySetParaProperties value) noexcept {
    FExplicitlySetParaProperties = value;
  }
  // Reader-specific data of any class, owned.
  TObject* GetAdditionalInfo() const noexcept { return FAdditionalInfo.get(); }
  void SetAdditionalInfo(std::unique_ptr<TObject> value) noexcept { FAdditionalInfo = std::move(value); }
  int GetColorReference() const noexcept { return FColorReference; }
  void SetColorReference(int value) noexcept { FColorReference = value; }
  int GetFontreference() const noexcept { return FFontreference; }
  void SetFontreference(int value) noexcept { FFontreference = value; }

  // Copies the formatting and the explicitly-set marks with copies of the border, run properties and tab
  // stops (the tab stops only when source has some). Style, AdditionalInfo and the references are not copied.
  static void Assign(const TkwParagraphProperties& source, TkwParagraphProperties& dest);
  std::unique_ptr<TkwParagraphProperties> Clone() const;

 private:
  static constexpr double kNoFraction = -1e300;
  static double ExactOf(int whole, double exact) noexcept {
    return exact != kNoFraction ? exact : whole;
  }
  static void SetExact(double pixels, int& whole, double& exact) noexcept;

  int FSpaceBefore = kUnset;
  int FSpaceAfter = kUnset;
  double FSpaceBeforeExact = kNoFraction;
  double FSpaceAfterExact = kNoFraction;
  int FFirstLineIndent = kUnset;
  int FLeftIndent = kUnset;
  int FRightIndent = kUnset;
  int FLineSpacing = kUnset;
  int FDefaultTabStop = 0;
  int FHanging = kUnset;
  TkwHAlignment FHAlignment = TkwHAlignment::haLeft;
  TkwVAlignment FVAlignment = TkwVAlignment::vaTop;
  std::unique_ptr<TkwRunProperties> FRunProperties;
  UnicodeString FStyleID;
  UnicodeString FStyleName;
  TkwStyle* FStyle = nullptr;
  std::unique_ptr<TkwParaBorder> FParaBorder;
  TkwRGBColor FShadingColor{};
  std::int8_t FShading = -1;  // -1 unstated, 0 none
  std::int8_t FPageBreakBefore = -1;  // -1 unstated
  std::int8_t FKeepLines = -1;        // -1 unstated
  bool FAfterAutoSpacing = false;
  std::int8_t FcontextualSpace = -1;  // -1 unstated
  std::int8_t FRightToLeft = -1;  // -1 unstated
  std::int8_t FWidowControl = -1;  // -1 unstated
  TkwTabList FTabs;
  int FNumId = -1;
  int FLevel = -1;
  TkwSpacingRule FLineSpacingRule = TkwSpacingRule::srAuto;
  TkwExplicitlySetParaProperties FExplicitlySetParaProperties{};
  std::unique_ptr<TObject> FAdditionalInfo;
  int FColorReference = -1;
  int FFontreference = -1;
};

}  // namespace kw
