// Metafiles written by kw_to_pdf and drawn by the reference renderers look like an independent SVG rendering
// of the same metafile; the kept list says which files differ for reasons other than line art.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "Colors.h"
#include "EmfRecorder.h"
#include "Metafile.h"
#include "export/pdf/PDFContentCheck.h"

namespace kw {
namespace {

using writer::pdftest::CheckPageContents;
using writer::pdftest::HaveTool;
using writer::pdftest::RunTool;
using writer::pdftest::TTempDir;
using writer::pdftest::TWrittenPDF;

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Pixels of two images, both flattened on white and brought to 300 x 160, that differ beyond 15 %.
long DifferingPixels(const fs::path& a, const fs::path& b, const fs::path& dir) {
  int status = 0;
  for (const auto& [in, out] : {std::pair{a, dir / "a.png"}, std::pair{b, dir / "b.png"}}) {
    RunTool("convert " + Quoted(in) + " -background white -flatten -resize 300x160! " + Quoted(out), status);
    if (status != 0) return -1;
  }
  const std::string said =
      RunTool("compare -metric AE -fuzz 15% " + Quoted(dir / "a.png") + " " + Quoted(dir / "b.png") + " null:", status);
  return std::atol(said.c_str());
}

// Writes source with kw_to_pdf, checks the file with the reference tools and, unless compare is false, checks
// that its render matches the SVG converter's within the limit.
void CheckMetafile(const fs::path& source, bool compare) {
  const std::string name = source.filename().string();
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path pdf = dir.Path() / "out.pdf";
  int status = 0;
  std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(pdf), status);
  ASSERT_EQ(status, 0) << name << ": " << said;
  std::ifstream in(pdf, std::ios::binary);
  const TWrittenPDF written(std::string(std::istreambuf_iterator<char>(in), {}));
  const writer::pdftest::TContentReport report = CheckPageContents(written);
  EXPECT_TRUE(report.Ok()) << name << ": " << report.Text();
  said = RunTool("qpdf --check " + Quoted(pdf), status);
  EXPECT_EQ(status, 0) << name << ": " << said;
  said = RunTool("mutool draw -q -o " + Quoted(dir.Path() / "m.png") + " " + Quoted(pdf), status);
  EXPECT_EQ(status, 0) << name << ": " << said;
  EXPECT_EQ(std::regex_replace(said, std::regex("warning: ICC support is not available\n"), ""), "")
      << name << ": " << said;
  said = RunTool("pdftoppm -png -scale-to 300 -singlefile " + Quoted(pdf) + " " + Quoted(dir.Path() / "p"), status);
  EXPECT_EQ(status, 0) << name << ": " << said;
  EXPECT_EQ(said, "") << name;
  if (!compare) return;
  said = RunTool("emf2svg-conv -i " + Quoted(source) + " -o " + Quoted(dir.Path() / "r.svg"), status);
  ASSERT_EQ(status, 0) << name << ": " << said;
  said = RunTool("rsvg-convert -w 300 " + Quoted(dir.Path() / "r.svg") + " -o " + Quoted(dir.Path() / "r.png"),
                 status);
  ASSERT_EQ(status, 0) << name << ": " << said;
  // At most 8 % of the pixels may differ: edges fall on other pixels in the two renderers.
  const long differing = DifferingPixels(dir.Path() / "r.png", dir.Path() / "p.png", dir.Path());
  EXPECT_GE(differing, 0) << name;
  EXPECT_LE(differing, 300 * 160 * 8 / 100) << name;
}

bool HaveTools() {
  for (const char* tool : {"emf2svg-conv", "rsvg-convert", "pdftoppm", "mutool", "qpdf", "convert", "compare"}) {
    if (!HaveTool(tool)) return false;
  }
  return true;
}

TEST(KwToPDFMetafilesTest, RendersMatchAnIndependentRendering) {
  if (!HaveTools()) GTEST_SKIP() << "a reference tool is not installed; scripts/setup.sh installs them";
  const fs::path corpus = KW_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "the shared corpus (" << corpus << ") is absent";
  struct Case {
    const char* file;
    const char* differs;  // why the renders are not compared; nullptr: they are
  };
  const std::vector<Case> cases = {
      {"emf/wrench.emf", nullptr},
      {"emf/vector_image.emf", "the SVG converter draws it in another frame"},
      {"emf/SimpleEMF_windows.emf", "an image, not written yet"},
      {"emf/61294.emf", "the SVG converter does not read it"},
  };
  for (const Case& c : cases) {
    const fs::path source = corpus / c.file;
    if (!fs::exists(source)) {
      ADD_FAILURE() << source << " is missing from the corpus";
      continue;
    }
    CheckMetafile(source, c.differs == nullptr);
  }
}

// Shapes, a clip rectangle, a clip path and a filled path with a hole, as the recorder writes them.
TEST(KwToPDFMetafilesTest, RecordedShapesClipsAndPathsWithHoles) {
  if (!HaveTools()) GTEST_SKIP() << "a reference tool is not installed; scripts/setup.sh installs them";
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  Metafile metafile;
  {
    EmfRecorder recorder(metafile);
    const CanvasPen pen{clBlack, 2, CanvasPenStyle::Solid};
    recorder.Rectangle(TRect{10, 10, 150, 100}, pen, CanvasBrush{clRed, CanvasBrushStyle::Solid});
    recorder.Ellipse(TRect{170, 10, 300, 100}, pen, CanvasBrush{clBlue, CanvasBrushStyle::Solid});
    const TRect clip{10, 120, 80, 250};
    recorder.SetClipRect(&clip);
    const std::vector<TPoint> triangle = {{10, 120}, {150, 250}, {10, 250}};
    recorder.Polygon(triangle, pen, CanvasBrush{clLime, CanvasBrushStyle::Solid});
    recorder.SetClipRect(nullptr);
    Path ring;
    ring.SetFillMode(FillMode::Alternate);
    ring.AddRectangle(TRectF{170, 120, 300, 250});
    ring.AddRectangle(TRectF{200, 150, 270, 220});
    Path window;
    window.AddRectangle(TRectF{160, 110, 280, 260});
    recorder.SetClip(std::span<const Path>(&window, 1));
    recorder.FillPath(Brush(MakeArgb(255, 0, 128, 0)), ring);
    recorder.SetClip({});
    recorder.Close();
  }
  const fs::path file = dir.Path() / "recorded.emf";
  metafile.SaveToFile(file.string());
  // The SVG converter fills the ring without its hole and ignores the clip path: the pixels are checked here.
  CheckMetafile(file, false);
  const fs::path pdf = dir.Path() / "recorded.pdf";
  int status = 0;
  std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(file) + " " + Quoted(pdf), status);
  ASSERT_EQ(status, 0) << said;
  said = RunTool("pdftoppm -scale-to-x 291 -scale-to-y -1 -singlefile " + Quoted(pdf) + " " +
                     Quoted(dir.Path() / "p"),
                 status);
  ASSERT_EQ(status, 0) << said;
  std::ifstream image(dir.Path() / "p.ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  image >> magic >> width >> height >> maxValue;
  image.get();
  ASSERT_EQ(magic, "P6");
  std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 3);
  image.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
  // The page is the drawing's bounds, about one pixel per metafile pixel from (10, 10).
  const auto at = [&](int x, int y) {
    const std::size_t i = (std::size_t(y - 10) * std::size_t(width) + std::size_t(x - 10)) * 3;
    return i + 2 < pixels.size() ? std::vector<int>{pixels[i], pixels[i + 1], pixels[i + 2]} : std::vector<int>{};
  };
  const std::vector<int> white{255, 255, 255}, green{0, 128, 0}, lime{0, 255, 0}, red{255, 0, 0};
  struct Probe {
    const char* what;
    int x, y;
    std::vector<int> colour;
  };
  for (const Probe& p : std::vector<Probe>{{"rectangle", 80, 55, red},
                                           {"ring", 185, 185, green},
                                           {"hole of the ring", 235, 185, white},
                                           {"ring outside the clip path", 292, 185, white},
                                           {"triangle inside the clip rectangle", 30, 230, lime},
                                           {"triangle outside the clip rectangle", 120, 240, white}}) {
    EXPECT_EQ(at(p.x, p.y), p.colour) << p.what;
  }
}

