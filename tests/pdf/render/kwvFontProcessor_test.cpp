/*
 * Checks a font processor that turns glyphs into flat lists of outline records and reports font
 * metrics, together with the FreeType face cache used for fonts. Expected values come from outside
 * the program: a Python script built on fontTools is run through a shell pipe, and fc-query
 * supplies the names. Outlines from both sides are converted to contours and brought to one normal
 * form before they are compared with tolerances for hinting. Namespace-scope objects write a
 * private fontconfig configuration before main and remove it at exit, so their order of
 * declaration matters. Tests needing fontTools skip themselves without it, while the others rely
 * on fixed numbers or compare the processor with itself.
 */
#include "kwvFontProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include "Fonts.h"

namespace kw {
namespace {

// Ends in a slash, so a fixture's file name is appended directly. The literals are joined at
// compile time, which requires the macro to expand to a string literal.
const std::string kDataDir = KW_TEST_DATA_DIR "/pdf/render/";
const std::string kOracle = KW_TEST_DATA_DIR "/../pdf/render/fonttools_oracle.py";
const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const std::string kNimbusRomanT1 = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
const std::string kNimbusRomanItalicT1 = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Italic.t1";
const std::string kNimbusSansOtf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const std::string kNimbusRomanItalicOtf = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf";
const std::string kDroidFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// The installed-font tests find the collection fixture through fontconfig: point it at a configuration
// that adds the fixture folder to the system's fonts, before anything loads fontconfig.
const std::filesystem::path kFontConfigDir =
    std::filesystem::temp_directory_path() / ("kw_font_processor_" + std::to_string(::getpid()));
// Runs during static initialisation, in order of declaration within this source, so kDataDir and
// kFontConfigDir must stay above it. The process id in the folder name keeps test processes
// running at the same time apart.
const bool kFontConfigReady = [] {
  const auto& dir = kFontConfigDir;
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so it is flushed and closed at the end of this statement. The file
  // is therefore complete on disk before the environment variable points to it.
  std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                    << "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                                    << "<dir>" << kDataDir << "</dir>\n<cachedir>" << (dir / "cache").string()
                                    << "</cachedir>\n</fontconfig>\n";
  ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
  return true;
}();
// Made after the configuration, so gone after every font user made later: the folder goes at exit.
const struct TRemoveFontConfigDir {
  // Removal goes through the error_code overload, so a folder that cannot be deleted is ignored.
  // An exception leaving a destructor at exit would end the process.
  ~TRemoveFontConfigDir() {
    std::error_code error;
    std::filesystem::remove_all(kFontConfigDir, error);
  }
} kRemoveFontConfigDir;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A file that cannot be opened gives an empty vector and no error. A missing font therefore shows
// up later, as a failed lookup, unless the test checks Exists first.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the command's standard output. Error output is dropped and the exit status is ignored,
// so a command that fails looks like one that printed nothing; callers must check that the text
// holds what they need.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The static is initialised at the first call, so Python starts once per process. A missing
// interpreter or module leaves the output empty, which differs from "1\n" and gives false.
bool HaveFontTools() {
  static const bool have = Run("/usr/bin/python3 -c 'import fontTools; print(1)'") == "1\n";
  return have;
}

// The first word of the arguments selects the report: "outline", "kern" or "metrics". An
// unsuccessful run comes back as an empty string.
std::string Oracle(const std::string& arguments) { return Run("/usr/bin/python3 " + kOracle + " " + arguments); }

// A processor over the program's bytes, as the rendering device makes it.
std::unique_ptr<TkwFontProcessor> FromBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t encoding = 0) {
  // The stream is local and is gone when this function returns, so the processor has to work from
  // its own copy of the program.
  MemoryStream stream{std::span<const std::uint8_t>(bytes)};
  stream.Seek(0, SeekOrigin::End);  // the constructor copies from the start whatever the position
  // Starts at a value other than the expected 0, so a constructor that never sets it is noticed.
  // The stream constructor gives 0 even for bytes that are no font; such programs fail at the
  // glyph lookups instead.
  std::uint8_t error = 255;
  auto processor = std::make_unique<TkwFontProcessor>(stream, 12, 96, 96, error);
  EXPECT_EQ(error, 0);
  processor->SetEncodingType(encoding);
  return processor;
}

// --- outlines in a comparable form ---

struct Segment {
  // Decides how many values Points holds: 2 for a line, 4 for a quadratic and 6 for a cubic curve.
  char Kind;  // 'L', 'Q', 'C'
  std::vector<double> Points;  // the control points and the end, x y pairs
};

// The opening move is kept as the start point and is not a segment, so a contour made of a move
// alone has an empty list.
struct Contour {
  double StartX = 0, StartY = 0;
  std::vector<Segment> Segments;
};

// Closes every contour with a line back to its start and drops lines of no length, so explicit and implicit
// closing compare equal.
void Normalise(std::vector<Contour>& contours) {
  // Walks each contour with (x, y) as the end of the last kept segment. For example, a start at
  // (0,0) with lines to (10,0) and (10,10) gains a line to (0,0); if that line was already there,
  // nothing is added. Both forms end up with the same three segments.
  for (Contour& c : contours) {
    double x = c.StartX, y = c.StartY;
    std::vector<Segment> kept;
    for (const Segment& s : c.Segments) {
      const double endX = s.Points[s.Points.size() - 2], endY = s.Points.back();
      // A dropped line leaves x and y alone, so the next segment is measured from the last kept
      // point. Only lines are dropped: a curve may end where it began and still enclose an area.
      if (s.Kind == 'L' && std::abs(endX - x) < 1e-3 && std::abs(endY - y) < 1e-3) continue;
      kept.push_back(s);
      x = endX;
      y = endY;
    }
    // Uses the same tolerance as the dropping of lines, so a contour that returns to within a
    // thousandth of its start counts as closed and gets no tiny extra line.
    if (std::abs(x - c.StartX) >= 1e-3 || std::abs(y - c.StartY) >= 1e-3)
      kept.push_back({'L', {c.StartX, c.StartY}});
    c.Segments = std::move(kept);
  }
  // Contours that draw nothing disappear here. SameOutline depends on this, as its search for a
  // matching rotation cannot succeed on a contour without segments.
  std::erase_if(contours, [](const Contour& c) { return c.Segments.empty(); });
}

// Reads the processor's flat list, in which each record is a command followed by its x y pairs: 1
// moves, 2 draws a line, 3 a quadratic and 4 a cubic curve. There are no separators, so one wrong
// record length would misread everything after it.
std::vector<Contour> FromPointsList(const TkwPointsList& points) {
  std::vector<Contour> contours;
  std::size_t i = 0;
  while (i < points.size()) {
    const int command = static_cast<int>(points[i]);
    // A quadratic has one control point and an end, a cubic two control points and an end, and the
    // other commands a single point. A cubic thus takes 1 + 2 * 3 = 7 entries.
    const std::size_t pairs = command == 3 ? 2 : command == 4 ? 3 : 1;
    std::vector<double> values(points.begin() + i + 1, points.begin() + i + 1 + 2 * pairs);
    // A move opens a contour, and a drawing command before the first move is dropped. The string
    // maps the command to its letter by index: 2 is L, 3 is Q and 4 is C, with the question marks
    // filling places 0 and 1.
    if (command == 1)
      contours.push_back({values[0], values[1], {}});
    else if (!contours.empty())
      contours.back().Segments.push_back({"??LQC"[command], values});
    i += 1 + 2 * pairs;
  }
  Normalise(contours);
  return contours;
}

// Parses the oracle's text, one command per line: a letter followed by its numbers. Lines with
// another letter are ignored, and empty text gives no contours, so callers must tell that apart
// from a real match.
std::vector<Contour> FromOracle(const std::string& text) {
  std::vector<Contour> contours;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    // Stays 0 on a blank line, where the extraction finds no character, so such a line matches no
    // command.
    char kind = 0;
    in >> kind;
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    if (kind == 'M')
      contours.push_back({values[0], values[1], {}});
    else if ((kind == 'L' || kind == 'Q' || kind == 'C') && !contours.empty())
      contours.back().Segments.push_back({kind, values});
  }
  Normalise(contours);
  return contours;
}

