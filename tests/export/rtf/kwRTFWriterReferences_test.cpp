// The RTF writer's reference documents: the writer must still make the committed copies byte for byte,
// their groups must balance, and what other readers make of them (unrtf here; pandoc and the office suite
// through scripts/make_word_references.sh rtfwriter) must be the text written, modulo the mappings below.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "RTFGroupBalance.h"
#include "RTFWriterFixtures.h"
#include "Strings.h"

namespace kw::rtf {
namespace {

const std::string kWritten = std::string(KW_TEST_DATA_DIR) + "/rtf/written/";
const std::string kRefs = std::string(KW_TEST_DATA_DIR) + "/rtf/refs/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Runs of blanks, tabs and line ends as one blank, none at the ends: readers lay out paragraphs and line
// breaks each their own way.
std::u16string Collapse(std::u16string_view text) {
  std::u16string out;
  bool blank = false;
  for (const char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += u' ';
    blank = false;
    out += c;
  }
  return out;
}

enum class TkwReader { Pandoc, Office, Unrtf };

// The text a reader should give: controls left out, tab and line ends as blanks, a lone surrogate half
// as U+FFFD; pandoc reads each half of a pair as U+FFFD too, the office suite joins pairs, unrtf shows "?"
// for every \uN and reads \'hh in code page 1252.
std::u16string Expected(const std::vector<UnicodeString>& paragraphs, TkwReader reader) {
  std::u16string out;
  for (const UnicodeString& text : paragraphs) {
    out += u' ';
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f') {
        out += u' ';
      } else if (c < 0x20 || c == 0x7F) {
        continue;
      } else if (reader == TkwReader::Unrtf) {
        const bool pair = IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1]);
        if (pair) out += u'?', ++i;  // two \uN, one "?" each
        out += c >= 0x80 && (c < 0xA0 || c > 0xFF) ? u'?' : c;
      } else if (!IsHigh(c) && !IsLow(c)) {
        out += c;
      } else if (reader == TkwReader::Pandoc) {
        out += u'\xFFFD';
      } else if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
        out += c;
        out += text[++i];
      } else {
        out += u'\xFFFD';
      }
    }
  }
  return Collapse(out);
}

std::u16string Latin1(std::string_view bytes) {
  std::u16string out;
  for (const char b : bytes) out += static_cast<char16_t>(static_cast<unsigned char>(b));
  return out;
}

// Shown as code points where the two differ.
std::string Diff(const std::u16string& expected, const std::u16string& actual) {
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  std::ostringstream out;
  out << "first difference at " << i << ": expected \"" << UnicodeToUTF8(expected.substr(i, 30)) << "\" got \""
      << UnicodeToUTF8(actual.substr(i, 30)) << "\" after \"" << UnicodeToUTF8(expected.substr(i > 30 ? i - 30 : 0, 30))
      << "\"";
  if (i < expected.size() && i < actual.size())
    out << " (U+" << std::hex << int(expected[i]) << " vs U+" << int(actual[i]) << ")";
  return out.str();
}

// pandoc 2.17 repeats at each paragraph of a style the name's characters that needed an escape; the
// names are written correctly (the office suite and unrtf show nothing of them).
std::u16string DropPandocStyleNameEcho(std::u16string text) {
  for (const std::u16string echo : {u"Brace}{\\", u"Caf\u00e9 \u2014 \u4e2d"}) {
    for (std::size_t at; (at = text.find(echo)) != std::u16string::npos;) text.erase(at, echo.size());
  }
  return text;
}

class WriterReferences : public ::testing::TestWithParam<testing::TkwWriterFixture> {};

TEST_P(WriterReferences, WriterMakesTheCommittedFile) {
  const auto& fixture = GetParam();
  EXPECT_TRUE(ReadFile(kWritten + fixture.Name + ".rtf") == fixture.RTF)
      << fixture.Name << ": the writer's output changed; rerun scripts/make_word_references.sh rtfwriter";
  std::string why;
  EXPECT_TRUE(testing::GroupsBalanced(fixture.RTF, why)) << why;
}

