// kw_to_pdf on the small documents of tests/data/pdf/writer_text (scripts/make_writer_text_fixtures.py): the
// written text extracts as the source's does, at the size, angle and kind of face the source draws it with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "CorpusTestUtil.h"
#include "export/pdf/PDFContentCheck.h"

namespace kw {
namespace {

using writer::pdftest::HaveTool;
using writer::pdftest::RunTool;
using writer::pdftest::TTempDir;

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string Fixture(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/pdf/writer_text/" + name; }

// The share of dark pixels on the first page drawn in grey at 50 dpi by pdftoppm; -1 when it draws nothing.
double DarkShare(const fs::path& file) {
  int status = 0;
  const std::string pgm = RunTool("pdftoppm -gray -r 50 -f 1 -l 1 " + Quoted(file), status);
  // "P5\n<width> <height>\n255\n" and the pixels.
  std::size_t at = 0;
  for (int lines = 0; lines < 3 && at != std::string::npos; ++lines) at = pgm.find('\n', at == 0 ? 0 : at + 1);
  if (status != 0 || at == std::string::npos || at + 1 >= pgm.size()) return -1;
  const std::string_view pixels = std::string_view(pgm).substr(at + 1);
  const auto dark = std::count_if(pixels.begin(), pixels.end(), [](char c) { return std::uint8_t(c) < 128; });
  return double(dark) / double(pixels.size());
}

// The numbers before each "Tf" of the file's uncompressed page content.
std::vector<double> FontSizes(const std::string& content) {
  static const std::regex tf(R"(/F\d+ ([0-9.]+) Tf)");
  std::vector<double> sizes;
  for (std::sregex_iterator it(content.begin(), content.end(), tf), end; it != end; ++it)
    sizes.push_back(std::stod((*it)[1]));
  return sizes;
}

bool HasSize(const std::vector<double>& sizes, double wanted) {
  // The written page is whole pixels at 96 dpi, so sizes may be off by that rounding (a part in a thousand).
  for (const double size : sizes)
    if (std::abs(size - wanted) <= wanted * 0.003) return true;
  return false;
}

class KwToPDFTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdftotext", "pdffonts"})
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }

  // Writes the fixture; the written file's path, or empty (with a failure) when kw_to_pdf fails.
  fs::path Write(const std::string& name) {
    const fs::path out = FTemp.Path() / (name + ".pdf");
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

  static std::string Content(const fs::path& file) {
    int status = 0;
    return RunTool("qpdf --qdf --object-streams=disable " + Quoted(file) + " -", status);
  }

  static std::string FontList(const fs::path& file) {
    int status = 0;
    return RunTool("pdffonts " + Quoted(file), status);
  }

  TTempDir FTemp;
};

// Sizes keep their fraction, a size set before BT holds in the text objects, and text scaled by cm or
// turned by Tm keeps its size and angle; the words and their breaks extract as the source's.
TEST_F(KwToPDFTextTest, SizesAndMatricesComeThrough) {
  struct TCase {
    const char* Name;
    std::vector<double> Sizes;
    const char* Matrix;  // a text matrix the content must hold, or empty
  };
  const TCase cases[] = {
      {"times-fractional", {17.93, 9.5}, ""},
      {"tf-before-bt", {9.5}, ""},
      {"rotated", {12, 16}, "0.0000 1.0000 -1.0000 0.0000 "},
      {"diagonal", {10}, "0.7071 0.7071 -0.7071 0.7071 "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path written = Write(std::string(c.Name) + ".pdf");
    if (written.empty()) continue;
    EXPECT_EQ(Text(written), Text(Fixture(std::string(c.Name) + ".pdf")));
    const std::string content = Content(written);
    const std::vector<double> sizes = FontSizes(content);
    for (const double size : c.Sizes) EXPECT_TRUE(HasSize(sizes, size)) << "no text at " << size << " pt";
    EXPECT_FALSE(HasSize(sizes, 12) && std::find(c.Sizes.begin(), c.Sizes.end(), 12) == c.Sizes.end())
        << "text written at 12 pt";
    if (*c.Matrix) EXPECT_NE(content.find(c.Matrix), std::string::npos) << "no turned text matrix";
  }
}

// A face the system lacks is replaced by an installed one of the same kind, weight and slant.
TEST_F(KwToPDFTextTest, SubstitutesKeepKindWeightAndSlant) {
  const fs::path written = Write("styled-names.pdf");
  if (written.empty()) return;
  EXPECT_EQ(Text(written), Text(Fixture("styled-names.pdf")));
  const std::string fonts = FontList(written);
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"((Arial|Sans)[^\n ]*BoldItalic)"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(Serif[^\n ]*Italic)"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(Mono[^\n ]*Bold)"))) << fonts;
  // Times becomes a serif face, not the broad sans one.
  const fs::path times = Write("times-fractional.pdf");
  if (!times.empty()) EXPECT_NE(FontList(times).find("Serif"), std::string::npos) << FontList(times);
}