// FreeType hints at the default load flags: points move vertically towards the pixel grid (by up to about
// a pixel and a half where a program's instructions snap a whole zone), horizontally they stay within
// FreeType's 1/64 rounding.
::testing::AssertionResult SameOutline(const std::vector<Contour>& actual, const std::vector<Contour>& expected) {
  // The horizontal tolerance is two steps of 1/64 pixel, the vertical one is far wider because
  // hinting moves points that way. Both lists must already have gone through Normalise, or
  // differences in closing would count as differences in shape.
  constexpr double kToleranceX = 1.0 / 32, kToleranceY = 1.5;
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << actual.size() << " contours, expected " << expected.size();
  // Contours are paired by position, so their order must agree on both sides. Only the starting
  // point within a contour may differ.
  for (std::size_t c = 0; c < actual.size(); ++c) {
    const auto& a = actual[c].Segments;
    const auto& e = expected[c].Segments;
    if (a.size() != e.size())
      return ::testing::AssertionFailure() << "contour " << c << ": " << a.size() << " segments, expected " << e.size();
    // The same cycle of segments, whichever point the contour starts at.
    bool found = false;
    // Tries each rotation of the expected segments. With A B C against C A B, shift 1 matches: A
    // meets entry 1, B entry 2, and C wraps round to entry 0. A contour traced in the opposite
    // direction is not accepted.
    for (std::size_t shift = 0; shift < e.size() && !found; ++shift) {
      found = true;
      for (std::size_t s = 0; s < a.size() && found; ++s) {
        const Segment& x = a[s];
        const Segment& y = e[(s + shift) % e.size()];
        // Kind and length are compared before the values, so the loop below never reads past the
        // shorter list. Values at even positions are x and those at odd positions are y, which
        // selects the tolerance.
        found = x.Kind == y.Kind && x.Points.size() == y.Points.size();
        for (std::size_t p = 0; found && p < x.Points.size(); ++p)
          found = std::abs(x.Points[p] - y.Points[p]) <= (p % 2 == 0 ? kToleranceX : kToleranceY);
      }
    }
    if (!found) return ::testing::AssertionFailure() << "contour " << c << " differs";
  }
  return ::testing::AssertionSuccess();
}

// Steps from record to record by full length: 5 entries for a quadratic, 7 for a cubic and 3 for
// the rest. Counting command 1 gives the number of contours, before any normalising.
int CountRecords(const TkwPointsList& points, int command) {
  int count = 0;
  for (std::size_t i = 0; i < points.size(); i += points[i] == 3 ? 5 : points[i] == 4 ? 7 : 3)
    count += points[i] == command;
  return count;
}

// --- outlines against fontTools ---

TEST(TkwFontProcessorTest, OutlinesMatchFontTools) {
  if (!HaveFontTools()) GTEST_SKIP() << "fontTools (python3-fonttools) not available";
  // Type decides whether Code or Name selects the glyph. Key must name the same glyph for the
  // oracle, because nothing ties the two together except the table row.
  struct TCase {
    std::string File;
    TGlyphType Type;
    std::uint32_t Code;
    std::string Name;
    std::uint32_t Encoding;
    std::string Key;  // the oracle's glyph key
    // The TrueType rows with 1 make sure that quadratic curves are not turned into cubics, and the
    // PostScript rows with -1 that cubic programs give no quadratics.
    int QuadraticRecords;  // -1: none expected, 1: some expected, 0: not checked
  };
  const std::string d = kDataDir;
  const TCase cases[] = {
      {kLiberationSans, TGlyphType::CharCode, 'B', "", 0, "code:0x42:0", 1},
      {kLiberationSans, TGlyphType::CharCode, 'g', "", kEncodingUnicode, "code:0x67:unic", 1},
      {kLiberationSans, TGlyphType::CharCode, 0x8E, "", kEncodingAppleRoman, "code:0x8E:armn", 1},  // e acute
      {kLiberationSans, TGlyphType::GlyphName, 0, "ampersand", 0, "name:ampersand", 1},
      {kLiberationSans, TGlyphType::GlyphIndex, 0, "", 0, "gid:0", 0},
      {kLiberationSerif, TGlyphType::CharCode, 'Q', "", 0, "code:0x51:0", 1},
      {kNimbusRomanT1, TGlyphType::GlyphName, 0, "a", 0, "name:a", -1},
      {kNimbusRomanT1, TGlyphType::GlyphName, 0, "ampersand", 0, "name:ampersand", -1},
      {kNimbusSansOtf, TGlyphType::CharCode, 'S', "", 0, "code:0x53:0", -1},
      {kDroidFallback, TGlyphType::CharCode, 0x4E2D, "", kEncodingUnicode, "code:0x4E2D:unic", 0},
      {kDroidFallback, TGlyphType::CharCode, 0x6C34, "", 0, "code:0x6C34:0", 1},
      {d + "cid_cff_15.cid", TGlyphType::GlyphIndex, 3, "", 0, "cid:3", -1},
      {d + "cid_cff_15.cid", TGlyphType::GlyphIndex, 20, "", 0, "cid:20", -1},
      {d + "mmtype1_321.cff", TGlyphType::GlyphName, 0, "ampersand", 0, "name:ampersand", -1},
      {d + "complex_ttf_font_10.ttf", TGlyphType::GlyphIndex, 5, "", 0, "gid:5", 0},
      {d + "complex_ttf_font_14.ttf", TGlyphType::GlyphIndex, 9, "", 0, "gid:9", 0},
      {d + "TrueType_without_cmap_1.ttf", TGlyphType::GlyphIndex, 81, "", 0, "gid:81", 0},
      // Without a cmap FreeType maps Unicode through the glyph names.
      {d + "TrueType_without_cmap_1.ttf", TGlyphType::CharCode, 'n', "", 0, "name:n", 0},
      {d + "two_cmaps.ttf", TGlyphType::CharCode, 0xF042, "", 0, "code:0xF042:0", 1},
  };
  // The oracle call below has the same size written into its argument string, so the two must
  // change together.
  constexpr unsigned kSize = 50;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File + " " + c.Key);
    if (!Exists(c.File)) {
      // A missing font fails the test but lets the remaining rows run, whereas the assertions
      // further down end the whole test at the first bad row.
      ADD_FAILURE() << "missing font " << c.File;
      continue;
    }
    auto processor = FromBytes(ReadFile(c.File), c.Encoding);
    TkwGlyphOutline glyph;
    ASSERT_EQ(processor->DecomposeOutlineGlyph(c.Type, c.Code, c.Name, kSize, glyph), 0);
    const std::vector<Contour> expected = FromOracle(Oracle("outline " + c.File + " 50 " + c.Key));
    // If the oracle failed, its output would be empty and could compare equal to an empty outline.
    // This check rules that out.
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(SameOutline(FromPointsList(glyph.Points), expected));
    if (c.QuadraticRecords > 0) {
      EXPECT_GT(CountRecords(glyph.Points, 3), 0) << "quadratics are kept";
    } else if (c.QuadraticRecords < 0) {
      EXPECT_EQ(CountRecords(glyph.Points, 3), 0);
    }
  }
}

