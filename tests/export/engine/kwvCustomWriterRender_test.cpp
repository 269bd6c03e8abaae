/*
 * Checks how the engine turns recorded items into render hook calls, and what its base class draws
 * when a writer does not handle a shape itself. TRenderLog sits between engine and tests: it
 * writes each hook call as a line of text, or with Fallback set lets the base draw a bitmap and
 * keeps that. The fixture uses pixels at 96 per inch and a page of 200 by 150, so coordinates in
 * the tests are also engine pixels. Text expectations are built from measured character widths and
 * line heights, and fallback bitmaps are compared pixel by pixel with direct drawing. Image tests
 * cover scaling, centring and the encoded JPEG and GIF streams.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Fonts.h"
#include "GifCodec.h"
#include "JpegCodec.h"
#include "LoggingWriter.h"
#include "RasterCanvas.h"
#include "kwvCustomWriterHelper.h"
#include "kwvCustomWriterRender.h"
#include "kwvUtils.h"

namespace kw::writer {
namespace {

namespace fs = std::filesystem;

// Two decimals with trailing zeros dropped, so whole coordinates read "10" in the log and small
// rounding noise does not break a text comparison.
std::string Num(double value) { return FormatFixedTrim(value, 2); }

// Only ASCII passes unchanged; each other UTF-16 unit becomes a question mark. The tests log ASCII
// text, so the result can be compared directly.
std::string Utf8(const UnicodeString& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

// A clear pen is logged without its width, because the width has no effect on what is drawn.
std::string PenText(const CanvasPen& pen) {
  return pen.Style == CanvasPenStyle::Clear ? "clear" : "w" + std::to_string(pen.Width);
}

// Keeps a missing brush ("none") apart from one that is there but paints nothing ("clear"). A
// style other than Clear reads "solid", hatches included.
std::string BrushText(const EngineBrush* brush) {
  if (!brush) return "none";
  return brush->Style == CanvasBrushStyle::Clear ? "clear" : "solid";
}

// Holds the bitmap by value, since the reference passed to RenderBitmap need not outlive that
// call.
struct TPlacedBitmap {
  Bitmap Picture;
  double X = 0;
  double Y = 0;
};

// Logs the render hooks. With Fallback set the shape hooks keep the base's bitmap fallbacks and only the
// bitmaps are kept; with Composites set text boxes and paragraphs go through the base.
class TRenderLog : public test::TLoggingWriter {
 public:
  using TkwCustomDocumentEngine::BitmapToStream;
  using TkwCustomDocumentEngine::ClipTextToRect;
  using TkwCustomDocumentEngine::DrawTextInBox;
  using TkwCustomDocumentEngine::DispatchPolyShapeItem;
  using TkwCustomDocumentEngine::DispatchShapeItem;
  using TkwCustomDocumentEngine::GetPenCap;
  using TkwCustomDocumentEngine::GetPenJoin;
  using TkwCustomDocumentEngine::PrepareImageBitmap;

  // Read by each shape hook when it is called, so a test can switch it at the start without
  // building another engine.
  bool Fallback = false;
  bool Composites = true;
  std::vector<TPlacedBitmap> Bitmaps;
  // Pointers that are not owned. Tests count or compare them and do not read through them, as a
  // line item made while drawing a box may be gone by then.
  std::vector<const TkwTextItem*> TextItems;

  // Public ways into protected members. The qualified name runs the base version of this one step,
  // while the hooks called from inside it are still virtual and end up in the log.
  void Items(TkwSharedItems& list) { TkwCustomDocumentEngine::RenderItemList(list); }
  void TextList(TkwSharedItems& list) { TkwCustomDocumentEngine::RenderTextItems(list); }
  void Border() { TkwCustomDocumentEngine::RenderPageBorder(); }
  void Box(TkwTextBoxItem& item) { TkwCustomDocumentEngine::RenderTextBox(item); }
  void Paragraph(TkwParagraphItem& item) { TkwCustomDocumentEngine::RenderParagraph(item); }
  // Unqualified, so this goes through the override below, where Fallback decides between a log
  // line and the base's bitmap. The shape helpers that follow work the same way.
  void PolyShape(TkwPolyShapeItem& item, bool closed) { RenderPolyShapeItem(item, closed); }
  void PolyPolygon(TkwPolyPolygonItem& item) { RenderPolyPolygon(item); }
  void Line(double x1, double y1, double x2, double y2, const CanvasPen& pen) { RenderLine(x1, y1, x2, y2, pen); }
  void Rect(double x1, double y1, double x2, double y2, const CanvasPen& pen, const EngineBrush* brush) {
    RenderRectangle(x1, y1, x2, y2, pen, brush);
  }
  void Round(double x1, double y1, double x2, double y2, double x3, double y3, const CanvasPen& pen,
             const EngineBrush* brush) {
    RenderRoundRect(x1, y1, x2, y2, x3, y3, pen, brush);
  }
  void Oval(double x1, double y1, double x2, double y2, const CanvasPen& pen, const EngineBrush* brush) {
    RenderEllipse(x1, y1, x2, y2, pen, brush);
  }
  void Poly(std::span<const TkwPoint> points, const EngineBrush* brush, const CanvasPen& pen, bool closed) {
    RenderPolygon(points, brush, pen, closed);
  }
  // Takes exactly eight coordinates: two corners of the bounding box, then the start and the end
  // point. An arc has no area, so the brush is dropped for it, and types other than these three
  // draw nothing.
  void ArcShape(TkwShapeType type, const double (&c)[8], const CanvasPen& pen, const EngineBrush* brush) {
    if (type == TkwShapeType::stArc) RenderArc(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], pen);
    if (type == TkwShapeType::stPie) RenderPie(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], pen, brush);
    if (type == TkwShapeType::stChord) RenderChord(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], pen, brush);
  }
  void Bezier(std::span<const TkwPoint> points, const CanvasPen& pen) { RenderPolyBezier(points, pen); }

 protected:
  // This and the next two overrides go straight to the base engine, past TLoggingWriter, so that
  // items in a list reach the hooks of their own class further down.
  void RenderItemList(TkwSharedItems& list) override { TkwCustomDocumentEngine::RenderItemList(list); }
  void RenderTextItems(TkwSharedItems& list) override { TkwCustomDocumentEngine::RenderTextItems(list); }
  void RenderPageBorder() override { TkwCustomDocumentEngine::RenderPageBorder(); }
  // Logs the position and the first line only, or an empty text when there are no lines. One line
  // is enough, as boxes and paragraphs are split into an item per line before they get here.
  void RenderText(TkwTextItem& item) override {
    TextItems.push_back(&item);
    Log.push_back("Text " + Num(item.GetX()) + "," + Num(item.GetY()) + " '" +
                  (item.GetLines().Count() ? Utf8(item.GetLines().Get(0)) : "") + "'");
  }
  void RenderTextBox(TkwTextBoxItem& item) override {
    // With Composites set, the base splits the box into frame lines, background and text, which
    // come back through the other hooks. Otherwise the box stops here as one log line.
    if (Composites) return TkwCustomDocumentEngine::RenderTextBox(item);
    Log.push_back("TextBox");
  }
  void RenderParagraph(TkwParagraphItem& item) override {
    if (Composites) return TkwCustomDocumentEngine::RenderParagraph(item);
    Log.push_back("Paragraph");
  }
  void RenderImage(TkwImageItem&) override { Log.push_back("Image"); }
  void RenderImageStream(TkwImageStream&) override { Log.push_back("ImageStream"); }
  void RenderTable(TkwTableItem&) override { Log.push_back("Table"); }
  void RenderCustomItem(TkwDocumentItem&) override { Log.push_back("Custom"); }
  void RenderClip(TkwClipItem&) override { Log.push_back("Clip"); }
  void RenderPath(TkwPathItem&) override { Log.push_back("Path"); }
  void RenderPolyPolygon(TkwPolyPolygonItem& item) override {
    if (Fallback) return TkwCustomDocumentEngine::RenderPolyPolygon(item);
    Log.push_back("PolyPolygon");
  }
  void RenderEOF(TkwEOFItem&) override { Log.push_back("EOF"); }
  void RenderPolyDraw(TkwPolyDrawItem&) override { Log.push_back("PolyDraw"); }
  void RenderLine(double x1, double y1, double x2, double y2, const CanvasPen& pen) override {
    if (Fallback) return TkwCustomDocumentEngine::RenderLine(x1, y1, x2, y2, pen);
    Log.push_back("Line " + Num(x1) + "," + Num(y1) + "-" + Num(x2) + "," + Num(y2) + " " + PenText(pen));
  }
  void RenderRectangle(double x1, double y1, double x2, double y2, const CanvasPen& pen,
                       const EngineBrush* brush) override {
    if (Fallback) return TkwCustomDocumentEngine::RenderRectangle(x1, y1, x2, y2, pen, brush);
    Log.push_back("Rectangle " + Num(x1) + "," + Num(y1) + "-" + Num(x2) + "," + Num(y2) + " " + PenText(pen) +
                  " " + BrushText(brush));
  }
  void RenderRoundRect(double x1, double y1, double x2, double y2, double x3, double y3, const CanvasPen& pen,
                       const EngineBrush* brush) override {
    if (Fallback) return TkwCustomDocumentEngine::RenderRoundRect(x1, y1, x2, y2, x3, y3, pen, brush);
    Log.push_back("RoundRect " + Num(x3) + "," + Num(y3) + " " + BrushText(brush));
  }
  void RenderEllipse(double x1, double y1, double x2, double y2, const CanvasPen& pen,
                     const EngineBrush* brush) override {
    if (Fallback) return TkwCustomDocumentEngine::RenderEllipse(x1, y1, x2, y2, pen, brush);
    Log.push_back("Ellipse " + BrushText(brush));
  }
  // The flag closed is all that tells a polygon from a polyline here, so the log shows it in the
  // name, followed by the number of points.
  void RenderPolygon(std::span<const TkwPoint> points, const EngineBrush* brush, const CanvasPen& pen,
                     bool closed) override {
    if (Fallback) return TkwCustomDocumentEngine::RenderPolygon(points, brush, pen, closed);
    Log.push_back(std::string(closed ? "Polygon " : "PolyLine ") + std::to_string(points.size()));
  }
  void RenderPolyShapeItem(TkwPolyShapeItem& item, bool closed) override {
    if (Fallback) return TkwCustomDocumentEngine::RenderPolyShapeItem(item, closed);
    Log.push_back(std::string("PolyShape ") + (closed ? "closed" : "open"));
  }
  void RenderArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                 const CanvasPen& pen) override {
    if (Fallback) return TkwCustomDocumentEngine::RenderArc(x1, y1, x2, y2, x3, y3, x4, y4, pen);
    Log.push_back("Arc " + Num(x4) + "," + Num(y4));
  }
  void RenderPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                 const CanvasPen& pen, const EngineBrush* brush) override {
    if (Fallback) return TkwCustomDocumentEngine::RenderPie(x1, y1, x2, y2, x3, y3, x4, y4, pen, brush);
    Log.push_back("Pie " + BrushText(brush));
  }
  void RenderChord(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                   const CanvasPen& pen, const EngineBrush* brush) override {
    if (Fallback) return TkwCustomDocumentEngine::RenderChord(x1, y1, x2, y2, x3, y3, x4, y4, pen, brush);
    Log.push_back("Chord " + BrushText(brush));
  }
  void RenderPolyBezier(std::span<const TkwPoint> points, const CanvasPen& pen) override {
    if (Fallback) return TkwCustomDocumentEngine::RenderPolyBezier(points, pen);
    Log.push_back("PolyBezier " + std::to_string(points.size()));
  }
  // Is not subject to Fallback: this is where the base's fallbacks end, so each bitmap is both
  // kept for drawing and logged with its size.
  void RenderBitmap(const Bitmap& bitmap, double x, double y) override {
    Bitmaps.push_back({bitmap, x, y});
    Log.push_back("Bitmap " + Num(x) + "," + Num(y) + " " + std::to_string(bitmap.GetWidth()) + "x" +
                  std::to_string(bitmap.GetHeight()));
  }
};

// A class the dispatcher does not know, used to check that such items go to RenderCustomItem and
// are not lost.
class TOtherItem : public TkwDocumentItem {};

// The fill flag must be right at construction, because a shape made without it ignores a brush set
// later.
std::unique_ptr<TkwShapeItem> Shape(TkwShapeType type, std::vector<TkwPoint> points, bool fill = false) {
  auto shape = std::make_unique<TkwShapeItem>(fill, type);
  shape->SetPoints(points);
  return shape;
}

// The negative height is an em height. The font has a fixed pitch, so the tests can work out a
// text's width as its number of characters times that of one.
Font TestFont() {
  Font font;
  font.SetName(u"Courier New");
  font.SetHeight(-16);
  return font;
}

// Gives each test a fresh engine with a small page of known size. The resolution is set first,
// because the page size is converted with it.
class TkwEngineRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEngineScreenResolution(96);
    Engine.SetMeasurementUnit(TkwUnitType::muPixels);
    Engine.GetPage().SetPaperSize(TkwPaperSize::Custom);
    Engine.GetPage().SetWidth(200);
    Engine.GetPage().SetHeight(150);
  }
  void TearDown() override { SetEngineScreenResolution(96); }

  // Returns the log and leaves it empty, so each call sees only the lines added since the one
  // before. A test that loops over cases has to call it once per case.
  std::vector<std::string> Take() { return std::exchange(Engine.Log, {}); }

  TRenderLog Engine;
};

// --- Dispatch ---

TEST_F(TkwEngineRenderTest, ItemsReachTheHookOfTheirClassInListOrder) {
  // Boxes and paragraphs must stop at their own hook here; otherwise their parts would add lines
  // to the log.
  Engine.Composites = false;
  TkwCustomDocumentEngine::TkwSharedItems list;
  auto text = std::make_shared<TkwTextItem>();
  text->GetLines().Add(u"t");
  list.push_back(std::make_shared<TkwTextBoxItem>());
  list.push_back(text);
  // An image stream is also an image item, and a text box also a text item. Placing the derived
  // kinds next to their bases shows that the dispatcher tests for the derived class first.
  list.push_back(std::make_shared<TkwImageStream>());
  list.push_back(std::make_shared<TkwImageItem>());
  auto line = Shape(TkwShapeType::stLine, {{1, 2}, {3, 4}});
  line->SetPenJoinStyle(TkwPenJoinStyle::pjsRound);
  line->SetPenCapStyle(TkwPenCapStyle::pcsSquare);
  list.push_back(std::shared_ptr<TkwShapeItem>(std::move(line)));
  auto poly = std::make_shared<TkwPolyShapeItem>();
  poly->AddShape(Shape(TkwShapeType::stPolyLine, {{0, 0}, {5, 5}}));
  list.push_back(poly);
  list.push_back(std::make_shared<TkwTableItem>(2, &Engine));
  list.push_back(std::make_shared<TkwParagraphItem>());
  list.push_back(std::make_shared<TkwClipItem>());
  list.push_back(std::make_shared<TkwPathItem>());
  list.push_back(std::make_shared<TkwPolyPolygonItem>());
  list.push_back(std::make_shared<TkwEOFItem>());
  list.push_back(std::make_shared<TkwPolyDrawItem>());
  list.push_back(std::make_shared<TOtherItem>());
  // An empty entry is skipped: fifteen entries give fourteen log lines.
  list.push_back(nullptr);
  Engine.Items(list);
  EXPECT_EQ(Take(), (std::vector<std::string>{"TextBox", "Text 0,0 't'", "ImageStream", "Image", "Line 1,2-3,4 w1",
                                              "PolyShape open", "Table", "Paragraph", "Clip", "Path", "PolyPolygon",
                                              "EOF", "PolyDraw", "Custom"}));
  // The join and cap come from the line item and are kept in the engine, where the drawing code
  // can read them. They are still in force after the entries that followed.
  EXPECT_EQ(Engine.GetPenJoin(), TkwPenJoinStyle::pjsRound);
  EXPECT_EQ(Engine.GetPenCap(), TkwPenCapStyle::pcsSquare);
  // The text box never went to RenderText itself.
  ASSERT_EQ(Engine.TextItems.size(), 1u);
  EXPECT_EQ(Engine.TextItems[0], text.get());
}

TEST_F(TkwEngineRenderTest, ShapesReachTheirHooksWithTheirPointsAndBrush) {
  // A default brush is enough, since the log tells only clear from solid. It is given only to the
  // shapes made with a fill; the others must hand a null brush to their hook.
  const EngineBrush solid;
  struct Case {
    TkwShapeType Type;
    std::vector<TkwPoint> Points;
    bool Fill;
    std::vector<std::string> Expected;
  } cases[] = {
      {TkwShapeType::stLine, {}, false, {}},  // no points: skipped
      {TkwShapeType::stRectangle, {}, true, {}},
      {TkwShapeType::stRectangle, {{1, 2}, {30, 40}}, true, {"Rectangle 1,2-30,40 w1 solid"}},
      {TkwShapeType::stRectangle, {{1, 2}, {30, 40}}, false, {"Rectangle 1,2-30,40 w1 none"}},
      {TkwShapeType::stRoundRect, {{1, 2}, {30, 40}, {6, 8}}, true, {"RoundRect 6,8 solid"}},
      {TkwShapeType::stEllipse, {{1, 2}, {30, 40}}, false, {"Ellipse none"}},
      {TkwShapeType::stPolygon, {{1, 2}, {30, 40}, {5, 40}}, true, {"Polygon 3"}},
      {TkwShapeType::stPolyLine, {{1, 2}, {30, 40}}, false, {"PolyLine 2"}},
      {TkwShapeType::stArc, {{0, 0}, {30, 40}, {30, 20}, {0, 20}}, false, {"Arc 0,20"}},
      {TkwShapeType::stChord, {{0, 0}, {30, 40}, {30, 20}, {0, 20}}, true, {"Chord solid"}},
      {TkwShapeType::stPie, {{0, 0}, {30, 40}, {30, 20}, {0, 20}}, true, {"Pie solid"}},
      {TkwShapeType::stPolyBezier, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false, {"PolyBezier 4"}},
      // A shape recorded short of points reads the missing ones as the origin.
      {TkwShapeType::stArc, {{0, 0}, {30, 40}}, false, {"Arc 0,0"}},
  };
  // The points are read by position: the first two are the corners, the third is the corner size
  // of a round rectangle or the start of an arc, and the fourth is the arc's end. For the full arc
  // the log therefore shows "Arc 0,20".
  for (const Case& c : cases) {
    TkwShapeItem item(c.Fill, c.Type);
    item.SetPoints(c.Points);
    if (c.Fill) item.SetBrush(solid);
    Engine.DispatchShapeItem(item);
    EXPECT_EQ(Take(), c.Expected) << int(c.Type) << " with " << c.Points.size() << " points";
  }
}

// The first part alone decides how the group is drawn: a polygon makes it closed and a polyline
// open, whatever follows. A group that is empty or starts with another type reaches no hook.
TEST_F(TkwEngineRenderTest, PolyShapesGoOutByTheirFirstPart) {
  struct Case {
    std::vector<TkwShapeType> Parts;
    std::vector<std::string> Expected;
  } cases[] = {
      {{}, {}},
      {{TkwShapeType::stPolygon, TkwShapeType::stPolyLine}, {"PolyShape closed"}},
      {{TkwShapeType::stPolyLine, TkwShapeType::stPolygon}, {"PolyShape open"}},
      {{TkwShapeType::stLine, TkwShapeType::stPolygon}, {}},
  };
  for (const Case& c : cases) {
    TkwPolyShapeItem item;
    for (const TkwShapeType type : c.Parts) item.AddShape(Shape(type, {{0, 0}, {4, 4}}));
    Engine.DispatchPolyShapeItem(item);
    EXPECT_EQ(Take(), c.Expected);
  }
}

TEST_F(TkwEngineRenderTest, TextItemListRendersOnlyTextItems) {
  TkwCustomDocumentEngine::TkwSharedItems list;
  auto a = std::make_shared<TkwTextItem>();
  a->GetLines().Add(u"a");
  auto b = std::make_shared<TkwTextBoxItem>();
  b->GetLines().Add(u"b");
  // The list is assigned as a whole, with an image and a null entry among the texts; both must be
  // passed over without ending the loop.
  list = {a, std::make_shared<TkwImageItem>(), b, nullptr};
  Engine.TextList(list);
  // A text box is a text item here and goes out as plain text.
  EXPECT_EQ(Take(), (std::vector<std::string>{"Text 0,0 'a'", "Text 0,0 'b'"}));
}

// --- Text boxes ---

std::unique_ptr<TkwTextItem> BoxText(std::vector<std::u16string> lines) {
  auto item = std::make_unique<TkwTextItem>();
  // The tests below count from 10,100. With a left margin of 2, text that is aligned left starts
  // at x = 12.
  item->SetX(10);
  item->SetY(100);
  item->SetFont(TestFont());
  for (const auto& line : lines) item->GetLines().Add(line);
  return item;
}

TEST_F(TkwEngineRenderTest, DrawTextInBoxPlacesLinesVertically) {
  // Measured, not written as a number, because the line height depends on the font that is found
  // on the machine.
  const int h = Engine.GetLineHeight(TestFont());
  ASSERT_GT(h, 0);
  const TkwRect margins{2, 3, 4, 5};
  struct Case {
    TkwVAlignment VAlign;
    int Lines;
    double Usable;  // in line heights
    std::vector<double> Ys;  // in line heights from the item's Y, plus the offset
    double Offset;
  } cases[] = {
      // Two lines in four line heights start one line height down.
      {TkwVAlignment::vaCenter, 2, 4, {1, 2}, 0},
      {TkwVAlignment::vaBottom, 2, 4, {2, 3}, 0},
      {TkwVAlignment::vaTop, 2, 4, {0, 1}, 3},
      // Lines beyond what fits are not drawn.
      {TkwVAlignment::vaTop, 5, 2, {0, 1}, 3},
      {TkwVAlignment::vaCenter, 5, 2, {0, 1}, 0},
      // A box lower than its margins fits nothing.
      {TkwVAlignment::vaTop, 2, -1, {}, 0},
  };
  // Traced for two lines in four line heights: centred they start at (4 - 2) / 2 = 1, at the
  // bottom at 4 - 2 = 2. Only top alignment adds the top margin of 3. Five lines in a space for
  // two are first cut to two, so centring them leaves a shift of 0.
  for (const Case& c : cases) {
    std::vector<std::u16string> lines(std::size_t(c.Lines), u"x");
    Engine.TextItems.clear();
    // The top margin 3 and the bottom margin 5 are added back, so that exactly c.Usable line
    // heights remain inside. With -1 the box is lower than its margins.
    Engine.DrawTextInBox(*BoxText(lines), TkwHAlignment::haLeft, margins, c.Usable * h + 3 + 5, 300, c.VAlign);
    std::vector<std::string> expected;
    for (const double y : c.Ys) expected.push_back("Text 12," + Num(100 + c.Offset + y * h) + " 'x'");
    EXPECT_EQ(Take(), expected) << int(c.VAlign) << " " << c.Lines;
  }
}

TEST_F(TkwEngineRenderTest, DrawTextInBoxAlignsAndJustifies) {
  const Font font = TestFont();
  // The width of one character stands for the others in this fixed-pitch font: "abc def" is 7 * cw
  // wide and "ghi" 3 * cw.
  const int cw = Fonts::GetFace(font)->GetTextWidth(u"a");
  const TkwRect margins{2, 0, 4, 0};
  // The margins take 2 on the left and 4 on the right, which leaves 40 * cw - 6. Right alignment
  // then puts "ghi" at 12 + usable - 3 * cw, and centring uses half of that remainder.
  const double width = 40.0 * cw;  // usable width 40 cw - 6
  const double usable = width - 6;
  const int h = Engine.GetLineHeight(font);
  struct Case {
    TkwHAlignment Align;
    std::vector<double> Xs;
  } cases[] = {
      {TkwHAlignment::haLeft, {12, 12}},
      {TkwHAlignment::haRight, {12 + usable - 7 * cw, 12 + usable - 3 * cw}},
      {TkwHAlignment::haCenter, {12 + (usable - 7 * cw) / 2, 12 + (usable - 3 * cw) / 2}},
  };
  for (const Case& c : cases) {
    Engine.DrawTextInBox(*BoxText({u"abc def", u"ghi"}), c.Align, margins, 10 * h, width, TkwVAlignment::vaTop);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Text " + Num(c.Xs[0]) + ",100 'abc def'",
                                                "Text " + Num(c.Xs[1]) + "," + Num(100 + h) + " 'ghi'"}));
  }
  // Justified: every line but the last fills the usable width, a one-word line between its characters.
  Engine.TextItems.clear();
  // Three lines cover the three cases: several words, a single word, and a last line that has two
  // words but must not be stretched.
  Engine.DrawTextInBox(*BoxText({u"abc def", u"ghij", u"kl m"}), TkwHAlignment::haJustify, margins, 10 * h, width,
                       TkwVAlignment::vaTop);
  std::vector<UnicodeString> out;
  // Widening the log line character by character is enough, since it holds only ASCII. The font
  // can then measure it.
  for (const auto& line : Take()) out.push_back(UnicodeString(line.begin(), line.end()));
  ASSERT_EQ(out.size(), 3u);
  const auto lineOf = [](const UnicodeString& logged) {
    const auto from = logged.find(u'\'');
    // Takes the text between the quotes: it skips everything up to the first one and leaves off
    // the one at the end, hence the 2.
    return logged.substr(from + 1, logged.size() - from - 2);
  };
  for (int i = 0; i < 2; ++i) {
    const UnicodeString line = lineOf(out[std::size_t(i)]);
    // Lines are filled with whole blanks, so they may stay short of the usable width, but by less
    // than one character, and must not go beyond it.
    EXPECT_GT(Fonts::GetFace(font)->GetTextWidth(line), usable - cw) << i;
    EXPECT_LE(Fonts::GetFace(font)->GetTextWidth(line), usable) << i;
  }
  EXPECT_EQ(lineOf(out[0]).substr(0, 3), u"abc");
  EXPECT_EQ(lineOf(out[1]).substr(0, 2), u"g ");  // the word is spread
  EXPECT_EQ(lineOf(out[2]), u"kl m");             // the last line stays
}

TEST_F(TkwEngineRenderTest, TextBoxDrawsFrameThenBackgroundThenText) {
  TkwTextBoxItem box;
  box.SetX(10);
  box.SetY(20);
  box.SetBoxWidth(100);
  box.SetBoxheight(60);
  box.SetFont(TestFont());
  box.GetLines().Add(u"hi");
  box.SetPen({clRed, 2, CanvasPenStyle::Solid});
  TkwFrame frame;
  frame.SetIsRight(false);
  // The left margin 1 and the top margin 2 move the text from the corner 10,20 to 11,22.
  frame.SetInternalMargin({1, 2, 3, 4});
  box.SetFrame(frame);
  // The background is drawn as a rectangle with a clear pen and the text without a background. The
  // second round proves that this did not change the stored box; otherwise its lines would be
  // logged as clear.
  for (int round = 0; round < 2; ++round) {
    // A band's box renders again on every page with its frame and background intact.
    Engine.TextItems.clear();
    Engine.Box(box);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Line 10,20-10,80 w2", "Line 10,20-110,20 w2",
                                                "Line 10,80-110,80 w2", "Rectangle 10,20-110,80 clear solid",
                                                "Text 11,22 'hi'"}))
        << round;
    ASSERT_EQ(Engine.TextItems.size(), 1u);
  }
  // The item keeps its own solid pen and brush, whatever was used for its separate parts.
  EXPECT_EQ(box.GetPen().Style, CanvasPenStyle::Solid);
  EXPECT_EQ(box.GetBrush().Style, CanvasBrushStyle::Solid);
}

TEST_F(TkwEngineRenderTest, TextBoxTextHasAClearBackground) {
  TkwTextBoxItem box;
  box.SetBoxWidth(100);
  box.SetBoxheight(60);
  box.SetFont(TestFont());
  box.GetLines().Add(u"hi");
  // Overrides RenderText alone, to look at the brush while the line item still exists. A solid
  // brush there would paint over the background that was drawn just before.
  struct TBrushCheck : TRenderLog {
    std::vector<CanvasBrushStyle> Styles;
    void RenderText(TkwTextItem& item) override { Styles.push_back(item.GetBrush().Style); }
  } engine;
  // Uses an engine of its own, without the fixture's page set-up, because only the style of the
  // text's brush matters.
  engine.Box(box);
  EXPECT_EQ(engine.Styles, std::vector<CanvasBrushStyle>{CanvasBrushStyle::Clear});
}

// --- Paragraphs ---

TEST_F(TkwEngineRenderTest, ParagraphLinesFollowTheSettings) {
  const Font font = TestFont();
  // Used to work out the expected positions. The left indent 5 moves the whole paragraph and the
  // first-line indent 7 only its first line, so left-aligned lines start at 22 and 15.
  const int cw = Fonts::GetFace(font)->GetTextWidth(u"a");
  const int h = Engine.GetLineHeight(font);
  struct Case {
    TkwHAlignment Align;
    std::vector<double> Xs;  // of "abc" (first line) and "de" (second)
  } cases[] = {
      {TkwHAlignment::haLeft, {10 + 5 + 7, 10 + 5}},
      {TkwHAlignment::haGeneral, {10 + 5 + 7, 10 + 5}},
      {TkwHAlignment::haRight, {10 + 5 + 7 + (100 - 7) - 3.0 * cw, 10 + 5 + 100 - 2.0 * cw}},
      {TkwHAlignment::haCenter, {10 + 5 + 7 + ((100 - 7) - 3.0 * cw) / 2, 10 + 5 + (100 - 2.0 * cw) / 2}},
  };
  // The first line has only 100 - 7 of the width to itself, as its indent is taken off before
  // aligning. Right alignment thus ends both lines at the same x: 22 + 93 and 15 + 100 are both
  // 115.
  for (const Case& c : cases) {
    TkwParagraphItem item;
    item.SetX(10);
    item.SetY(30);
    item.SetWidth(100);
    item.SetFont(font);
    item.GetLines().Add(u"abc");
    item.GetLines().Add(u"de");
    item.GetSettings().SetLeftIndent(5);
    item.GetSettings().SetFirstLineIndent(7);
    // The spacing is a factor of the line height, so the second line sits at 30 + 1.5 * h and the
    // first stays at the item's Y.
    item.GetSettings().SetLineSpacing(1.5);
    item.GetSettings().SetAlignment(c.Align);
    Engine.Paragraph(item);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Text " + Num(c.Xs[0]) + ",30 'abc'",
                                                "Text " + Num(c.Xs[1]) + "," + Num(30 + 1.5 * h) + " 'de'"}))
        << int(c.Align);
  }
}

TEST_F(TkwEngineRenderTest, JustifiedParagraphPadsAllButTheLastLine) {
  const Font font = TestFont();
  const int cw = Fonts::GetFace(font)->GetTextWidth(u"a");
  TkwParagraphItem item;
  // Room for exactly twenty characters. "ab cd" has four letters, so sixteen blanks go between its
  // words, and the single word "word" is spread over the same width.
  item.SetWidth(20.0 * cw);
  item.SetFont(font);
  for (const char16_t* line : {u"ab cd", u"word", u"end"}) item.GetLines().Add(line);
  item.GetSettings().SetAlignment(TkwHAlignment::haJustify);
  // Keeps the full text and the alignment of each line, which the log lines of the base class do
  // not show.
  struct TLines : TRenderLog {
    std::vector<UnicodeString> Lines;
    std::vector<TkwHAlignment> Aligns;
    void RenderText(TkwTextItem& text) override {
      Lines.push_back(text.GetLines().Get(0));
      Aligns.push_back(text.GetAlignment());
    }
  } engine;
  engine.Paragraph(item);
  ASSERT_EQ(engine.Lines.size(), 3u);
  EXPECT_EQ(engine.Lines[0], u"ab" + UnicodeString(16, u' ') + u"cd");
  EXPECT_EQ(Fonts::GetFace(font)->GetTextWidth(engine.Lines[1]), 20 * cw);
  EXPECT_EQ(engine.Lines[1].substr(0, 2), u"w ");
  EXPECT_EQ(engine.Lines[2], u"end");
  // The alignment is handed on unchanged for the last line too. Only its text tells that it was
  // not padded.
  EXPECT_EQ(engine.Aligns, std::vector<TkwHAlignment>(3, TkwHAlignment::haJustify));
}

// --- Clipping text ---

TEST_F(TkwEngineRenderTest, ClipTextToRectCases) {
  const Font font = TestFont();
  // Lets the cases give the clip rectangle in characters, so the expected cuts hold for whatever
  // font size is measured.
  const int cw = Fonts::GetFace(font)->GetTextWidth(u"a");
  // The full height of the text. A line may start up to half of it below the clip's bottom and
  // still count as visible, while one pixel above the top already hides it.
  const int lh = Engine.GetTextExtent(u"abcdef", font).cy;
  struct Case {
    const char* Name;
    double X, Y;
    TkwRect Clip;
    bool Visible;
    std::u16string Text;
    double NewX;
  } cases[] = {
      {"inside", 10, 10, {0, 0, 100.0 * cw, 100}, true, u"abcdef", 10},
      {"above the top", 10, -1, {0, 0, 100.0 * cw, 100}, false, u"abcdef", 10},
      {"half a line below the bottom", 10, 100 + lh / 2.0, {0, 0, 100.0 * cw, 100}, true, u"abcdef", 10},
      {"further below", 10, 101 + lh / 2.0, {0, 0, 100.0 * cw, 100}, false, u"abcdef", 10},
      {"at the right edge", 100.0 * cw, 10, {0, 0, 100.0 * cw, 100}, false, u"abcdef", 100.0 * cw},
      // Starting 2.5 characters left of the clip: two whole characters go, the text starts at the clip.
      {"cut on the left", 10, 10, {10 + 2.5 * cw, 0, 100.0 * cw, 100}, true, u"cdef", 10 + 2.5 * cw},
      // Kept while narrower than the room less one pixel.
      {"cut on the right", 10, 10, {0, 0, 10 + 3.0 * cw + 1, 100}, true, u"ab", 10},
      {"cut on the right, one more", 10, 10, {0, 0, 10 + 3.0 * cw + 2, 100}, true, u"abc", 10},
  };
  // In "cut on the right" the room is 3 * cw + 1, or 3 * cw after the spare pixel; "abc" is
  // exactly that wide and not narrower, so "ab" stays. One pixel more room lets "abc" through.
  for (const Case& c : cases) {
    TkwTextItem item;
    item.SetFont(font);
    item.SetX(c.X);
    item.SetY(c.Y);
    item.SetIsClipRect(true);
    item.SetClipRect(c.Clip);
    UnicodeString text = u"abcdef";
    // Text and x are both changed by the call: characters cut on the left move x to the edge of
    // the clip, while cuts on the right leave it alone.
    double x = c.X;
    EXPECT_EQ(Engine.ClipTextToRect(item, text, x), c.Visible) << c.Name;
    // Nothing is drawn for hidden text, so what the call leaves in text and x is not part of the
    // check.
    if (!c.Visible) continue;
    EXPECT_EQ(text, c.Text) << c.Name;
    EXPECT_DOUBLE_EQ(x, c.NewX) << c.Name;
  }
  // Without a clip rectangle the text stays whole.
  TkwTextItem plain;
  UnicodeString text = u"abcdef";
  // Lies left of the page on purpose: with no clip rectangle set, even this position must not cut
  // characters.
  double x = -50;
  EXPECT_TRUE(Engine.ClipTextToRect(plain, text, x));
  EXPECT_EQ(text, u"abcdef");
}

// --- Page border ---

TEST_F(TkwEngineRenderTest, PageBorderDrawsTheChosenSidesAlongTheMargins) {
  // On the page of 200 by 150 these margins put the sides at x = 10 and 200 - 30 = 170, and at y =
  // 20 and 150 - 40 = 110.
  Engine.GetPage().SetLeftMargin(10);
  Engine.GetPage().SetTopMargin(20);
  Engine.GetPage().SetRightMargin(30);
  Engine.GetPage().SetBottomMargin(40);
  struct Case {
    bool Left, Right, Top, Bottom;
    std::vector<std::string> Expected;
  } cases[] = {
      {false, false, false, false, {}},
      {false, false, true, false, {"Line 10,20-170,20 w3"}},
      {true, true, true, true,
       {"Line 10,20-10,110 w3", "Line 170,20-170,110 w3", "Line 10,20-170,20 w3", "Line 10,110-170,110 w3"}},
  };
  for (const Case& c : cases) {
    // A reference to the engine's own border, which lasts from case to case. Each round therefore
    // sets all four sides, also those that are off.
    TkwBorder& border = Engine.GetPageBorder();
    border.SetDrawLeft(c.Left);
    border.SetDrawRight(c.Right);
    border.SetDrawTop(c.Top);
    border.SetDrawBottom(c.Bottom);
    border.SetWidth(3);
    Engine.Border();
    // Also fixes the order of drawing: left, right, top, bottom.
    EXPECT_EQ(Take(), c.Expected);
  }
}

TEST_F(TkwEngineRenderTest, PageBorderUsesTheRenderedPagesSize) {
  Engine.GetPageBorder().SetDrawBottom(true);
  Engine.BeginDoc();
  Engine.GetPage().SetHeight(300);  // the next page only
  Engine.NewPage();
  // Pages are rendered here, when the engine's settings already say 300. The first line at y = 150
  // shows that each page is bordered by the size it was begun with.
  Engine.EndDoc();
  std::vector<std::string> lines;
  for (const auto& line : Engine.Log) {
    // The log also holds the hooks of the document and its pages, so the border lines are picked
    // out by their first word.
    if (line.rfind("Line", 0) == 0) lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Line 0,150-200,150 w1", "Line 0,300-200,300 w1"}));
}

// --- Bitmap fallbacks ---

Bitmap Page(int width, int height, Argb fill) {
  Bitmap page(width, height, PixelFormat::PArgb32);
  Canvas canvas(std::make_unique<RasterCanvasBackend>(page));
  // TColor holds red in its lowest byte and Argb holds blue there, so the two channels change
  // places while green stays. The alpha value is dropped.
  canvas.SetBrush({TColor((fill >> 16 & 0xFF) | (fill & 0xFF00) | (fill & 0xFF) << 16), CanvasBrushStyle::Solid});
  canvas.FillRect({0, 0, width, height});
  return page;
}

// The first pixel where the two pages differ, or "" when they agree.
std::string FirstDifference(const Bitmap& a, const Bitmap& b) {
  // Walks the size of the first page, so both must be equally large; the tests make them with the
  // same call.
  for (int y = 0; y < a.GetHeight(); ++y) {
    for (int x = 0; x < a.GetWidth(); ++x) {
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
        // Ample room: two numbers of up to eleven characters, two of eight hex digits and the text
        // between them stay below fifty.
        char text[80];
        std::snprintf(text, sizeof text, "(%d, %d): %08X vs %08X", x, y, a.GetPixel(x, y), b.GetPixel(x, y));
        return text;
      }
    }
  }
  return "";
}

int CountInk(const Bitmap& page, Argb background) {
  int n = 0;
  for (int y = 0; y < page.GetHeight(); ++y) {
    // The comparison adds 1 for each pixel that differs from the background and 0 for the rest.
    for (int x = 0; x < page.GetWidth(); ++x) n += page.GetPixel(x, y) != background;
  }
  return n;
}

TEST_F(TkwEngineRenderTest, FallbackBitmapsMatchTheShapeDrawnOnThePage) {
  // Sends each shape through the base, which draws it into a bitmap of its own. That bitmap,
  // placed on a page, must look exactly like the shape drawn there directly.
  Engine.Fallback = true;
  const EngineBrush fill{{clBlue, CanvasBrushStyle::Solid}, nullptr};
  const EngineBrush hatch{{TColor(0x008000), CanvasBrushStyle::Cross}, nullptr};
  const CanvasPen thin{clRed, 1, CanvasPenStyle::Solid};
  const CanvasPen thick{clBlack, 5, CanvasPenStyle::Solid};
  // A grey page shows up parts of a bitmap that should be transparent: a white or black rest
  // around the shape would differ from the background.
  const Argb grey = MakeArgb(255, 0x80, 0x80, 0x80);
  const std::vector<TkwPoint> star{{60, 20}, {90, 110}, {20, 50}, {110, 50}, {30, 110}};
  const std::vector<TkwPoint> wave{{10, 60}, {40, 0}, {80, 140}, {120, 60}, {140, 20}, {170, 100}, {190, 60}};
  // Each case draws the same shape twice, once through the hook and once with canvas calls.
  // Fractions are rounded to the nearest pixel: 10.4 and 90.6 in the first case correspond to 10
  // and 91 in the direct drawing.
  struct Case {
    const char* Name;
    std::function<void(TRenderLog&)> Fallback;
    std::function<void(Canvas&)> Direct;
  } cases[] = {
      {"line", [&](TRenderLog& e) { e.Line(10.4, 20, 150, 90.6, thin); },
       [&](Canvas& c) { c.SetPen(thin); c.MoveTo(10, 20); c.LineTo(150, 91); }},
      {"thick horizontal line", [&](TRenderLog& e) { e.Line(10, 40, 150, 40, thick); },
       [&](Canvas& c) { c.SetPen(thick); c.MoveTo(10, 40); c.LineTo(150, 40); }},
      {"line leaving the page", [&](TRenderLog& e) { e.Line(-50, -30, 500, 400, thick); },
       [&](Canvas& c) { c.SetPen(thick); c.MoveTo(-50, -30); c.LineTo(500, 400); }},
      {"rectangle", [&](TRenderLog& e) { e.Rect(30, 20, 120, 90, thick, &fill); },
       [&](Canvas& c) { c.SetPen(thick); c.SetBrush(fill); c.Rectangle({30, 20, 120, 90}); }},
      {"unfilled rectangle", [&](TRenderLog& e) { e.Rect(120, 90, 30, 20, thin, nullptr); },
       [&](Canvas& c) {
         c.SetPen(thin);
         // A null brush means unfilled, for which the direct drawing needs a clear brush; the
         // canvas's own brush would otherwise decide the inside.
         c.SetBrush({clWhite, CanvasBrushStyle::Clear});
         c.Rectangle({120, 90, 30, 20});
       }},
      {"ellipse", [&](TRenderLog& e) { e.Oval(20, 10, 180, 140, thin, &hatch); },
       [&](Canvas& c) { c.SetPen(thin); c.SetBrush(hatch); c.Ellipse({20, 10, 180, 140}); }},
      {"round rectangle", [&](TRenderLog& e) { e.Round(20, 30, 150, 120, 40, 30, thick, &fill); },
       [&](Canvas& c) { c.SetPen(thick); c.SetBrush(fill); CanvasRoundRect(c, {20, 30, 150, 120}, 40, 30); }},
      {"arc", [&](TRenderLog& e) { e.ArcShape(TkwShapeType::stArc, {20, 10, 180, 140, 180, 75, 100, 0}, thick, &fill); },
       [&](Canvas& c) {
         c.SetPen(thick);
         // The helper passes no brush on for an arc, so the fill given in this case must leave no
         // trace.
         c.SetBrush({clWhite, CanvasBrushStyle::Clear});
         CanvasArc(c, {20, 10, 180, 140}, {180, 75}, {100, 0}, TkwArcKind::akArc);
       }},
      {"pie", [&](TRenderLog& e) { e.ArcShape(TkwShapeType::stPie, {20, 10, 180, 140, 0, 75, 100, 0}, thin, &fill); },
       [&](Canvas& c) {
         c.SetPen(thin);
         c.SetBrush(fill);
         CanvasArc(c, {20, 10, 180, 140}, {0, 75}, {100, 0}, TkwArcKind::akPie);
       }},
      {"chord", [&](TRenderLog& e) { e.ArcShape(TkwShapeType::stChord, {20, 10, 180, 140, 0, 75, 100, 0}, thin, &hatch); },
       [&](Canvas& c) {
         c.SetPen(thin);
         c.SetBrush(hatch);
         CanvasArc(c, {20, 10, 180, 140}, {0, 75}, {100, 0}, TkwArcKind::akChord);
       }},
      {"polygon", [&](TRenderLog& e) { e.Poly(star, &fill, thin, true); },
       [&](Canvas& c) {
         c.SetPen(thin);
         c.SetBrush(fill);
         const TPoint p[] = {{60, 20}, {90, 110}, {20, 50}, {110, 50}, {30, 110}};
         c.Polygon(p);
       }},
      {"polyline ignores the brush", [&](TRenderLog& e) { e.Poly(star, &fill, thick, false); },
       [&](Canvas& c) {
         c.SetPen(thick);
         const TPoint p[] = {{60, 20}, {90, 110}, {20, 50}, {110, 50}, {30, 110}};
         c.Polyline(p);
       }},
      {"poly-Bezier", [&](TRenderLog& e) { e.Bezier(wave, thin); },
       [&](Canvas& c) {
         c.SetPen(thin);
         const TPoint p[] = {{10, 60}, {40, 0}, {80, 140}, {120, 60}, {140, 20}, {170, 100}, {190, 60}};
         CanvasPolyBezier(c, p);
       }},
  };
  for (const Case& c : cases) {
    // Must be emptied for each case, or the bitmaps of earlier shapes would be drawn onto this
    // page as well.
    Engine.Bitmaps.clear();
    c.Fallback(Engine);
    Bitmap viaFallback = Page(200, 150, grey);
    Bitmap direct = Page(200, 150, grey);
    {
      // Both canvases live only in this block, so they are finished with the two bitmaps before
      // their pixels are compared.
      Canvas page(std::make_unique<RasterCanvasBackend>(viaFallback));
      for (const TPlacedBitmap& placed : Engine.Bitmaps) {
        // Every fallback stays on the page.
        EXPECT_GE(placed.X, 0) << c.Name;
        EXPECT_GE(placed.Y, 0) << c.Name;
        EXPECT_LE(placed.X + placed.Picture.GetWidth(), 200) << c.Name;
        EXPECT_LE(placed.Y + placed.Picture.GetHeight(), 150) << c.Name;
        page.Draw(int(placed.X), int(placed.Y), placed.Picture);
      }
      Canvas canvas(std::make_unique<RasterCanvasBackend>(direct));
      c.Direct(canvas);
    }
    // One bitmap per shape; several could still add up to the right picture and would not be
    // noticed by the comparison.
    EXPECT_EQ(Engine.Bitmaps.size(), 1u) << c.Name;
    // Guards against an empty match: two blank pages would also be equal.
    EXPECT_GT(CountInk(direct, grey), 0) << c.Name;
    EXPECT_EQ(FirstDifference(viaFallback, direct), "") << c.Name;
  }
  Take();
}

TEST_F(TkwEngineRenderTest, OpaqueFallbacksMatchOnAWhitePage) {
  Engine.Fallback = true;
  const Argb white = MakeArgb(255, 255, 255, 255);
  const CanvasPen pen{clRed, 1, CanvasPenStyle::Solid};
  const EngineBrush fill{{clBlue, CanvasBrushStyle::Solid}, nullptr};
  // Two overlapping squares: the overlap is a hole with the alternate rule only.
  const std::vector<TkwPoint> a{{20, 20}, {100, 20}, {100, 100}, {20, 100}};
  // The second square starts inside the first, so they share the area from 60,60 to 100,100. Both
  // run in the same direction, so the winding rule counts 2 there and fills it, while the
  // alternate rule sees an even number and leaves it open.
  const std::vector<TkwPoint> b{{60, 60}, {140, 60}, {140, 130}, {60, 130}};
  for (const bool alternate : {false, true}) {
    TkwPolyPolygonItem item;
    item.SetPen(pen);
    item.SetBrush(fill);
    item.SetFillAlternate(alternate);
    item.SetNoPoly(2);
    item.SetNoPoints();
    // Slot 0 is the total, 8 = 4 + 4, and must be set before SetPoints, which sizes the array from
    // it.
    item.GetNoPoints()[0] = 8;
    item.GetNoPoints()[1] = 4;
    item.GetNoPoints()[2] = 4;
    item.SetPoints();
    std::copy(a.begin(), a.end(), item.GetPointArray().begin());
    // The points of the polygons lie one after the other, so the second begins at index 4, right
    // behind the four of the first.
    std::copy(b.begin(), b.end(), item.GetPointArray().begin() + 4);

    TkwPolyShapeItem shapes;
    shapes.SetFillAlternate(alternate);
    auto first = Shape(TkwShapeType::stPolygon, a, true);
    first->SetPen(pen);
    first->SetBrush(fill);
    shapes.AddShape(std::move(first));
    // Has no brush and no pen of its own set. The group must still match the direct drawing, so
    // the first part's pen and brush apply to both squares.
    shapes.AddShape(Shape(TkwShapeType::stPolygon, b));

    Bitmap direct = Page(200, 150, white);
    {
      Canvas canvas(std::make_unique<RasterCanvasBackend>(direct));
      canvas.SetPen(pen);
      canvas.SetBrush(fill);
      const TPoint pa[] = {{20, 20}, {100, 20}, {100, 100}, {20, 100}};
      const TPoint pb[] = {{60, 60}, {140, 60}, {140, 130}, {60, 130}};
      const std::span<const TPoint> polygons[] = {pa, pb};
      CanvasPolyPolygon(canvas, polygons, alternate ? FillMode::Alternate : FillMode::Winding);
    }
    // Checks the reference picture itself at a point in the overlap, so the comparison below
    // cannot pass with the wrong fill rule on both sides.
    EXPECT_EQ(direct.GetPixel(80, 80), alternate ? white : MakeArgb(255, 0, 0, 255));
    // Both kinds of item describe the same two squares and must give the same picture, each as a
    // single bitmap.
    for (const bool polyShape : {false, true}) {
      Engine.Bitmaps.clear();
      if (polyShape) {
        Engine.PolyShape(shapes, true);
      } else {
        Engine.PolyPolygon(item);
      }
      ASSERT_EQ(Engine.Bitmaps.size(), 1u);
      Bitmap viaFallback = Page(200, 150, white);
      {
        Canvas page(std::make_unique<RasterCanvasBackend>(viaFallback));
        page.Draw(int(Engine.Bitmaps[0].X), int(Engine.Bitmaps[0].Y), Engine.Bitmaps[0].Picture);
      }
      EXPECT_EQ(FirstDifference(viaFallback, direct), "") << alternate << polyShape;
    }
  }
  Take();
}

// A bitmap is made only if something would show: a visible pen, or a visible brush on a closed
// shape. The fourth row has a solid brush but an open shape, whose inside is not filled, so
// nothing is drawn.
TEST_F(TkwEngineRenderTest, PolyShapeWithoutPenOrFillDrawsNothing) {
  Engine.Fallback = true;
  struct Case {
    CanvasPen Pen;
    std::optional<CanvasBrushStyle> Brush;
    bool Closed;
    bool Draws;
  } cases[] = {
      {{clBlack, 0, CanvasPenStyle::Solid}, std::nullopt, true, false},
      {{clBlack, 1, CanvasPenStyle::Clear}, CanvasBrushStyle::Clear, true, false},
      {{clBlack, 1, CanvasPenStyle::Clear}, CanvasBrushStyle::Solid, true, true},
      {{clBlack, 1, CanvasPenStyle::Clear}, CanvasBrushStyle::Solid, false, false},
      {{clBlack, 1, CanvasPenStyle::Solid}, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    TkwPolyShapeItem item;
    // Whether a brush exists is fixed here: without an optional style the part is made unfilled
    // and its brush stays null.
    auto part = Shape(TkwShapeType::stPolygon, {{10, 10}, {50, 10}, {30, 40}}, c.Brush.has_value());
    part->SetPen(c.Pen);
    if (c.Brush) part->SetBrush(EngineBrush{{clBlue, *c.Brush}, nullptr});
    item.AddShape(std::move(part));
    Engine.Bitmaps.clear();
    Engine.PolyShape(item, c.Closed);
    EXPECT_EQ(!Engine.Bitmaps.empty(), c.Draws) << c.Pen.Width << int(c.Pen.Style) << c.Closed;
  }
  Take();
}

TEST_F(TkwEngineRenderTest, FallbackBitmapsAreNeverLargerThanThePage) {
  Engine.Fallback = true;
  const CanvasPen pen{clBlack, 3, CanvasPenStyle::Solid};
  // The bitmap is cut to the page. The rectangle reaching a thousand million pixels each way gives
  // just 200x150, and a line wholly outside gives no bitmap. A coordinate that is not a number
  // must not spoil the size either: the other end at 10,10 leads to 14x14.
  struct Case {
    const char* Name;
    std::function<void(TRenderLog&)> Draw;
    std::vector<std::string> Expected;
  } cases[] = {
      // A horizontal line gets its pen's height and more on both sides.
      {"horizontal line", [&](TRenderLog& e) { e.Line(10, 40, 100, 40, pen); }, {"Bitmap 0,32 104x12"}},
      {"a point far off the page", [&](TRenderLog& e) { e.Line(1e7, 1e7, 1e7, 1e7, pen); }, {}},
      {"a huge rectangle", [&](TRenderLog& e) { e.Rect(-1e9, -1e9, 1e9, 1e9, pen, nullptr); }, {"Bitmap 0,0 200x150"}},
      {"coordinates that are not numbers", [&](TRenderLog& e) { e.Line(std::nan(""), 0, 10, 10, pen); },
       {"Bitmap 0,0 14x14"}},
  };
  for (const Case& c : cases) {
    c.Draw(Engine);
    // Compares the complete log, so an empty expectation means that RenderBitmap was not called at
    // all.
    EXPECT_EQ(Take(), c.Expected) << c.Name;
  }
}

// --- Image services ---

Bitmap Marked(int width, int height) {
  // Green with a red top-left pixel, so the drawing offset shows.
  Bitmap bitmap(width, height, PixelFormat::Argb32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, MakeArgb(255, 0, 255, 0));
  }
  // The one pixel that differs marks the picture's origin: finding it in a result tells how far
  // the picture was shifted, cut off or scaled.
  bitmap.SetPixel(0, 0, MakeArgb(255, 255, 0, 0));
  return bitmap;
}

TEST_F(TkwEngineRenderTest, PrepareImageBitmapCases) {
  const Argb red = MakeArgb(255, 255, 0, 0);
  const Argb green = MakeArgb(255, 0, 255, 0);
  // With ckImageFrame the writer can clip and place the picture, so the bitmap is no larger than
  // either picture or frame on each axis: 20x10 in a frame of 10x30 gives 10x10. Without it the
  // bitmap fills the whole display area. ckImageStretch leaves stretching to the writer and keeps
  // the picture's 20x10, but autosize is still scaled here.
  struct Case {
    const char* Name;
    bool Autosize, Stretch, Center;
    TkwCapabilities Caps;
    double Width, Height;  // the item's size; the picture is 20 x 10
    TkwRect Display;
    int BitmapWidth, BitmapHeight;
    TPoint Mark;  // where the picture's red pixel lands; (-1, -1) when it is stretched over the bitmap
  } cases[] = {
      {"plain in a frame, picture larger", false, false, false, {TkwCapabilityKind::ckImageFrame}, 12, 6,
       {0, 0, 12, 6}, 12, 6, {0, 0}},
      {"plain in a frame, picture smaller", false, false, false, {TkwCapabilityKind::ckImageFrame}, 40, 30,
       {0, 0, 40, 30}, 20, 10, {0, 0}},
      {"plain without a frame", false, false, false, {}, 40.4, 29.6, {0, 0, 40, 30}, 40, 30, {0, 0}},
      {"centred in a larger frame", false, false, true, {TkwCapabilityKind::ckImageFrame}, 40, 30,
       {0, 0, 40, 30}, 20, 10, {0, 0}},
      {"centred in a smaller frame", false, false, true, {TkwCapabilityKind::ckImageFrame}, 10, 6,
       {0, 0, 10, 6}, 10, 6, {-5, -2}},
      {"centred, frame tall enough", false, false, true, {TkwCapabilityKind::ckImageFrame}, 10, 30,
       {0, 0, 10, 30}, 10, 10, {-5, 0}},
      {"centred, frame wide enough", false, false, true, {TkwCapabilityKind::ckImageFrame}, 40, 6,
       {0, 0, 40, 6}, 20, 6, {0, -2}},
      {"centred without a frame", false, false, true, {}, 40, 30, {0, 0, 40, 30}, 40, 30, {10, 10}},
      {"stretched by the writer", false, true, false, {TkwCapabilityKind::ckImageStretch}, 40, 30,
       {0, 0, 40, 30}, 20, 10, {0, 0}},
      {"stretched here", false, true, false, {}, 40, 30, {0, 0, 40, 30}, 40, 30, {-1, -1}},
      {"autosize", true, false, false, {TkwCapabilityKind::ckImageStretch}, 40, 30, {0, 0, 40, 30}, 40, 30,
       {-1, -1}},
  };
  for (const Case& c : cases) {
    test::TLoggingWriter* base = &Engine;
    // ckImage is added to the set of each row, so the rows differ only in framing and stretching.
    base->SetCapabilitiesForTest(c.Caps + TkwCapabilities{TkwCapabilityKind::ckImage});
    Engine.BeginDoc();
    // The picture is stored in the open document and the item refers to it by index, so this must
    // come after BeginDoc and before the item is prepared.
    const int index = Engine.AddImageAsResource(TkwGraphic(Marked(20, 10)));
    ASSERT_GE(index, 0);
    TkwImageItem item;
    item.SetIndexNo(index);
    item.SetWidth(c.Width);
    item.SetHeight(c.Height);
    item.SetDisplayRect(c.Display);
    // White is neither of the picture's colours, so pixels the picture does not reach can be
    // recognised below.
    item.SetBrush(EngineBrush{{clWhite, CanvasBrushStyle::Solid}, nullptr});
    item.GetSettings().SetAutoSize(c.Autosize);
    item.GetSettings().SetStretch(c.Stretch);
    // Centring halves the difference in size: in a frame of 10 by 6 the picture starts at (10 -
    // 20) / 2 = -5 and (6 - 10) / 2 = -2, and in an area of 40 by 30 at 10, 10.
    item.GetSettings().SetCenter(c.Center);
    const Bitmap bitmap = Engine.PrepareImageBitmap(item);
    Engine.EndDoc();
    EXPECT_EQ(bitmap.GetWidth(), c.BitmapWidth) << c.Name;
    EXPECT_EQ(bitmap.GetHeight(), c.BitmapHeight) << c.Name;
    // The size has already been reported as wrong. Going on would read pixels at positions that
    // may not exist.
    if (bitmap.GetWidth() != c.BitmapWidth || bitmap.GetHeight() != c.BitmapHeight) continue;
    if (c.Mark.X == -1) {
      // Stretched: red covers the scaled first pixel, green the opposite corner.
      EXPECT_EQ(bitmap.GetPixel(0, 0), red) << c.Name;
      EXPECT_EQ(bitmap.GetPixel(c.BitmapWidth - 1, c.BitmapHeight - 1), green) << c.Name;
      // The picture is 20 pixels wide, so its first pixel covers width / 20 columns. At 40 that is
      // columns 0 and 1, and column 1 is the last that must be red.
      EXPECT_EQ(bitmap.GetPixel(c.BitmapWidth / 20 - 1, 0), red) << c.Name;
      continue;
    }
    // The red pixel where the picture's corner lands, green beside it.
    if (c.Mark.X >= 0 && c.Mark.Y >= 0) {
      EXPECT_EQ(bitmap.GetPixel(c.Mark.X, c.Mark.Y), red) << c.Name;
      EXPECT_EQ(bitmap.GetPixel(c.Mark.X + 1, c.Mark.Y), green) << c.Name;
    }
    // The first column and row behind the picture. If they lie within the bitmap, the item's white
    // brush must show there.
    const int right = c.Mark.X + 20, bottom = c.Mark.Y + 10;
    const Argb white = MakeArgb(255, 255, 255, 255);
    if (right < c.BitmapWidth) {
      // The mark may lie above or left of the bitmap, so the coordinate is held at 0 to stay
      // inside.
      EXPECT_EQ(bitmap.GetPixel(right, std::max(0, c.Mark.Y)), white) << c.Name;
    }
    if (bottom < c.BitmapHeight) {
      EXPECT_EQ(bitmap.GetPixel(std::max(0, c.Mark.X), bottom), white) << c.Name;
    }
    // With a negative offset the marked pixel is cut off, and the corner of the bitmap shows a
    // green one from further inside.
    if (c.Mark.X < 0 || c.Mark.Y < 0) {
      EXPECT_EQ(bitmap.GetPixel(0, 0), green) << c.Name;
    }
  }
}

// A picture the writer stretches keeps its own pixels whatever share of the page its item covers: the
// writer places it over the item by its matrix, so neither a page-sized bitmap nor a corner of one is made.
TEST_F(TkwEngineRenderTest, PrepareImageBitmapOverThePageKeepsThePicture) {
  test::TLoggingWriter* base = &Engine;
  base->SetCapabilitiesForTest({TkwCapabilityKind::ckImage, TkwCapabilityKind::ckImageStretch});
  // The stored sizes are engine pixels, the same unit as the display rectangle, so the cases can
  // be given as multiples of the page.
  const double pageW = Engine.GetPage().GetStoredWidth(), pageH = Engine.GetPage().GetStoredHeight();
  const struct {
    const char* Name;
    TkwRect Display;
  } cases[] = {{"the page", {0, 0, pageW, pageH}},
               {"a thousandth beyond", {0, 0, pageW * 1.001, pageH * 1.001}},
               {"with a bleed", {-12, -12, pageW + 12, pageH + 12}},
               {"twice the page", {0, 0, pageW * 2, pageH * 2}}};
  for (const auto& c : cases) {
    Engine.BeginDoc();
    const int index = Engine.AddImageAsResource(TkwGraphic(Marked(20, 10)));
    ASSERT_GE(index, 0);
    TkwImageItem item;
    item.SetIndexNo(index);
    // Position, size and display rectangle are set to agree, including the bleed that starts at
    // -12, outside the page.
    item.SetX(c.Display.Left);
    item.SetY(c.Display.Top);
    item.SetWidth(c.Display.Right - c.Display.Left);
    item.SetHeight(c.Display.Bottom - c.Display.Top);
    item.SetDisplayRect(c.Display);
    item.SetBrush(EngineBrush{{clWhite, CanvasBrushStyle::Solid}, nullptr});
    item.GetSettings().SetStretch(true);
    const Bitmap bitmap = Engine.PrepareImageBitmap(item);
    Engine.EndDoc();
    // Stops at a wrong size, because the pixel at 19,9 is read below.
    ASSERT_EQ(bitmap.GetWidth(), 20) << c.Name;
    ASSERT_EQ(bitmap.GetHeight(), 10) << c.Name;
    EXPECT_EQ(bitmap.GetPixel(0, 0), MakeArgb(255, 255, 0, 0)) << c.Name;
    EXPECT_EQ(bitmap.GetPixel(1, 0), MakeArgb(255, 0, 255, 0)) << c.Name;
    EXPECT_EQ(bitmap.GetPixel(19, 9), MakeArgb(255, 0, 255, 0)) << c.Name;
  }
}

TEST_F(TkwEngineRenderTest, PrepareImageBitmapWithoutAPictureIsEmpty) {
  TkwImageItem item;
  // No picture has been stored, so the index 3 points at nothing. The result is an empty bitmap
  // and not an exception.
  item.SetIndexNo(3);
  EXPECT_TRUE(Engine.PrepareImageBitmap(item).IsEmpty());
}

// A fresh folder under the system's temporary folder, removed with its files.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "kw_render_XXXXXX").string();
    // mkdtemp fills in the X characters in place and returns null on failure. The path then stays
    // empty, which the test asks about before it writes there.
    if (::mkdtemp(pattern.data())) FPath = pattern;
  }
  ~TTempDir() {
    // The error_code form does not throw, which matters in a destructor. An empty path means that
    // no folder was made, so there is nothing to remove.
    std::error_code ignored;
    if (!FPath.empty()) fs::remove_all(FPath, ignored);
  }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

TEST_F(TkwEngineRenderTest, JpegOfOnePixelHighBitmapIsTwoPixelsHigh) {
  // A height of 1 is the special case: the encoded picture must come out two pixels high, with its
  // width unchanged. A bitmap three pixels high keeps its height.
  Bitmap row(7, 1, PixelFormat::Rgb24);
  for (int x = 0; x < 7; ++x) row.SetPixel(x, 0, MakeArgb(255, 200, 40, 40));
  const auto stream = Engine.BitmapToStream(row, true, 90);
  const std::vector<std::uint8_t> bytes(stream->GetBytes().begin(), stream->GetBytes().end());
  const Bitmap decoded = DecodeJpeg(bytes);
  EXPECT_EQ(decoded.GetWidth(), 7);
  EXPECT_EQ(decoded.GetHeight(), 2);
  // The lambda copies the bytes out while the stream still exists; it is gone when the lambda
  // returns.
  const Bitmap square = DecodeJpeg(std::vector<std::uint8_t>([&] {
    const auto s = Engine.BitmapToStream(Bitmap(5, 3, PixelFormat::Rgb24), true, 90);
    return std::vector<std::uint8_t>(s->GetBytes().begin(), s->GetBytes().end());
  }()));
  EXPECT_EQ(square.GetHeight(), 3);

  // The shell's command -v returns 0 only if the tool is found. The checks with the built-in
  // decoder have run by now, so skipping loses only the second opinion of an independent decoder.
  if (std::system("command -v djpeg >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed; scripts/setup.sh installs it";
  }
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path jpeg = dir.Path() / "row.jpg";
  // The unnamed stream is closed at the end of the statement, so djpeg finds the complete file.
  std::ofstream(jpeg, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The path is quoted for the shell, and error output is dropped so that only the picture comes
  // through the pipe.
  FILE* pipe = ::popen(("djpeg -pnm '" + jpeg.string() + "' 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // Two characters of the format mark and the closing zero, which is why the scan below is limited
  // to %2s.
  char magic[3] = {};
  int width = 0, height = 0;
  const int read = std::fscanf(pipe, "%2s %d %d", magic, &width, &height);
  ::pclose(pipe);
  // Three values read means that the mark, the width and the height all arrived; with fewer, the
  // sizes would still be 0.
  ASSERT_EQ(read, 3);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 2);
}

TEST_F(TkwEngineRenderTest, GifKeepsSizeAndColours) {
  Bitmap picture(300, 2, PixelFormat::Argb32);
  // More than 256 colours: a ramp of reds over a ramp of blues.
  for (int x = 0; x < 300; ++x) {
    // The ramp runs from 0 at the left to 255 at x = 299; in whole numbers x = 150 gives 127.
    // Together the two rows hold more colours than a GIF palette can.
    picture.SetPixel(x, 0, MakeArgb(255, std::uint8_t(x * 255 / 299), 0, 0));
    picture.SetPixel(x, 1, MakeArgb(255, 0, 0, std::uint8_t(x * 255 / 299)));
  }
  // One yellow pixel far from both ramps, which the reduced palette must still reproduce closely.
  picture.SetPixel(0, 0, MakeArgb(255, 255, 255, 0));
  const auto stream = Engine.BitmapToStream(picture, false, 0);
  const std::vector<std::uint8_t> bytes(stream->GetBytes().begin(), stream->GetBytes().end());
  // The signature is read from the first six bytes, so a shorter stream has to stop the test here.
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
  const GifInfo gif = DecodeGif(bytes);
  ASSERT_EQ(gif.FrameCount, 1);
  ASSERT_EQ(gif.FirstFrame.GetWidth(), 300);
  ASSERT_EQ(gif.FirstFrame.GetHeight(), 2);
  // Reducing the colours to a palette changes them slightly, so each channel may be off by up to
  // 16. An exact comparison would fail even for a good palette.
  const auto near = [](Argb a, Argb b) {
    return std::abs(RedOf(a) - RedOf(b)) <= 16 && std::abs(GreenOf(a) - GreenOf(b)) <= 16 &&
           std::abs(BlueOf(a) - BlueOf(b)) <= 16;
  };
  // Samples the yellow pixel, the middle and end of the red ramp, and a dark and the brightest
  // blue.
  for (const TPoint p : {TPoint{0, 0}, TPoint{150, 0}, TPoint{299, 0}, TPoint{10, 1}, TPoint{299, 1}}) {
    EXPECT_TRUE(near(gif.FirstFrame.GetPixel(p.X, p.Y), picture.GetPixel(p.X, p.Y))) << p.X << "," << p.Y;
  }
}

}  // namespace
}  // namespace kw::writer
