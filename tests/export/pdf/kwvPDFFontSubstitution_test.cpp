#include "kwvPDFFontSubstitution.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Fonts.h"
#include "Strings.h"

namespace kw::writer {
namespace {

std::string RunCommand(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

bool HaveTool(const char* name) { return !RunCommand(std::string("command -v ") + name).empty(); }

Font MakeFont(std::u16string_view name) {
  Font font;
  font.SetName(UnicodeString(name));
  font.SetHeight(-1000);
  return font;
}

std::string Hex(std::u16string_view text) {
  std::string out;
  char buffer[16];
  for (const char16_t c : text) {
    std::snprintf(buffer, sizeof buffer, "%s%x", out.empty() ? "" : " ", unsigned(c));
    out += buffer;
  }
  return out;
}

// fontconfig's first face with TrueType outlines for the characters.
std::string FcMatchTrueType(std::u16string_view text) {
  std::istringstream lines(RunCommand("fc-match -a ':charset=" + Hex(text) + "' -f '%{family[0]}|%{fontformat}\\n'"));
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 9 && line.substr(line.size() - 9) == "|TrueType") return line.substr(0, line.size() - 9);
  return {};
}

struct TRun {
  UnicodeString Text;
  int Index = 0;
  int Count = 0;
  TkwGlyphInfoList Glyphs;
  TkwRunInfo Info;
  std::vector<std::uint16_t> LogClust;
};

std::vector<TRun> Analyze(std::u16string_view text, std::u16string_view fontName, bool rightToLeft = false,
                         TkwMapFont* shared = nullptr) {
  TkwMapFont local;
  TkwMapFont& mapFont = shared != nullptr ? *shared : local;
  std::vector<TRun> runs;
  TkwStringAnalyzer analyzer;
  analyzer.StringAnalyze(
      text, rightToLeft ? TBiDiMode::bdRightToLeft : TBiDiMode::bdLeftToRight, MakeFont(fontName),
      [&](std::u16string_view run, int index, int count, TkwGlyphInfoList& glyphs, const TkwRunInfo& info,
          const std::vector<std::uint16_t>& logClust) {
        runs.push_back({UnicodeString(run), index, count, std::move(glyphs), info, logClust});
      },
      mapFont);
  return runs;
}

TEST(TkwMapFontTest, FontNamesGiveFamilyWeightSlantAndKind) {
  using C = TkwFontClass;
  struct TCase {
    std::u16string_view Name, Family;
    bool Bold, Italic;
    TkwFontClass Class;
  };
  const TCase cases[] = {
      {u"Times-Roman", u"Times", false, false, C::fcSerif},
      {u"Times-BoldItalic", u"Times", true, true, C::fcSerif},
      {u"ABCDEF+TimesNewRomanPS-BoldMT", u"TimesNewRoman", true, false, C::fcSerif},
      {u"Arial,Italic", u"Arial", false, true, C::fcSans},
      {u"Helvetica-Oblique", u"Helvetica", false, true, C::fcSans},
      {u"ArialBold", u"Arial", true, false, C::fcSans},
      {u"Courier-BoldOblique", u"Courier", true, true, C::fcMono},
      {u"CourierNew-WinCharSetFFFF", u"CourierNew", false, false, C::fcMono},
      {u"CMR10", u"CMR10", false, false, C::fcSerif},
      {u"CMBX12", u"CMBX12", true, false, C::fcSerif},
      {u"CMTI10", u"CMTI10", false, true, C::fcSerif},
      {u"CMTT10", u"CMTT10", false, false, C::fcMono},
      {u"CMSS10", u"CMSS10", false, false, C::fcSans},
      {u"LMRoman10-Bold", u"LMRoman10", true, false, C::fcSerif},
      {u"DejaVuSans-BoldOblique", u"DejaVuSans", true, true, C::fcSans},
      {u"Georgia", u"Georgia", false, false, C::fcSerif},
      {u"F1", u"F1", false, false, C::fcSans},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Name));
    const TkwFontNameParts parts = ParseFontName(c.Name);
    EXPECT_EQ(parts.Family, c.Family);
    EXPECT_EQ(parts.Bold, c.Bold);
    EXPECT_EQ(parts.Italic, c.Italic);
    EXPECT_EQ(parts.Class, c.Class);
  }
}