// --- glyph lookup ---

TEST(TkwFontProcessorTest, GlyphLookupResults) {
  const std::string d = kDataDir;
  // FreeType's own error, expected where an index is out of range or a map cannot be selected. The
  // other failing rows expect 25, the result for a code or name that leads to no glyph.
  constexpr int kInvalidArgument = FT_Err_Invalid_Argument;
  struct TCase {
    const char* What;
    std::string File;
    std::uint32_t Encoding;
    TGlyphType Type;
    std::uint32_t Code;
    std::string Name;
    int Result;
  };
  // Encoding 0 lets a code be searched in the maps one after another, while a given encoding
  // limits the search. So 0xF042 in two_cmaps.ttf is found with 0 and with the symbol encoding,
  // but not with Apple Roman. In varsel.ttf, A is found before the variation map is reached; B is
  // not, and the search ends with FreeType's error.
  const TCase cases[] = {
      {"a code no map has", kLiberationSans, 0, TGlyphType::CharCode, 0xE000, "", 25},
      {"a name the font lacks", kLiberationSans, 0, TGlyphType::GlyphName, 0, "no.such.glyph", 25},
      {"a Mac Roman code", kLiberationSans, kEncodingAppleRoman, TGlyphType::CharCode, 0x8E, "", 0},
      {"armn on a face without a Mac map", kDroidFallback, kEncodingAppleRoman, TGlyphType::CharCode, 'A', "", 25},
      {"the same code through any map", kDroidFallback, 0, TGlyphType::CharCode, 0x4E2D, "", 0},
      {"index 0 loads .notdef", kLiberationSans, 0, TGlyphType::GlyphIndex, 0, "", 0},
      {"an index past the glyphs", kLiberationSans, 0, TGlyphType::GlyphIndex, 100000, "", kInvalidArgument},
      {"a name-less code of a face without a cmap", d + "TrueType_without_cmap_1.ttf", 0, TGlyphType::CharCode, 0x4E2D, "", 25},
      {"the first map's code", d + "two_cmaps.ttf", 0, TGlyphType::CharCode, 0x41, "", 0},
      {"a code only the second map has", d + "two_cmaps.ttf", 0, TGlyphType::CharCode, 0xF042, "", 0},
      {"a symbol code before its 0xF000 retry", d + "two_cmaps.ttf", 0, TGlyphType::CharCode, 0x42, "", 25},
      {"armn skips the symbol map", d + "two_cmaps.ttf", kEncodingAppleRoman, TGlyphType::CharCode, 0xF042, "", 25},
      {"symb searches the symbol map", d + "two_cmaps.ttf", kEncodingMsSymbol, TGlyphType::CharCode, 0xF042, "", 0},
      {"found before the variation map", d + "varsel.ttf", 0, TGlyphType::CharCode, 'A', "", 0},
      {"a variation map cannot be made current", d + "varsel.ttf", 0, TGlyphType::CharCode, 'B', "", kInvalidArgument},
      {"by name in a Type 1 program", kNimbusRomanT1, 0, TGlyphType::GlyphName, 0, "germandbls", 0},
      {"a CID beyond the program", d + "cid_cff_15.cid", 0, TGlyphType::GlyphIndex, 5000, "", kInvalidArgument},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto processor = FromBytes(ReadFile(c.File), c.Encoding);
    TkwGlyphOutline glyph;
    EXPECT_EQ(processor->DecomposeOutlineGlyph(c.Type, c.Code, c.Name, 50, glyph), c.Result);
    // The outline is examined only after a success; what a failed call leaves in it is not checked
    // here.
    if (c.Result == 0) {
      EXPECT_FALSE(glyph.Points.empty());
    }
  }
}

// The processor does not add 0xF000 to a code by itself. Code 0x42 fails, and the caller's second
// attempt with 0x42 + 0xF000 = 0xF042 reaches the glyph that index 2 loads directly. The points
// may be compared exactly because face and size are the same.
TEST(TkwFontProcessorTest, SymbolRetryFindsTheSameGlyphAsTheSymbolCode) {
  auto processor = FromBytes(ReadFile(kDataDir + "two_cmaps.ttf"));
  TkwGlyphOutline byCode, byIndex;
  ASSERT_EQ(processor->DecomposeOutlineGlyph(TGlyphType::CharCode, 0x42, {}, 50, byCode), 25);
  ASSERT_EQ(processor->DecomposeOutlineGlyph(TGlyphType::CharCode, 0x42 + 0xF000, {}, 50, byCode), 0);
  ASSERT_EQ(processor->DecomposeOutlineGlyph(TGlyphType::GlyphIndex, 2, {}, 50, byIndex), 0);  // B
  EXPECT_EQ(byCode.Points, byIndex.Points);
}