// A fill with a bitmap pattern brush tiles the bitmap on the written page, as the page drawing does: here
// stripes of 4 black and 4 white pixels, so about half of the filled rectangle is dark.
TEST(KwToPDFMetafilesTest, PatternBrushFillsTileTheirBitmap) {
  if (!HaveTools()) GTEST_SKIP() << "a reference tool is not installed; scripts/setup.sh installs them";
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  Bitmap stripes(8, 8, PixelFormat::Rgb24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) stripes.SetPixel(x, y, x < 4 ? MakeArgb(255, 0, 0, 0) : MakeArgb(255, 255, 255, 255));
  Metafile metafile;
  {
    EmfRecorder recorder(metafile);
    recorder.Rectangle(TRect{0, 0, 200, 100}, CanvasPen{clWhite, 1, CanvasPenStyle::Clear},
                       CanvasBrush{clWhite, CanvasBrushStyle::Solid});
    Path box;
    box.AddRectangle(TRectF{20, 20, 180, 80});
    recorder.FillPath(Brush::Pattern(stripes), box);
    recorder.Close();
  }
  const fs::path file = dir.Path() / "pattern.emf";
  metafile.SaveToFile(file.string());
  const fs::path pdf = dir.Path() / "pattern.pdf";
  int status = 0;
  std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(file) + " " + Quoted(pdf), status);
  ASSERT_EQ(status, 0) << said;
  said = RunTool("qpdf --check " + Quoted(pdf), status);
  EXPECT_EQ(status, 0) << said;
  said = RunTool("pdftoppm -gray -scale-to-x 200 -scale-to-y -1 -singlefile " + Quoted(pdf) + " " +
                     Quoted(dir.Path() / "p"),
                 status);
  ASSERT_EQ(status, 0) << said;
  std::ifstream image(dir.Path() / "p.pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  image >> magic >> width >> height >> maxValue;
  image.get();
  ASSERT_EQ(magic, "P5");
  std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height));
  image.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
  // Inside the rectangle, away from its edges, wherever it lies on the page.
  int dark = 0, all = 0;
  for (int y = height * 3 / 10; y < height * 7 / 10; ++y)
    for (int x = width * 2 / 10; x < width * 8 / 10; ++x, ++all)
      if (pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] < 128) ++dark;
  ASSERT_GT(all, 0);
  EXPECT_GT(dark * 10, all * 3);
  EXPECT_LT(dark * 10, all * 7);
}

}  // namespace
}  // namespace kw