TEST(TkwMapFontTest, TrueTypeFontReplacement) {
  struct TCase {
    std::u16string_view Requested, Text, Expected;
  };
  const TCase cases[] = {
      {u"Courier", u"abc", u"Courier New"},
      {u"MS Sans Serif", u"abc", u"Arial"},
      {u"Arial", u"abc", u"Arial"},
      {u"Liberation Serif", u"abc", u"Liberation Serif"},
      // not installed: a face of the kind the name gives (sans when it gives none) that shows the text,
      // else the face for the text
      {u"No Such Family Qx", u"\u05D0\u05D1", u"Liberation Sans"},
      {u"No Such Family Qy", u"\u4E2D\u6587", u"Droid Sans Fallback"},
      {u"Times-Roman", u"abc", u"Times"},
      {u"TimesNewRomanPS-BoldItalicMT", u"abc", u"Liberation Serif"},
      {u"CMR10", u"abc", u"Liberation Serif"},
      {u"CourierNew-WinCharSetFFFF", u"abc", u"Liberation Mono"},
      // installed without TrueType outlines: its metric-compatible face
      {u"Nimbus Sans", u"abc", u"Liberation Sans"},
      {u"Nimbus Roman", u"abc", u"Liberation Serif"},
      // built-in encodings map to Unicode (before this call), shown with one face: Symbol's in a serif face
      // where it has the text
      {u"Symbol", u"\u03B1\u03B2\u03B3", u"Liberation Serif"},
      {u"Symbol", u"\u2200", u"DejaVu Sans"},
      {u"ZapfDingbats", u"4", u"DejaVu Sans"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Requested));
    TkwMapFont mapFont;
    Font font = MakeFont(c.Requested);
    EXPECT_EQ(mapFont.GetTrueTypeFont(c.Text, font).GetName(), c.Expected);
  }
}

// The font's pitch and family (what a PDF font's descriptor and widths tell) beside its name: they give the
// kind a name does not, and where the name gives it only by a style word ("Book", "Roman"); a name of a known
// kind keeps it whatever they say (writers set descriptor flags carelessly).
TEST(TkwMapFontTest, PitchAndFamilyDecideWhatTheNameLeavesOpen) {
  constexpr std::uint8_t kFixed = TMPF_FIXED_PITCH | FF_MODERN, kSans = 2 | FF_SWISS, kSerif = 2 | FF_ROMAN;
  struct TCase {
    std::u16string_view Requested;
    std::uint8_t PitchAndFamily;
    std::u16string_view Expected;
  };
  const TCase cases[] = {
      {u"QXTypist", kFixed, u"Liberation Mono"},
      {u"Avenir-Book", kFixed, u"Liberation Mono"},
      {u"QXGrotesk", kFixed, u"Liberation Sans"},  // "grotesk" says sans
      {u"Constantia,Bold", kFixed, u"Liberation Serif"},
      {u"Avenir-Book", kSans, u"Liberation Sans"},
      {u"Avenir-Roman", kSans, u"Liberation Sans"},
      {u"Avenir-Book", 0, u"Liberation Serif"},
      {u"Avenir-Book", kSerif, u"Liberation Serif"},
      {u"CenturySchoolbook", kSans, u"Liberation Serif"},
      {u"Garamond-Book", kSans, u"Liberation Serif"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Requested) + " " + std::to_string(c.PitchAndFamily));
    TkwMapFont mapFont;
    Font font = MakeFont(c.Requested);
    font.SetPitchAndFamily(c.PitchAndFamily);
    EXPECT_EQ(mapFont.GetTrueTypeFont(u"abc", font).GetName(), c.Expected);
  }
}

TEST(TkwMapFontTest, ReplacementIsRemembered) {
  TkwMapFont mapFont;
  Font hebrew = MakeFont(u"No Such Family Qz");
  EXPECT_EQ(mapFont.GetTrueTypeFont(u"\u05D0", hebrew).GetName(), u"Liberation Sans");
  // later text of another script gets the first answer, whatever its characters
  Font chinese = MakeFont(u"no such family qz");
  EXPECT_EQ(mapFont.GetTrueTypeFont(u"\u4E2D", chinese).GetName(), u"Liberation Sans");
  // so does a name that gave its weight and slant, which it gives again
  Font bold = MakeFont(u"Arial,BoldItalic");
  EXPECT_EQ(mapFont.GetTrueTypeFont(u"a", bold).GetName(), u"Arial");
  Font again = MakeFont(u"Arial,BoldItalic");
  EXPECT_EQ(mapFont.GetTrueTypeFont(u"a", again).GetStyle(), FontStyles({FontStyle::Bold, FontStyle::Italic}));
}