TEST(TkwFontProcessorTest, UnreadableProgramsFailEveryGlyphWithoutCallback) {
  const std::vector<std::vector<std::uint8_t>> programs = {{}, {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}};
  // One program is empty and the other holds ten bytes of plain text. The trace shows the length,
  // which tells the two apart in a failure message.
  for (const auto& bytes : programs) {
    SCOPED_TRACE(bytes.size());
    auto processor = FromBytes(bytes);
    int calls = 0;
    const TkwGlyphCallback count = [&](TkwFontProcessor&, const TkwGlyphOutline&) { ++calls; };
    TPointF pen{10, 20};
    EXPECT_EQ(processor->DecomposeOutlineGlyph(u"A", TGlyphType::CharCode, 50, true, pen, count), 25);
    EXPECT_EQ(processor->DecomposeOutlineGlyph(u"A", TGlyphType::GlyphName, 50, true, pen, count), 25);
    // Only "not 0" is required for an index, unlike the fixed 25 for codes and names above.
    EXPECT_NE(processor->DecomposeOutlineGlyph(u"A", TGlyphType::GlyphIndex, 50, true, pen, count), 0);
    EXPECT_EQ(calls, 0);
    // A failed glyph must leave the pen where it was, or the text after it would be shifted.
    EXPECT_EQ(pen.X, 10);
    EXPECT_EQ(processor->GetTextWidth(u"AB"), 0);
  }
}

// Accented glyphs of this program are a base and an accent composed by the four-argument "endchar".
TEST(TkwFontProcessorTest, EndcharComposesBaseAndAccent) {
  auto processor = FromBytes(ReadFile(kDataDir + "endchar_24.cff"));
  // Counts the contours of a named glyph by its move records. It returns a value, so it can use
  // only the EXPECT form: the ASSERT macros need a function returning void.
  const auto contours = [&](const char* name) {
    TkwGlyphOutline glyph;
    EXPECT_EQ(processor->DecomposeOutlineGlyph(TGlyphType::GlyphName, 0, name, 50, glyph), 0) << name;
    return CountRecords(glyph.Points, 1);
  };
  struct TCase { const char *Accented, *Base, *Accent; };
  for (const TCase& c : {TCase{"Aacute", "A", "acute"}, TCase{"eacute", "e", "acute"},
                         TCase{"udieresis", "u", "dieresis"}, TCase{"ntilde", "n", "tilde"}}) {
    SCOPED_TRACE(c.Accented);
    const int base = contours(c.Base), accent = contours(c.Accent);
    EXPECT_GT(base, 0);
    EXPECT_GT(accent, 0);
    // Composing must keep the contours of both parts, neither merging nor losing one. A base of
    // two contours and an accent of one must give three.
    EXPECT_EQ(contours(c.Accented), base + accent);
  }
}

// --- positions and kerning ---

std::vector<double> Xs(const TkwPointsList& points) {
  std::vector<double> xs;
  // Collects the x of every pair, control points included, using the same record lengths as
  // FromPointsList. A quadratic at index i contributes entries i + 1 and i + 3.
  for (std::size_t i = 0; i < points.size();) {
    const std::size_t pairs = points[i] == 3 ? 2 : points[i] == 4 ? 3 : 1;
    for (std::size_t p = 0; p < pairs; ++p) xs.push_back(points[i + 1 + 2 * p]);
    i += 1 + 2 * pairs;
  }
  return xs;
}

TEST(TkwFontProcessorTest, KerningShiftsTheSecondGlyphOfAPair) {
  if (!HaveFontTools()) GTEST_SKIP() << "fontTools (python3-fonttools) not available";
  // Prints the pair's kerning in font units, then the units per em. A value of -152 with 2048
  // units gives -152 * 50 / 2048 = -3.7, so the second glyph is expected 4 whole pixels to the
  // left.
  std::istringstream kern(Oracle("kern " + kLiberationSans + " A V"));
  double value = 0, unitsPerEm = 0;
  kern >> value >> unitsPerEm;
  // Also catches an oracle that printed nothing, since the value then stays 0.
  ASSERT_NE(value, 0) << "the fixture pair must be kerned";
  // Kerning in whole pixels at the size.
  const double expected = std::nearbyint(value * 50 / unitsPerEm);

  auto processor = FromBytes(ReadFile(kLiberationSans));
  std::vector<TkwPointsList> seen;
  const TkwGlyphCallback keep = [&](TkwFontProcessor&, const TkwGlyphOutline& g) { seen.push_back(g.Points); };
  TPointF pen{};
  // Resets the pen before each glyph, so any difference between two outlines of V comes from
  // kerning and not from the position. The assertion leaves only this lambda; the count of six
  // outlines further down stops the test if a call failed.
  const auto draw = [&](const char16_t* text, bool kerning) {
    pen = {};
    ASSERT_EQ(processor->DecomposeOutlineGlyph(text, TGlyphType::CharCode, 50, kerning, pen, keep), 0);
  };
  draw(u"V", false);  // plain V
  draw(u"A", true);
  draw(u"V", true);   // after A: kerned
  draw(u"V", true);   // after V: the pair V V is not kerned and the last glyph's kerning is gone
  draw(u"A", false);
  draw(u"V", false);  // kerning off
  // The outlines are used by index: 0 is the plain V, 2 the V kerned after A, 3 the V after
  // another V, and 5 the V after A with kerning off.
  ASSERT_EQ(seen.size(), 6u);
  const std::vector<double> plain = Xs(seen[0]);
  const std::vector<double> kerned = Xs(seen[2]);
  ASSERT_EQ(kerned.size(), plain.size());
  // Each x must move by the same amount, control points included. The shift is a whole number of
  // pixels, so no extra rounding is allowed for.
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_DOUBLE_EQ(kerned[i], plain[i] + expected);
  EXPECT_EQ(seen[3], seen[0]);
  EXPECT_EQ(seen[5], seen[0]);
}

