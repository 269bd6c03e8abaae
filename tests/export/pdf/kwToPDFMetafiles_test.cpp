// Metafiles written by kw_to_pdf and drawn by the reference renderers look like an independent SVG rendering
// of the same metafile; the kept list says which files differ for reasons other than line art.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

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

TEST(KwToPDFMetafilesTest, RendersMatchAnIndependentRendering) {
  for (const char* tool : {"emf2svg-conv", "rsvg-convert", "pdftoppm", "mutool", "qpdf", "convert", "compare"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }
  const fs::path corpus = KW_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "the shared corpus (" << corpus << ") is absent";
  struct Case {
    const char* file;
    const char* differs;  // why the renders are not compared; nullptr: they are
  };
  const std::vector<Case> cases = {
      {"emf/wrench.emf", nullptr},
      {"emf/vector_image.emf", "its labels are text, not written yet"},
      {"emf/SimpleEMF_windows.emf", "an image and text, not written yet"},
      {"emf/61294.emf", "the SVG converter does not read it"},
  };
  // At most 8 % of the pixels may differ: edges fall on other pixels in the two renderers.
  constexpr long kMaxDiffering = 300 * 160 * 8 / 100;
  for (const Case& c : cases) {
    const fs::path source = corpus / c.file;
    if (!fs::exists(source)) {
      ADD_FAILURE() << source << " is missing from the corpus";
      continue;
    }
    TTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const fs::path pdf = dir.Path() / "out.pdf";
    int status = 0;
    std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(pdf), status);
    ASSERT_EQ(status, 0) << c.file << ": " << said;
    std::ifstream in(pdf, std::ios::binary);
    const TWrittenPDF written(std::string(std::istreambuf_iterator<char>(in), {}));
    const writer::pdftest::TContentReport report = CheckPageContents(written);
    EXPECT_TRUE(report.Ok()) << c.file << ": " << report.Text();
    said = RunTool("qpdf --check " + Quoted(pdf), status);
    EXPECT_EQ(status, 0) << c.file << ": " << said;
    said = RunTool("mutool draw -q -o " + Quoted(dir.Path() / "m.png") + " " + Quoted(pdf), status);
    EXPECT_EQ(status, 0) << c.file << ": " << said;
    EXPECT_EQ(std::regex_replace(said, std::regex("warning: ICC support is not available\n"), ""), "")
        << c.file << ": " << said;
    said = RunTool("pdftoppm -png -scale-to 300 -singlefile " + Quoted(pdf) + " " + Quoted(dir.Path() / "p"),
                   status);
    EXPECT_EQ(status, 0) << c.file << ": " << said;
    EXPECT_EQ(said, "") << c.file;
    if (c.differs) continue;
    said = RunTool("emf2svg-conv -i " + Quoted(source) + " -o " + Quoted(dir.Path() / "r.svg"), status);
    ASSERT_EQ(status, 0) << c.file << ": " << said;
    said = RunTool("rsvg-convert -w 300 " + Quoted(dir.Path() / "r.svg") + " -o " + Quoted(dir.Path() / "r.png"),
                   status);
    ASSERT_EQ(status, 0) << c.file << ": " << said;
    const long differing = DifferingPixels(dir.Path() / "r.png", dir.Path() / "p.png", dir.Path());
    EXPECT_GE(differing, 0) << c.file;
    EXPECT_LE(differing, kMaxDiffering) << c.file;
  }
}

}  // namespace
}  // namespace kw
