// kw_to_pdf on pages of glyphs placed one by one (tests/data/pdf/writer_text, made by
// scripts/make_writer_run_fixtures.py): glyphs over one another on a baseline go in one run, glyphs wholly
// off the page are left out while those an annotation hides beyond its box stay, and the written pages draw
// and read as their sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "ImageCodecs.h"
#include "export/pdf/PDFContentCheck.h"
#include "export/pdf/WrittenPageCheck.h"

namespace kw {
namespace {

using writer::pdftest::HaveTool;
using writer::pdftest::Quoted;
using writer::pdftest::ReadBytes;
using writer::pdftest::RunTool;
using writer::pdftest::StrayInk;
using writer::pdftest::TTempDir;
using writer::pdftest::WriteChecked;

namespace fs = std::filesystem;

fs::path Fixture(const std::string& name) { return fs::path(KW_TEST_DATA_DIR) / "pdf" / "writer_text" / name; }

// The text-showing operators of a content stream.
int ShowOperators(const std::string& content) {
  static const std::regex show(R"((^|[\s\]>)])(Tj|TJ|'|")(?=\s|$))");
  return int(std::distance(std::sregex_iterator(content.begin(), content.end(), show), std::sregex_iterator()));
}

class KwToPDFGlyphRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdftotext", "pdftoppm", "mutool"})
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }

  // The fixture written anew and checked by qpdf; empty (with a failure) when kw_to_pdf fails.
  fs::path Write(const std::string& name) {
    return WriteChecked(KW_TO_PDF_TOOL, Fixture(name), FTemp.Path() / ("written-" + name));
  }

  // Page 1 drawn by pdftoppm at 96 dpi.
  Bitmap Render(const fs::path& pdf, const std::string& name) {
    const fs::path base = FTemp.Path() / name;
    int status = 0;
    const std::string said =
        RunTool("pdftoppm -r 96 -png -singlefile -f 1 -l 1 " + Quoted(pdf) + " " + Quoted(base), status);
    EXPECT_EQ(status, 0) << said;
    return status == 0 ? DecodeImage(ReadBytes(base.string() + ".png")) : Bitmap();
  }

  static std::string Text(const fs::path& file) {
    int status = 0;
    return RunTool("pdftotext -enc UTF-8 " + Quoted(file) + " -", status);
  }

  // The page's content, uncompressed.
  static std::string Content(const fs::path& file) {
    int status = 0;
    return RunTool("qpdf --qdf --object-streams=disable " + Quoted(file) + " -", status);
  }

  // The glyphs the page shows, wherever they are placed.
  static int Glyphs(const fs::path& file) {
    int status = 0;
    const std::string trace = RunTool("mutool trace " + Quoted(file) + " 1", status);
    int count = 0;
    for (std::size_t at = trace.find("<g "); at != std::string::npos; at = trace.find("<g ", at + 1)) ++count;
    return count;
  }

  TTempDir FTemp;
};

// Sixty glyphs each a little right of the last, and a word whose letters are printed twice a little apart,
// go in one run each however they overlap, and the page draws and reads as the source's.
TEST_F(KwToPDFGlyphRunsTest, OverlappingGlyphsOnABaselineGoInOneRun) {
  const fs::path written = Write("overlapping-glyphs.pdf");
  if (written.empty()) return;
  EXPECT_EQ(ShowOperators(Content(written)), 2);
  EXPECT_EQ(Glyphs(written), Glyphs(Fixture("overlapping-glyphs.pdf")));
  EXPECT_LT(StrayInk(Render(Fixture("overlapping-glyphs.pdf"), "source"), Render(written, "written")), 0.02);
  EXPECT_NE(Text(written).find("Overlapping"), std::string::npos) << Text(written);
}

// Of a line of 3000 glyphs that runs off the page, only those on it are written; a glyph half over the edge
// stays, and the page draws and reads as the source's.
TEST_F(KwToPDFGlyphRunsTest, GlyphsWhollyOffThePageAreLeftOut) {
  const fs::path written = Write("off-page-glyphs.pdf");
  if (written.empty()) return;
  const int glyphs = Glyphs(written);
  EXPECT_GT(glyphs, 40);
  EXPECT_LT(glyphs, 50);
  EXPECT_LT(StrayInk(Render(Fixture("off-page-glyphs.pdf"), "source"), Render(written, "written")), 0.02);
  EXPECT_EQ(Text(written), Text(Fixture("off-page-glyphs.pdf")));
}

// Text an annotation's appearance shows below its box is hidden there, yet on the page: it is written, and
// reads as the source's.
TEST_F(KwToPDFGlyphRunsTest, TextBeyondAnAnnotationsBoxStays) {
  const fs::path written = Write("annotation-overflow.pdf");
  if (written.empty()) return;
  EXPECT_NE(Text(written).find("Hidden line"), std::string::npos);
  EXPECT_EQ(Text(written), Text(Fixture("annotation-overflow.pdf")));
  EXPECT_LT(StrayInk(Render(Fixture("annotation-overflow.pdf"), "source"), Render(written, "written")), 0.02);
}

}  // namespace
}  // namespace kw