TEST(TkwFontProcessorTest, MetricsProbesLeaveNoGlyphToKernAgainst) {
  // Reading the metrics decomposes "H" and "1"; the pair "1" "1" is kerned in this font.
  std::uint8_t error = 255;
  // The file constructor reads the metrics and so has already decomposed "1" once. If that glyph
  // were remembered, the first "1" drawn below would be kerned against it.
  TkwFontProcessor fromFile(kLiberationSans, 50, 72, 72, error);
  ASSERT_EQ(error, 0);
  // The stream constructor reads no metrics, so its first "1" is the unkerned reference for the
  // processor made from the file.
  auto fromBytes = FromBytes(ReadFile(kLiberationSans));
  std::vector<TkwPointsList> seen;
  const TkwGlyphCallback keep = [&](TkwFontProcessor&, const TkwGlyphOutline& g) { seen.push_back(g.Points); };
  TPointF pen{};
  ASSERT_EQ(fromFile.DecomposeOutlineGlyph(u"1", TGlyphType::CharCode, 50, true, pen, keep), 0);
  pen = {};
  ASSERT_EQ(fromBytes->DecomposeOutlineGlyph(u"1", TGlyphType::CharCode, 50, true, pen, keep), 0);
  pen = {};
  // Draws a second "1" on the same processor. This shows that the pair really is kerned; otherwise
  // the equality of the first two outlines would prove nothing.
  ASSERT_EQ(fromBytes->DecomposeOutlineGlyph(u"1", TGlyphType::CharCode, 50, true, pen, keep), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_NE(seen[2], seen[1]) << "the second 1 of a pair is kerned";
}

TEST(TkwFontProcessorTest, SizeChangesRescaleTheKeptFace) {
  auto processor = FromBytes(ReadFile(kLiberationSerif));
  // The sizes go 50, 100 and back to 50 on one processor. The last outline must equal the first
  // exactly, so nothing of the larger size may remain in the face.
  TkwGlyphOutline first, larger, again;
  ASSERT_EQ(processor->DecomposeOutlineGlyph(TGlyphType::CharCode, 'R', {}, 50, first), 0);
  ASSERT_EQ(processor->DecomposeOutlineGlyph(TGlyphType::CharCode, 'R', {}, 100, larger), 0);
  ASSERT_EQ(processor->DecomposeOutlineGlyph(TGlyphType::CharCode, 'R', {}, 50, again), 0);
  EXPECT_EQ(again.Points, first.Points);
  // Advances are rounded at each size separately, so the larger one need not be exactly twice the
  // smaller.
  EXPECT_NEAR(larger.AdvanceX, 2 * first.AdvanceX, 1.0);
  const std::vector<double> xs = Xs(again.Points);
  // The box belongs to the glyph decomposed last and spans control points as well as points on the
  // curve, which is why all values of Xs take part. Its right edge is rounded up to a whole pixel.
  EXPECT_EQ(processor->GetCBox().Right, std::ceil(*std::max_element(xs.begin(), xs.end())));
}

TEST(TkwFontProcessorTest, PenPositionsOfTheOverloads) {
  auto processor = FromBytes(ReadFile(kLiberationSans));
  TkwGlyphOutline a, b;
  // These two outlines are made without a pen, at the origin. They serve as the unshifted
  // references for all the overloads below.
  ASSERT_EQ(processor->DecomposeOutlineGlyph(TGlyphType::CharCode, 'A', {}, 50, a), 0);
  ASSERT_EQ(processor->DecomposeOutlineGlyph(TGlyphType::CharCode, 'B', {}, 50, b), 0);
  ASSERT_GT(a.AdvanceX, 0);

  std::vector<TkwGlyphOutline> seen;
  const TkwGlyphCallback keep = [&](TkwFontProcessor&, const TkwGlyphOutline& g) { seen.push_back(g); };
  // Takes the list by value, so the references stay unchanged. It moves every pair, control points
  // included, and leaves the command entries alone.
  const auto shifted = [](TkwPointsList points, double dx, double dy) {
    for (std::size_t i = 0; i < points.size();) {
      const std::size_t pairs = points[i] == 3 ? 2 : points[i] == 4 ? 3 : 1;
      for (std::size_t p = 0; p < pairs; ++p) {
        points[i + 1 + 2 * p] += dx;
        points[i + 2 + 2 * p] += dy;
      }
      i += 1 + 2 * pairs;
    }
    return points;
  };

  // Single glyph: placed at the pen, which moves on by the advance.
  TPointF pen{100, 7};
  // This overload draws one glyph per call: of "AB" only the A is drawn and only its advance is
  // added to the pen.
  ASSERT_EQ(processor->DecomposeOutlineGlyph(u"AB", TGlyphType::CharCode, 50, false, pen, keep), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Points, shifted(a.Points, 100, 7));
  EXPECT_EQ(pen.X, 100 + a.AdvanceX);
  EXPECT_EQ(pen.Y, 7);

  // Text along the running line: a second call continues where the first ended.
  seen.clear();
  // Without a pen argument the processor keeps the position itself between calls. It still starts
  // at 0 here, so the earlier call with its own pen did not move that line.
  ASSERT_EQ(processor->DecomposeOutlineGlyph(u"A", TGlyphType::CharCode, 50, false, keep), 0);
  ASSERT_EQ(processor->DecomposeOutlineGlyph(u"B", TGlyphType::CharCode, 50, false, keep), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Points, a.Points);
  EXPECT_EQ(seen[1].Points, shifted(b.Points, a.AdvanceX, 0));

  // Text from a pen: each glyph at the running pen, which ends after the last advance.
  seen.clear();
  pen = {5, 3};
  ASSERT_EQ(processor->DecomposeOutlineGlyph(u"AB", 50, pen, keep), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].Points, shifted(b.Points, 5 + a.AdvanceX, 3));
  // The outline also carries the position it was placed at, which is the pen before the glyph's
  // own advance is added.
  EXPECT_EQ(seen[1].Pen, (TPointF{5 + a.AdvanceX, 3}));
  EXPECT_EQ(pen.X, 5 + a.AdvanceX + b.AdvanceX);

  // A glyph that fails is skipped; the last glyph's result is returned; empty text returns 0.
  seen.clear();
  pen = {};
  // The second character has no glyph, so the call returns 25 although A was drawn. In the reverse
  // order further down the result is 0: a caller cannot learn from it that an earlier glyph was
  // skipped.
  EXPECT_EQ(processor->DecomposeOutlineGlyph(u"A\uE000", 50, pen, keep), 25);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(processor->DecomposeOutlineGlyph(u"\uE000A", 50, pen, keep), 0);
  EXPECT_EQ(processor->DecomposeOutlineGlyph(u"", 50, pen, keep), 0);
}

TEST(TkwFontProcessorTest, TextByGlyphNames) {
  auto processor = FromBytes(ReadFile(kNimbusRomanT1));
  std::vector<TkwGlyphOutline> seen;
  const TkwGlyphCallback keep = [&](TkwFontProcessor&, const TkwGlyphOutline& g) { seen.push_back(g); };
  TPointF pen{};
  // The whole text is one name for a single glyph; each code unit is a name along a line.
  EXPECT_EQ(processor->DecomposeOutlineGlyph(u"ampersand", TGlyphType::GlyphName, 50, false, pen, keep), 0);
  EXPECT_EQ(processor->DecomposeOutlineGlyph(u"ab", TGlyphType::GlyphName, 50, false, keep), 0);
  // One outline for the name "ampersand", then one each for the names "a" and "b".
  ASSERT_EQ(seen.size(), 3u);
  // The line starts at 0, so b stands exactly one advance of a further on. The ampersand before it
  // used its own pen and left the line alone.
  EXPECT_EQ(seen[2].Pen.X, seen[1].AdvanceX);
  EXPECT_TRUE(seen[0].ReverseFill) << "PostScript outlines run the other way round";
}