TEST(TkwMapFontTest, TrueTypeFamilies) {
  struct TCase {
    std::u16string_view Name;
    bool Expected;
  };
  const TCase cases[] = {{u"Arial", true},           {u"@Arial", true},       {u"Liberation Sans", true},
                         {u"Droid Sans Fallback", true}, {u"Symbol", false},  {u"ZapfDingbats", false},
                         {u"Nimbus Sans", false},    {u"No Such Family", false}};
  TkwMapFont mapFont;
  for (const TCase& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Name));
    EXPECT_EQ(mapFont.IsTrueTypeFamily(MakeFont(c.Name)), c.Expected);
  }
}

TEST(TkwMapFontTest, MappedFontIsFontconfigsTrueTypeChoice) {
  if (!HaveTool("fc-match")) GTEST_SKIP() << "fc-match is not installed";
  const std::u16string_view texts[] = {u"\u05D0\u05D1\u05D2", u"\u0627\u0644\u0639", u"\u4E2D\u6587",
                                       u"\u03B1\u03B2", u"\u2714", u"abc"};
  TkwMapFont mapFont;
  for (const std::u16string_view text : texts) {
    SCOPED_TRACE(Hex(text));
    const std::string expected = FcMatchTrueType(text);
    ASSERT_FALSE(expected.empty());
    const auto mapped = mapFont.GetMappedFont(text, MakeFont(u"Arial"));
    EXPECT_TRUE(mapFont.GetLastMappedFound());
    EXPECT_EQ(UnicodeToUTF8(mapped->GetName()), expected);
    EXPECT_EQ(mapped->GetHeight(), -1000);
  }
  // nothing to ask for: the default font
  const auto none = mapFont.GetMappedFont(u"\u200F\u0001", MakeFont(u"Arial"));
  EXPECT_FALSE(mapFont.GetLastMappedFound());
  EXPECT_EQ(*none, *TkwMapFont::NewDefaultFont());
}

TEST(TkwMapFontTest, CandidateLists) {
  TkwMapFont mapFont;
  const auto& installed = mapFont.GetSysFontList();
  ASSERT_FALSE(installed.empty());
  if (Fonts::IsFamilyAvailable(u"Arial Unicode MS")) {
    EXPECT_EQ(installed.back(), u"Arial Unicode MS");
  }

  mapFont.AddUsedFont(u"DejaVu Sans");
  mapFont.AddUsedFont(u"Liberation Sans");
  mapFont.AddUsedFont(u"DejaVu Sans");
  int index = 0;
  const Font font = MakeFont(u"Liberation Sans");
  // the most recent first; the requested face itself is passed over
  EXPECT_EQ(mapFont.GetNextFontFromUsedList(font, index)->GetName(), u"DejaVu Sans");
  EXPECT_EQ(index, 2);
  EXPECT_EQ(mapFont.GetNextFontFromUsedList(font, index)->GetName(), u"Arial");  // exhausted: as created

  int walk = 0;
  std::vector<UnicodeString> names;
  while (auto next = mapFont.GetNextInstalledFont(font, walk)) {
    names.push_back(next->GetName());
    EXPECT_EQ(next->GetHeight(), -1000);
    if (walk >= int(installed.size())) break;
  }
  for (const UnicodeString& name : names) {
    EXPECT_NE(name, u"DejaVu Sans");
    EXPECT_NE(name, u"Liberation Sans");
  }
  EXPECT_EQ(names.size(), installed.size() - 2);
}

