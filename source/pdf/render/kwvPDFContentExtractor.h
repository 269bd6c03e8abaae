#pragma once
// Positioned text of a PDF page: the device the page runs through to hand its text to the conversions.

#include <array>
#include <cstddef>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "Geometry.h"
#include "Matrix.h"
#include "kwPageElements.h"
#include "kwWordDOMClasses.h"
#include "kwvPDExportDevice.h"

namespace kw {

class TkwFontMap;
class TkwFontProgramText;
class TkwPDDictionary;
class TkwPDPage;
class TkwPDRect;
class TkwPDState;
class TkwPDFont;
class TkwPDImageDevice;

// The elements of one page with the character boxes they point to. Frees both.
struct TkwPDFPageText {
  TkwPDFPageText() = default;
  TkwPDFPageText(const TkwPDFPageText&) = delete;
  TkwPDFPageText& operator=(const TkwPDFPageText&) = delete;
  ~TkwPDFPageText() { Items.Clear(); }

  std::vector<std::unique_ptr<TkwTextElement>> Elements;
  TkWRectFStore Boxes;
  // The elements in drawing order, not owned.
  TkwDocItemList Items;
};

// Turns the glyphs a page shows into text elements: one element per text-showing operator, the characters
// of each glyph (several for ligatures and characters above U+FFFF) with one box and one advance per UTF-16
// unit. A glyph's box spans its advance width along the baseline and the font's descent to its ascent,
// in page space (points, origin at the top left, y down); with SetInkBounds the box is the bounds of the
// glyph's outline where the font gives one. A glyph of several units shares its box and advance out
// evenly among its characters; a low surrogate repeats its high surrogate's box with no advance. An
// element's rectangle starts at its first glyph's origin on the baseline. An element's font size is the font
// size on the page, for a Type 3 font the height its glyphs span on the page (its /FontBBox, else the union of
// the boxes its glyph procedures declare with d1); never below 1. Glyphs whose box lies wholly
// outside the page's crop box give nothing. The text of the normal appearances of the page's printable,
// not hidden annotations follows the page's own (for a text or choice field without one, in a form that
// asks viewers to make them, its value). Turned text (more than about 10 degrees off the
// horizontal) that several operators show along one baseline stays one element. A page keeps the first
// kMaxPageCharacters characters its content shows; later glyphs give nothing, so that a page of millions of
// text-showing operators costs bounded memory. Paths, images and colours produce nothing. One extractor
// serves one page. Not thread-safe.
class TkwPDFContentExtractor : public TkwPDExportDevice {
 public:
  // Many times the characters of the densest real page.
  static constexpr std::size_t kMaxPageCharacters = std::size_t{1} << 18;

  TkwPDFContentExtractor();
  ~TkwPDFContentExtractor() override;
  TkwPDFContentExtractor(const TkwPDFContentExtractor&) = delete;
  TkwPDFContentExtractor& operator=(const TkwPDFContentExtractor&) = delete;

  // The installed-font map for fonts without a program (nullptr: the installed fonts). Not owned.
  void SetFontList(const TkwFontMap* value);
  // Boxes from the glyph outlines (slower) instead of the advances; set before the page runs.
  void SetInkBounds(bool value);

  bool CheckPageSlice(TkwObject* page, double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop,
                      double sliceX, double sliceY, double sliceW, double sliceH) override;
  void StartPage(int nPage, TkwPDState& state) override;
  // After the page's content, the text of its printable annotations' normal appearances.
  void EndPage() override;
  void UpdateFont(TkwPDState& state) override;
  // Every text-showing operator starts a new element with its first glyph.
  void BeginStringOp(TkwPDState& state) override;
  void DrawChar(TkwPDState& state, double x, double y, double dx, double dy, std::uint16_t code,
                const AnsiString& charName) override;
  bool BeginType3Char(TkwPDState& state, double x, double y, double dx, double dy, std::uint16_t code,
                      const TkwUnicodes& unicode, int len) override;
  // Text inside a form is placed through the form's matrix.
  void DrawFormXObject(TkwPDState& state, TkwPDForm& form) override;

  // Closes the last element and hands over what was made; later calls answer an empty page.
  [[nodiscard]] std::unique_ptr<TkwPDFPageText> TakePageText();

