/*
 * Checks the PDF operators and the pixels that come out of the engine for shapes, recorded paths,
 * clips, opacity and text. Most of the tests put a callback in TVectorEngine's Draw and call
 * Write(); opening the page sets a mark and runs the callback, which calls renderers and takes the
 * new text with Since() for comparison afterwards. The tests on mixed opacities and on text
 * backgrounds instead write a file with WriteThroughTheAPI() and read colours back through
 * TDrawnPage. Renderer coordinates are scaled by 0.75 and flipped on the 792 point high page: (x,
 * y) becomes (0.75 x, 792 - 0.75 y).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Colors.h"
#include "export/pdf/PDFContentCheck.h"
#include "export/pdf/PDFExtrasEngine.h"
#include "kwvCustomPDFEngine.h"

namespace kw::writer {
namespace {

using pdftest::CheckContentStream;
using pdftest::CheckPageContents;
using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TTempDir;
using pdftest::TWrittenPDF;

// A constant clock, so that the time the engine asks for does not differ between runs.
const DateTimeParts kFixedTime{2026, 3, 1, 12, 34, 56, 0};
const std::string CRLF = "\r\n";

// A PDF engine writing one Letter page to memory; Draw runs with the page open and may call the renderers.
class TVectorEngine : public TkwCustomPDFEngine {
 public:
  using TkwCustomPDFEngine::GetClipLevels;
  using TkwCustomPDFEngine::GetContentStream;
  using TkwCustomPDFEngine::GetGraphicsStateDepth;
  using TkwCustomPDFEngine::RenderArc;
  using TkwCustomPDFEngine::RenderChord;
  using TkwCustomPDFEngine::RenderClip;
  using TkwCustomPDFEngine::RenderEllipse;
  using TkwCustomPDFEngine::RenderEOF;
  using TkwCustomPDFEngine::RenderLine;
  using TkwCustomPDFEngine::RenderPath;
  using TkwCustomPDFEngine::RenderPie;
  using TkwCustomPDFEngine::RenderPolyBezier;
  using TkwCustomPDFEngine::RenderPolyDraw;
  using TkwCustomPDFEngine::RenderPolygon;
  using TkwCustomPDFEngine::RenderRectangle;
  using TkwCustomPDFEngine::RenderRoundRect;

  // Compression is off because the tests search the written bytes for plain operator text. The
  // engine is given the address of the member Output, so an engine must stay where it was built. A
  // test that needs another version, an opacity or a file as target changes the settings after
  // construction and before Write().
  TVectorEngine() {
    GetPreferences().SetOpenAfterCreate(false);
    GetPreferences().SetShowSetupDialog(false);
    GetPDFPreferences().SetVersion(TkwPDFSubVersion::sPDF_VER14);
    GetCompression().SetEnabled(false);
    SetClock([] { return kFixedTime; });
    GetPreferences().SetOutputToUserStream(true);
    SetUserStream(&Output);
  }
  // Writes the document; the text each call of Draw's mark() returns is what was drawn since the last mark.
  std::string Write() {
    // The expected coordinates rest on Letter, 612 by 792 points, so the size is set before the
    // document begins.
    GetPage().SetPaperSize(TkwPaperSize::Letter);
    BeginDoc();
    EndDoc();
    EXPECT_EQ(GetEngineStatus(), TkwEngineStatus::esFinished);
    // Copies what Output holds at this moment. Output is not emptied here, so a test that writes
    // twice clears it in between. When output goes to a named file instead, the file has to be
    // read to get the document.
    return std::string(reinterpret_cast<const char*>(Output.GetMemory()), Output.GetBytes().size());
  }
  // The content appended since the previous call.
  std::string Since() {
    // Works by offset: FMark is the length of the content at the previous call, so the text from
    // there on is new. Calling it and dropping the result simply skips what was drawn so far, as
    // the clip tests do to leave out their outer clip.
    const std::string& content = GetContentStream();
    std::string text = content.substr(FMark);
    FMark = content.size();
    return text;
  }

  MemoryStream Output;
  std::function<void(TVectorEngine&)> Draw;

 protected:
  // The base class goes first, and the mark is set after it, so the operators it writes to open
  // the page never show up in Draw's first Since(). Setting the mark again on each page also lets
  // one engine write a second document. An empty Draw is skipped because calling an empty
  // std::function throws.
  void StartPageOutput() override {
    TkwCustomPDFEngine::StartPageOutput();
    FMark = GetContentStream().size();
    if (Draw) Draw(*this);
  }

 private:
  // Offset into the content stream up to which Since() has already returned text.
  std::size_t FMark = 0;
};

// With no arguments this is a solid black pen of width 1, which the engine writes as "0.7500 w".
CanvasPen Pen(TColor color = clBlack, int width = 1, CanvasPenStyle style = CanvasPenStyle::Solid) {
  return CanvasPen{color, width, style};
}
EngineBrush Brush(TColor color, CanvasBrushStyle style = CanvasBrushStyle::Solid) {
  EngineBrush brush;
  brush.Color = color;
  brush.Style = style;
  return brush;
}
// A null pen or brush leaves the item with the one it was built with, which is enough for begin,
// end and close. The mode matters to the tests only for poSelectClipPath, where it says how the
// path combines with the clip. The caller owns the item and hands the renderers a reference.
std::unique_ptr<TkwPathItem> PathOp(TkwPathOperation op, const CanvasPen* pen = nullptr,
                                    const EngineBrush* brush = nullptr, bool alternate = false,
                                    std::uint32_t mode = 0) {
  auto item = std::make_unique<TkwPathItem>();
  item->SetPathOperation(op);
  if (pen) item->SetPen(*pen);
  if (brush) item->SetBrush(*brush);
  item->SetFillAlternate(alternate);
  item->SetMode(mode);
  return item;
}
// The modes used by the tests are 1 intersect, 2 union, 3 exclusive-or, 4 difference and 5 copy.
// With several rectangles the first is the bound of the others and is not drawn as part of the
// clip. With restore set the item takes back a clip, and the tests pass it no rectangles.
std::unique_ptr<TkwClipItem> Clip(std::uint32_t mode, std::vector<TRect> rects, bool restore = false) {
  auto item = std::make_unique<TkwClipItem>();
  item->SetMode(mode);
  item->SetRestore(restore);
  item->SetRects(int(rects.size()));
  for (std::size_t i = 0; i < rects.size(); ++i) item->SetRect(int(i), rects[i]);
  return item;
}

// Counts matches that do not overlap, since the search goes on behind each match: "aa" is found
// once in "aaa". The text looked for must not be empty, because the search would then stay at the
// same place for ever.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// --- Exact operator text of the plain shapes ---

TEST(TkwPDFVectorGraphicsTest, ShapesWriteTheirOperatorText) {
  const CanvasPen clear = Pen(clBlack, 1, CanvasPenStyle::Clear);
  const EngineBrush red = Brush(clRed);
  const EngineBrush none = Brush(clRed, CanvasBrushStyle::Clear);
  // The rectangle (10, 20)-(50, 60) in page points: x is 10 * 0.75 = 7.5, the lower edge is 792 -
  // 60 * 0.75 = 747, and both sides are 40 * 0.75 = 30. PDF counts y upwards, so the corner given
  // is the lower left one.
  const std::string rect = "7.5000 747.0000 30.0000 30.0000 re";
  struct Case {
    const char* name;
    std::function<void(TVectorEngine&)> draw;
    std::string expected;
  };
  // The texts are compared whole, with their double spaces and line ends, so a change of spacing
  // in a renderer shows up here even where the page would look the same. The open polygon text
  // returns to its first point with an explicit line before it is painted.
  const std::vector<Case> cases = {
      {"filled rectangle with a pen", [&](TVectorEngine& e) { e.RenderRectangle(10, 20, 50, 60, Pen(), &red); },
       CRLF + "q" + CRLF + "1.0000 0.0000 0.0000 rg " + rect + " f []0 d 0.7500 w  0.0000 0.0000 0.0000 RG " + rect +
           " s" + CRLF + "Q"},
      {"pen of width 0", [&](TVectorEngine& e) { e.RenderRectangle(10, 20, 50, 60, Pen(clBlack, 0), nullptr); },
       CRLF + "q" + CRLF + "[]0 d 0.0010 w  0.0000 0.0000 0.0000 RG " + rect + " s" + CRLF + "Q"},
      {"clear pen and clear brush draw nothing",
       [&](TVectorEngine& e) {
         e.RenderRectangle(10, 20, 50, 60, clear, &none);
         e.RenderEllipse(10, 20, 50, 60, clear, nullptr);
         e.RenderLine(0, 0, 10, 10, clear);
         e.RenderPolygon(std::vector<TkwPoint>{{0, 0}, {10, 0}, {10, 10}}, &none, clear, true);
         e.RenderPie(0, 0, 40, 40, 40, 20, 20, 0, clear, nullptr);
       },
       ""},
      {"dashed line",
       [&](TVectorEngine& e) { e.RenderLine(0, 0, 40, 0, Pen(clRed, 2, CanvasPenStyle::Dash)); },
       CRLF + "q [16 8]0 d 1.5000 w 1.0000 0.0000 0.0000 RG 0.0000 792.0000 m 30.0000 792.0000 l S" + CRLF + "Q"},
      {"polygon filled without a pen is even-odd",
       [&](TVectorEngine& e) {
         e.RenderPolygon(std::vector<TkwPoint>{{0, 0}, {40, 0}, {40, 40}}, &red, clear, true);
       },
       CRLF + "q" + CRLF +
           "1.0000 0.0000 0.0000 rg 0.0000 792.0000 m 30.0000 792.0000 l 30.0000 762.0000 l 0.0000 792.0000 l f*" +
           CRLF + "Q "},
      {"polygon filled with a pen is even-odd",
       [&](TVectorEngine& e) {
         e.RenderPolygon(std::vector<TkwPoint>{{0, 0}, {40, 0}, {40, 40}}, &red, Pen(), true);
       },
       CRLF + "q" + CRLF +
           "1.0000 0.0000 0.0000 rg []0 d 0.7500 w 0.0000 0.0000 0.0000 RG 0.0000 792.0000 m 30.0000 792.0000 l "
           "30.0000 762.0000 l 0.0000 792.0000 l B*" +
           CRLF + "Q "},
  };
  // A new engine per case, so that neither settings nor content carry over from one case to the
  // next.
  for (const Case& c : cases) {
    TVectorEngine engine;
    std::string drawn;
    // The callback runs inside Write(), so what it captures by reference has to live until Write()
    // returns, and drawn is still empty before that.
    engine.Draw = [&](TVectorEngine& e) {
      c.draw(e);
      drawn = e.Since();
    };
    const std::string bytes = engine.Write();
    EXPECT_EQ(drawn, c.expected) << c.name;
    EXPECT_TRUE(CheckContentStream(drawn).Ok()) << c.name << ": " << CheckContentStream(drawn).Text();
  }
}

// One Bezier curve covers at most a quarter of the ellipse, so the number of curves follows from
// the angle: 270 degrees takes 3, 90 takes 1, and 100 takes 2. Equal start and end points mean the
// full turn with 4 curves, not an empty arc.
TEST(TkwPDFVectorGraphicsTest, ArcsAreSplitInQuarters) {
  struct Case {
    const char* name;
    TkwPoint start, end;
    std::size_t curves;
  };
  // A circle of radius 40 centred on (40, 40); arcs run counter-clockwise on the page.
  const std::vector<Case> cases = {{"270 degrees", {80, 40}, {40, 80}, 3},
                                   {"90 degrees", {80, 40}, {40, 0}, 1},
                                   {"start equals end: full ellipse", {80, 40}, {80, 40}, 4}};
  for (const Case& c : cases) {
    TVectorEngine engine;
    std::string drawn;
    engine.Draw = [&](TVectorEngine& e) {
      e.RenderArc(0, 0, 80, 80, c.start.X, c.start.Y, c.end.X, c.end.Y, Pen());
      drawn = e.Since();
    };
    engine.Write();
    // PDF has a shorter curve operator, y, for a curve whose second control point is its end
    // point. Both spellings are counted, so the test does not depend on which one the renderer
    // picks.
    EXPECT_EQ(Count(drawn, " c") + Count(drawn, " y"), c.curves) << c.name << drawn;
    // Starts at the start radial: the right edge of the circle.
    EXPECT_NE(drawn.find("60.0000 762.0000 m"), std::string::npos) << c.name << drawn;
    EXPECT_TRUE(CheckContentStream(drawn).Ok()) << c.name << CheckContentStream(drawn).Text();
  }
  // 100 degrees: a quarter and a piece of 10 degrees.
  TVectorEngine engine;
  std::string drawn;
  engine.Draw = [&](TVectorEngine& e) {
    // The end point lies 100 degrees counter-clockwise from the right edge, at about (33.05,
    // 0.61). The sine is subtracted because y runs downwards in renderer coordinates.
    const double r = 40, a = 100 * 3.14159265358979323846 / 180;
    e.RenderArc(0, 0, 80, 80, 80, 40, 40 + r * std::cos(a), 40 - r * std::sin(a), Pen());
    drawn = e.Since();
  };
  engine.Write();
  EXPECT_EQ(Count(drawn, " c") + Count(drawn, " y"), 2u) << drawn;
}

// Both shapes take the quarter from the right edge (80, 40) to the top (40, 0). They differ in how
// the outline closes: the pie runs through the centre, the chord straight between the ends of the
// arc.
TEST(TkwPDFVectorGraphicsTest, PieAndChordPaintOperators) {
  const EngineBrush red = Brush(clRed);
  TVectorEngine engine;
  std::string pie, chord;
  engine.Draw = [&](TVectorEngine& e) {
    e.RenderPie(0, 0, 80, 80, 80, 40, 40, 0, Pen(clBlack), &red);
    pie = e.Since();
    e.RenderChord(0, 0, 80, 80, 80, 40, 40, 0, Pen(clBlack), &red);
    chord = e.Since();
  };
  engine.Write();
  // The pie's outline is stroked in the pen colour and goes back to the centre; its fill keeps the brush.
  EXPECT_NE(pie.find("1.0000 0.0000 0.0000 rg "), std::string::npos) << pie;
  // Operators in capitals set the stroke, those in small letters the fill. Looking for black under
  // RG and red under rg shows that neither colour has replaced the other.
  EXPECT_NE(pie.find("0.0000 0.0000 0.0000 RG "), std::string::npos) << pie;
  // The centre (40, 40) is (30, 762) on the page. The operator s closes the figure before stroking
  // it, which supplies the second radius.
  EXPECT_NE(pie.find("30.0000 762.0000 l s"), std::string::npos) << pie;
  // No line to the centre is expected here; the closing done by s draws the straight side of the
  // chord.
  EXPECT_NE(chord.rfind(" s" + CRLF + "Q"), std::string::npos) << chord;
  EXPECT_TRUE(CheckContentStream(pie + chord).Ok()) << CheckContentStream(pie + chord).Text();
}

// --- Recorded paths ---

TEST(TkwPDFVectorGraphicsTest, PathBracketPaintsWithValidOperators) {
  // A poStrokeAndFillPath item has to shrink to what its pen and brush can paint. With a clear pen
  // it becomes a plain fill, with a clear brush a plain stroke, and when nothing is left the path
  // must still be ended with n, or it would run into the next operators.
  const CanvasPen black = Pen();
  const CanvasPen clear = Pen(clBlack, 1, CanvasPenStyle::Clear);
  const EngineBrush red = Brush(clRed);
  const EngineBrush none = Brush(clRed, CanvasBrushStyle::Clear);
  using PO = TkwPathOperation;
  struct Case {
    const char* name;
    bool close;
    PO op;
    const CanvasPen* pen;
    const EngineBrush* brush;
    bool alternate;
    std::string ends;           // the painting operator before the closing "Q"
    std::vector<std::string> absent;  // operator texts that must not appear
  };
  // Small s and b close the figure before painting, capital S and B leave it open, and the star
  // marks the even-odd rule. The alternate flag therefore turns f into f* and b into b*, but has
  // no effect on a stroke.
  const std::vector<Case> cases = {
      {"closed, alternate, clear pen", true, PO::poStrokeAndFillPath, &clear, &red, true, "f*", {"RG", "F*"}},
      {"open, alternate, clear pen", false, PO::poStrokeAndFillPath, &clear, &red, true, "f*", {"RG", "F*"}},
      {"closed, clear brush", true, PO::poStrokeAndFillPath, &black, &none, true, "s", {" rg"}},
      {"open, both", false, PO::poStrokeAndFillPath, &black, &red, false, "B", {}},
      {"closed, both", true, PO::poStrokeAndFillPath, &black, &red, true, "b*", {}},
      {"fill with a clear brush", true, PO::poFillPath, &black, &none, false, "n", {" rg", "RG"}},
      {"fill", true, PO::poFillPath, &clear, &red, false, "h f", {"RG"}},
      {"stroke with a clear pen", false, PO::poStrokePath, &clear, &red, false, "n", {" rg", "RG"}},
      {"stroke, open", false, PO::poStrokePath, &black, &red, false, "S", {" rg"}},
  };
  for (const Case& c : cases) {
    TVectorEngine engine;
    std::string drawn;
    engine.Draw = [&](TVectorEngine& e) {
      auto begin = PathOp(PO::poBeginPath), end = PathOp(PO::poEndPath), close = PathOp(PO::poCloseFigure);
      e.RenderPath(*begin);
      // The second line starts where the first one ends, so both belong to one figure and a single
      // m is expected below.
      e.RenderLine(0, 0, 40, 0, black);
      e.RenderLine(40, 0, 40, 40, black);
      if (c.close) e.RenderPath(*close);
      e.RenderPath(*end);
      // Recording writes nothing to the page. The content grows when a painting item arrives, so
      // the path cannot be painted before its pen and brush are known.
      EXPECT_EQ(e.Since(), "") << c.name;
      auto paint = PathOp(c.op, c.pen, c.brush, c.alternate);
      e.RenderPath(*paint);
      drawn = e.Since();
    };
    engine.Write();
    // The operator has to stand directly before the closing Q, with a space in front of it. That
    // space keeps an expected "f*" from matching the tail of a longer word.
    EXPECT_NE(drawn.find(" " + c.ends + CRLF + "Q"), std::string::npos) << c.name << ": " << drawn;
    EXPECT_EQ(Count(drawn, " m "), 1u) << c.name << ": " << drawn;
    // A recorded close gives exactly one h, also for the operators that close the figure
    // themselves.
    EXPECT_EQ(Count(drawn, " h "), c.close ? 1u : 0u) << c.name << ": " << drawn;
    for (const std::string& a : c.absent) EXPECT_EQ(drawn.find(a), std::string::npos) << c.name << ": " << a;
    EXPECT_TRUE(CheckContentStream(drawn).Ok()) << c.name << ": " << CheckContentStream(drawn).Text();
  }
}

TEST(TkwPDFVectorGraphicsTest, PathFiguresStartWhereTheyDoNotContinue) {
  const CanvasPen black = Pen();
  TVectorEngine engine;
  std::string first, second;
  engine.Draw = [&](TVectorEngine& e) {
    auto begin = PathOp(TkwPathOperation::poBeginPath);
    auto close = PathOp(TkwPathOperation::poCloseFigure);
    auto stroke = PathOp(TkwPathOperation::poStrokePath, &black);
    e.RenderPath(*begin);
    e.RenderLine(0, 0, 40, 0, black);
    e.RenderLine(40, 0, 40, 40, black);  // continues: no new subpath
    e.RenderLine(80, 0, 120, 0, black);  // a new figure after a move
    // The polygon's first point (120, 0) is where the line before it ended, so it adds one line
    // and no new start. The Bezier curve after it begins at (0, 80), away from the current point
    // (120, 40), and so opens another figure.
    e.RenderPolygon(std::vector<TkwPoint>{{120, 0}, {120, 40}}, nullptr, black, false);
    e.RenderPolyBezier(std::vector<TkwPoint>{{0, 80}, {10, 90}, {20, 90}, {30, 80}}, black);
    e.RenderPath(*close);
    e.RenderPath(*stroke);
    first = e.Since();
    // A later path with an open figure is not closed by the earlier close.
    e.RenderPath(*begin);
    e.RenderLine(0, 0, 40, 0, black);
    e.RenderPath(*stroke);
    second = e.Since();
  };
  engine.Write();
  // The three starts are (0, 0), (80, 0) and (0, 80). The four lines end at (40, 0), (40, 40),
  // (120, 0) and (120, 40); the Bezier curve adds a curve operator and no line.
  EXPECT_EQ(Count(first, " m "), 3u) << first;
  EXPECT_EQ(Count(first, " l "), 4u) << first;
  EXPECT_NE(first.find(" h s" + CRLF), std::string::npos) << first;
  EXPECT_NE(second.find(" S" + CRLF), std::string::npos) << second;
  EXPECT_EQ(second.find(" h "), std::string::npos) << second;
  EXPECT_TRUE(CheckContentStream(first + second).Ok()) << CheckContentStream(first + second).Text();
}

// Inside a path the ellipse has to supply its own starting point: a curve operator continues from
// the current point, and at the start of a path there is none.
TEST(TkwPDFVectorGraphicsTest, EllipseInAPathStartsAtItsFirstCurve) {
  const CanvasPen black = Pen();
  TVectorEngine engine;
  std::string drawn;
  engine.Draw = [&](TVectorEngine& e) {
    auto begin = PathOp(TkwPathOperation::poBeginPath);
    auto stroke = PathOp(TkwPathOperation::poStrokePath, &black);
    e.RenderPath(*begin);
    e.RenderEllipse(0, 0, 80, 40, black, nullptr);
    e.RenderPath(*stroke);
    drawn = e.Since();
  };
  engine.Write();
  // The top of the ellipse (page y 792) is where the first quarter and the last end.
  EXPECT_NE(drawn.find("30.0000 792.0000 m "), std::string::npos) << drawn;
  // No poCloseFigure item was sent, so the h comes from the ellipse itself.
  EXPECT_NE(drawn.find("30.0000 792.0000 c h "), std::string::npos) << drawn;
}

// A type and the point of the same index belong together. In these cases 6 moves, 2 draws a line,
// 3 draws a line and closes, and 4 is one of the three points of a Bezier curve.
TEST(TkwPDFVectorGraphicsTest, PolyDrawSkipsUnknownTypesAndTruncatedBeziers) {
  const CanvasPen black = Pen();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> types;
    std::string expected;
  };
  // Point i lies at x = 10 i, which is 7.5 i on the page. A skipped type still uses up its point:
  // in {5, 7, 6} the move takes the third point, so the path starts at 20 * 0.75 = 15 and not at
  // 0.
  const std::vector<Case> cases = {
      {"move, line, close-line", {6, 2, 3}, "0.0000 792.0000 m 7.5000 792.0000 l 15.0000 792.0000 l h "},
      {"unknown types skipped", {6, 0, 1}, "0.0000 792.0000 m "},
      {"types 5 and 7 skipped", {5, 7, 6}, "15.0000 792.0000 m "},
      {"Bezier past the last point", {6, 2, 4}, "0.0000 792.0000 m 7.5000 792.0000 l "},
      {"Bezier closing", {6, 4, 4}, ""},  // three points after the move are needed: nothing beyond the move
  };
  for (const Case& c : cases) {
    TVectorEngine engine;
    std::string drawn;
    engine.Draw = [&](TVectorEngine& e) {
      TkwPolyDrawItem item;
      item.SetNoPoints(int(c.types.size()));
      item.SetPoints();
      // The type and the point are written at the same index, after the number of points has been
      // set.
      for (std::size_t i = 0; i < c.types.size(); ++i) {
        item.GetOperations()[i] = c.types[i];
        item.GetPoints()[i] = TkwPoint{10.0 * double(i), 0};
      }
      e.RenderPolyDraw(item);  // outside a path: nothing
      auto begin = PathOp(TkwPathOperation::poBeginPath);
      auto stroke = PathOp(TkwPathOperation::poStrokePath, &black);
      e.RenderPath(*begin);
      e.RenderPolyDraw(item);
      e.RenderPath(*stroke);
      drawn = e.Since();
    };
    engine.Write();
    // This case has no text to compare, so it is picked out by its name and checked for the
    // absence of curves. Renaming it in the table means renaming it here.
    if (std::string(c.name) == "Bezier closing") {
      EXPECT_EQ(Count(drawn, " c "), 0u) << drawn;
      continue;
    }
    // The line end in front ties the expected text to the start of a line, so a start point
    // written before it would make the test fail.
    EXPECT_NE(drawn.find(CRLF + c.expected), std::string::npos) << c.name << ": " << drawn;
    EXPECT_TRUE(CheckContentStream(drawn).Ok()) << c.name << ": " << CheckContentStream(drawn).Text();
  }
}

// --- Clips ---

TEST(TkwPDFVectorGraphicsTest, ClipsNestAndPopToTheirLevels) {
  // The depth is 1 while no clip is set. Each clip item adds a level, a restore takes off the
  // latest one, and a copy drops the clips that are there before adding its own.
  TVectorEngine engine;
  std::vector<int> depths;
  std::string content;
  engine.Draw = [&](TVectorEngine& e) {
    const TRect bound{0, 0, 100, 100}, a{0, 0, 50, 50}, b{50, 50, 100, 100};
    // The first rectangle is the bound of the other two. Drawing it as well would open the clip to
    // the whole square, although the two corners without a rectangle must stay hidden.
    auto copy = Clip(5, {bound, a, b});
    e.RenderClip(*copy);
    depths.push_back(e.GetGraphicsStateDepth());  // 2
    auto intersect = Clip(1, {a});
    e.RenderClip(*intersect);
    depths.push_back(e.GetGraphicsStateDepth());  // 3: nested
    auto restore = Clip(1, {}, true);
    e.RenderClip(*restore);
    depths.push_back(e.GetGraphicsStateDepth());  // 2
    e.RenderClip(*intersect);
    e.RenderClip(*intersect);
    depths.push_back(e.GetGraphicsStateDepth());  // 4
    e.RenderClip(*copy);
    depths.push_back(e.GetGraphicsStateDepth());  // 2: copy replaces the clips
    auto begin = PathOp(TkwPathOperation::poBeginPath);
    auto clipPath = PathOp(TkwPathOperation::poSelectClipPath, nullptr, nullptr, false, 1);
    e.RenderPath(*begin);
    // With a path open, the rectangle is recorded as an outline and not painted; the next item
    // makes a clip of it.
    e.RenderRectangle(10, 10, 20, 20, Pen(), nullptr);
    e.RenderPath(*clipPath);
    depths.push_back(e.GetGraphicsStateDepth());  // 3
    // The end of the metafile has to close the levels it left open, here 3 down to 1, or its clips
    // would cut off what is drawn on the page afterwards.
    TkwEOFItem eof;
    eof.SetStatus(true);
    e.RenderEOF(eof);
    depths.push_back(e.GetGraphicsStateDepth());  // 1: every level of the metafile closed
    content = e.Since();
  };
  engine.Write();
  EXPECT_EQ(depths, (std::vector<int>{2, 3, 2, 4, 2, 3, 1}));
  // Rectangle a: twice in the copies (the bound left out), three times alone; six clips in all.
  EXPECT_EQ(Count(content, "0.0000 792.0000 m " + CRLF + "37.5000 792.0000 l "), 5u) << content;
  // Rectangle b starts at 50 * 0.75 = 37.5 across and 792 - 37.5 = 754.5 up. It appears twice
  // because the copy item is rendered twice.
  EXPECT_EQ(Count(content, "37.5000 754.5000 m " + CRLF + "75.0000 754.5000 l "), 2u) << content;
  EXPECT_EQ(Count(content, "0.0000 792.0000 m " + CRLF + "75.0000 792.0000 l "), 0u) << content;
  // Two copies, three intersections and the clip made from the path give the six.
  EXPECT_EQ(Count(content, "W n"), 6u) << content;
  // The drawn text starts and ends at depth 1. The q and Q added here stand for that level, which
  // was opened before the mark.
  const pdftest::TContentReport report = CheckContentStream("q " + content + " Q");
  EXPECT_TRUE(report.Ok()) << report.Text() << content;
}

// The alternate flag of the poSelectClipPath item chooses between W and W*. A mode that cannot be
// written as a PDF clip, such as union, still ends the path with n and still takes a level, so
// that a later restore has something to take back.
TEST(TkwPDFVectorGraphicsTest, ClipPathRuleFollowsTheFillModeAndOtherModesEndThePath) {
  struct Case {
    const char* name;
    std::uint32_t mode;
    bool alternate;
    std::string ends;
    int depth;
  };
  const std::vector<Case> cases = {{"copy, winding", 5, false, " W n", 2},
                                   {"copy, alternate", 5, true, " W* n", 2},
                                   {"intersect, alternate", 1, true, " W* n", 2},
                                   {"union: a level without a clip", 2, false, " n", 2}};
  for (const Case& c : cases) {
    TVectorEngine engine;
    std::string drawn;
    int depth = 0;
    engine.Draw = [&](TVectorEngine& e) {
      auto begin = PathOp(TkwPathOperation::poBeginPath);
      auto select = PathOp(TkwPathOperation::poSelectClipPath, nullptr, nullptr, c.alternate, c.mode);
      e.RenderPath(*begin);
      e.RenderPolygon(std::vector<TkwPoint>{{0, 0}, {40, 0}, {40, 40}}, nullptr, Pen(), true);
      e.RenderPath(*select);
      drawn = e.Since();
      depth = e.GetGraphicsStateDepth();
    };
    engine.Write();
    EXPECT_NE(drawn.find(c.ends + CRLF), std::string::npos) << c.name << ": " << drawn;
    EXPECT_EQ(depth, c.depth) << c.name;
    // The clip level stays open for what follows; the page closes it.
    std::string closed = "q " + drawn;
    for (int level = 0; level < depth; ++level) closed += " Q";
    EXPECT_TRUE(CheckContentStream(closed).Ok()) << c.name << CheckContentStream(closed).Text();
  }
}

// The metafile reader sends one restore per clip item it made; each clip item takes one level so that the
// restores take back the right clips.
TEST(TkwPDFVectorGraphicsTest, EveryClipItemTakesTheLevelItsRestoreTakesBack) {
  // If an item without a visible effect took no level, its restore would remove the outer clip
  // instead, and later drawing would spill over the outer clip's edge.
  struct Case {
    const char* name;
    std::uint32_t mode;
    std::vector<TRect> rects;
    bool clips;  // writes a clip path
  };
  const std::vector<Case> cases = {{"union", 2, {TRect{0, 0, 10, 10}}, false},
                                   {"exclusive-or", 3, {TRect{0, 0, 10, 10}}, false},
                                   {"difference", 4, {TRect{0, 0, 10, 10}}, false},
                                   {"intersect without rectangles", 1, {}, false},
                                   {"copy without rectangles", 5, {}, false},
                                   {"intersect", 1, {TRect{0, 0, 10, 10}}, true}};
  for (const Case& c : cases) {
    TVectorEngine engine;
    std::vector<int> depths;
    std::string drawn;
    engine.Draw = [&](TVectorEngine& e) {
      auto outer = Clip(1, {TRect{0, 0, 100, 100}});
      e.RenderClip(*outer);
      e.Since();
      auto clip = Clip(c.mode, c.rects);
      e.RenderClip(*clip);
      drawn = e.Since();
      depths.push_back(e.GetGraphicsStateDepth());
      auto restore = Clip(0, {}, true);
      // Mode 0 with the restore flag works like the mode 1 restore of the earlier test: the flag
      // decides, not the mode.
      e.RenderClip(*restore);
      depths.push_back(e.GetGraphicsStateDepth());
    };
    engine.Write();
    // Copy replaces the outer clip; the others nest inside it; the restore leaves the outer clip alone.
    const int outerLevel = c.mode == 5 ? 1 : 2;
    EXPECT_EQ(depths, (std::vector<int>{outerLevel + 1, outerLevel})) << c.name;
    EXPECT_EQ(drawn.find(" m ") != std::string::npos, c.clips) << c.name << drawn;
    EXPECT_EQ(drawn.find("W n") != std::string::npos, c.clips) << c.name << drawn;
  }
}

// The shape sets colours, a line width and an opacity. Wrapped in its own q and Q, it hands them
// back when it ends, so the next shape in the same clip starts from the clip's state.
TEST(TkwPDFVectorGraphicsTest, ShapesInsideAClipKeepTheirStateToThemselves) {
  const EngineBrush red = Brush(clRed);
  TVectorEngine engine;
  engine.GetLineArtSettings().SetOpacity(50);
  std::string drawn;
  engine.Draw = [&](TVectorEngine& e) {
    auto clip = Clip(1, {TRect{0, 0, 100, 100}});
    e.RenderClip(*clip);
    e.Since();
    e.RenderRectangle(10, 20, 50, 60, Pen(), &red);
    drawn = e.Since();
  };
  engine.Write();
  // Five characters hold a line end, q and a line end; the last three hold a line end and Q.
  EXPECT_EQ(drawn.substr(0, 5), CRLF + "q" + CRLF) << drawn;
  EXPECT_EQ(drawn.substr(drawn.size() - 3), CRLF + "Q") << drawn;
}

// --- Opacity ---

TEST(TkwPDFVectorGraphicsTest, OneOpacityStatePerOpacity) {
  // Two shapes of the same opacity must share one state object but select it once each: one
  // object, one entry in the page's resources, two gs operators.
  struct Case {
    const char* name;
    TkwPDFSubVersion version;
    std::size_t states;
  };
  // PDF/A-1 does not allow transparency, so there the opacity of 50 leaves no trace in the file.
  const std::vector<Case> cases = {{"PDF 1.4", TkwPDFSubVersion::sPDF_VER14, 1},
                                   {"PDF/A-1b is drawn opaque", TkwPDFSubVersion::sPDFA_VER1B, 0}};
  for (const Case& c : cases) {
    const EngineBrush red = Brush(clRed);
    TVectorEngine engine;
    engine.GetPDFPreferences().SetVersion(c.version);
    engine.GetLineArtSettings().SetOpacity(50);
    std::string drawn;
    engine.Draw = [&](TVectorEngine& e) {
      e.RenderRectangle(10, 20, 50, 60, Pen(), &red);
      e.RenderEllipse(10, 20, 50, 60, Pen(), &red);
      drawn = e.Since();
    };
    const std::string bytes = engine.Write();
    EXPECT_EQ(Count(bytes, "/ExtGState\r\n/ca 0.5\r\n/CA 0.5"), c.states) << c.name;
    EXPECT_EQ(Count(drawn, "/GSa50 gs"), c.states * 2) << c.name << drawn;
    EXPECT_EQ(Count(bytes, "/ExtGState <</GSa50 "), c.states) << c.name;
    const TWrittenPDF pdf(bytes);
    EXPECT_TRUE(CheckPageContents(pdf).Ok()) << c.name << CheckPageContents(pdf).Text();
  }
}

// The engine is used for two documents in a row. A state remembered from the first would give the
// second a reference to an object number that means something else there, or nothing.
TEST(TkwPDFVectorGraphicsTest, OpacityStatesBelongToTheirDocument) {
  const EngineBrush red = Brush(clRed);
  TVectorEngine engine;
  engine.GetLineArtSettings().SetOpacity(50);
  engine.Draw = [&](TVectorEngine& e) { e.RenderRectangle(10, 20, 50, 60, Pen(), &red); };
  engine.Write();
  // Without this, the second result would contain the first document too and the counts below
  // would double.
  engine.Output.Clear();
  const std::string second = engine.Write();
  // The second file lists only its own state, and that state is an object of the second file.
  EXPECT_EQ(Count(second, "/ExtGState <</GSa50 "), 1u);
  const std::size_t at = second.find("/ExtGState <</GSa50 ");
  ASSERT_NE(at, std::string::npos);
  // Reads the object number that follows the name in the resource entry; atoi stops at the first
  // character that is not a digit.
  const int objNo = std::atoi(second.c_str() + at + std::string("/ExtGState <</GSa50 ").size());
  const TWrittenPDF pdf(second);
  EXPECT_NE(pdf.Object(objNo).find("/ca 0.5"), std::string::npos) << objNo;
  EXPECT_TRUE(pdf.GetProblems().empty());
}

// The page drawn by pdftoppm at 72 dpi: the colour of a pixel, {} when the page cannot be drawn.
class TDrawnPage {
 public:
  // A failed run leaves no readable image, so the header check below returns with FPixels empty
  // and At() answers {}. The status is not looked at for that reason. At 72 dpi a pixel is one
  // point, so page positions serve as pixel positions.
  explicit TDrawnPage(const std::filesystem::path& file) {
    int status = 0;
    const std::string stem = (file.parent_path() / "drawn").string();
    RunTool("pdftoppm -r 72 -singlefile '" + file.string() + "' '" + stem + "'", status);
    std::ifstream image(stem + ".ppm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    image >> magic >> FWidth >> FHeight >> maxValue;
    // One byte of white space separates the header from the pixels. Left unread, it would shift
    // the colours by one byte.
    image.get();
    if (magic != "P6" || FWidth <= 0 || FHeight <= 0) return;
    FPixels.resize(std::size_t(FWidth) * std::size_t(FHeight) * 3);
    image.read(reinterpret_cast<char*>(FPixels.data()), std::streamsize(FPixels.size()));
  }
  // Rows run from the top of the page, with three bytes per pixel. In an image 612 wide, pixel
  // (50, 70) starts at byte (70 * 612 + 50) * 3 = 128670. Callers check for a size of 3 before
  // they use the colours.
  std::vector<int> At(int x, int y) const {
    if (FPixels.empty() || x < 0 || y < 0 || x >= FWidth || y >= FHeight) return {};
    const std::size_t i = (std::size_t(y) * std::size_t(FWidth) + std::size_t(x)) * 3;
    return {FPixels[i], FPixels[i + 1], FPixels[i + 2]};
  }

 private:
  int FWidth = 0, FHeight = 0;
  std::vector<unsigned char> FPixels;
};

// A PDF 1.4 page drawn through the engine's calls in points from the page's corner, written to file.
std::string WriteThroughTheAPI(const std::filesystem::path& file, const std::function<void(pdftest::TExtrasEngine&)>& draw) {
  // Margins of 0 put the origin at the corner of the page, so a position in points is also the
  // pixel that TDrawnPage reads. They are set before the document begins.
  pdftest::TExtrasEngine engine;
  engine.GetCompression().SetEnabled(false);
  engine.GetPage().SetLeftMargin(0);
  engine.GetPage().SetTopMargin(0);
  engine.BeginDoc();
  draw(engine);
  return engine.FinishTo(file);
}

// Each shape keeps the opacity in force when it was drawn, whatever is in force when the page is written.
TEST(TkwPDFVectorGraphicsTest, ShapesKeepTheOpacityInForceWhenDrawn) {
  if (!HaveTool("pdftoppm") || !HaveTool("qpdf")) GTEST_SKIP() << "pdftoppm and qpdf are needed";
  TTempDir dir;
  const std::filesystem::path file = dir.Path() / "opacity.pdf";
  struct TShape {
    int Opacity;  // in force when drawn
    bool Ellipse;
    double X, Y;
  };
  // Full opacity comes back after 40, so a state that stayed in force from the shape before would
  // show. The shapes lie apart from each other, so each one is seen over white paper.
  const TShape shapes[] = {{100, false, 20, 20}, {40, true, 140, 20}, {100, true, 20, 140}, {40, false, 140, 140},
                           {70, false, 260, 20}};
  const std::string bytes = WriteThroughTheAPI(file, [&](pdftest::TExtrasEngine& e) {
    // Without an outline the colour in the middle comes from the fill alone.
    e.GetPen().Style = CanvasPenStyle::Clear;
    e.GetBrush() = EngineBrush{{clRed, CanvasBrushStyle::Solid}, nullptr};
    for (const TShape& s : shapes) {
      e.GetLineArtSettings().SetOpacity(s.Opacity);
      if (s.Ellipse)
        e.Ellipse(s.X, s.Y, s.X + 100, s.Y + 100, true);
      else
        e.Rectangle(s.X, s.Y, s.X + 100, s.Y + 100, true);
    }
    // What is in force when the page is written applies to nothing drawn before.
    e.GetLineArtSettings().SetOpacity(10);
  });
  const TWrittenPDF pdf(bytes);
  EXPECT_TRUE(CheckPageContents(pdf).Ok()) << CheckPageContents(pdf).Text();
  int status = 0;
  const std::string check = RunTool("qpdf --check '" + file.string() + "'", status);
  EXPECT_EQ(status, 0) << check;
  const TDrawnPage page(file);
  for (const TShape& s : shapes) {
    SCOPED_TRACE(s.Opacity);
    const std::vector<int> centre = page.At(int(s.X + 50), int(s.Y + 50));
    ASSERT_EQ(centre.size(), 3u);
    // Red over white: green and blue are what the red leaves of the white.
    const int through = int(std::lround(255 * (100 - s.Opacity) / 100.0));
    EXPECT_GE(centre[0], 250);
    EXPECT_NEAR(centre[1], through, 4);
    EXPECT_NEAR(centre[2], through, 4);
  }
}

// Text drawn through the calls has no background box: neither in the colour of the brush that filled the
// shapes before it, nor in the default white brush's, over a shape drawn earlier.
TEST(TkwPDFVectorGraphicsTest, TextAfterFilledShapesHasNoBackground) {
  // Both mistakes are made visible by colour: a box from the last shape's brush would be red, one
  // from the default brush white, and the blue rectangle underneath is neither.
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is needed";
  TTempDir dir;
  const std::filesystem::path file = dir.Path() / "text.pdf";
  // In this byte order the value is red 0, green 51 and blue 204, which matches none of the three
  // colour tests below.
  const TColor blue = 0xCC3300;  // 0x00BBGGRR
  WriteThroughTheAPI(file, [&](pdftest::TExtrasEngine& e) {
    e.GetPen().Style = CanvasPenStyle::Clear;
    e.GetBrush() = EngineBrush{{blue, CanvasBrushStyle::Solid}, nullptr};
    e.Rectangle(20, 20, 320, 160, true);
    e.GetBrush() = EngineBrush{{clRed, CanvasBrushStyle::Solid}, nullptr};
    // The ellipse lies below the area that is counted. It is drawn to make red the brush last used
    // before the text.
    e.Ellipse(20, 200, 60, 240, true);
    e.GetFont().SetName(u"Liberation Sans");
    e.GetFont().SetSize(14);
    e.TextOut(30, 40, u"After a red ellipse");
    e.TextOut(30, 80, u"Wrapped after it", true);
    e.GetBrush() = EngineBrush{};  // the default: solid white
    e.TextOut(30, 120, u"With the default brush");
  });
  const TDrawnPage page(file);
  int red = 0, white = 0, dark = 0;
  // The scan stays 2 points inside the rectangle, so that pixels blended with the paper at its
  // edge are not counted.
  for (int y = 22; y < 158; ++y) {
    for (int x = 22; x < 318; ++x) {
      const std::vector<int> p = page.At(x, y);
      ASSERT_EQ(p.size(), 3u);
      if (p[0] > 200 && p[1] < 100 && p[2] < 100) ++red;
      if (p[0] > 240 && p[1] > 240 && p[2] > 240) ++white;
      if (p[0] < 60 && p[1] < 60 && p[2] < 60) ++dark;
    }
  }
  EXPECT_EQ(red, 0);
  EXPECT_EQ(white, 0);
  // Without this the two zero counts would also pass on a page where no text was drawn.
  EXPECT_GT(dark, 100);  // the text is there
}

// --- A page of every shape read by the reference tools ---

TEST(TkwPDFVectorGraphicsTest, ReferenceToolsReadAndDrawThePage) {
  // Without one of the tools the test is skipped and not failed; GTEST_SKIP leaves the whole test,
  // not just the loop.
  for (const char* tool : {"qpdf", "mutool", "pdftoppm"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string file = (dir.Path() / "shapes.pdf").string();
  TVectorEngine engine;
  // The tools need a file, so the stream chosen in the constructor is switched off again. The
  // document is read back from that file below, not taken from Write().
  engine.GetPreferences().SetOutputToUserStream(false);
  engine.SetFileName(file);
  engine.GetLineArtSettings().SetOpacity(60);
  const EngineBrush red = Brush(clRed), blue = Brush(clBlue), hatch = Brush(clBlue, CanvasBrushStyle::Cross);
  engine.Draw = [&](TVectorEngine& e) {
    auto clip = Clip(5, {TRect{0, 0, 400, 400}});
    e.RenderClip(*clip);
    e.RenderRectangle(10, 10, 90, 90, Pen(), &red);
    e.RenderRoundRect(100, 10, 190, 90, 20, 20, Pen(clBlue, 3, CanvasPenStyle::Dot), &red);
    e.RenderEllipse(200, 10, 290, 90, Pen(), &hatch);
    e.RenderPie(10, 100, 90, 190, 90, 145, 50, 100, Pen(), &blue);
    e.RenderChord(100, 100, 190, 190, 190, 145, 145, 100, Pen(), &blue);
    e.RenderArc(200, 100, 290, 190, 290, 145, 245, 190, Pen(clRed, 2));
    e.RenderPolyBezier(std::vector<TkwPoint>{{10, 200}, {40, 250}, {60, 250}, {90, 200}}, Pen());
    auto begin = PathOp(TkwPathOperation::poBeginPath);
    auto end = PathOp(TkwPathOperation::poEndPath);
    auto close = PathOp(TkwPathOperation::poCloseFigure);
    const CanvasPen pen = Pen();
    auto fill = PathOp(TkwPathOperation::poStrokeAndFillPath, &pen, &red, true);
    e.RenderPath(*begin);
    e.RenderPolygon(std::vector<TkwPoint>{{100, 200}, {190, 200}, {190, 290}, {100, 290}}, nullptr, pen, false);
    e.RenderPath(*close);
    // Both squares run in the same direction, so the winding rule would fill the inner one as
    // well. The hole appears only under the even-odd rule chosen by the alternate flag.
    e.RenderPolygon(std::vector<TkwPoint>{{120, 220}, {170, 220}, {170, 270}, {120, 270}}, nullptr, pen, false);
    e.RenderPath(*close);
    e.RenderPath(*end);
    e.RenderPath(*fill);
    TkwEOFItem eof;
    eof.SetStatus(true);
    e.RenderEOF(eof);
  };
  engine.Write();
  std::ifstream in(file, std::ios::binary);
  const TWrittenPDF pdf(std::string(std::istreambuf_iterator<char>(in), {}));
  const pdftest::TContentReport report = CheckPageContents(pdf);
  EXPECT_TRUE(report.Ok()) << report.Text();

  const std::string quoted = "'" + file + "'";
  int status = 0;
  const std::string check = RunTool("qpdf --check " + quoted, status);
  EXPECT_EQ(status, 0) << check;
  // The status alone is not relied on; the text is searched for warnings too.
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  const std::string draw = RunTool("mutool draw -q -o " + (dir.Path() / "m.png").string() + " " + quoted, status);
  EXPECT_EQ(status, 0) << draw;
  // The one notice that depends on how the tool was built, not on the file.
  EXPECT_EQ(std::regex_replace(draw, std::regex("warning: ICC support is not available\n"), ""), "") << draw;
  // One pixel in the middle of the red square, one in the hole of the even-odd path, 72 dpi plain RGB.
  const std::string ppm = (dir.Path() / "p").string();
  const std::string out = RunTool("pdftoppm -r 72 -singlefile " + quoted + " " + ppm, status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(out.empty()) << out;
  std::ifstream image(ppm + ".ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  image >> magic >> width >> height >> maxValue;
  image.get();
  std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 3);
  image.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
  // Stops the test before the lookup below, which indexes the pixels without checking the range.
  ASSERT_EQ(magic, "P6");
  const auto at = [&](int x, int y) {
    const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    return std::vector<int>{pixels[i], pixels[i + 1], pixels[i + 2]};
  };
  // 60 % red over white.
  const std::vector<int> square = at(37, 37);
  EXPECT_GE(square[0], 250);
  EXPECT_NEAR(square[1], 102, 4);
  EXPECT_NEAR(square[2], 102, 4);
  // Engine (145, 245) is inside the hole of the two-figure path: white.
  EXPECT_EQ(at(108, 183), (std::vector<int>{255, 255, 255}));
  // Engine (110, 210) is in the ring: painted.
  EXPECT_NE(at(82, 157), (std::vector<int>{255, 255, 255}));
}

}  // namespace
}  // namespace kw::writer
