// Pictures of every kind taken into a PDF document by kw_to_pdf: one image fitted to the page, read back by
// the reference tools in the picture's colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageCodecs.h"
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

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int Distance(Argb a, Argb b) {
  return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)), std::abs(BlueOf(a) - BlueOf(b))});
}

TEST(KwToPDFImagesTest, PicturesFillTheirPageInTheirColours) {
  for (const char* tool : {"pdfimages", "pdftoppm", "mutool", "qpdf"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }
  for (const char* file : {"quad16_24bpp.bmp", "quad16.jpg", "quad16_gray.jpg", "quad16_cmyk.jpg", "quad16_1bpp.bmp"}) {
    SCOPED_TRACE(file);
    TTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const fs::path source = fs::path(KW_TEST_DATA_DIR) / "platform" / file;
    const fs::path pdf = dir.Path() / "out.pdf";
    int status = 0;
    std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(pdf), status);
    ASSERT_EQ(status, 0) << said;
    const auto bytes = ReadBytes(pdf);
    const auto report = CheckPageContents(TWrittenPDF(std::string(bytes.begin(), bytes.end())));
    EXPECT_TRUE(report.Ok()) << report.Text();
    said = RunTool("qpdf --check " + Quoted(pdf), status);
    EXPECT_EQ(status, 0) << said;
    said = RunTool("pdfimages -list " + Quoted(pdf), status);
    EXPECT_NE(said.find(" image      16    16 "), std::string::npos) << said;
    const Bitmap original = DecodeImage(ReadBytes(source));
    for (const std::string renderer : {"pdftoppm", "mutool"}) {
      SCOPED_TRACE(renderer);
      const fs::path png = dir.Path() / (renderer + ".png");
      said = renderer == "mutool"
                 ? RunTool("mutool draw -q -r 96 -o " + Quoted(png) + " " + Quoted(pdf), status)
                 : RunTool("pdftoppm -r 96 -png -singlefile " + Quoted(pdf) + " " + Quoted(dir.Path() / renderer), status);
      ASSERT_EQ(status, 0) << said;
      const Bitmap page = DecodeImage(ReadBytes(png));
      ASSERT_EQ(page.GetWidth(), 16);
      ASSERT_EQ(page.GetHeight(), 16);
      // The middle of each quadrant; the edges between them are smeared by the JPEG coding the document uses.
      // The 1-bit picture's top rows are noise: its probes lie in its plain lower half.
      const int top = std::string(file) == "quad16_1bpp.bmp" ? 10 : 3;
      for (const auto [x, y] : {std::pair{3, top}, std::pair{12, top}, std::pair{3, 12}, std::pair{12, 12}}) {
        EXPECT_LE(Distance(page.GetPixel(x, y), original.GetPixel(x, y)), 48) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace kw