TEST_P(WriterReferences, PandocAndOfficeReadTheText) {
  const auto& fixture = GetParam();
  const std::string pandoc = ReadFile(kRefs + fixture.Name + ".pandoc.txt");
  const std::string office = ReadFile(kRefs + fixture.Name + ".soffice.txt");
  ASSERT_FALSE(pandoc.empty() || office.empty()) << "missing references of " << fixture.Name;

  // Plain output marks formats and draws tables: the blocks below check documents that have them.
  if (fixture.PandocBlocks.empty()) {
    const std::u16string expectedPandoc = Expected(fixture.Paragraphs, TkwReader::Pandoc);
    const std::u16string gotPandoc = Collapse(DropPandocStyleNameEcho(UTF8ToUnicode(pandoc)));
    EXPECT_EQ(gotPandoc, expectedPandoc) << Diff(expectedPandoc, gotPandoc);
  }
  const std::u16string expectedOffice = Expected(fixture.Paragraphs, TkwReader::Office);
  std::u16string gotOffice = UTF8ToUnicode(office);
  if (!gotOffice.empty() && gotOffice[0] == u'\xFEFF') gotOffice.erase(0, 1);
  gotOffice = Collapse(gotOffice);
  EXPECT_EQ(gotOffice, expectedOffice) << Diff(expectedOffice, gotOffice);

  // pandoc's blocks: one paragraph per paragraph written, tables with their rows and cells.
  std::vector<std::string> expectedBlocks = fixture.PandocBlocks;
  if (expectedBlocks.empty()) {
    for (const UnicodeString& paragraph : fixture.Paragraphs)
      expectedBlocks.push_back("P " + UnicodeToUTF8(Expected({paragraph}, TkwReader::Pandoc)));
  }
  std::vector<std::string> blocks;
  std::istringstream digest(ReadFile(kRefs + fixture.Name + ".pandoc.digest.txt"));
  for (std::string line; std::getline(digest, line);)
    blocks.push_back(UnicodeToUTF8(Collapse(DropPandocStyleNameEcho(UTF8ToUnicode(line)))));
  for (std::string& line : expectedBlocks) line = UnicodeToUTF8(Collapse(UTF8ToUnicode(line)));
  EXPECT_EQ(blocks, expectedBlocks);

  EXPECT_EQ(Collapse(UTF8ToUnicode(ReadFile(kRefs + fixture.Name + ".soffice.pdfinfo"))).substr(0, 9),
            u"Pages: " + std::u16string(1, static_cast<char16_t>(u'0' + fixture.Pages)) + u" ");
}

