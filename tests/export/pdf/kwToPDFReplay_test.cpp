// PDF pages written anew by kw_to_pdf: soft masks, stencils, pictures drawn smaller than their pixels,
// translucent shapes, exact page sizes and printable annotations come out as the library draws the source;
// annotation appearances keep their fonts and blend modes, blend modes inside isolated groups give way to the
// group's, Type 3 glyphs stroke in the text's colour, and pattern cells are written once.
// Fixtures: tests/data/export/pdf/replay, made by scripts/make_writer_replay_fixtures.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ImageCodecs.h"
#include "export/pdf/PDFContentCheck.h"

namespace kw {
namespace {

using writer::pdftest::HaveTool;
using writer::pdftest::RunTool;
using writer::pdftest::TTempDir;

namespace fs = std::filesystem;

constexpr int kSide = 400;  // a 300-point page at 96 dpi

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

fs::path Fixture(const std::string& name) { return fs::path(KW_TEST_DATA_DIR) / "export" / "pdf" / "replay" / name; }

int Distance(Argb a, Argb b) {
  return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)), std::abs(BlueOf(a) - BlueOf(b))});
}

// The pixels of the rectangle (right and bottom excluded) darker than mid-grey.
int DarkPixels(const Bitmap& b, int left, int top, int right, int bottom) {
  int dark = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, b.GetHeight()); ++y)
    for (int x = std::max(left, 0); x < std::min(right, b.GetWidth()); ++x) {
      const Argb c = b.GetPixel(x, y);
      dark += RedOf(c) + GreenOf(c) + BlueOf(c) < 3 * 128;
    }
  return dark;
}

// The share of pixels whose colours differ by more than smoothed edges do.
double DifferingShare(const Bitmap& a, const Bitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 1;
  long differing = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) differing += Distance(a.GetPixel(x, y), b.GetPixel(x, y)) > 64;
  return double(differing) / (double(a.GetWidth()) * a.GetHeight());
}

class KwToPDFReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdftoppm", "mutool", "pdfimages"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
    }
    ASSERT_FALSE(FDir.Path().empty());
  }

  // The fixture written anew; qpdf finds nothing to mend in it.
  fs::path Write(const std::string& name) {
    const fs::path out = FDir.Path() / ("written-" + name);
    int status = 0;
    std::string said =
        RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(Fixture(name)) + " " + Quoted(out), status);
    EXPECT_EQ(status, 0) << said;
    said = RunTool("qpdf --check " + Quoted(out), status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
    return out;
  }

  // Page 1 drawn at 96 dpi by a reference renderer.
  Bitmap Render(const std::string& renderer, const fs::path& pdf) {
    const fs::path base = FDir.Path() / (renderer + "-" + pdf.stem().string());
    const fs::path png = base.string() + ".png";
    int status = 0;
    const std::string said =
        renderer == "mutool"
            ? RunTool("mutool draw -q -r 96 -o " + Quoted(png) + " " + Quoted(pdf) + " 1", status)
            : RunTool("pdftoppm -r 96 -png -singlefile -f 1 -l 1 " + Quoted(pdf) + " " + Quoted(base), status);
    EXPECT_EQ(status, 0) << said;
    return status == 0 ? DecodeImage(ReadBytes(png)) : Bitmap();
  }

  // The library's own drawing of the source page.
  Bitmap OwnDrawing(const std::string& name) {
    const fs::path png = FDir.Path() / ("own-" + name + ".png");
    int status = 0;
    const std::string said = RunTool(std::string(KW_PDFDRAW_TOOL) + " " + Quoted(Fixture(name)) + " 1 " +
                                         std::to_string(kSide) + " " + std::to_string(kSide) + " " + Quoted(png),
                                     status);
    EXPECT_EQ(status, 0) << said;
    return status == 0 ? DecodeImage(ReadBytes(png)) : Bitmap();
  }

  TTempDir FDir;
};

