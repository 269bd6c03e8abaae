// kw_to_pdf on the small documents of tests/data/pdf/writer_glyphs (scripts/make_writer_glyph_fixtures.py):
// glyphs whose characters are not certain, or that no installed face has, are drawn on the written page as
// the source draws them, and the text layer reads as the source's where its characters are certain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CorpusTestUtil.h"
#include "export/pdf/PDFContentCheck.h"

namespace kw {
namespace {

using writer::pdftest::HaveTool;
using writer::pdftest::RunTool;
using writer::pdftest::TTempDir;

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

fs::path Fixture(const std::string& name) { return fs::path(KW_TEST_DATA_DIR) / "pdf" / "writer_glyphs" / name; }

// The first page drawn in grey at 72 dpi by pdftoppm: its pixels, empty when it draws nothing.
std::string Pixels(const fs::path& file) {
  int status = 0;
  const std::string pgm = RunTool("pdftoppm -gray -r 72 -f 1 -l 1 " + Quoted(file), status);
  // "P5\n<width> <height>\n255\n" and the pixels.
  std::size_t at = 0;
  for (int lines = 0; lines < 3 && at != std::string::npos; ++lines) at = pgm.find('\n', at == 0 ? 0 : at + 1);
  if (status != 0 || at == std::string::npos) return {};
  return pgm.substr(at + 1);
}

// The share of pixels more than a quarter of the grey range apart; 1 when the pages differ in size.
double DifferingShare(const std::string& a, const std::string& b) {
  if (a.empty() || a.size() != b.size()) return 1;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::abs(int(std::uint8_t(a[i])) - int(std::uint8_t(b[i]))) > 64) ++differing;
  return double(differing) / double(a.size());
}

// The first page in grey at 400 x 520 whatever its size, as scripts/pdf_rewrite_pixels.py measures it.
std::string ScaledPixels(const fs::path& file) {
  int status = 0;
  const std::string pgm =
      RunTool("pdftoppm -gray -scale-to-x 400 -scale-to-y 520 -f 1 -l 1 " + Quoted(file), status);
  std::size_t at = 0;
  for (int lines = 0; lines < 3 && at != std::string::npos; ++lines) at = pgm.find('\n', at == 0 ? 0 : at + 1);
  if (status != 0 || at == std::string::npos) return {};
  return pgm.substr(at + 1);
}

std::size_t DarkPixels(const std::string& pixels) {
  return std::count_if(pixels.begin(), pixels.end(), [](char p) { return std::uint8_t(p) < 128; });
}

// Runs of blanks and line ends as one blank: the layout pdftotext gives may differ where the words do not.
std::string Words(std::string text) {
  std::string out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\r' || c == '\t';
    if (!blank) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class KwToPDFGlyphsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"pdftoppm", "pdftotext"})
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }

  fs::path Write(const std::string& name) {
    const fs::path out = FTemp.Path() / name;
    int status = 0;
    const std::string said =
        RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(Fixture(name)) + " " + Quoted(out), status);
    EXPECT_EQ(status, 0) << said;
    return status == 0 ? out : fs::path();
  }

  static std::string Text(const fs::path& file) {
    int status = 0;
    return RunTool("pdftotext -enc UTF-8 " + Quoted(file) + " -", status);
  }

  TTempDir FTemp;
};

// Each page shows 36-point glyphs over a fifth of its width; a glyph drawn as another face's letter or as
// an empty box, or left out, moves well over 1% of its pixels. The text layer reads as the source's where
// the characters are certain (a /ToUnicode, names the glyph list knows) and, where they are not, still
// carries the codes' letters the source's own text gives.
TEST_F(KwToPDFGlyphsTest, WrittenPagesDrawTheSourcesGlyphs) {
  struct TCase {
    const char* Name;
    double MaxShare;  // of differing pixels
    bool SameText;    // the written text reads as the source's
  };
  const TCase cases[] = {
      // Codes that no name or program tells: the codes' letters "?@AA" stay, invisible, under the outlines.
      {"truetype-codes.pdf", 0.01, true},
      // Characters the names tell, which the written file must not read through the symbol font's codes.
      // Written in another face than the source's, so more pixels differ.
      {"symbol-differences.pdf", 0.03, true},
      // A blank and a comb under names no glyph list knows: outlines, not the letters of their codes.
      {"type1-builtin.pdf", 0.01, false},
      // Codes the program's own encoding leaves empty draw nothing, whatever a map made from its glyph names
      // reads them as.
      {"type1-standard.pdf", 0.01, true},
      // Hyphens read as soft hyphens: the outlines, never a face's missing-glyph box.
      {"soft-hyphen.pdf", 0.01, true},
      // Hangul and Indic letters that no installed face has (in the page and in an annotation).
      {"cid-hangul.pdf", 0.01, true},
      {"annot-indic.pdf", 0.01, true},
      // Armenian letters filed under Latin names, by post names alone or through a Unicode cmap: the
      // outlines, with the Latin text the source's layer reads.
      {"latin-coded.pdf", 0.01, true},
      {"latin-coded-cmap.pdf", 0.01, true},
      // A scan's text layer in a font of empty glyphs: nothing to see, all to read.
      {"ocr-layer.pdf", 0.01, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path written = Write(c.Name);
    if (written.empty()) continue;
    EXPECT_LT(DifferingShare(Pixels(Fixture(c.Name)), Pixels(written)), c.MaxShare);
    if (c.SameText) EXPECT_EQ(Text(written), Text(Fixture(c.Name)));
  }
}

// Reported files written anew: a code a Type 1 program's own encoding leaves empty drawn as nothing (not as
// "à"), hyphens read as soft hyphens drawn as hyphens (not as boxes), arrows drawn through an image's soft
// mask of far more pixels than the image, bold Japanese drawn bold. Each written page is within 2% of its source's pixels, or of its
// number of dark pixels, and reads as its source.
TEST_F(KwToPDFGlyphsTest, ReportedPagesWrittenAsTheirSourcesShowThem) {
  KW_SKIP_WITHOUT_CORPUS();
  struct TCase {
    const char* Name;
    double MaxShare;
  };
  const TCase cases[] = {
      {"issue6721_reduced.pdf", 0.02},
      // Its letters are written in Carlito, whose digits and comma are drawn a little otherwise than the
      // embedded Calibri's, on a page of 200 x 50 points measured stretched to 400 x 520 pixels.
      {"issue7855.pdf", 0.026},
      {"issue16263.pdf", 0.02},
      // Bold Japanese that no installed bold face has: the source's outlines.
      {"issue8570.pdf", 0.02},
  };
  for (const auto& [name, maxShare] : cases) {
    SCOPED_TRACE(name);
    const fs::path source = test::CorpusFile(std::string("reported/") + name);
    const fs::path out = FTemp.Path() / name;
    int status = 0;
    const std::string said =
        RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(out) + " 1", status);
    ASSERT_EQ(status, 0) << said;
    const std::string expected = ScaledPixels(source), written = ScaledPixels(out);
    const double dark = double(DarkPixels(expected));
    EXPECT_TRUE(DifferingShare(expected, written) <= maxShare ||
                std::abs(double(DarkPixels(written)) - dark) <= 0.02 * dark)
        << DifferingShare(expected, written) << " of the pixels differ; dark " << DarkPixels(written) << " for "
        << dark;
    EXPECT_EQ(Words(Text(out)), Words(Text(source)));
  }
}

}  // namespace
}  // namespace kw
