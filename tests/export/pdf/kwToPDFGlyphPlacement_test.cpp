// kw_to_pdf on the PDFs of tests/data/pdf/writer_glyphs (scripts/make_writer_placement_fixtures.py): glyphs the
// source sets apart start where the source's do, letters whose widths belong to other glyphs stay one word, and
// substitutes are of the source's kind of face.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "CorpusTestUtil.h"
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

fs::path Fixture(const std::string& name) { return fs::path(KW_TEST_DATA_DIR) / "pdf" / "writer_glyphs" / name; }

struct TWord {
  std::string Text;
  double Left, Top, Right, Bottom;
};

// The words pdftotext finds, with their boxes in points.
std::vector<TWord> Words(const fs::path& file) {
  int status = 0;
  const std::string html = RunTool("pdftotext -enc UTF-8 -bbox " + Quoted(file) + " -", status);
  static const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::vector<TWord> found;
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
    found.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return found;
}

class KwToPDFGlyphPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdftotext", "pdffonts", "pdftoppm", "mutool"})
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }

  // The fixture written anew and checked by qpdf; empty (with a failure) when kw_to_pdf fails.
  fs::path Write(const std::string& name) {
    return WriteChecked(KW_TO_PDF_TOOL, Fixture(name), FTemp.Path() / ("written-" + name));
  }

  // Page 1 at 96 dpi, by a reference renderer or (renderer "own") by the library.
  Bitmap Render(const std::string& renderer, const fs::path& pdf) {
    const fs::path base = FTemp.Path() / (renderer + "-" + pdf.stem().string());
    const fs::path png = base.string() + ".png";
    int status = 0;
    std::string command;
    if (renderer == "mutool")
      command = "mutool draw -q -r 96 -o " + Quoted(png) + " " + Quoted(pdf) + " 1";
    else if (renderer == "pdftoppm")
      command = "pdftoppm -r 96 -png -singlefile -f 1 -l 1 " + Quoted(pdf) + " " + Quoted(base);
    else
      command = std::string(KW_PDFDRAW_TOOL) + " " + Quoted(pdf) + " 1 534 267 " + Quoted(png);
    const std::string said = RunTool(command, status);
    EXPECT_EQ(status, 0) << said;
    return status == 0 ? DecodeImage(ReadBytes(png)) : Bitmap();
  }

  static std::string FontList(const fs::path& file) {
    int status = 0;
    return RunTool("pdffonts " + Quoted(file), status);
  }

  // The written fixture's words read as the source's, each (with places) within three quarters of a point of
  // the source's left and right (the page is written in whole pixels at 96 dpi), and its ink, drawn by both
  // reference renderers, lies where the library draws the source's.
  void ExpectDrawnAndReadAsSource(const std::string& name, const fs::path& written, bool places) {
    const std::vector<TWord> source = Words(Fixture(name)), ours = Words(written);
    ASSERT_EQ(ours.size(), source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
      SCOPED_TRACE(source[i].Text);
      EXPECT_EQ(ours[i].Text, source[i].Text);
      if (!places) continue;
      EXPECT_NEAR(ours[i].Left, source[i].Left, 0.75);
      EXPECT_NEAR(ours[i].Right, source[i].Right, 0.75);
    }
    const Bitmap own = Render("own", Fixture(name));
    for (const std::string renderer : {"pdftoppm", "mutool"}) {
      SCOPED_TRACE(renderer);
      EXPECT_LT(StrayInk(Render(renderer, written), own), 0.02);
    }
  }

  TTempDir FTemp;
};

// Letters spaced by Tc, words by Tw, letters moved apart inside a word by TJ and glyphs placed one by one
// keep their places: the words read as the source's with the source's boxes, and the pages put their ink
// where the library's drawing of the source does. narrow.pdf's face is drawn at four fifths of its installed
// face's widths, which its substitute takes by scaling.
TEST_F(KwToPDFGlyphPlacementTest, GlyphsSetApartStartWhereTheSourcesDo) {
  for (const char* name : {"spacing.pdf", "narrow.pdf"}) {
    SCOPED_TRACE(name);
    const fs::path written = Write(name);
    if (written.empty()) continue;
    ExpectDrawnAndReadAsSource(name, written, true);
  }
}