TEST(TkwFontProcessorTest, OutlinesOnSeveralThreadsDoNotMix) {
  const std::vector<std::uint8_t> sans = ReadFile(kLiberationSans);
  const std::vector<std::uint8_t> serif = ReadFile(kLiberationSerif);
  // Each run makes its own processor, so the threads share only the read-only font bytes and
  // whatever the processor class shares internally. Every list is appended to a vector of its own.
  const auto outlines = [](const std::vector<std::uint8_t>& bytes, std::vector<TkwPointsList>& out) {
    auto processor = FromBytes(bytes);
    TkwGlyphOutline glyph;
    for (int round = 0; round < 3; ++round)
      for (char16_t c = 'A'; c <= 'z'; ++c) {
        // A glyph that fails is recorded as an empty list. This keeps the positions of both runs
        // in step and avoids storing the points of the preceding glyph again.
        if (processor->DecomposeOutlineGlyph(TGlyphType::CharCode, c, {}, 50, glyph) != 0) glyph.Points.clear();
        out.push_back(glyph.Points);
      }
  };
  std::vector<TkwPointsList> sansAlone, serifAlone, sansThreaded, serifThreaded;
  outlines(sans, sansAlone);
  outlines(serif, serifAlone);
  std::thread first([&] { outlines(sans, sansThreaded); });
  std::thread second([&] { outlines(serif, serifThreaded); });
  // Both threads must have ended before their vectors are read, and a std::thread destroyed while
  // still joinable would terminate the program.
  first.join();
  second.join();
  EXPECT_EQ(sansThreaded, sansAlone);
  EXPECT_EQ(serifThreaded, serifAlone);
}

// --- metrics ---

std::map<std::string, double> ReadOracleMetrics(const std::string& file, std::map<int, double>& widths) {
  // Reads "width code advance" lines into the output map and all other lines as a key with one
  // number. Codes without a glyph are simply absent from widths. If the oracle fails, both maps
  // stay empty.
  std::map<std::string, double> values;
  std::istringstream lines(Oracle("metrics " + file));
  std::string key;
  while (lines >> key) {
    if (key == "width") {
      int code = 0;
      double advance = 0;
      lines >> code >> advance;
      widths[code] = advance;
    } else {
      lines >> values[key];
    }
  }
  return values;
}

std::vector<std::string> FcQuery(const std::string& file) {
  // The doubled backslashes pass \n on to fc-query, which turns it into a line break. The first
  // line is the family, the second the style and the third the PostScript name, so callers expect
  // exactly three lines for a single face.
  std::istringstream lines(Run("fc-query -f '%{family[0]}\\n%{style[0]}\\n%{postscriptname}\\n' " + file));
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

void ExpectMetricsOfFontTools(TkwFontProcessor& processor, const std::string& file) {
  std::map<int, double> widths;
  const auto m = ReadOracleMetrics(file, widths);
  // Stops here if the oracle gave nothing, since the lookups with at() below would throw. It
  // leaves only this helper, and the calling test continues.
  ASSERT_TRUE(m.count("unitsPerEm"));
  // Font units per thousandth of an em. With 2048 units per em this is 2.048, so a descender of
  // -434 becomes -434 / 2.048 = -211.9, rounded to -212.
  const double s = m.at("unitsPerEm") / 1000;
  const auto scaled = [s](double v) { return std::nearbyint(v / s); };
  EXPECT_DOUBLE_EQ(processor.GetUnitsPerEm(), s);
  EXPECT_EQ(processor.GetAscent(), scaled(m.at("ascender")));
  EXPECT_EQ(processor.GetDescent(), scaled(m.at("descender")));
  EXPECT_EQ(processor.GetGlobalBBox(),
            (TkwRect{scaled(m.at("xMin")), scaled(m.at("yMin")), scaled(m.at("xMax")), scaled(m.at("yMax"))}));
  EXPECT_EQ(processor.GetMaxWidth(), scaled(m.at("advanceWidthMax")));
  // Leading is compared in unscaled font units, unlike the ascent and descent above.
  EXPECT_EQ(processor.GetLeading(), m.at("ascender") - m.at("descender") + m.at("lineGap"));
  // FreeType reports the underline's centre line.
  const int thickness = static_cast<int>(m.at("underlineThickness"));
  EXPECT_EQ(processor.GetUnderscorePosition(), (m.at("underlinePosition") - thickness / 2) / 64);
  EXPECT_EQ(processor.GetUnderscoreSize(), thickness / 64.0);
  // The pixel box of "H" at a size of 1000: its height in thousandths of an em, rounded out. (The OS/2 cap
  // height is what the font claims; the URW faces claim less than their "H" measures.)
  EXPECT_NEAR(processor.GetCapHeight(), m.at("heightOfH") / s, 1.5);
  if (file == kLiberationSans) {
    EXPECT_NEAR(processor.GetCapHeight(), m.at("capHeight") / s, 1.5);
  }
  EXPECT_EQ(processor.GetFlag() & 1, m.at("isFixedPitch") != 0 ? 1 : 0);
  EXPECT_EQ(processor.GetFirstCharCode(), 32);
  EXPECT_EQ(processor.GetLastCharCode(), 255);
  const TkwPointsList& got = processor.GetGlyphWidths();
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    // The list of widths may end before code 255; codes beyond its end count as 0, like codes
    // without a glyph.
    const double value = code < static_cast<int>(got.size()) ? got[code] : 0;
    EXPECT_EQ(value, widths.count(code) ? scaled(widths[code]) : 0);
  }
  const auto names = FcQuery(file);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(processor.GetFamilyName(), names[0]);
  EXPECT_EQ(processor.GetStyleName(), names[1]);
  EXPECT_EQ(processor.GetPostscriptName(), names[2]);
}