TEST(TkwMapFontTest, SizesAndCoverage) {
  TkwMapFont mapFont;
  Font font = MakeFont(u"Arial");
  // the face's internal leading comes off the height; every height has its own entry
  const int heights[] = {18, 37, -16, 18, -16};
  for (const int height : heights) {
    SCOPED_TRACE(height);
    font.SetHeight(height);
    const int leading = Fonts::GetFace(font)->GetTextMetrics().tmInternalLeading;
    EXPECT_EQ(mapFont.GetFontSize(font), int(std::nearbyint((std::abs(height) - leading) * 0.75)));
  }

  EXPECT_TRUE(mapFont.IsLatinUnicodeRangePresent(MakeFont(u"Arial")));
  EXPECT_TRUE(mapFont.IsLatinUnicodeRangePresent(MakeFont(u"DejaVu Sans")));
  // a symbol face without Latin letters, where one is installed (any other name falls back to a Latin face)
  if (Fonts::GetFace(MakeFont(u"OpenSymbol"))->GetFamilyName() == u"OpenSymbol")
    EXPECT_FALSE(mapFont.IsLatinUnicodeRangePresent(MakeFont(u"OpenSymbol")));
}

TEST(TkwStringAnalyzerTest, EmptyTextCallsNothing) {
  EXPECT_TRUE(Analyze(u"", u"Arial").empty());
  TkwMapFont mapFont;
  TkwStringAnalyzer analyzer;
  analyzer.StringAnalyze(u"abc", TBiDiMode::bdLeftToRight, MakeFont(u"Arial"), {}, mapFont);
}

TEST(TkwStringAnalyzerTest, LatinTextInLatinFontIsOneSimpleRun) {
  const auto runs = Analyze(u"Hello, world \u00E9t\u00E9", u"Arial");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].Info.ScriptProcessingRequired);
  EXPECT_TRUE(runs[0].Glyphs.empty());
  EXPECT_EQ(runs[0].Info.MappedFontName, u"Arial");
  EXPECT_EQ(runs[0].LogClust, std::vector<std::uint16_t>(runs[0].Text.size(), 0));
  EXPECT_EQ(runs[0].Info.EndPos, int(runs[0].Text.size()));
}

// The visual order of the runs, as positions of the analysed text from left to right.
std::vector<int> VisualPositions(const std::vector<TRun>& runs) {
  std::vector<int> positions;
  for (const TRun& run : runs) {
    const bool rtl = run.Info.GlyphType.Contains(TkwGlyphType::gdRTL);
    for (int i = 0; i < run.Info.EndPos - run.Info.StartPos; ++i)
      positions.push_back(rtl ? run.Info.EndPos - 1 - i : run.Info.StartPos + i);
  }
  return positions;
}

std::vector<int> FribidiOrder(std::u16string_view text, bool rightToLeft) {
  char path[] = "/tmp/kw_fribidi_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  const std::string utf8 = UnicodeToUTF8(text) + "\n";
  const bool written = write(fd, utf8.data(), utf8.size()) == ssize_t(utf8.size());
  close(fd);
  std::vector<int> order;
  if (written) {
    std::istringstream numbers(
        RunCommand(std::string("fribidi --novisual --vtol ") + (rightToLeft ? "--rtl " : "--ltr ") + path));
    for (int n = 0; numbers >> n;) order.push_back(n);
  }
  unlink(path);
  return order;
}

// hb-shape's glyphs and clusters for the run on the face file its font leads to.
std::string HbShape(const TRun& run) {
  const FontMatch match = Fonts::Match(run.Info.MappedFontName, false, false);
  std::string unicodes;
  char buffer[16];
  for (const char16_t c : run.Text) {
    std::snprintf(buffer, sizeof buffer, "%sU+%04X", unicodes.empty() ? "" : ",", unsigned(c));
    unicodes += buffer;
  }
  const bool rtl = run.Info.GlyphType.Contains(TkwGlyphType::gdRTL);
  return RunCommand("hb-shape --no-glyph-names --no-positions --font-file='" + match.FileName +
                    "' --face-index=" + std::to_string(match.Index) + " --direction=" + (rtl ? "rtl" : "ltr") +
                    " --unicodes=" + unicodes + " 2>/dev/null");
}

