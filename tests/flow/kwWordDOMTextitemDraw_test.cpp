/*
 * Compares pixels to check how a text item draws itself. DrawCase sets up an item over run
 * properties and draws it on one Page; Page::TextOut writes the expected text on a second one, and
 * DifferentPixels must count 0 between them. No stored images are needed, since both pages go
 * through the same raster backend. Properties have to be set before Draw, which builds a font from
 * them if none was given and leaves it there.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Bitmap.h"
#include "Canvas.h"
#include "FlowTestItems.h"
#include "RasterCanvas.h"
#include "kwWordDOMParagraphs.h"
#include "kwvCanvas.h"

namespace kw {
namespace {

constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);
constexpr Argb kGreen = MakeArgb(255, 0, 255, 0);

// A white page drawn through the raster canvas.
struct Page {
  // Declared before Surface, whose backend is built from it and draws into it.
  Bitmap Target{120, 48, PixelFormat::PArgb32};
  Canvas Surface{std::make_unique<RasterCanvasBackend>(Target)};

  Page() {
    for (int y = 0; y < Target.GetHeight(); ++y)
      for (int x = 0; x < Target.GetWidth(); ++x) Target.SetPixel(x, y, kWhite);
  }
  // The reference: the platform canvas writing the text itself, its glyphs where the layout measures them.
  void TextOut(int x, int y, const UnicodeString& text, const UnicodeString& name, int size, TColor color,
               std::optional<TColor> highlight = std::nullopt) {
    Surface.GetFont().SetName(name);
    Surface.GetFont().SetSize(size);
    // Clears the styles so the reference is plain text, which the underline test depends on.
    Surface.GetFont().SetStyle({});
    Surface.GetFont().SetColor(color);
    if (highlight) {
      Surface.GetBrush().Style = CanvasBrushStyle::Solid;
      Surface.GetBrush().Color = *highlight;
    } else {
      Surface.GetBrush().Style = CanvasBrushStyle::Clear;
    }
    // Font sizes are in points and the layout size in pixels at 96 per inch: 12 points give 12 *
    // 96 / 72 = 16.
    Surface.LayoutTextOut(x, y, text, size * 96.0 / 72.0);
  }
};

// Reads b at a's coordinates, so b must be at least as large. The pages here are 120 by 48.
int DifferentPixels(const Bitmap& a, const Bitmap& b) {
  int count = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) count += a.GetPixel(x, y) != b.GetPixel(x, y);
  return count;
}

using flowtest::InkedPixels;

// Draws a text item over run properties onto a fresh page.
struct DrawCase {
  // Must precede Item, which is constructed with its address.
  TkwRunProperties Properties;
  TkwTextitem Item{u"Wordy", &Properties};
  Page Drawn;

  DrawCase() { Item.SetBoundingRect({6, 8, 90, 30}); }
  void Draw() {
    TkwVCLCanvas canvas(&Drawn.Surface);
    Item.Draw(canvas);
    // The canvas has neither pen nor brush after drawing, so nothing the item selected is left for
    // the next drawable.
    EXPECT_EQ(canvas.GetPen(), nullptr);
    EXPECT_EQ(canvas.GetBrush(), nullptr);
  }
};

TEST(FlowModelTextitemDraw, DrawsLikeTextOutAtTheItemsCorner) {
  struct TCase {
    const char* name;
    UnicodeString fontName;
    int fontSize;
    TkwTextAlignment alignment;
    UnicodeString expectedName;
    int expectedSize;
    int expectedShift;
  };
  const TCase cases[] = {
      {"named and sized", u"Times New Roman", 12, TkwTextAlignment::taBaseline, u"Times New Roman", 12, 0},
      {"nothing given", u"", kUnset, TkwTextAlignment::taBaseline, u"Arial", 10, 0},
      {"superscript", u"Arial", 12, TkwTextAlignment::taSuperscript, u"Arial", 8, 1},
      {"subscript", u"Arial", 15, TkwTextAlignment::taSubscript, u"Arial", 10, 1},
  };
  // Raised and lowered text is drawn at two thirds of the size, 12 to 8 and 15 to 10, one pixel to
  // the right. With no name or size the text falls back to Arial 10.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    DrawCase d;
    d.Properties.SetFontName(c.fontName);
    d.Properties.SetFontSize(c.fontSize);
    d.Properties.SetTextAlignment(c.alignment);
    d.Properties.GetBrush().Color = MakeRGBColor(200, 30, 40);
    d.Draw();
    Page expected;
    expected.TextOut(6 + c.expectedShift, 8, u"Wordy", c.expectedName, c.expectedSize,
                     MakeRGBColor(200, 30, 40).ToColorRef());
    // Guards the comparison below, which two blank pages would also pass.
    EXPECT_GT(InkedPixels(d.Drawn.Target), 0);
    EXPECT_EQ(DifferentPixels(d.Drawn.Target, expected.Target), 0);
    // The font built for the run stays in its properties, at its own size.
    ASSERT_NE(d.Properties.GetFont(), nullptr);
    EXPECT_EQ(d.Properties.GetFont()->Name, c.expectedName);
    // The reduced size is for drawing alone: after a superscript drawn at 8 the stored font still
    // says 12.
    EXPECT_EQ(d.Properties.GetFont()->Size, c.fontSize == kUnset ? 10 : c.fontSize);
  }
}

TEST(FlowModelTextitemDraw, FontObjectWinsOverNames) {
  DrawCase d;
  d.Properties.SetFontName(u"Times New Roman");
  auto font = std::make_unique<TkwFont>();
  font->Name = u"Arial";
  font->Size = 11;
  d.Properties.SetFont(std::move(font));
  d.Draw();
  Page expected;
  expected.TextOut(6, 8, u"Wordy", u"Arial", 11, clBlack);
  EXPECT_EQ(DifferentPixels(d.Drawn.Target, expected.Target), 0);
}

TEST(FlowModelTextitemDraw, HighlightBoxInTheBrushColour) {
  DrawCase d;
  d.Properties.SetFontName(u"Arial");
  d.Properties.SetFontSize(12);
  d.Properties.SetHighLightColor(MakeRGBColor(0, 255, 0));
  d.Draw();
  EXPECT_EQ(d.Drawn.Target.GetPixel(6, 8), kGreen);
  Page expected;
  expected.TextOut(6, 8, u"Wordy", u"Arial", 12, clBlack, clLime);
  EXPECT_EQ(DifferentPixels(d.Drawn.Target, expected.Target), 0);
}

// Optional hyphens draw nothing, but the one a line breaks at draws as a hyphen.
TEST(FlowModelTextitemDraw, OptionalHyphensShowOnlyWhereTheLineBreaks) {
  const struct {
    const char* name;
    UnicodeString text;
    bool atBreak;
    UnicodeString expected;
  } cases[] = {
      {"inside the word", u"Wo\u00ADrdy", false, u"Wordy"},
      {"ending an unbroken line", u"Wordy\u00AD", false, u"Wordy"},
      {"where the line breaks", u"Wo\u00ADrdy\u00AD", true, u"Wordy-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawCase d;
    d.Properties.SetFontName(u"Arial");
    d.Properties.SetFontSize(12);
    d.Item.SetText(c.text);
    // The flag affects the hyphen at the end of the text. In the third case the one after "Wo"
    // stays hidden and the last shows as "-".
    d.Item.SetHyphenAtBreak(c.atBreak);
    d.Draw();
    Page expected;
    expected.TextOut(6, 8, c.expected, u"Arial", 12, clBlack);
    EXPECT_EQ(DifferentPixels(d.Drawn.Target, expected.Target), 0);
  }
}

// Notes whether it was drawn.
class LineProbe : public TkwLine {
 public:
  explicit LineProbe(bool& drawn) : FDrawn(drawn) {}
  // Does not call the base class, so the line leaves no pixels and the page can be compared with
  // plain text.
  void Draw(TkwBaseCanvas&) override { FDrawn = true; }

 private:
  bool& FDrawn;
};

TEST(FlowModelTextitemDraw, UnderlineAsALine) {
  bool lineDrawn = false;
  DrawCase d;
  d.Properties.SetFontName(u"Arial");
  d.Properties.SetFontSize(12);
  d.Properties.SetFontStyle({TkwFontStyle::fsUnderline});
  d.Item.SetDrawUnderlineAsALine(true);
  d.Item.SetUnderline(std::make_unique<LineProbe>(lineDrawn));
  d.Draw();
  EXPECT_TRUE(lineDrawn);
  // The text itself is drawn without the font's underline, which comes back afterwards.
  Page expected;
  expected.TextOut(6, 8, u"Wordy", u"Arial", 12, clBlack);
  EXPECT_EQ(DifferentPixels(d.Drawn.Target, expected.Target), 0);
  EXPECT_TRUE(d.Properties.GetFont()->Style.Contains(TkwFontStyle::fsUnderline));
}

TEST(FlowModelTextitemDraw, WithoutRunPropertiesNothingIsDrawn) {
  Page page;
  TkwVCLCanvas canvas(&page.Surface);
  TkwTextitem item;
  item.SetText(u"x");
  // With no run properties to take a font from, Draw returns without touching the page.
  item.Draw(canvas);
  EXPECT_EQ(InkedPixels(page.Target), 0);
}

}  // namespace
}  // namespace kw