// Each written page, drawn by both reference renderers, within 2% of the library's drawing of the source,
// and its pictures of the kind the source's are.
TEST_F(KwToPDFReplayTest, WrittenPagesLookAsTheSourceDraws) {
  struct Case {
    const char* File;
    const char* ImageList;  // what pdfimages -list says of the written pictures; "" for none
    // Compared with the renderer's own drawing of the source: the library smooths the edges of enlarged
    // 1-bit pictures, the reference renderers do not.
    bool AgainstSource = false;
  } cases[] = {
      {"smask.pdf", R"(image +16 +16 +rgb[^\n]*\n[^\n]*smask +16 +16 +gray +1 +8 )"},  // the mask goes along
      {"stencil.pdf", R"(stencil +32 +32 +- +1 +1 +image )"},  // 1 bit, not JPEG coded
      {"large-image.pdf", R"(image +[0-9]+ +[0-9]+ +rgb)"},
      {"bleed-image.pdf", R"(image +[0-9]+ +[0-9]+ +rgb)"},
      {"opacity.pdf", ""},
      {"onebit-turned.pdf", R"(image +200 +50 +gray +1 +1 +image)", true},  // turned, slanted, mirrored in place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const fs::path written = Write(c.File);
    const Bitmap own = OwnDrawing(c.File);
    ASSERT_EQ(own.GetWidth(), kSide);
    for (const std::string renderer : {"pdftoppm", "mutool"}) {
      SCOPED_TRACE(renderer);
      const Bitmap page = Render(renderer, written);
      EXPECT_LT(DifferingShare(page, c.AgainstSource ? Render(renderer, Fixture(c.File)) : own), 0.02);
    }
    int status = 0;
    const std::string list = RunTool("pdfimages -list " + Quoted(written), status);
    if (*c.ImageList != 0) {
      EXPECT_TRUE(std::regex_search(list, std::regex(c.ImageList))) << list;
    }
  }
}

// Stencils and soft masks show the page beneath; translucent shapes mix with it. Probes at 96 dpi.
TEST_F(KwToPDFReplayTest, ClearPartsShowThePageBeneath) {
  const Argb paleBlue = MakeArgb(255, 204, 204, 255);
  struct Probe {
    const char* File;
    int X, Y;
    Argb Colour;
  } probes[] = {
      {"smask.pdf", 120, 200, MakeArgb(255, 255, 0, 0)},    // the picture's opaque half
      {"smask.pdf", 220, 200, MakeArgb(255, 224, 128, 160)},  // faintly over the page
      {"smask.pdf", 290, 200, paleBlue},                    // its hidden quarter
      {"stencil.pdf", 77, 77, MakeArgb(255, 0, 153, 0)},  // a painted cell
      {"stencil.pdf", 77, 150, paleBlue},                 // a clear one
      {"large-image.pdf", 120, 120, MakeArgb(255, 255, 0, 0)},  // all four quadrants, not one in the corner
      {"large-image.pdf", 280, 120, MakeArgb(255, 0, 0, 255)},
      {"large-image.pdf", 120, 280, MakeArgb(255, 0, 160, 0)},
      {"large-image.pdf", 280, 280, MakeArgb(255, 255, 255, 0)},
      {"bleed-image.pdf", 20, 20, MakeArgb(255, 255, 0, 0)},  // a picture larger than the page fills it
      {"bleed-image.pdf", 380, 20, MakeArgb(255, 0, 0, 255)},
      {"bleed-image.pdf", 20, 380, MakeArgb(255, 0, 160, 0)},
      {"bleed-image.pdf", 380, 380, MakeArgb(255, 255, 255, 0)},
      {"opacity.pdf", 150, 150, MakeArgb(255, 128, 0, 128)},  // half red over blue
      {"opacity.pdf", 150, 250, MakeArgb(255, 255, 128, 128)},  // half red over white
      {"opacity.pdf", 20, 350, MakeArgb(255, 128, 204, 128)},   // the half green bar over white
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::string(p.File) + " at " + std::to_string(p.X) + "," + std::to_string(p.Y));
    const fs::path written = FDir.Path() / ("written-" + std::string(p.File));
    if (!fs::exists(written)) Write(p.File);
    for (const std::string renderer : {"pdftoppm", "mutool"}) {
      SCOPED_TRACE(renderer);
      const Bitmap page = Render(renderer, written);
      ASSERT_EQ(page.GetWidth(), kSide);
      EXPECT_LE(Distance(page.GetPixel(p.X, p.Y), p.Colour), 24);
    }
  }
}

// A picture cut by a mask keeps its colours up to the cut: what the mask hides is not blurred into its edge
// (written lossy, the hidden pixels once came out black and darkened the rim).
TEST_F(KwToPDFReplayTest, MaskedPictureKeepsItsColoursToTheEdge) {
  const fs::path written = Write("masked-edge.pdf");
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(renderer);
    const Bitmap page = Render(renderer, written), source = Render(renderer, Fixture("masked-edge.pdf"));
    ASSERT_EQ(page.GetWidth(), source.GetWidth());
    ASSERT_EQ(page.GetHeight(), source.GetHeight());
    int worst = 0;
    for (int y = 0; y < page.GetHeight(); ++y)
      for (int x = 0; x < page.GetWidth(); ++x)
        worst = std::max(worst, Distance(page.GetPixel(x, y), source.GetPixel(x, y)));
    EXPECT_LT(worst, 32);
  }
}