// Characters the line's face lacks are written, each, with a face that has them: the Chinese characters and
// the check mark amid Latin words do not take the Latin face's empty boxes.
TEST_F(KwToPDFTextTest, CharactersTheFaceLacksTakeAFaceThatHasThem) {
  const fs::path written = Write("cjk-latin.rtf");
  if (written.empty()) return;
  EXPECT_EQ(Text(written), "Latin words \u4E2D\u6587\u2713\u5B57 and more\n\n\f");
  const std::string fonts = FontList(written);
  EXPECT_NE(fonts.find("Fallback"), std::string::npos) << fonts;
  // The Latin face is embedded for the Latin words only: no composite font of it.
  EXPECT_FALSE(std::regex_search(fonts, std::regex(R"(LiberationSerif +CID)"))) << fonts;
  // The CJK face's subset holds its few glyphs numbered anew, reached through a CIDToGIDMap: not tables
  // that run to the glyph numbers of the whole face (the file was 49 KB with them).
  EXPECT_TRUE(std::regex_search(Content(written), std::regex(R"(/CIDToGIDMap \d+ 0 R)")));
  EXPECT_LT(fs::file_size(written), 25000u);
}

// Text stroked only, or not painted at all (under a scan), is written as text to read: it extracts as the
// source's, the invisible line is written invisible (3 Tr) and the page shows as much ink as the source's.
TEST_F(KwToPDFTextTest, TextThatIsNotFilledStaysText) {
  const fs::path written = Write("render-modes.pdf");
  if (written.empty()) return;
  EXPECT_EQ(Text(written), Text(Fixture("render-modes.pdf")));
  EXPECT_NE(Content(written).find("3 Tr"), std::string::npos);
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const double source = DarkShare(Fixture("render-modes.pdf")), ours = DarkShare(written);
  ASSERT_GT(source, 0);
  // Invisible words drawn would add half as much ink again.
  EXPECT_NEAR(ours, source, source * 0.35);
}

// A word made bold by printing every letter four times a little apart reads once, letter by letter.
TEST_F(KwToPDFTextTest, OverprintedLettersReadOnce) {
  const fs::path written = Write("overprint.pdf");
  if (written.empty()) return;
  EXPECT_EQ(Text(written), "Bold face\n\n\f");
}

// Names that tell nothing of the face leave kind, weight and slant to the font descriptor: serif bold
// italic, fixed pitch, and the plain sans face for a descriptor that says neither.
TEST_F(KwToPDFTextTest, DescriptorChoosesKindWeightAndSlant) {
  const fs::path written = Write("descriptor-flags.pdf");
  if (written.empty()) return;
  EXPECT_EQ(Text(written), Text(Fixture("descriptor-flags.pdf")));
  const std::string fonts = FontList(written);
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(Serif[^\n ]*BoldItalic)"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(Mono )"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"((Sans|Arial) )"))) << fonts;
}

// Word spaces narrower than a sixth of the em, however the source narrows them (the font's width of the
// space, a font of its own for the spaces, a TJ move), stay word breaks in the written file.
TEST_F(KwToPDFTextTest, NarrowWordSpacesStayWordBreaks) {
  const fs::path written = Write("narrow-spaces.pdf");
  if (written.empty()) return;
  EXPECT_EQ(Text(written), Text(Fixture("narrow-spaces.pdf")));
}

