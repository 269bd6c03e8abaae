// kw_to_pdf on the small documents of tests/data/pdf/writer_text (scripts/make_writer_text_fixtures.py): the
// written text extracts as the source's does, at the size, angle and kind of face the source draws it with.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "export/pdf/PDFContentCheck.h"

namespace kw {
namespace {

using writer::pdftest::HaveTool;
using writer::pdftest::RunTool;
using writer::pdftest::TTempDir;

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string Fixture(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/pdf/writer_text/" + name; }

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
}

}  // namespace
}  // namespace kw
