#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Graphics.h"
#include "ModelTestUtil.h"
#include "RecordedGraphics.h"
#include "Streams.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"
#include "kwvPDState.h"

namespace kw {
namespace {

using test::BuildTree;
using test::TModelDoc;

constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);
constexpr Argb kBlack = MakeArgb(255, 0, 0, 0);
constexpr Argb kRed = MakeArgb(255, 255, 0, 0);
constexpr Argb kBlue = MakeArgb(255, 0, 0, 255);

// A pattern stream with the cell content; extra may give /PaintType 2 (coloured without it).
std::string Tiling(const std::string& bbox, const std::string& xStep, const std::string& yStep,
                   const std::string& content, const std::string& extra = "") {
  return "<< /Type /Pattern /PatternType 1 /TilingType 1 /BBox [" + bbox + "] /XStep " + xStep +
         " /YStep " + yStep + " " + extra + " /Length " + std::to_string(content.size()) + " >>\nstream\n" +
         content + "\nendstream";
}

// One page (object 3) with its content (object 4); the objects of extra follow from 5.
std::string PageWith(const std::string& pageEntries, const std::string& content,
                     const std::vector<std::string>& extra) {
  std::vector<std::string> bodies = {
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R " + pageEntries + " /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  bodies.insert(bodies.end(), extra.begin(), extra.end());
  return BuildTree(bodies);
}

// The screen device, noting where each fill starts: the world transform's translation at every Fill.
class TFillCountingDevice : public TkwPDImageDevice {
 public:
  explicit TFillCountingDevice(Stream* out) : TkwPDImageDevice(out, true, false, true) {}
  void Fill(TkwPDState& state) override {
    const Matrix& m = GetGraphics()->GetTransform();
    Origins.push_back({static_cast<float>(m.Dx()), static_cast<float>(m.Dy())});
    TkwPDImageDevice::Fill(state);
  }
  std::vector<TPointF> Origins;
};

struct TDrawn {
  Bitmap Picture{1, 1, PixelFormat::PArgb32};
  std::vector<TPointF> FillOrigins;
};

// Records page 1 at 72 dpi into out and answers where the fills started.
std::vector<TPointF> Record(const std::string& file, MemoryStream& out) {
  TModelDoc doc(file);
  TFillCountingDevice device(&out);
  doc.Doc.GetPage(1)->Display(device, 72, 72, 0, true, false, true, true);
  return std::move(device.Origins);
}

// Records page 1 and replays it at its own size over white.
TDrawn Draw(const std::string& file) {
  MemoryStream out;
  TDrawn drawn;
  drawn.FillOrigins = Record(file, out);
  out.SetPosition(0);
  RecordedGraphics recording;
  recording.LoadFromStream(out);
  const TRectF& bounds = recording.GetBounds();
  drawn.Picture = Bitmap(static_cast<int>(std::lround(bounds.Width())), static_cast<int>(std::lround(bounds.Height())),
                         PixelFormat::PArgb32);
  Graphics graphics(drawn.Picture);
  graphics.Clear(kWhite);
  recording.Replay(graphics, Matrix());
  return drawn;
}

// The cell of most cases: a red 5 x 5 square at the origin of a 10 x 10 cell.
const std::string kRedCell = Tiling("0 0 10 10", "10", "10", "1 0 0 rg 0 0 5 5 re f");

struct TProbe {
  int X, Y;  // device pixels, y down, 100 pt page at 72 dpi unless the page says otherwise
  Argb Expected;
};

TEST(TkwPDImageDevicePatterns, TilingFillsPaintTheCellAcrossTheArea) {
  struct Case {
    const char* Name;
    std::string PageEntries;
    std::string Content;
    std::vector<std::string> Objects;
    std::vector<TProbe> Probes;
  };
  const std::string patterns = "/Resources << /Pattern << /P0 5 0 R >> >>";
  const std::string box = "/MediaBox [0 0 100 100] ";
  const Case cases[] = {
      {"cells repeat from the page origin, clipped to the path", box + patterns,
       "/Pattern cs /P0 scn 0 0 50 50 re f",
       {kRedCell},
       {{2, 97, kRed}, {7, 97, kWhite}, {12, 97, kRed}, {42, 57, kRed}, {52, 97, kWhite}, {2, 47, kWhite}}},
      {"a later device colour fills solid again", box + patterns,
       "/Pattern cs /P0 scn 0 0 50 50 re f 0 g 60 60 20 20 re f",
       {kRedCell},
       {{70, 30, kBlack}}},
      {"the page's cm moves the area, not the pattern", box + patterns,
       "1 0 0 1 3 3 cm /Pattern cs /P0 scn 0 0 50 50 re f",
       {kRedCell},
       {{4, 95, kRed}, {12, 96, kRed}, {6, 95, kWhite}, {12, 91, kWhite}}},
      {"pattern matrix scales and moves pattern space", box + patterns,
       "/Pattern cs /P0 scn 0 0 100 100 re f",
       {Tiling("0 0 10 10", "10", "10", "1 0 0 rg 0 0 5 5 re f", "/Matrix [2 0 0 2 1 1]")},
       {{2, 97, kRed}, {10, 90, kRed}, {12, 97, kWhite}, {22, 97, kRed}}},
      // A line width and join set before the fill are no part of the cell: its outline, 1 point wide, stays
      // off the point 3 inside it.
      {"the cell strokes with a fresh state's line parameters", box + patterns,
       "8 w 1 j /Pattern cs /P0 scn 0 0 50 50 re f",
       {Tiling("0 0 20 20", "20", "20", "0 0 1 RG 4 4 12 12 re S 1 0 0 rg 9 9 2 2 re f")},
       {{10, 90, kRed}, {7, 90, kWhite}, {10, 93, kWhite}}},
      // A form's matrix and the cm before it move the cells of the patterns the form selects.
      {"cells repeat from the space of the form that selects them", box + "/Resources << /XObject << /X0 5 0 R >> >>",
       "1 0 0 1 3 3 cm /X0 Do",
       {"<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [1 0 0 1 4 4] /Resources << /Pattern << /P0 "
        "6 0 R >> >> /Length 34 >>\nstream\n/Pattern cs /P0 scn 0 0 50 50 re f\nendstream",
        kRedCell},
       {{10, 91, kRed}, {19, 91, kRed}, {14, 91, kWhite}, {10, 86, kWhite}}},
      {"negative steps tile like positive ones", box + patterns,
       "/Pattern cs /P0 scn 0 0 50 50 re f",
       {Tiling("0 0 10 10", "-10", "-10", "1 0 0 rg 0 0 5 5 re f")},
       {{2, 97, kRed}, {12, 87, kRed}, {7, 97, kWhite}}},
      {"a cell box larger than the step and off the origin", box + patterns,
       "/Pattern cs /P0 scn 0 0 50 50 re f",
       {Tiling("20 20 40 40", "20", "20", "1 0 0 rg 20 20 20 20 re f")},
       {{2, 97, kRed}, {45, 55, kRed}}},
      {"nonzero fill keeps the overlap of two subpaths", box + patterns,
       "/Pattern cs /P0 scn 0 0 40 40 re 20 20 40 40 re f",
       {kRedCell},
       {{32, 67, kRed}}},
      {"even-odd fill leaves it", box + patterns,
       "/Pattern cs /P0 scn 0 0 40 40 re 20 20 40 40 re f*",
       {kRedCell},
       {{32, 67, kWhite}, {2, 97, kRed}}},
      {"a crop box off the origin keeps the pattern on the default space", "/MediaBox [0 0 200 200] /CropBox [3 3 103 103] " + patterns,
       "/Pattern cs /P0 scn 0 0 200 200 re f",
       {kRedCell},
       {{0, 99, kRed}, {4, 99, kWhite}, {8, 99, kRed}}},
      {"a quarter-turned page turns the pattern with it", "/MediaBox [0 0 100 50] /Rotate 90 " + patterns,
       "/Pattern cs /P0 scn 0 0 100 50 re f",
       {kRedCell},
       // The page's lower left corner is the picture's upper left one; x runs down, y runs right.
       {{2, 2, kRed}, {2, 7, kWhite}, {7, 2, kWhite}, {12, 12, kRed}}},
      {"an inner pattern repeats within the outer cell", box + "/Resources << /Pattern << /P0 5 0 R >> >>",
       "/Pattern cs /P0 scn 0 0 100 100 re f",
       {Tiling("0 0 50 50", "50", "50", "/Pattern cs /P1 scn 0 0 20 20 re f", "/Resources << /Pattern << /P1 6 0 R >> >>"),
        Tiling("0 0 4 4", "4", "4", "0 0 1 rg 0 0 2 2 re f")},
       {{1, 99, kBlue}, {3, 99, kWhite}, {5, 99, kBlue}, {51, 49, kBlue}, {25, 99, kWhite}}},
      {"uncoloured cells take the scn colour through the underlying space",
       box + "/Resources << /Pattern << /P0 5 0 R >> /ColorSpace << /G [/Pattern /DeviceGray] /RGB [/Pattern /DeviceRGB] >> >>",
       "/G cs 0.5 /P0 scn 0 0 50 50 re f /RGB cs 0 0 1 /P0 scn 50 50 50 50 re f",
       {Tiling("0 0 10 10", "10", "10", "0 0 5 5 re f", "/PaintType 2")},
       {{2, 97, MakeArgb(255, 128, 128, 128)}, {52, 47, kBlue}}},
      {"a shading pattern paints nothing", box + "/Resources << /Pattern << /P0 5 0 R >> >>",
       "/Pattern cs /P0 scn 0 0 100 100 re f",
       {"<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function "
        "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>"},
       {{50, 50, kWhite}}},
      {"a zero step paints nothing", box + patterns,
       "/Pattern cs /P0 scn 0 0 100 100 re f",
       {Tiling("0 0 10 10", "0", "10", "1 0 0 rg 0 0 5 5 re f")},
       {{2, 97, kWhite}}},
      {"a pattern without steps paints nothing", box + patterns,
       "/Pattern cs /P0 scn 0 0 100 100 re f",
       {"<< /PatternType 1 /PaintType 1 /BBox [0 0 10 10] /Length 18 >>\nstream\n1 0 0 rg 0 0 5 5 re f\nendstream"},
       {{2, 97, kWhite}}},
  };
  for (const Case& c : cases) {
    const TDrawn drawn = Draw(PageWith(c.PageEntries, c.Content, c.Objects));
    for (const TProbe& p : c.Probes)
      EXPECT_EQ(drawn.Picture.GetPixel(p.X, p.Y), p.Expected) << c.Name << " at " << p.X << "," << p.Y;
  }
}

TEST(TkwPDImageDevicePatterns, GridRunsTheCellsThatMeetTheArea) {
  struct Case {
    const char* Area;
    std::string Pattern;
    std::set<float> Columns;
    std::size_t Cells;
  };
  const Case cases[] = {
      // Step 10 over 25 units from x = 3: the columns at 0, 10 and 20; the one at 30 would be clipped away.
      {"3 3 25 5", kRedCell, {0, 10, 20}, 3},
      // An area on cell edges runs no cell beside it.
      {"10 10 20 20", kRedCell, {10, 20}, 4},
      // A box that starts off the cell's origin and overlaps the next cell reaches back.
      {"0 0 10 10", Tiling("5 5 25 25", "10", "10", "0 0 1 rg 5 5 20 20 re f"), {-20, -10, 0}, 9},
  };
  for (const Case& c : cases) {
    const TDrawn drawn = Draw(PageWith("/MediaBox [0 0 100 100] /Resources << /Pattern << /P0 5 0 R >> >>",
                                       std::string("/Pattern cs /P0 scn ") + c.Area + " re f", {c.Pattern}));
    std::set<float> columns;
    for (std::size_t i = 1; i < drawn.FillOrigins.size(); ++i) columns.insert(drawn.FillOrigins[i].X);
    EXPECT_EQ(columns, c.Columns) << c.Area;
    EXPECT_EQ(drawn.FillOrigins.size(), 1 + c.Cells) << c.Area;
  }
}

TEST(TkwPDImageDevicePatterns, CellLimitStopsRunawayGrids) {
  // 0.01 steps over the page would be 10^8 cells: the fill runs none of them.
  const TDrawn tiny = Draw(PageWith("/MediaBox [0 0 100 100] /Resources << /Pattern << /P0 5 0 R >> >>",
                                    "/Pattern cs /P0 scn 0 0 100 100 re f",
                                    {Tiling("0 0 0.01 0.01", "0.01", "0.01", "0 0 0.01 0.01 re f")}));
  EXPECT_EQ(tiny.FillOrigins.size(), 1u);
  EXPECT_EQ(tiny.Picture.GetPixel(50, 50), kWhite);
  // The cells of patterns inside the cells count against the same limit: one outer cell leaves room for
  // 65535, and the inner fill's 256 x 256 cells, which alone would fit, do not run.
  MemoryStream out;
  const std::vector<TPointF> nested =
      Record(PageWith("/MediaBox [0 0 100 100] /Resources << /Pattern << /P0 5 0 R >> >>",
                      "/Pattern cs /P0 scn 0 0 100 100 re f",
                      {Tiling("0 0 100 100", "100", "100", "/Pattern cs /P1 scn 0 0 100 100 re f",
                              "/Resources << /Pattern << /P1 6 0 R >> >>"),
                       Tiling("0 0 0.390625 0.390625", "0.390625", "0.390625", "0 0 0.1 0.1 re f")}),
             out);
  static_assert(TkwPDImageDevice::kMaxPatternCells == 256 * 256);
  EXPECT_EQ(nested.size(), 1 + 1u);
}

TEST(TkwPDImageDevicePatterns, UnbalancedRestoreInACellKeepsThePageState) {
  // The cell's extra Q must not undo the page's q: the square after the fill is still moved by 50.
  const TDrawn drawn = Draw(PageWith("/MediaBox [0 0 100 100] /Resources << /Pattern << /P0 5 0 R >> >>",
                                     "q 1 0 0 1 50 0 cm /Pattern cs /P0 scn 0 0 20 20 re f 0 0 1 rg 0 50 10 10 re f Q",
                                     {Tiling("0 0 10 10", "10", "10", "Q Q 1 0 0 rg 0 0 5 5 re f")}));
  EXPECT_EQ(drawn.Picture.GetPixel(52, 97), kRed);
  EXPECT_EQ(drawn.Picture.GetPixel(55, 45), kBlue);
  EXPECT_EQ(drawn.Picture.GetPixel(5, 45), kWhite);
}

// A page whose resources name a Type 3 font F1 (object 5) with the given entries; its glyph "sq" fills the
// unit square scaled to 10 (object 6).
std::string Type3Page(const std::string& fontEntries) {
  const std::string glyph = "10 0 d0 0 0 10 10 re f";
  return PageWith("/MediaBox [0 0 100 100] /Resources << /Font << /F1 5 0 R >> >>", "",
                  {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [1 0 0 1 0 0] "
                   "/FirstChar 0 /LastChar 255 " +
                       fontEntries + " >>",
                   "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream"});
}

TEST(TkwPDImageDevicePatterns, BeginType3CharRunsTheGlyphOfTheCode) {
  struct Case {
    const char* Name;
    std::string FontEntries;
    std::uint16_t Code;
    bool Drawn;
  };
  const std::string procs = "/CharProcs << /sq 6 0 R /bad 5 0 R >> ";
  const Case cases[] = {
      {"code named by its number", procs + "/Encoding << /Differences [65 /sq] >>", 65, true},
      {"code counted on from the number", procs + "/Encoding << /Differences [60 /a /b /c /d /e /sq] >>", 65, true},
      {"a later run overrides", procs + "/Encoding << /Differences [65 /sq 64 /x /y] >>", 65, false},
      {"code without a name", procs + "/Encoding << /Differences [65 /sq] >>", 66, false},
      {"encoding by name only", procs + "/Encoding /WinAnsiEncoding", 65, false},
      {"no differences", procs + "/Encoding << /BaseEncoding /WinAnsiEncoding >>", 65, false},
      {"no glyph procedures", "/Encoding << /Differences [65 /sq] >>", 65, false},
      {"procedure that is no stream", procs + "/Encoding << /Differences [65 /bad] >>", 65, false},
  };
  for (const Case& c : cases) {
    TModelDoc doc(Type3Page(c.FontEntries));
    TkwPDPage* page = doc.Doc.GetPage(1);
    ASSERT_NE(page, nullptr) << c.Name;
    TkwPDFont* font = page->GetResource()->LookUpFont("F1");
    ASSERT_NE(font, nullptr) << c.Name;
    const TkwPDRect box(0, 0, 100, 100);
    const auto state = std::make_shared<TkwPDState>(72, 72, 0, &box);
    state->SetPageNumber(1);
    state->SetFont(font);
    MemoryStream out;
    TkwPDImageDevice device(&out, true, false, true);
    device.StartPage(1, *state);
    device.UpdateAll(*state);
    const Matrix before = device.GetGraphics()->GetTransform();
    EXPECT_FALSE(device.BeginType3Char(*state, 0, 0, 10, 0, c.Code, u"A", 1)) << c.Name;
    EXPECT_EQ(device.GetGraphics()->GetTransform(), before) << c.Name;
    EXPECT_FALSE(state->IsCurrentPath()) << c.Name;
    device.EndPage();
    out.SetPosition(0);
    RecordedGraphics recording;
    recording.LoadFromStream(out);
    Bitmap picture(100, 100, PixelFormat::PArgb32);
    Graphics graphics(picture);
    recording.Replay(graphics, Matrix());
    EXPECT_EQ(picture.GetPixel(5, 95) == kBlack, c.Drawn) << c.Name;
    EXPECT_EQ(picture.GetPixel(15, 95), kWhite) << c.Name;
  }
}

}  // namespace
}  // namespace kw