std::string OurShape(const TRun& run) {
  std::string out = "[";
  std::vector<int> clusters(run.Glyphs.size(), -1);
  for (std::size_t p = run.LogClust.size(); p-- > 0;) clusters[run.LogClust[p]] = int(p);
  for (std::size_t i = 1; i < clusters.size(); ++i)  // further glyphs of a cluster follow its first
    if (clusters[i] < 0) clusters[i] = clusters[i - 1];
  for (std::size_t i = 0; i < run.Glyphs.size(); ++i) {
    if (i > 0) out += '|';
    out += std::to_string(run.Glyphs[i].FID) + '=' + std::to_string(clusters[i] < 0 ? 0 : clusters[i]);
  }
  return out + "]\n";
}

TEST(TkwStringAnalyzerTest, RunsFollowFribidiAndHarfBuzz) {
  if (!HaveTool("fribidi") || !HaveTool("hb-shape")) GTEST_SKIP() << "fribidi or hb-shape is not installed";
  struct TCase {
    std::u16string_view Text, Font;
    bool RightToLeft;
  };
  const TCase cases[] = {
      {u"abc \u05D0\u05D1\u05D2 (12) def", u"Arial", false},
      {u"\u05E9\u05DC\u05D5\u05DD [abc] 2024!", u"Arial", true},
      {u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 (123) \u0645\u0631\u062D\u0628\u0627", u"DejaVu Sans", true},
      {u"x \u0644\u0627 \u0628 y", u"DejaVu Sans", false},
      {u"\u03B1\u03B2\u03B3 Greek", u"Arial", false},
      {u"A\u4E2D\u6587B", u"Liberation Sans", false},
      {u"e\u0301 x", u"Arial", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Text));
    const auto runs = Analyze(c.Text, c.Font, c.RightToLeft);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(VisualPositions(runs), FribidiOrder(c.Text, c.RightToLeft));
    int position = 0;
    for (const TRun& run : runs) {
      SCOPED_TRACE(UnicodeToUTF8(run.Text));
      EXPECT_EQ(run.Count, int(runs.size()));
      EXPECT_EQ(run.Index, int(&run - runs.data()));
      EXPECT_EQ(run.Text, c.Text.substr(std::size_t(run.Info.StartPos), std::size_t(run.Info.EndPos - run.Info.StartPos)));
      if (!run.Info.ScriptProcessingRequired) continue;
      EXPECT_FALSE(run.Info.GlyphsMissing);
      EXPECT_EQ(OurShape(run), HbShape(run));
      ASSERT_EQ(run.Info.VisAttr.size(), run.Glyphs.size());
      for (const TkwGlyphInfo& glyph : run.Glyphs) {
        EXPECT_EQ(glyph.FPosition, position++);
        EXPECT_EQ(glyph.FFontName, run.Info.MappedFontName);
        EXPECT_EQ(glyph.FABCWidth.abcA + int(glyph.FABCWidth.abcB) + glyph.FABCWidth.abcC, glyph.FAdvWidth);
      }
      for (const std::uint16_t first : run.LogClust) {
        ASSERT_LT(first, run.Glyphs.size());
        EXPECT_TRUE(run.Info.VisAttr[first].Contains(TkwScriptVisAttr::svClusterStart));
      }
    }
  }
}

TEST(TkwStringAnalyzerTest, RunKinds) {
  // a right-to-left run makes the rest of the line shaped too
  auto runs = Analyze(u"\u05D0\u05D1 abc", u"Arial");
  ASSERT_GE(runs.size(), 2u);
  EXPECT_TRUE(runs[0].Info.GlyphType.Contains(TkwGlyphType::gdRTL));
  EXPECT_TRUE(runs[0].Info.GlyphType.Contains(TkwGlyphType::gdComplex));
  EXPECT_EQ(runs.back().Text, u"abc");
  EXPECT_TRUE(runs.back().Info.ScriptProcessingRequired);
  EXPECT_FALSE(runs.back().Info.GlyphType.Contains(TkwGlyphType::gdRTL));

  // Chinese in a Latin face: the face fontconfig proposes, and that face is tried first afterwards
  TkwMapFont mapFont;
  runs = Analyze(u"\u4E2D\u6587", u"Liberation Sans", false, &mapFont);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].Info.IsFontMapped);
  EXPECT_EQ(runs[0].Info.MappedFontName, u"Droid Sans Fallback");
  EXPECT_EQ(mapFont.GetAllUsedFonts().back(), u"Droid Sans Fallback");
  runs = Analyze(u"\u65E5\u672C", u"Liberation Serif", false, &mapFont);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Info.MappedFontName, u"Droid Sans Fallback");

  // a combining mark is shaped: one cluster, the mark on no advance of its own
  runs = Analyze(u"e\u0301", u"DejaVu Sans");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].Info.GlyphType.Contains(TkwGlyphType::gdComplex));
  EXPECT_EQ(runs[0].LogClust[0], runs[0].LogClust[1]);
}