TEST(TkwFontProcessorTest, FileMetricsMatchFontTools) {
  if (!HaveFontTools()) GTEST_SKIP() << "fontTools (python3-fonttools) not available";
  for (const std::string& file : {kLiberationSans, kLiberationSerif, kNimbusSansOtf}) {
    SCOPED_TRACE(file);
    std::uint8_t error = 255;
    // At 1000 points and 72 dots per inch one em is 1000 pixels, so the measured height of "H" is
    // already in thousandths of an em.
    TkwFontProcessor processor(file, 1000, 72, 72, error);
    ASSERT_EQ(error, 0);
    ExpectMetricsOfFontTools(processor, file);
    EXPECT_EQ(processor.GetFaceCount(), 1);
    EXPECT_EQ(processor.GetItalicAngle(), 0);
    // Bit 1 is masked out because the helper has compared it with the font's fixed-pitch entry.
    // The rest must be exactly 2 and 32, so bit 64, which marks italic faces, has to be clear.
    EXPECT_EQ(processor.GetFlag() & ~1, 2 | 32);
    EXPECT_EQ(processor.GetHorzRes(), 72u);
  }
}

TEST(TkwFontProcessorTest, UnitsPerEm2048ScalesTheAscent) {
  std::uint8_t error = 255;
  // Size and resolution differ from the 1000 at 72 used in the comparison with fontTools, yet the
  // ascent is the same: values relative to the em do not depend on them.
  TkwFontProcessor processor(kLiberationSans, 12, 96, 96, error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(processor.GetUnitsPerEm(), 2.048);
  EXPECT_EQ(processor.GetAscent(), 905);  // 1854 / 2.048
  EXPECT_GT(processor.GetStemV(), 0);
}

TEST(TkwFontProcessorTest, PostScriptInfoOfItalicPrograms) {
  if (!HaveFontTools()) GTEST_SKIP() << "fontTools (python3-fonttools) not available";
  // FreeType reads the angle as a whole number: -15.5 gives -15 (Type 1) or -16 (CFF).
  for (const std::string& file : {kNimbusRomanItalicT1, kNimbusRomanItalicOtf}) {
    SCOPED_TRACE(file);
    std::uint8_t error = 255;
    TkwFontProcessor processor(file, 1000, 72, 72, error);
    ASSERT_EQ(error, 0);
    // The half-degree margin accepts exactly the two whole numbers, -15 and -16.
    EXPECT_NEAR(processor.GetItalicAngle(), -15.5, 0.5);
    EXPECT_EQ(processor.GetFlag() & 64, 64) << "a face leaning forward is italic";
    EXPECT_EQ(processor.GetUnitsPerEm(), 1.0);
    const auto names = FcQuery(file);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(processor.GetFamilyName(), names[0]);
    EXPECT_EQ(processor.GetPostscriptName(), names[2]);
    EXPECT_GT(processor.GetGlyphWidths().at('a'), 0);
  }
}

// What a program, embedded as it is, says of its face: the kind by its fixed-pitch flag, OS/2 or PANOSE, else
// by the words of its family name (Type 1 programs have no OS/2); bold and italic by its style, its OS/2 weight
// class or its PostScript /Weight and /ItalicAngle.
TEST(TkwFontProcessorTest, FaceTraitsOfPrograms) {
  using TFaceKind = TkwFontProcessor::TFaceKind;
  const std::string liberation = "/usr/share/fonts/truetype/liberation2/";
  const std::string urw = "/usr/share/fonts/type1/urw-base35/";
  struct TCase {
    std::string File;
    TFaceKind Kind;
    bool Bold, Italic;
  };
  const TCase cases[] = {
      {liberation + "LiberationSans-Bold.ttf", TFaceKind::Sans, true, false},
      {liberation + "LiberationSerif-Italic.ttf", TFaceKind::Serif, false, true},
      {liberation + "LiberationMono-Regular.ttf", TFaceKind::FixedPitch, false, false},
      {kNimbusRomanT1, TFaceKind::Serif, false, false},
      {kNimbusRomanItalicT1, TFaceKind::Serif, false, true},
      {urw + "NimbusSans-Bold.t1", TFaceKind::Sans, true, false},
      {urw + "NimbusMonoPS-BoldItalic.t1", TFaceKind::FixedPitch, true, true},
      {kNimbusRomanItalicOtf, TFaceKind::Serif, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    // A font that is not installed is passed over without a failure, unlike in the outline test.
    if (!Exists(c.File)) continue;
    // The traits come from a processor made over bytes, so they must be available although that
    // constructor reads no metrics.
    const TkwFontProcessor::TFaceTraits traits = FromBytes(ReadFile(c.File))->GetFaceTraits();
    EXPECT_EQ(traits.Kind, c.Kind);
    EXPECT_EQ(traits.Bold, c.Bold);
    EXPECT_EQ(traits.Italic, c.Italic);
  }
  // Bytes that form no font give an unknown kind with neither trait set, and no exception.
  const TkwFontProcessor::TFaceTraits unreadable = FromBytes({1, 2, 3, 4})->GetFaceTraits();
  EXPECT_EQ(unreadable.Kind, TFaceKind::Unknown);
  EXPECT_FALSE(unreadable.Bold || unreadable.Italic);
}

TEST(TkwFontProcessorTest, FileConstructorErrorsAndFirstMap) {
  // Starts at 0 because the first constructor is expected to fail; the value 27 can only come from
  // the call.
  std::uint8_t error = 0;
  TkwFontProcessor missing(kDataDir + "no_such_font.ttf", 12, 96, 96, error);
  EXPECT_EQ(error, 27);
  TkwGlyphOutline glyph;
  // The processor remains usable after a failed construction, and its lookups report 25 like those
  // over an unreadable program.
  EXPECT_EQ(missing.DecomposeOutlineGlyph(TGlyphType::CharCode, 'A', {}, 50, glyph), 25);

  // Without a Unicode map the first map becomes current and its encoding the one codes are looked up in.
  TkwFontProcessor symbol(kDataDir + "two_cmaps.ttf", 12, 96, 96, error);
  ASSERT_EQ(error, 0);
  // Here the constructor has chosen an encoding, so lookups are limited to that map: 0xF042 fails,
  // although a processor over the same bytes with encoding 0 finds it.
  EXPECT_EQ(symbol.GetEncodingType(), kEncodingAppleRoman);
  EXPECT_EQ(symbol.DecomposeOutlineGlyph(TGlyphType::CharCode, 0xF042, {}, 50, glyph), 25);
  EXPECT_EQ(symbol.DecomposeOutlineGlyph(TGlyphType::CharCode, 0x41, {}, 50, glyph), 0);
  // The widths search every map.
  EXPECT_EQ(symbol.GetGlyphWidths().size(), 0x44u);
  // The list has 0x44 entries, so 0x43 is its last code. Code 0x42 lies within it but is mapped
  // only as 0xF042, so its entry is 0.
  EXPECT_EQ(symbol.GetGlyphWidths()[0x41], 600);
  EXPECT_EQ(symbol.GetGlyphWidths()[0x42], 0);
}

TEST(TkwFontProcessorTest, StreamConstructorReadsNoMetrics) {
  auto processor = FromBytes(ReadFile(kLiberationSans));
  EXPECT_EQ(processor->GetFamilyName(), "");
  EXPECT_EQ(processor->GetUnitsPerEm(), 0);
  EXPECT_TRUE(processor->GetGlyphWidths().empty());
  EXPECT_EQ(processor->GetHorzRes(), 96u);
  MemoryStream& stream = processor->GetFontStream();
  // The kept stream is left at its end, so a reader has to seek to the start first. Its bytes must
  // match the font file exactly.
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  EXPECT_EQ(std::vector<std::uint8_t>(stream.GetBytes().begin(), stream.GetBytes().end()), ReadFile(kLiberationSans));
}

TEST(TkwFontProcessorTest, TextWidthAndHeight) {
  if (!HaveFontTools()) GTEST_SKIP() << "fontTools (python3-fonttools) not available";
  std::map<int, double> widths;
  ReadOracleMetrics(kLiberationSans, widths);
  std::uint8_t error = 255;
  TkwFontProcessor processor(kLiberationSans, 50, 72, 72, error);
  ASSERT_EQ(error, 0);
  const std::u16string text = u"Width";
  double linear = 0;
  // 2048 is the units per em of Liberation Sans and 50 the size in pixels at 72 dots per inch;
  // another font here would need its own value.
  for (char16_t c : text) linear += widths.at(c) * 50 / 2048;
  // Whole pixels per glyph, hinted.
  EXPECT_NEAR(processor.GetTextWidth(text), linear, text.size() * 1.0);
  // A character without a glyph adds nothing to the width, and the A before it still counts.
  EXPECT_EQ(processor.GetTextWidth(u"A\uE000"), processor.GetTextWidth(u"A"));
  EXPECT_EQ(processor.GetTextWidth(u""), 0);
  EXPECT_EQ(processor.GetTextHeight("A"), 0);  // horizontal text has no vertical advance
  EXPECT_EQ(processor.GetTextHeight(""), 0);
}

// --- installed fonts ---

std::unique_ptr<TkwFontProcessor> FromInstalled(const char16_t* family) {
  // Opens a font by family name instead of by file. An error of 0 does not show which file was
  // chosen, so the tests check the family name as well.
  Font font;
  font.SetName(family);
  font.SetSize(12);
  std::uint8_t error = 255;
  auto processor = std::make_unique<TkwFontProcessor>(font, error);
  EXPECT_EQ(error, 0);
  return processor;
}

TEST(TkwFontProcessorTest, InstalledFontReadsItsFile) {
  auto processor = FromInstalled(u"Liberation Sans");
  EXPECT_EQ(processor->GetFamilyName(), "Liberation Sans");
  // The same ascent as when the file is opened directly, so the family name led to the same
  // metrics.
  EXPECT_EQ(processor->GetAscent(), 905);
  TkwGlyphOutline glyph;
  EXPECT_EQ(processor->DecomposeOutlineGlyph(TGlyphType::CharCode, 'A', {}, 50, glyph), 0);
}

TEST(TkwFontProcessorTest, InstalledFontInACollectionOpensItsOwnFace) {
  ASSERT_TRUE(kFontConfigReady);
  // Skipping is right here, because the fixture is known only if fontconfig accepted the folder
  // from the configuration written at start-up.
  if (!Fonts::IsFamilyAvailable(u"Kw Collection Second"))
    GTEST_SKIP() << "fontconfig did not take the fixture folder";
  auto processor = FromInstalled(u"Kw Collection Second");
  EXPECT_EQ(processor->GetFaceCount(), 2);
  EXPECT_EQ(processor->GetFamilyName(), "Kw Collection Second");
  // B is mapped in the second face only.
  TkwGlyphOutline glyph;
  // Opening the file at its first face would make this lookup fail, so it confirms the face
  // independently of the name.
  EXPECT_EQ(processor->DecomposeOutlineGlyph(TGlyphType::CharCode, 'B', {}, 50, glyph), 0);
}

// --- cache collection ---

struct LibraryHolder {
  FT_Library Library = nullptr;
  LibraryHolder() { FT_Init_FreeType(&Library); }
  ~LibraryHolder() { FT_Done_FreeType(Library); }
};

TEST(TFontProcessorCacheCollectionTest, ItemsAndSizedFaces) {
  LibraryHolder ft;
  TFontProcessorCacheCollection collection(ft.Library, 0, 0, 0);
  ASSERT_NE(collection.GetManager(), nullptr);
  FT_Face byName = collection.GetFileFace(kLiberationSans);
  ASSERT_NE(byName, nullptr);
  EXPECT_STREQ(byName->family_name, "Liberation Sans");
  // The second request returns the same face and leaves the count at 1, so a repeated file name
  // costs no further item.
  EXPECT_EQ(collection.GetFileFace(kLiberationSans), byName);
  EXPECT_EQ(collection.GetCount(), 1) << "a file name is looked up before it is added";

  const std::vector<std::uint8_t> bytes = ReadFile(kLiberationSerif);
  FT_Face fromBytes = collection.GetFileFaceSize(bytes, 50, 50);
  ASSERT_NE(fromBytes, nullptr);
  EXPECT_STREQ(fromBytes->family_name, "Liberation Serif");
  EXPECT_EQ(fromBytes->size->metrics.y_ppem, 50);
  // Counts one item for the file name and one for each of the two calls with bytes, even though
  // both pass the same vector. Repeated calls with the same bytes therefore make the collection
  // grow.
  collection.GetFileFace(bytes);
  EXPECT_EQ(collection.GetCount(), 3) << "bytes always add an item";

  // Width and height each from its own size.
  FT_Face wide = collection.GetFileFaceSize(kLiberationSans, 40, 20);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->size->metrics.x_ppem, 40);
  EXPECT_EQ(wide->size->metrics.y_ppem, 20);

  // A null item, a missing file and bytes that are no font each give a null face, so callers must
  // test the result before using it.
  EXPECT_EQ(collection.GetItemFace(nullptr), nullptr);
  EXPECT_EQ(collection.GetFileFace(kDataDir + "no_such_font.ttf"), nullptr);
  const std::uint8_t junk[] = {1, 2, 3};
  EXPECT_EQ(collection.GetFileFaceSize(junk, 50, 50), nullptr);
}

TEST(TFontProcessorCacheCollectionTest, NoLibraryLeavesTheManagerUnset) {
  // A null library is accepted: the manager stays null, and a request for an existing font file
  // then returns null as well.
  TFontProcessorCacheCollection collection(nullptr, 0, 0, 0);
  EXPECT_EQ(collection.GetManager(), nullptr);
  EXPECT_EQ(collection.GetFileFace(kLiberationSans), nullptr);
}

}  // namespace
}  // namespace kw