TEST_P(WriterReferences, UnrtfReadsTheText) {
  const auto& fixture = GetParam();
  if (!fixture.ANSIFontsOnly) GTEST_SKIP() << "unrtf reads fallback bytes in the font's character set";
  if (std::system("command -v unrtf >/dev/null 2>&1") != 0) GTEST_SKIP() << "unrtf is not installed";
  const std::string dir = ::testing::TempDir() + "kw_rtf_writer_" + std::to_string(::getpid()) + "_" + fixture.Name;
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  const std::string file = dir + "/in.rtf";
  std::ofstream(file, std::ios::binary) << fixture.RTF;
  FILE* pipe = ::popen(("cd '" + dir + "' && unrtf --text in.rtf 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  std::system(("rm -rf '" + dir + "'").c_str());
  const std::size_t body = output.find("-----------------\n");
  ASSERT_NE(body, std::string::npos) << output;
  const std::u16string expected =
      Expected(fixture.UnrtfParagraphs.empty() ? fixture.Paragraphs : fixture.UnrtfParagraphs, TkwReader::Unrtf);
  // unrtf does not draw shapes (pictures); it says so in their place.
  std::string text = output.substr(body + 18);
  const std::string shape = "### Drawn Shape (ignored-not implemented yet)";
  for (std::size_t at; (at = text.find(shape)) != std::string::npos;) text.replace(at, shape.size(), " ");
  const std::u16string got = Collapse(Latin1(text));
  EXPECT_EQ(got, expected) << Diff(expected, got);
}

// The office suite's HTML of the paragraphs and tables: each run's formats end with the run, spacing by
// multiples is a proportion, a solid cell brush is the cell's colour.
TEST(WriterReferencesHTML, RunsSpacingAndShading) {
  const std::string html = ReadFile(kRefs + "paragraphs_tables.soffice.html");
  ASSERT_FALSE(html.empty());
  const auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = html.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
  };
  EXPECT_EQ(count("<u>"), 1u);
  EXPECT_EQ(count("<strike>"), 1u);
  EXPECT_LT(html.find("</u>"), html.find("plain E=mc"));
  EXPECT_LT(html.find("</strike>"), html.find("plain E=mc"));
  EXPECT_EQ(count("<b>"), 1u);
  EXPECT_EQ(count("<sup>"), 1u);
  EXPECT_EQ(count("<sub>"), 1u);
  EXPECT_LT(html.find("<sup>"), html.find("</sup>"));
  EXPECT_NE(html.find("<p align=\"left\" style=\"line-height: 100%"), std::string::npos);
  EXPECT_NE(html.find("line-height: 150%"), std::string::npos);
  EXPECT_EQ(count("bgcolor=\"#ff0000\""), 1u);
  EXPECT_EQ(count("bgcolor=\"#000000\""), 0u);
  EXPECT_EQ(count("<table"), 3u);  // the table in a cell is a table of its own
}

// The office suite's pages of the three sections: the first page alone, its first line without a leading
// blank; the columns side by side on the second page (Letter, as \pgwsxn says), the continuous section
// below them.
TEST(WriterReferencesLayout, ThreeSections) {
  std::string office = ReadFile(kRefs + "three_sections.soffice.txt");
  if (office.rfind("\xEF\xBB\xBF", 0) == 0) office.erase(0, 3);
  EXPECT_EQ(office.rfind("First page title\n", 0), 0u) << office.substr(0, 40);
  EXPECT_EQ(ReadFile(kRefs + "three_sections.soffice.pdfinfo"),
            "Pages:           2\nPage    1 size:  612 x 792 pts (letter)\nPage    2 size:  612 x 792 pts (letter)\n");

  const std::string layout = ReadFile(kRefs + "three_sections.soffice.layout.txt");
  const std::size_t pageEnd = layout.find('\f');
  ASSERT_NE(pageEnd, std::string::npos);
  const std::string first = layout.substr(0, pageEnd);
  const std::string second = layout.substr(pageEnd + 1);
  EXPECT_NE(first.find("First page text"), std::string::npos);
  EXPECT_EQ(first.find("Column paragraph"), std::string::npos);
  // Each column line of the second page holds one paragraph of each column; the right one 20 further on.
  int sideBySide = 0;
  std::istringstream lines(second);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t left = line.find("Column paragraph ");
    if (left == std::string::npos) continue;
    const std::size_t right = line.find("Column paragraph ", left + 1);
    ASSERT_NE(right, std::string::npos) << line;
    EXPECT_EQ(std::stoi(line.substr(right + 17, 2)), std::stoi(line.substr(left + 17, 2)) + 20) << line;
    ++sideBySide;
  }
  EXPECT_EQ(sideBySide, 20);
  const std::size_t lastColumnLine = second.rfind("column until the column is full");
  const std::size_t continuous = second.find("Continuous section after the columns");
  ASSERT_NE(continuous, std::string::npos);
  EXPECT_LT(lastColumnLine, continuous);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WriterReferences, ::testing::ValuesIn(testing::MakeWriterFixtures()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace kw::rtf