  // The element font of a PDF font: the name without a subset tag, without what follows its first "-" (the
  // style of a PostScript name), and without "," and the first "PS", "MT", "Bold" and "Italic"; bold and italic
  // from the font's flags or its name; the family kind (roman, swiss, modern, script) from its descriptor's
  // flags, none without them.
  static void ElementFont(const TkwPDFont& font, TkwFont& result);
  // The text of one glyph shown as the character code `shown` of `shownLength` bytes, which the font
  // decoded into code and charName: the whole ToUnicode string of the shown code; for a composite font the
  // Unicode companion of its collection by CID; for a simple font the glyph name's text (from /Differences
  // also where they do not select the glyph); else the decoded code, except that a composite font's code
  // its ToUnicode map leaves out gives U+FFFD (the code is a glyph number). Ligature names and Latin ligature
  // characters give their letters.
  static UnicodeString TextOf(TkwPDFont& font, std::uint32_t shown, int shownLength, std::uint16_t code,
                              const AnsiString& charName);
  // The programs read backwards so far, by font dictionary; nullptr for a font without one.
  using TkwFontPrograms = std::unordered_map<const void*, std::unique_ptr<TkwFontProgramText>>;
  // The text of a glyph read backwards from the font's embedded program, for a font without /ToUnicode
  // or whose /ToUnicode leaves the shown code out, and whose codes nothing else names: a composite font without a registered collection (U+FFFD where the
  // program does not tell), a TrueType font whose codes pass on unnamed. Empty where this does not apply or
  // the program names nothing for a simple font's glyph. Programs are read once into programs.
  static UnicodeString ProgramTextOf(TkwPDFont& font, std::uint32_t shown, int shownLength, std::uint16_t code,
                                     const AnsiString& charName, TkwFontPrograms& programs);

 private:
  void CloseElement();
  void StartElement(double px, double py);
  // size: the text's size on the page.
  void SetElementFont(double size, TkwPDFont& font);
  TkWRectF* AddBox(double x, double y, double width, double height);
  // The vertical extent of a font's glyphs per unit of font size, in text space: a Type 3 font's from its
  // glyphs (OfGlyphs) where they tell it, else the font's ascent and descent or a default.
  struct TFontExtent {
    double Ascent = 0;
    double Descent = 0;
    bool OfGlyphs = false;
  };
  TFontExtent ExtentOf(const TkwPDFont& font);
  // The glyph's box from its advance and the font's extent; empty for a zero font size.
  TRectF AdvanceBox(TkwPDState& state, TkwPDFont& font, const TFontExtent& extent, double x, double y,
                    const Matrix& toPage) const;
  // The bounds of the glyph's outline; empty when the font gives none.
  TRectF InkBox(TkwPDState& state, double x, double y, std::uint16_t code, const AnsiString& charName);

  void AnnotationText();
  void FieldValueText(TkwPDDictionary& widget, const TkwPDRect& rect);
  // ProgramTextOf for the code being shown.
  UnicodeString ProgramText(TkwPDFont& font, std::uint16_t code, const AnsiString& charName);
  // The text of the glyph being shown: ProgramText, else TextOf. Valid until the next call.
  const UnicodeString& GlyphText(TkwPDFont& font, std::uint16_t code, const AnsiString& charName);

  std::unique_ptr<TkwPDImageDevice> FGlyphs;  // outlines of the glyphs, drawn nowhere; only for ink bounds
  const TkwFontMap* FFontList = nullptr;
  bool FInkBounds = false;
  std::unique_ptr<TkwPDFPageText> FText;
  TkwTextElement* FElement = nullptr;  // the element being filled
  UnicodeString FElementText;          // its text so far
  const TkwPDFont* FElementFontOf = nullptr;
  int FElementFontSize = 0;
  bool FNewElement = true;
  double FPageHeight = 0;
  double FPageWidth = 0;
  // Where the last glyph ended and the direction it advanced in, page space.
  TPointF FLastEnd;
  TPointF FLastDir;
  double FLastAdvance = 0;
  TkwPDPage* FPage = nullptr;                // the page being run, not owned
  std::shared_ptr<TkwPDState> FPageState;   // its state before its content ran
  bool FInAnnotations = false;
  TkwFontPrograms FPrograms;  // the programs read backwards so far; nullptr for a font without one
  // The texts of a simple font's 256 codes, by the font's dictionary, as they are first shown.
  struct TByteTexts {
    std::array<UnicodeString, 256> Text;
    std::array<bool, 256> Known{};
  };
  std::unordered_map<const void*, std::unique_ptr<TByteTexts>> FByteTexts;
  const void* FLastTextsOf = nullptr;  // the dictionary of the font last looked up there
  TByteTexts* FLastTexts = nullptr;
  // Text space to page space and the font size on the page as last worked out, and the text matrix, CTM,
  // page height and font size they were worked out from.
  Matrix FToPage;
  double FFontSizeOnPage = 0;
  std::array<double, 14> FToPageKey{};
  bool FToPageKnown = false;
  // The font last shown and whether it is a simple font.
  const TkwPDFont* FSimpleOf = nullptr;
  const std::type_info* FSimpleType = nullptr;
  bool FSimple = false;
  UnicodeString FGlyphText;
  // The extents of the Type 3 fonts shown so far, by font dictionary, and the last one looked up.
  std::unordered_map<const void*, TFontExtent> FType3Extents;
  const void* FType3ExtentOf = nullptr;
  TFontExtent FType3Extent;
};

}  // namespace kw
