#pragma once
// Positioned text of a PDF page: the device the page runs through to hand its text to the conversions.

#include <memory>
#include <vector>

#include "kwWordDOMClasses.h"
#include "kwvPDExportDevice.h"

namespace kw {

class TkwFontMap;
class TkwPDFont;
class TkwPDImageDevice;

// The elements of one page with the character boxes they point to. Frees both.
struct TkwPDFPageText {
  TkwPDFPageText() = default;
  TkwPDFPageText(const TkwPDFPageText&) = delete;
  TkwPDFPageText& operator=(const TkwPDFPageText&) = delete;
  ~TkwPDFPageText() { Items.Clear(); }

  std::vector<std::unique_ptr<TkwTextElement>> Elements;
  std::vector<std::unique_ptr<TkWRectF>> Boxes;
  // The elements in drawing order, not owned.
  TkwDocItemList Items;
};

// Turns the glyphs a page shows into text elements: one element per text-showing operator, one character
// and one box per glyph. Boxes are the glyph outlines' bounds in page space (points, origin at the top
// left, y down); an element's rectangle starts at its first glyph's origin on the baseline. Glyphs without
// an outline (blanks, invisible text, fonts without a source) get a 3.6 pt wide placeholder at their origin.
// Paths, images and colours produce nothing. One extractor serves one page. Not thread-safe.
class TkwPDFContentExtractor : public TkwPDExportDevice {
 public:
  TkwPDFContentExtractor();
  ~TkwPDFContentExtractor() override;
  TkwPDFContentExtractor(const TkwPDFContentExtractor&) = delete;
  TkwPDFContentExtractor& operator=(const TkwPDFContentExtractor&) = delete;

  // The installed-font map for fonts without a program (nullptr: the installed fonts). Not owned.
  void SetFontList(const TkwFontMap* value);

  bool CheckPageSlice(TkwObject* page, double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop,
                      double sliceX, double sliceY, double sliceW, double sliceH) override;
  void StartPage(int nPage, TkwPDState& state) override;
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

  // The element font of a PDF font: the name without a subset tag, ",", "-" and the first "PS", "MT",
  // "Bold" and "Italic"; bold and italic from the font's flags or its name.
  static void ElementFont(const TkwPDFont& font, TkwFont& result);
  // The text of one glyph: the ToUnicode value, else the glyph name's character, else the code.
  static char16_t UnicodeOf(TkwPDFont& font, std::uint16_t code, const AnsiString& charName);

 private:
  void CloseElement() noexcept;
  TkWRectF* AddBox(double x, double y, double width, double height);

  std::unique_ptr<TkwPDImageDevice> FGlyphs;  // outlines of the glyphs, drawn nowhere
  std::unique_ptr<TkwPDFPageText> FText;
  TkwTextElement* FElement = nullptr;  // the element being filled
  bool FNewElement = true;
  double FPageHeight = 0;
  int FFormDepth = 0;
};

}  // namespace kw