// Corpus pages written again read as their sources do: Arabic lines in composite TrueType fonts with narrow
// spaces of a simple font between the words and a ligature no installed face has (each line in its order,
// word for word), words turned a quarter, stacked and turned 45 degrees letter by letter, and Japanese
// columns written top to bottom.
TEST_F(KwToPDFTextTest, CorpusPagesReadAsTheirSources) {
  KW_SKIP_WITHOUT_CORPUS();
  for (const char* name : {"ArabicCIDTrueType.pdf", "rotated.pdf", "vertical.pdf"}) {
    SCOPED_TRACE(name);
    const fs::path source = test::CorpusFile(std::string("pdf/") + name);
    if (!fs::exists(source)) {
      ADD_FAILURE() << source << " is not in the corpus";
      continue;
    }
    const fs::path out = FTemp.Path() / name;
    int status = 0;
    const std::string said =
        RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(out), status);
    ASSERT_EQ(status, 0) << said;
    EXPECT_EQ(Text(out), Text(source));
  }
}

// Columns written top to bottom stay text written top to bottom, in a font that writes so (Identity-V): they
// read as the source's, and each column stands where the source's does and runs as far down, the one whose
// /DW2 steps 1.2 em as well as the one at the default step of one em. A glyph that hangs 0.7 em from its
// text position, not the usual 0.88 the written font keeps, is written from a text position 0.18 em higher.
TEST_F(KwToPDFTextTest, VerticalColumnsStayVerticalText) {
  const fs::path written = Write("vertical.pdf");
  if (written.empty()) return;
  // Word for word: pdftotext parts blocks by text positions, which the third column's differ by.
  const auto words = [](const std::string& text) {
    std::vector<std::string> found;
    static const std::regex word(R"(\S+)");
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) found.push_back(it->str());
    return found;
  };
  EXPECT_EQ(words(Text(written)), words(Text(Fixture("vertical.pdf"))));
  const std::string fonts = FontList(written);
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(CID TrueType +Identity-V +yes)"))) << fonts;
  // The words' boxes as pdftotext gives them: the text and its four edges.
  const auto boxes = [](const fs::path& file) {
    int status = 0;
    const std::string html = RunTool("pdftotext -enc UTF-8 -bbox " + Quoted(file) + " -", status);
    static const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    std::vector<std::pair<std::string, std::vector<double>>> found;
    for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
      found.push_back({(*it)[5], {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])}});
    return found;
  };
  const auto source = boxes(Fixture("vertical.pdf")), ours = boxes(written);
  ASSERT_EQ(source.size(), 3u);
  ASSERT_EQ(ours.size(), source.size());
  // pdftotext boxes a column from its text position: the third is left to the text position's check below.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(source[i].first);
    EXPECT_EQ(ours[i].first, source[i].first);
    // The page is written in whole pixels at 96 dpi: three quarters of a point either way.
    for (std::size_t edge = 0; edge < 4; ++edge) EXPECT_NEAR(ours[i].second[edge], source[i].second[edge], 0.75);
  }
  EXPECT_EQ(ours[2].first, source[2].first);
  const std::string content = Content(written);
  std::smatch at;
  ASSERT_TRUE(std::regex_search(content, at, std::regex(R"((21\d\.\d+|22\d\.\d+) ([0-9.]+) Td)"))) << content;
  EXPECT_NEAR(std::stod(at[1]), 220, 0.75);
  EXPECT_NEAR(std::stod(at[2]), 180 + (0.88 - 0.7) * 20, 0.1);
}

// A composite font without /ToUnicode whose program names four of its five glyphs: those are written as
// their letters, the fifth as the outline the library draws, never as a guessed letter.
TEST_F(KwToPDFTextTest, UnknownCharactersAreWrittenAsOutlines) {
  const fs::path source = fs::path(KW_TEST_DATA_DIR) / "pdf" / "text" / "decoding" / "cid-program-cmap.pdf";
  const fs::path out = FTemp.Path() / "cid-program-cmap.pdf";
  int status = 0;
  const std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(out), status);
  ASSERT_EQ(status, 0) << said;
  EXPECT_EQ(Text(out), "Hello\n\n\f");
  // The fifth glyph, a rectangle, is a black filled path after the text.
  const std::string content = Content(out);
  const std::size_t text = content.find("TJ");
  ASSERT_NE(text, std::string::npos);
  EXPECT_TRUE(std::regex_search(content.substr(text), std::regex(R"(0\.0000 0\.0000 0\.0000 rg\s+[-0-9. ]+ m [^\n]* f)")))
      << content.substr(text, 400);
}

}  // namespace
}  // namespace kw