// 1-bit pictures drawn into boxes of another shape, turned, slanted or mirrored, keep their pixels and their one bit:
// the box does the scaling, in both directions alike.
TEST_F(KwToPDFReplayTest, OneBitPicturesKeepTheirPixelsWhateverTheBox) {
  const fs::path written = Write("onebit-turned.pdf");
  int status = 0;
  const std::string list = RunTool("pdfimages -list " + Quoted(written), status);
  const std::regex kept(R"((image|stencil) +200 +50 +(gray|-) +1 +1 +image )");
  const auto count = std::distance(std::sregex_iterator(list.begin(), list.end(), kept), std::sregex_iterator());
  EXPECT_EQ(count, 7) << list;  // one line per drawing: two upright, two turned, one slanted, two mirrored
  EXPECT_EQ(list.find("jpeg"), std::string::npos) << list;
}

// The page keeps its size to the hundredth of a point, and carries no page turn that nobody asked for.
TEST_F(KwToPDFReplayTest, PageSizeKeptAndNoTransition) {
  const fs::path written = Write("page-size.pdf");
  int status = 0;
  const std::string info = RunTool("pdfinfo " + Quoted(written), status);
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +400 x 250.3 pts"))) << info;
  const std::string json = RunTool("qpdf --json --json-key=objects " + Quoted(written), status);
  EXPECT_EQ(json.find("/Dur"), std::string::npos);
  EXPECT_EQ(json.find("/Trans"), std::string::npos);
}

// Only the annotation that prints shows on the written page, over the content.
TEST_F(KwToPDFReplayTest, PrintableAnnotationsDrawn) {
  const fs::path written = Write("annots.pdf");
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(renderer);
    const Bitmap page = Render(renderer, written);
    ASSERT_EQ(page.GetWidth(), kSide);
    EXPECT_LE(Distance(page.GetPixel(100, 100), MakeArgb(255, 255, 0, 0)), 24);     // prints
    EXPECT_LE(Distance(page.GetPixel(300, 100), MakeArgb(255, 255, 255, 255)), 24);  // hidden
    EXPECT_LE(Distance(page.GetPixel(100, 300), MakeArgb(255, 255, 255, 255)), 24);  // not for print
    // the content's frame, 2 points wide about x = 10 points (pixels 12 to 14.7)
    EXPECT_LE(Distance(page.GetPixel(13, 200), MakeArgb(255, 0, 0, 0)), 64);
  }
}