// Substitutes of the source's kind: a fixed-pitch program whose name tells nothing and whose descriptor
// does not say so, a serif program whose name and descriptor tell nothing (its OS/2 table does), a sans
// program whose name ends in "Book", and an italic serif shown letter by letter
// between upright words and as a word of letters set a little apart, each letter at its size, width and place
// (not widened by the spacing).
TEST_F(KwToPDFGlyphPlacementTest, SubstitutesTakeTheSourcesKindOfFace) {
  const fs::path written = Write("faces.pdf");
  if (written.empty()) return;
  ExpectDrawnAndReadAsSource("faces.pdf", written, true);
  const std::string fonts = FontList(written);
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(Mono\S* )"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"((Sans|Arial)\S* )"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(Serif\S*Italic)"))) << fonts;
  EXPECT_FALSE(std::regex_search(fonts, std::regex(R"(Bold)"))) << fonts;
}

// Faces whose names and descriptors tell no weight or slant take their programs' (weights.pdf): a TrueType
// program bold by its head and name tables only, a Type 1 program bold by FontInfo's /Weight and serif by its
// /FamilyName, and a CFF program bold and italic by its Top DICT. Each is written in a bold substitute of its
// kind, at the source's places.
TEST_F(KwToPDFGlyphPlacementTest, SubstitutesTakeTheProgramsWeightAndSlant) {
  const fs::path written = Write("weights.pdf");
  if (written.empty()) return;
  ExpectDrawnAndReadAsSource("weights.pdf", written, true);
  const std::string fonts = FontList(written);
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"((Sans|Arial)\S*Bold )"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(Serif\S*Bold )"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"((Sans|Arial)\S*BoldItalic)"))) << fonts;
}

// Japanese in a face bold by its program only (bold-uncovered.pdf), where no installed bold face has the
// characters: a regular face would write it regular, so the source's outlines are kept, and the text reads
// as the source's.
TEST_F(KwToPDFGlyphPlacementTest, BoldTextNoInstalledBoldFaceHasKeepsItsOutlines) {
  int status = 0;
  if (!RunTool("fc-list ':lang=ja:weight=200' family", status).empty())
    GTEST_SKIP() << "a bold Japanese face is installed";
  const fs::path written = Write("bold-uncovered.pdf");
  if (written.empty()) return;
  ExpectDrawnAndReadAsSource("bold-uncovered.pdf", written, false);
}

// Widths keyed to other glyphs (the default for T, H and A, 278 for N) with TJ moves that set each letter at
// its own advance: the first N's advance ends far before the second N, whose ink about touches its own. The
// letters stay one word, and each is drawn where the source draws it.
TEST_F(KwToPDFGlyphPlacementTest, WidthsOfOtherGlyphsOpenNoWordGap) {
  const fs::path written = Write("wrong-widths.pdf");
  if (written.empty()) return;
  const std::vector<TWord> ours = Words(written);
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0].Text, "THANN");
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(renderer);
    EXPECT_LT(StrayInk(Render(renderer, written), Render(renderer, Fixture("wrong-widths.pdf"))), 0.02);
  }
}

// The reported page of such letters ("THANN" in a composite TrueType font whose /W is keyed wrongly) reads as
// one word written anew, its letters in the source's places.
TEST_F(KwToPDFGlyphPlacementTest, ReportedWronglyKeyedWidthsStayOneWord) {
  KW_SKIP_WITHOUT_CORPUS();
  const fs::path source = test::CorpusFile("reported/issue3323.pdf");
  if (!fs::exists(source)) GTEST_SKIP() << source << " is not in the corpus";
  const fs::path out = FTemp.Path() / "issue3323.pdf";
  int status = 0;
  const std::string said = RunTool(std::string(KW_TO_PDF_TOOL) + " " + Quoted(source) + " " + Quoted(out), status);
  ASSERT_EQ(status, 0) << said;
  const std::vector<TWord> ours = Words(out);
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0].Text, "THANN");
  for (const std::string renderer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(renderer);
    EXPECT_LT(StrayInk(Render(renderer, out), Render(renderer, source)), 0.02);
  }
}

}  // namespace
}  // namespace kw