// Symbol's serif letters and signs go in the serif face where it has the whole run, all else in the broad face.
TEST(TkwStringAnalyzerTest, SymbolFontsWriteUnicodeWithOneFace) {
  struct TCase {
    std::u16string_view Font, Text, Expected, Face;
  };
  const TCase cases[] = {{u"Symbol", u"abg", u"\u03B1\u03B2\u03B3", TkwMapFont::kSymbolSerifFace},
                         {u"Symbol", u"\uF061\uF0B7", u"\u03B1\u2022", TkwMapFont::kSymbolSerifFace},
                         {u"Symbol", u"\uF022\uF0C4", u"\u2200\u2297", TkwMapFont::kSymbolTextFace},
                         // signs and pieces the glyph list files as private-use characters
                         {u"Symbol", u"\uF0E2\uF0D3\uF0E4", u"\u00AE\u00A9\u2122", TkwMapFont::kSymbolSerifFace},
                         {u"Symbol", u"\uF0E6\uF0E7\uF0E8\uF0BE\uF0BD", u"\u239B\u239C\u239D\u2500\u2502",
                          TkwMapFont::kSymbolTextFace},
                         {u"ZapfDingbats", u"4", u"\u2714", TkwMapFont::kSymbolTextFace},
                         {u"@ZapfDingbats", u"\uF034", u"\u2714", TkwMapFont::kSymbolTextFace},
                         {u"Monotype Sorts", u"\uF034n", u"\u2714\u25A0", TkwMapFont::kSymbolTextFace},
                         // the signs of the Wingdings fonts, not the letters of their codes
                         {u"Wingdings", u"\uF0D8\uF0A7\u00A8", u"\u27A2\u25AA\u25FB", TkwMapFont::kSymbolTextFace},
                         {u"Wingdings 2", u"\uF098", u"\u25CF", TkwMapFont::kSymbolTextFace},
                         {u"Wingdings 3", u"\uF075", u"\u25B6", TkwMapFont::kSymbolTextFace}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(UnicodeString(c.Font) + u" " + UnicodeString(c.Expected)));
    const auto runs = Analyze(c.Text, c.Font);
    UnicodeString text;
    for (const TRun& run : runs) {
      text += run.Text;
      EXPECT_EQ(run.Info.MappedFontName, c.Face);
      EXPECT_FALSE(run.Info.GlyphsMissing);
      for (const TkwGlyphInfo& glyph : run.Glyphs) EXPECT_NE(glyph.FID, 0);
    }
    EXPECT_EQ(text, c.Expected);
  }
  EXPECT_FALSE(TkwMapFont::SymbolTextToUnicode(u"Webdings", u"abc").has_value());
  // A sign outside the basic plane takes two units.
  EXPECT_EQ(TkwMapFont::SymbolTextToUnicode(u"Wingdings", u"a%"), u"\u264B\U0001F514");
}

TEST(TkwStringAnalyzerTest, RunNoFaceShowsIsKeptWithNotdef) {
  // Cuneiform: no installed face has it; the characters stay with the last candidate's glyphs
  const std::u16string text = u"ab \U00012000\U00012001";
  const auto runs = Analyze(text, u"Arial", true);
  UnicodeString seen;
  bool missing = false;
  for (const TRun& run : runs) {
    seen += run.Text;
    if (!run.Info.GlyphsMissing) continue;
    missing = true;
    EXPECT_TRUE(run.Info.ScriptProcessingRequired);
    ASSERT_FALSE(run.Glyphs.empty());
    EXPECT_EQ(run.Glyphs[0].FID, 0);
    EXPECT_EQ(run.LogClust.size(), run.Text.size());
  }
  EXPECT_TRUE(missing);
  EXPECT_EQ(seen.size(), text.size());
}

}  // namespace
}  // namespace kw::writer