// Widgets that the AcroForm's field tree does not reach print as pdftoppm prints them, each once (their
// appearances are half transparent: drawn twice they would darken), and so do listed fields, also those shown
// through widget kids. mutool leaves out a widget without /FT; the others it draws as pdftoppm does.
TEST_F(KwToPDFReplayTest, WidgetsOutsideTheFieldTreeDrawnOnce) {
  const Argb red = MakeArgb(255, 255, 128, 128), green = MakeArgb(255, 128, 255, 128);
  const Argb blue = MakeArgb(255, 128, 128, 255), yellow = MakeArgb(255, 255, 255, 128);
  const Argb white = MakeArgb(255, 255, 255, 255);
  struct Probe {
    int X, Y;
    Argb Colour;
    bool HasType;  // a field type of its own or inherited
  };
  struct Case {
    const char* File;
    std::vector<Probe> Probes;
  } cases[] = {
      {"widgets.pdf", {{100, 100, red, true}, {300, 100, green, true}, {100, 300, blue, true}, {300, 300, yellow, false}}},
      // Fields shown through widget kids: each kid once, a kid that is a field of its own not again for its parent.
      {"widget-kids.pdf", {{100, 100, red, true}, {300, 100, green, true}, {100, 300, blue, true}, {300, 300, yellow, true}}},
      {"widgets-no-acroform.pdf",
       {{100, 100, red, true}, {300, 300, green, false}, {300, 100, white, true}, {100, 300, white, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const fs::path written = Write(c.File);
    for (const std::string renderer : {"pdftoppm", "mutool"}) {
      SCOPED_TRACE(renderer);
      const Bitmap source = Render(renderer, Fixture(c.File));
      const Bitmap page = Render(renderer, written);
      ASSERT_EQ(page.GetWidth(), kSide);
      ASSERT_EQ(source.GetWidth(), kSide);
      for (const Probe& p : c.Probes) {
        SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
        EXPECT_LE(Distance(page.GetPixel(p.X, p.Y), p.Colour), 24);
        if (renderer == "pdftoppm" || p.HasType) EXPECT_LE(Distance(source.GetPixel(p.X, p.Y), p.Colour), 24);
      }
    }
  }
}

// A check box's mark in a font that only the AcroForm's /DR holds shows on the written page, whether its
// appearance has no resources or resources without that font. The mark is compared by its ink in the box.
TEST_F(KwToPDFReplayTest, AppearanceFontsFromTheFormsResources) {
  const fs::path written = Write("check-dr-font.pdf");
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(renderer);
    const Bitmap page = Render(renderer, written);
    ASSERT_EQ(page.GetWidth(), kSide);
    // The boxes of 100 points at (25, 175) and (175, 175), inside the frame of the content.
    for (const int left : {36, 236}) {
      SCOPED_TRACE(left);
      EXPECT_GT(DarkPixels(page, left, 36, left + 128, 164), 400);
    }
  }
}

// A highlight that multiplies its yellow into the page keeps the black bar under it black and turns the white
// beside the bar yellow, on the written page as in the source.
TEST_F(KwToPDFReplayTest, HighlightKeepsItsBlendMode) {
  const fs::path written = Write("highlight-multiply.pdf");
  const Argb black = MakeArgb(255, 0, 0, 0), yellow = MakeArgb(255, 255, 255, 0);
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(renderer);
    const Bitmap source = Render(renderer, Fixture("highlight-multiply.pdf"));
    const Bitmap page = Render(renderer, written);
    ASSERT_EQ(page.GetWidth(), kSide);
    const struct {
      int X, Y;
      Argb Colour;
    } probes[] = {{200, 120, black}, {200, 80, yellow}, {200, 150, yellow}, {200, 300, MakeArgb(255, 255, 255, 255)}};
    for (const auto& p : probes) {
      SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
      EXPECT_LE(Distance(source.GetPixel(p.X, p.Y), p.Colour), 24);
      EXPECT_LE(Distance(page.GetPixel(p.X, p.Y), p.Colour), 24);
    }
  }
  // The written state says so.
  int status = 0;
  const std::string objects = RunTool("qpdf --qdf --object-streams=disable " + Quoted(written) + " -", status);
  EXPECT_NE(objects.find("/BM /Multiply"), std::string::npos);
}

// Groups are not written: a blend mode set inside an isolated group, which blends with the group's own drawing
// alone, is written as the mode the group is painted with (Normal, or Multiply set outside it), never blended
// with the page beneath; inside a group that is not isolated the mode is kept, as it blends with the page.
TEST_F(KwToPDFReplayTest, BlendModesInsideIsolatedGroups) {
  const fs::path written = Write("isolated-blend.pdf");
  const Argb black = MakeArgb(255, 0, 0, 0), yellow = MakeArgb(255, 255, 255, 0);
  const struct {
    int X, Y;
    Argb Colour;
  } probes[] = {
      {107, 107, MakeArgb(255, 255, 179, 179)},  // SoftLight in an isolated group
      {293, 120, black},                          // Multiply in a group that is not isolated, over the bar
      {293, 60, yellow},                          // and beside it
      {107, 293, MakeArgb(255, 179, 255, 179)},  // SoftLight in a group that is not isolated, in an isolated one
      {293, 333, black},                          // Screen in an isolated group painted in Multiply, over the bar
      {293, 250, yellow},                         // and beside it
  };
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(renderer);
    const Bitmap source = Render(renderer, Fixture("isolated-blend.pdf"));
    const Bitmap page = Render(renderer, written);
    ASSERT_EQ(page.GetWidth(), kSide);
    for (const auto& p : probes) {
      SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
      EXPECT_LE(Distance(source.GetPixel(p.X, p.Y), p.Colour), 24);
      EXPECT_LE(Distance(page.GetPixel(p.X, p.Y), p.Colour), 24);
    }
  }
  int status = 0;
  const std::string objects = RunTool("qpdf --qdf --object-streams=disable " + Quoted(written) + " -", status);
  EXPECT_NE(objects.find("/BM /Multiply"), std::string::npos);
  EXPECT_EQ(objects.find("/BM /SoftLight"), std::string::npos);
  EXPECT_EQ(objects.find("/BM /Screen"), std::string::npos);
}

// An uncoloured Type 3 glyph (d1) that strokes without setting a colour strokes in the colour the text is
// filled with, in its own width and dashes; a coloured one (d0) in the stroking colour in force. So the library
// draws them, and so the written page shows them.
TEST_F(KwToPDFReplayTest, Type3GlyphStrokesInTheTextsColour) {
  const fs::path written = Write("type3-strokes.pdf");
  const Argb blue = MakeArgb(255, 0, 0, 255), red = MakeArgb(255, 255, 0, 0), white = MakeArgb(255, 255, 255, 255);
  const struct {
    int X, Y;
    Argb Colour;
  } probes[] = {
      {43, 328, blue},   // a dash of the uncoloured glyph's bottom edge
      {67, 328, white},  // the gap after it
      {245, 328, red},   // the coloured glyph's bottom edge
  };
  const auto check = [&](const Bitmap& page) {
    ASSERT_EQ(page.GetWidth(), kSide);
    for (const auto& p : probes) {
      SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
      EXPECT_LE(Distance(page.GetPixel(p.X, p.Y), p.Colour), 24);
    }
  };
  {
    SCOPED_TRACE("own drawing");
    check(OwnDrawing("type3-strokes.pdf"));
  }
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(renderer);
    check(Render(renderer, Fixture("type3-strokes.pdf")));
    check(Render(renderer, written));
  }
}

// A printable link's appearance (a red frame) prints like any other annotation; a link without the print flag
// does not.
TEST_F(KwToPDFReplayTest, PrintableLinksDrawn) {
  const fs::path written = Write("link-border.pdf");
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(renderer);
    const Bitmap page = Render(renderer, written);
    ASSERT_EQ(page.GetWidth(), kSide);
    EXPECT_LE(Distance(page.GetPixel(37, 100), MakeArgb(255, 255, 0, 0)), 24);      // the frame's left side
    EXPECT_LE(Distance(page.GetPixel(100, 37), MakeArgb(255, 255, 0, 0)), 24);      // its top
    EXPECT_LE(Distance(page.GetPixel(100, 100), MakeArgb(255, 255, 255, 255)), 24);  // inside
    EXPECT_LE(Distance(page.GetPixel(237, 100), MakeArgb(255, 255, 255, 255)), 24);  // not for print
  }
}

// In a form that asks viewers to make appearances, a field whose appearance stream is empty shows its value
// as one without an appearance does.
TEST_F(KwToPDFReplayTest, MadeAppearancesReplaceEmptyOnes) {
  const fs::path written = Write("need-appearances-empty.pdf");
  const Bitmap own = OwnDrawing("need-appearances-empty.pdf");
  ASSERT_EQ(own.GetWidth(), kSide);
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(renderer);
    const Bitmap page = Render(renderer, written);
    ASSERT_EQ(page.GetWidth(), kSide);
    // "XXXX" at 40 points in each field, the empty appearance's (top) and the missing one's (bottom).
    for (const int top : {36, 236}) {
      SCOPED_TRACE(top);
      EXPECT_GT(DarkPixels(page, 36, top, 364, top + 128), 1000);
      EXPECT_GT(DarkPixels(own, 36, top, 364, top + 128), 1000);
    }
  }
}

// A tiling pattern of 225 cells, each drawing the same picture, writes the picture once, and the page shows
// the cells' squares where the source has them.
TEST_F(KwToPDFReplayTest, PatternCellsWrittenOnce) {
  const fs::path written = Write("pattern-many-cells.pdf");
  int status = 0;
  const std::string list = RunTool("pdfimages -list " + Quoted(written), status);
  EXPECT_EQ(status, 0);
  // A line each time a picture is drawn, with the number of the object drawn.
  std::set<std::string> objects;
  int drawn = 0;
  const std::regex line(R"(\n +1 +[0-9]+ +image +8 +8 +rgb +3 +8 +[a-z]+ +[a-z]+ +([0-9]+) +0 )");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), line); it != std::sregex_iterator(); ++it, ++drawn)
    objects.insert((*it)[1]);
  EXPECT_GE(drawn, 225);
  EXPECT_EQ(objects.size(), 1u);
  EXPECT_LT(fs::file_size(written), 64u * 1024);
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(renderer);
    const Bitmap source = Render(renderer, Fixture("pattern-many-cells.pdf"));
    const Bitmap page = Render(renderer, written);
    ASSERT_EQ(page.GetWidth(), kSide);
    // The middles of the squares, 10 points wide, in cells along the diagonal.
    for (const int cell : {0, 3, 7, 11})
      for (const double dx : {5, 15})
        for (const double dy : {5, 15}) {
          const int x = int((cell * 20 + dx) * 4 / 3), y = int((300 - cell * 20 - dy) * 4 / 3);
          SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
          EXPECT_LE(Distance(page.GetPixel(x, y), source.GetPixel(x, y)), 48);
        }
  }
}

}  // namespace
}  // namespace kw
