#include "Fonts.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kw {
namespace {

struct WinMetrics {
  int UnitsPerEm = 0;
  int WinAscent = 0;
  int WinDescent = 0;
};

// usWinAscent / usWinDescent read by fontTools, an implementation independent of ours.
bool ReadWithFontTools(const std::string& file, WinMetrics& out) {
  const std::string command = "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; t = TTFont(sys.argv[1]); "
                              "print(t['head'].unitsPerEm, t['OS/2'].usWinAscent, t['OS/2'].usWinDescent)\" '" +
                              file + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  const int fields = std::fscanf(pipe, "%d %d %d", &out.UnitsPerEm, &out.WinAscent, &out.WinDescent);
  return pclose(pipe) == 0 && fields == 3;
}

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST(FontsTest, FontSizeAndHeight) {
  Font font;
  EXPECT_EQ(font.GetSize(), 8);
  font.SetSize(12);
  EXPECT_EQ(font.GetHeight(), -16);
  font.SetHeight(-13);
  EXPECT_EQ(font.GetSize(), 10);
}

TEST(FontsTest, AliasesReachMetricCompatibleFaces) {
  struct Case {
    const char16_t* Name;
    bool Bold, Italic;
    const char16_t* Family;
    const char* File;
    bool SyntheticBold, SyntheticItalic;
  };
  const Case cases[] = {
      {u"Arial", false, false, u"Liberation Sans", "LiberationSans-Regular.ttf", false, false},
      {u"helvetica", true, true, u"Liberation Sans", "LiberationSans-BoldItalic.ttf", false, false},
      {u"Times New Roman", true, false, u"Liberation Serif", "LiberationSerif-Bold.ttf", false, false},
      {u"Courier New", false, true, u"Liberation Mono", "LiberationMono-Italic.ttf", false, false},
      {u"Calibri", false, false, u"Carlito", "Carlito-Regular.ttf", false, false},
      {u"Cambria", false, false, u"Caladea", "Caladea-Regular.ttf", false, false},
      {u"Symbol", true, false, u"Standard Symbols PS", "StandardSymbolsPS.otf", true, false},
      {u"Wingdings", false, true, u"D050000L", "D050000L.otf", false, true},
      {u"ZapfDingbats", false, false, u"D050000L", "D050000L.otf", false, false},
      {u"Tahoma", false, false, u"DejaVu Sans", "DejaVuSans.ttf", false, false},
      {u"MS Sans Serif", true, false, u"DejaVu Sans", "DejaVuSans-Bold.ttf", false, false},
      {u"Arial Unicode MS", false, false, u"DejaVu Sans", "DejaVuSans.ttf", false, false},
      {u"Liberation Serif", false, true, u"Liberation Serif", "LiberationSerif-Italic.ttf", false, false},
      // Names given a family for one character set reach the family's faces.
      {u"Times New Roman Cyr", false, false, u"Liberation Serif", "LiberationSerif-Regular.ttf", false, false},
      {u"Arial CYR", true, false, u"Liberation Sans", "LiberationSans-Bold.ttf", false, false},
      {u"Calibri Greek", false, false, u"Carlito", "Carlito-Regular.ttf", false, false},
      {u"Courier New (Hebrew)", false, false, u"Liberation Mono", "LiberationMono-Regular.ttf", false, false},
      {u"Liberation Serif CE", false, false, u"Liberation Serif", "LiberationSerif-Regular.ttf", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Name));
    const FontMatch match = Fonts::Match(c.Name, c.Bold, c.Italic);
    EXPECT_EQ(match.Family, c.Family);
    EXPECT_EQ(FileNameOf(match.FileName), c.File);
    EXPECT_EQ(match.SyntheticBold, c.SyntheticBold);
    EXPECT_EQ(match.SyntheticItalic, c.SyntheticItalic);
  }
  EXPECT_EQ(FileNameOf(Fonts::Match(u"Arial Unicode MS", false, false).FallbackFileName), "DroidSansFallbackFull.ttf");
  EXPECT_FALSE(Fonts::Match(u"No Such Family", false, false).FileName.empty());
}

// The metric-compatible faces serve Cyrillic and Greek text themselves: no other face's glyphs (and widths)
// stand in for those letters. (Cambria's substitute covers Latin only.)
TEST(FontsTest, MetricCompatibleFacesCoverCyrillicAndGreek) {
  for (const char16_t* name : {u"Times New Roman", u"Arial", u"Courier New", u"Calibri"}) {
    SCOPED_TRACE(UnicodeToUTF8(name));
    const auto face = Fonts::GetFace(name, {}, -16);
    for (const char32_t ch : {U'\u0416', U'\u044F', U'\u03A9', U'\u03B1'}) EXPECT_TRUE(face->HasGlyph(ch)) << int(ch);
  }
}

TEST(FontsTest, FamiliesListInstalledAndAliasNames) {
  const auto& families = Fonts::GetFamilies();
  for (const char16_t* name : {u"Liberation Sans", u"Carlito", u"Arial", u"Times New Roman", u"Arial Unicode MS"}) {
    SCOPED_TRACE(UnicodeToUTF8(name));
    EXPECT_NE(std::find(families.begin(), families.end(), name), families.end());
    EXPECT_TRUE(Fonts::IsFamilyAvailable(name));
  }
  EXPECT_TRUE(Fonts::IsFamilyAvailable(u"arial"));
  EXPECT_FALSE(Fonts::IsFamilyAvailable(u"No Such Family"));
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end(), [](const auto& a, const auto& b) {
    return LowerCaseAscii(a) < LowerCaseAscii(b);
  }));
}

TEST(FontsTest, CellMetricsFollowWinAscentAndDescent) {
  for (const char16_t* name : {u"Liberation Sans", u"Liberation Serif", u"Arial", u"Times New Roman"}) {
    for (const int points : {6, 8, 9, 10, 11, 12, 14, 18, 24, 36, 72}) {
      SCOPED_TRACE(UnicodeToUTF8(name) + " " + std::to_string(points));
      Font font;
      font.SetName(name);
      font.SetSize(points);
      const auto face = Fonts::GetFace(font);
      WinMetrics expected;
      if (!ReadWithFontTools(face->GetKey().FileName, expected)) GTEST_SKIP() << "fontTools not available";
      const int em = MulDiv(points, 96, 72);
      const TextMetrics& m = face->GetTextMetrics();
      EXPECT_EQ(face->GetEmHeight(), em);
      EXPECT_EQ(m.tmAscent, MulDiv(expected.WinAscent, em, expected.UnitsPerEm));
      EXPECT_EQ(m.tmDescent, MulDiv(expected.WinDescent, em, expected.UnitsPerEm));
      EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
      EXPECT_EQ(m.tmInternalLeading, m.tmHeight - em);
      EXPECT_EQ(face->GetOutlineMetrics().otmEMSquare, expected.UnitsPerEm);
    }
  }
}

TEST(FontsTest, FaceDescriptionBits) {
  const auto sans = Fonts::GetFace(u"Arial", {}, -16);
  const TextMetrics& m = sans->GetTextMetrics();
  EXPECT_EQ(m.tmWeight, 400);
  EXPECT_FALSE(m.tmItalic);
  EXPECT_EQ(m.tmPitchAndFamily, TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE | FF_SWISS);
  EXPECT_GT(m.tmAveCharWidth, 0);
  EXPECT_GT(m.tmMaxCharWidth, m.tmAveCharWidth);
  EXPECT_EQ(m.tmCharSet, ANSI_CHARSET);
  EXPECT_EQ(Fonts::GetFace(u"Courier New", {}, -16)->GetTextMetrics().tmPitchAndFamily & 0xF1, FF_MODERN);
  EXPECT_EQ(Fonts::GetFace(u"Times New Roman", {}, -16)->GetTextMetrics().tmPitchAndFamily & 0xF0, FF_ROMAN);

  const OutlineMetrics& o = sans->GetOutlineMetrics();
  EXPECT_LT(o.otmsUnderscorePosition, 0);  // below the baseline
  EXPECT_GT(o.otmsStrikeoutPosition, 0);
  EXPECT_GE(o.otmsUnderscoreSize, 1);
  EXPECT_EQ(o.otmItalicAngle, 0);
  EXPECT_EQ(Fonts::GetFace(u"Arial", {FontStyle::Italic}, -16)->GetOutlineMetrics().otmItalicAngle, -120);

  const auto bold = Fonts::GetFace(u"Arial", {FontStyle::Bold}, -16);
  EXPECT_EQ(bold->GetTextMetrics().tmWeight, 700);
  // A positive height asks for the cell: the em is what makes ascent + descent come out at that height.
  EXPECT_EQ(Fonts::GetFace(u"Arial", {}, 18)->GetEmHeight(), 16);
}

// Heights of hostile pages (a text matrix of 1e9 gives INT_MIN) reach the largest em, not a negated
// overflow, and the metrics made from them stay positive.
TEST(FontsTest, HeightsOutOfRangeAreClamped) {
  struct TCase {
    int Height;
    int Em;
  };
  const TCase cases[] = {{std::numeric_limits<int>::min(), 16384}, {-16385, 16384}, {-16384, 16384},
                         {std::numeric_limits<int>::max(), 16384}, {-16, 16}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Height);
    const auto face = Fonts::GetFace(u"Arial", {}, c.Height);
    EXPECT_EQ(face->GetEmHeight(), c.Em);
    EXPECT_GT(face->GetTextMetrics().tmHeight, 0);
    EXPECT_GT(face->GetTextWidth(u"A"), 0);
  }
}

TEST(FontsTest, SyntheticStylesWhereTheFamilyLacksTheFace) {
  const auto regular = Fonts::GetFace(u"Symbol", {}, -20);
  const auto bold = Fonts::GetFace(u"Symbol", {FontStyle::Bold}, -20);
  ASSERT_TRUE(bold->GetKey().SyntheticBold);
  EXPECT_EQ(bold->GetTextMetrics().tmWeight, 700);
  EXPECT_EQ(bold->GetCharWidth(U'a'), regular->GetCharWidth(U'a') + 1);
  const auto italic = Fonts::GetFace(u"Wingdings", {FontStyle::Italic}, -20);
  EXPECT_TRUE(italic->GetTextMetrics().tmItalic);
  EXPECT_EQ(italic->GetOutlineMetrics().otmItalicAngle, -120);
}

TEST(FontsTest, ExtentIsTheSumOfIntegerAdvances) {
  for (const int height : {-11, -13, -16, -21, -32}) {
    SCOPED_TRACE(height);
    const auto face = Fonts::GetFace(u"Arial", {}, height);
    const std::u16string text = u"Hello, World! fi AV";
    int sum = 0;
    for (const char16_t c : text) sum += face->GetCharWidth(c);
    EXPECT_EQ(face->GetTextWidth(text), sum);  // no kerning, no ligatures
    EXPECT_EQ(face->GetTextWidth(text), sum);  // the cached answer agrees
    EXPECT_EQ(face->GetTextExtent(text), (TSize{sum, face->GetTextMetrics().tmHeight}));
  }
  const auto face = Fonts::GetFace(u"Courier New", {}, -16);
  EXPECT_EQ(face->GetTextWidth(u"iiii"), face->GetTextWidth(u"MMMM"));
  EXPECT_EQ(face->GetTextWidth(u""), 0);
  // A surrogate pair is one character.
  EXPECT_EQ(face->GetTextWidth(u"\U0001D400"), face->GetCharWidth(U'\U0001D400'));
}

struct TLayoutMetrics {
  int UnitsPerEm = 0;
  long LineUnits = 0;     // ascent + descent + line gap
  long AdvanceUnits = 0;  // the text's advances summed
};

// The line height and advances in font units as fontTools reads them (hmtx; hhea, or the OS/2 typographic
// values where fsSelection bit 7 asks for them): an implementation independent of ours.
bool ReadLayoutWithFontTools(const std::string& file, const std::string& text, TLayoutMetrics& out) {
  const std::string command =
      "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; t = TTFont(sys.argv[1]); "
      "o = t['OS/2']; h = t['hhea']; typo = o.fsSelection & 128 and o.sTypoAscender - o.sTypoDescender > 0; "
      "line = o.sTypoAscender - o.sTypoDescender + max(o.sTypoLineGap, 0) if typo else "
      "h.ascent - h.descent + max(h.lineGap, 0); cmap = t.getBestCmap(); "
      "print(t['head'].unitsPerEm, line, sum(t['hmtx'][cmap[ord(c)]][0] for c in sys.argv[2]))\" '" +
      file + "' '" + text + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  const int fields = std::fscanf(pipe, "%d %ld %ld", &out.UnitsPerEm, &out.LineUnits, &out.AdvanceUnits);
  return pclose(pipe) == 0 && fields == 3;
}

// Layout measures what the font's design gives, scaled once: the advances unhinted and the line height
// from ascent, descent and line gap.
TEST(FontsTest, LayoutExtentIsUnhintedWithTheLineGap) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const std::u16string wide(text.begin(), text.end());
  for (const char16_t* name : {u"Liberation Sans", u"Liberation Serif", u"Liberation Mono"}) {
    for (const int points : {8, 10, 11, 12, 14, 24}) {
      SCOPED_TRACE(UnicodeToUTF8(name) + " " + std::to_string(points));
      Font font;
      font.SetName(name);
      font.SetSize(points);
      const auto face = Fonts::GetFace(font);
      TLayoutMetrics expected;
      if (!ReadLayoutWithFontTools(face->GetKey().FileName, text, expected)) GTEST_SKIP() << "fontTools not available";
      const double em = points * 96.0 / 72.0;  // exact, where the face's em is whole pixels
      EXPECT_EQ(face->GetEmHeight(), MulDiv(points, 96, 72));
      const TSize extent = face->GetLayoutTextExtent(wide, em);
      EXPECT_NEAR(face->GetLayoutLineHeight(em), double(expected.LineUnits) * em / expected.UnitsPerEm, 1e-9);
      EXPECT_EQ(extent.cy, std::lround(double(expected.LineUnits) * em / expected.UnitsPerEm));
      EXPECT_LE(std::abs(extent.cx - double(expected.AdvanceUnits) * em / expected.UnitsPerEm), 0.5 + 1e-6);
      EXPECT_EQ(face->GetLayoutTextExtent(wide, em), extent);  // the cached answer agrees
    }
  }
  // Liberation Sans at 12 points: 2355 units of 2048 a line, 18.4 pixels.
  const auto face = Fonts::GetFace(u"Arial", {}, -16);
  EXPECT_EQ(face->GetLayoutTextExtent(u"", 16).cy, 18);
  EXPECT_EQ(face->GetLayoutTextExtent(u"", 16).cx, 0);
}

// Glyphs drawn for the layout sit where it measured them: each pen position is the unhinted width of the
// text before it, rounded, so the advances add up to the measured width.
TEST(FontsTest, LayoutAdvancesFollowTheUnhintedPenPositions) {
  struct Case {
    const char16_t* Name;
    FontStyles Style;
    std::u16string Text;
    double Em;
  };
  const Case cases[] = {
      {u"Liberation Serif", {}, u"column section header footer", 11 * 96.0 / 72.0},
      {u"Liberation Sans", {}, u"Hello, World", 16},
      {u"Liberation Sans", {FontStyle::Bold}, u"WAVE ff", 9 * 96.0 / 72.0},
      {u"Liberation Sans", {}, u"a\U0001D400b", 16},  // a character beyond the BMP, from a fallback face
  };
  const auto IsLeadSurrogate = [](char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; };
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Text));
    const auto face = Fonts::GetFace(c.Name, c.Style, -int(std::lround(c.Em)));
    const std::vector<int> advances = face->GetLayoutAdvances(c.Text, c.Em);
    ASSERT_EQ(advances.size(), c.Text.size());
    long pen = 0;
    for (std::size_t i = 0; i < c.Text.size(); ++i) {
      pen += advances[i];
      if (IsLeadSurrogate(c.Text[i])) {
        EXPECT_EQ(advances[i + 1], 0) << "the second half of a pair";
        continue;
      }
      if (i > 0 && IsLeadSurrogate(c.Text[i - 1])) continue;
      EXPECT_EQ(pen, std::lround(face->GetLayoutTextWidth(c.Text.substr(0, i + 1), c.Em))) << i;
    }
    EXPECT_EQ(pen, face->GetLayoutTextExtent(c.Text, c.Em).cx);
  }
  // Shaped text keeps its shaped advances.
  const auto face = Fonts::GetFace(u"Liberation Sans", {}, -16);
  EXPECT_TRUE(face->GetLayoutAdvances(u"\u0645\u0631\u062D\u0628\u0627", 16).empty());
}

TEST(FontsTest, ExtentsAreStableAcrossRuns) {
  // Hinted advances of Liberation Sans at a 16-pixel em, fixed for this FreeType and font release.
  const auto face = Fonts::GetFace(u"Arial", {}, -16);
  EXPECT_EQ(face->GetTextWidth(u"Hello World"), 84);
  EXPECT_EQ(face->GetTextWidth(u"The quick brown fox"), 143);
}

TEST(FontsTest, BroadUnicodeFamilyFallsBackForCjk) {
  const auto face = Fonts::GetFace(u"Arial Unicode MS", {}, -16);
  EXPECT_FALSE(face->HasGlyph(U'\u4E2D'));
  const int width = face->GetCharWidth(U'\u4E2D');
  EXPECT_GE(width, 14);
  EXPECT_EQ(face->GetTextWidth(u"a\u4E2D"), face->GetCharWidth(U'a') + width);
}

struct BoundsSink : GlyphOutlineSink {
  TRectF Bounds{1e9, 1e9, -1e9, -1e9};
  int Contours = 0;
  int Closes = 0;
  void Add(TPointF p) {
    Bounds = {std::min(Bounds.Left, p.X), std::min(Bounds.Top, p.Y), std::max(Bounds.Right, p.X),
              std::max(Bounds.Bottom, p.Y)};
  }
  void MoveTo(TPointF p) override { ++Contours, Add(p); }
  void LineTo(TPointF p) override { Add(p); }
  void QuadTo(TPointF c, TPointF p) override { Add(c), Add(p); }
  void CubicTo(TPointF c1, TPointF c2, TPointF p) override { Add(c1), Add(c2), Add(p); }
  void Close() override { ++Closes; }
};

// Every call a sink receives, in order.
struct StepSink : GlyphOutlineSink {
  std::vector<std::pair<char, TPointF>> Steps;
  void MoveTo(TPointF p) override { Steps.push_back({'M', p}); }
  void LineTo(TPointF p) override { Steps.push_back({'L', p}); }
  void QuadTo(TPointF c, TPointF p) override { Steps.push_back({'q', c}), Steps.push_back({'Q', p}); }
  void CubicTo(TPointF c1, TPointF c2, TPointF p) override {
    Steps.push_back({'c', c1}), Steps.push_back({'c', c2}), Steps.push_back({'C', p});
  }
  void Close() override { Steps.push_back({'Z', {}}); }
};

// A glyph drawn again, after others, is the same outline at the new origin: simulated styles apply once.
TEST(FontsTest, RepeatedGlyphsKeepTheirOutline) {
  struct Case {
    const char16_t* Name;
    FontStyles Style;
  };
  const Case cases[] = {{u"Arial", {}}, {u"Symbol", {FontStyle::Bold}}, {u"Wingdings", {FontStyle::Italic}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Name));
    const auto face = Fonts::GetFace(c.Name, c.Style, -24);
    StepSink first, other, again;
    face->DecomposeText(u"g", {0, 0}, first);
    face->DecomposeText(u"ab", {0, 0}, other);
    face->DecomposeText(u"g", {100, 50}, again);
    ASSERT_GT(first.Steps.size(), 2u);
    ASSERT_EQ(again.Steps.size(), first.Steps.size());
    for (std::size_t i = 0; i < first.Steps.size(); ++i) {
      EXPECT_EQ(again.Steps[i].first, first.Steps[i].first);
      if (first.Steps[i].first == 'Z') continue;
      EXPECT_EQ(again.Steps[i].second.X, first.Steps[i].second.X + 100);
      EXPECT_EQ(again.Steps[i].second.Y, first.Steps[i].second.Y + 50);
    }
  }
}

// Text in a face that lacks a script: each such character is measured and drawn with an installed face that
// has it, the same one for both, at the same em height; Latin stays with the face asked for.
TEST(FontsTest, MissingCharactersFallBackPerCharacterForMeasureAndDraw) {
  const auto droid = Fonts::GetFace(u"Droid Sans Fallback", {}, -32);  // installed by setup
  struct Case {
    const char16_t* Name;
    char32_t Character;
  };
  const Case cases[] = {
      {u"MS Mincho", U'\u3042'},       // hiragana, a name that is not installed
      {u"MS Mincho", U'\u65E5'},       // a Han character
      {u"Arial", U'\u30AB'},           // katakana, an alias face
      {u"Times New Roman", U'\uAC00'},  // hangul
      {u"Arial", U'\u4E2D'},            // an ideograph a symbol face also holds
      {u"Courier New", U'\u4E2D'},      // ... after that symbol face served a sign
  };
  ASSERT_GT(Fonts::GetFace(u"Courier New", {}, -32)->GetCharWidth(U'\U0001F782'), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(std::u16string(1, char16_t(c.Character))));
    const auto face = Fonts::GetFace(c.Name, {}, -32);
    ASSERT_FALSE(face->HasGlyph(c.Character));
    ASSERT_TRUE(droid->HasGlyph(c.Character));
    const std::u16string ch(1, char16_t(c.Character));
    // The fallback's advance, not the missing glyph's box.
    EXPECT_EQ(face->GetCharWidth(c.Character), droid->GetCharWidth(c.Character));
    EXPECT_EQ(face->GetTextWidth(u"a" + ch + u"b"),
              face->GetCharWidth(U'a') + droid->GetCharWidth(c.Character) + face->GetCharWidth(U'b'));
    BoundsSink drawn, expected, latin;
    face->DecomposeText(ch, {10, 40}, drawn);
    droid->DecomposeText(ch, {10, 40}, expected);
    EXPECT_GT(drawn.Contours, 0);
    EXPECT_EQ(drawn.Contours, expected.Contours);
    EXPECT_EQ(drawn.Bounds, expected.Bounds);
    // The character after the fallback one starts at the summed advance, in the asked-for face.
    BoundsSink mixed, alone;
    face->DecomposeText(ch + u"I", {10, 40}, mixed);
    face->DecomposeText(u"I", {10.0 + droid->GetCharWidth(c.Character), 40}, alone);
    EXPECT_NEAR(mixed.Bounds.Right, alone.Bounds.Right, 1e-9);
  }
  // A bold request keeps its weight in the fallback (simulated where the face has no bold).
  const auto bold = Fonts::GetFace(u"MS Mincho", FontStyles{FontStyle::Bold}, -32);
  BoundsSink boldDrawn, plainDrawn;
  bold->DecomposeText(u"\u65E5", {0, 40}, boldDrawn);
  Fonts::GetFace(u"MS Mincho", {}, -32)->DecomposeText(u"\u65E5", {0, 40}, plainDrawn);
  EXPECT_GT(boldDrawn.Bounds.Right - boldDrawn.Bounds.Left, plainDrawn.Bounds.Right - plainDrawn.Bounds.Left);
}

TEST(FontsTest, NoFallbackForControlsOrSymbolBytes) {
  const auto face = Fonts::GetFace(u"Arial", {}, -32);
  BoundsSink tab;
  face->DecomposeText(u"\t", {0, 40}, tab);
  EXPECT_EQ(face->GetCharWidth(U'\t'), face->GetCharWidth(U'\x01'));  // both the missing glyph's
  // A symbol face addresses its own glyphs by byte; a byte it lacks is not looked for elsewhere.
  const auto symbol = Fonts::GetFace(u"Symbol", {}, -32);
  for (char32_t byte = 0x20; byte < 0x100; ++byte) {
    if (symbol->HasGlyph(byte)) continue;
    EXPECT_EQ(symbol->GetCharWidth(byte), symbol->GetCharWidth(U'\x01')) << int(byte);
  }
}

TEST(FontsTest, OutlinesSitOnTheBaselineAtTheirAdvance) {
  const auto face = Fonts::GetFace(u"Arial", {}, -32);
  BoundsSink sink;
  face->DecomposeText(u"IH", {100, 50}, sink);
  EXPECT_EQ(sink.Contours, 2);  // I and H are one contour each
  EXPECT_EQ(sink.Closes, 2);
  EXPECT_NEAR(sink.Bounds.Bottom, 50, 0.01);
  EXPECT_NEAR(sink.Bounds.Top, 50 - 32 * 1409 / 2048.0, 0.6);  // cap height of the face
  EXPECT_GT(sink.Bounds.Left, 100);
  EXPECT_LT(sink.Bounds.Right, 100 + face->GetTextWidth(u"IH"));
  EXPECT_GT(sink.Bounds.Right, 100 + face->GetCharWidth(U'I'));

  BoundsSink cjk;
  Fonts::GetFace(u"Arial Unicode MS", {}, -16)->DecomposeText(u"\u4E2D", {0, 20}, cjk);
  EXPECT_GT(cjk.Contours, 0);
}

TEST(FontsTest, SymbolFacesTakeByteCodes) {
  const auto face = Fonts::GetFace(u"Symbol", {}, -32);
  EXPECT_TRUE(face->IsSymbolFont());
  // 0x61 is alpha in the symbol encoding; the private-use form reaches the same glyph.
  BoundsSink byte, privateUse;
  face->DecomposeText(u"a", {}, byte);
  face->DecomposeText(u"\uF061", {}, privateUse);
  EXPECT_EQ(byte.Bounds, privateUse.Bounds);
  EXPECT_GT(byte.Contours, 0);
  EXPECT_EQ(face->GetCharWidth(U'\uF061'), face->GetCharWidth(U'a'));
  EXPECT_FALSE(Fonts::GetFace(u"Arial", {}, -32)->IsSymbolFont());
}

// A stand-in face's codes mean other signs: the codes of Wingdings (2, 3) are drawn and measured as the
// characters they show, from the stand-in or whichever installed face has them; Monotype Sorts has the
// stand-in's codes.
TEST(FontsTest, SymbolFontCodesDrawTheSignsTheyShow) {
  struct Case {
    const char16_t* Font;
    std::u16string_view Codes;
    std::u16string_view Shown;
  };
  const Case cases[] = {
      {u"Wingdings", u"\uF0D8", u"\u27A2"},  // arrowhead
      {u"Wingdings", u"\u00A7", u"\u25AA"},  // small square, as a byte
      {u"Wingdings", u"\uF0A8", u"\u25FB"},
      {u"Wingdings", u"\uF06C", u"\u25CF"},
      {u"Wingdings", u"\uF0FC", u"\u2714"},
      {u"Wingdings 2", u"\uF098", u"\u25CF"},
      {u"Wingdings 3", u"\uF075", u"\u25B6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(std::u16string(c.Font) + u" " + std::u16string(c.Shown)));
    const auto face = Fonts::GetFace(c.Font, {}, -32);
    BoundsSink drawn, expected, plain;
    face->DecomposeText(c.Codes, {10, 40}, drawn);
    face->DecomposeText(c.Shown, {10, 40}, expected);
    Fonts::GetFace(u"DejaVu Sans", {}, -32)->DecomposeText(c.Shown, {10, 40}, plain);
    ASSERT_GT(expected.Contours, 0);
    EXPECT_GT(plain.Contours, 0);  // an installed face has the sign
    EXPECT_EQ(drawn.Contours, expected.Contours);
    EXPECT_EQ(drawn.Bounds, expected.Bounds);
    EXPECT_EQ(face->GetTextWidth(c.Codes), face->GetTextWidth(c.Shown));
    EXPECT_EQ(face->GetLayoutTextWidth(c.Codes, 32), face->GetLayoutTextWidth(c.Shown, 32));
  }
  // Monotype Sorts draws its codes as the dingbats face does, not as letters of a text face.
  BoundsSink sorts, dingbats;
  Fonts::GetFace(u"Monotype Sorts", {}, -32)->DecomposeText(u"\uF034", {10, 40}, sorts);
  Fonts::GetFace(u"ZapfDingbats", {}, -32)->DecomposeText(u"\uF034", {10, 40}, dingbats);
  EXPECT_GT(dingbats.Contours, 0);
  EXPECT_EQ(sorts.Bounds, dingbats.Bounds);
  EXPECT_TRUE(Fonts::GetFace(u"Monotype Sorts", {}, -32)->IsSymbolFont());
  // The byte and private-use forms of a code are one sign; other characters are no codes.
  const auto wingdings = Fonts::GetFace(u"Wingdings", {}, -32);
  EXPECT_EQ(wingdings->GetCharWidth(U'\u00D8'), wingdings->GetCharWidth(U'\uF0D8'));
  EXPECT_EQ(SymbolCodeToUnicode(SymbolCodes::Wingdings, U'\u27A2'), 0u);
  EXPECT_EQ(SymbolCodesOf(u"@wingdings 3"), SymbolCodes::Wingdings3);
  EXPECT_EQ(SymbolCodesOf(u"Webdings"), SymbolCodes::None);
}

// Signs the symbol-font maps take from Unicode 7 (geometric shapes, arrows, many past U+FFFF) come from an
// installed face, not as the missing-glyph box.
TEST(FontsTest, NewerSymbolSignsAreDrawn) {
  const auto missing = [](const char16_t* font) {
    BoundsSink box;
    Fonts::GetFace(font, {}, -32)->DecomposeText(u"\U0010FFFD", {10, 40}, box);
    return box.Bounds;
  };
  struct Case {
    const char16_t* Font;
    std::u16string_view Codes;
  };
  const Case cases[] = {
      {u"Wingdings 3", u"\uF07D"},  // right-pointing triangle, a common bullet
      {u"Wingdings 3", u"\uF0C7"},  // wide-headed arrow
      {u"Wingdings", u"\uF0E0"},    // arrow of the supplemental arrows
      {u"Wingdings 2", u"\uF0A6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(std::u16string(c.Font) + u" " + std::u16string(c.Codes)));
    BoundsSink drawn;
    Fonts::GetFace(c.Font, {}, -32)->DecomposeText(c.Codes, {10, 40}, drawn);
    EXPECT_GT(drawn.Contours, 0);
    EXPECT_NE(drawn.Bounds, missing(c.Font));
  }
  // The same sign as text of a face without it: past U+FFFF, found through the fallback face's full cmap.
  BoundsSink text;
  Fonts::GetFace(u"DejaVu Sans", {}, -32)->DecomposeText(u"\U0001F782", {10, 40}, text);
  EXPECT_NE(text.Bounds, missing(u"DejaVu Sans"));
}

TEST(FontsTest, ComplexScriptsAreShaped) {
  const auto face = Fonts::GetFace(u"DejaVu Sans", {}, -16);
  // Joined Arabic forms are narrower than the isolated letters side by side.
  const std::u16string word = u"\u0633\u0644\u0627\u0645";
  int isolated = 0;
  for (const char16_t c : word) isolated += face->GetCharWidth(c);
  const int shaped = face->GetTextWidth(word);
  EXPECT_GT(shaped, 0);
  EXPECT_NE(shaped, isolated);
  BoundsSink sink;
  face->DecomposeText(word, {0, 20}, sink);
  EXPECT_GT(sink.Contours, 0);
}

// The glyph indices hb-shape (HarfBuzz's command-line shaper, run on the same file) gives the text, in its
// output order; empty when the tool is missing.
std::vector<unsigned> ShapeWithHbShape(const std::string& file, const std::string& utf8) {
  const std::string command = "hb-shape --no-glyph-names --no-positions --no-clusters '" + file + "' '" + utf8 +
                              "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::vector<unsigned> glyphs;
  if (pipe == nullptr) return glyphs;
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  if (pclose(pipe) != 0) return {};
  unsigned value = 0;
  bool inNumber = false;
  for (const char c : output) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + unsigned(c - '0');
      inNumber = true;
    } else if (inNumber) {
      glyphs.push_back(value);
      value = 0;
      inNumber = false;
    }
  }
  return glyphs;
}

// Arabic and Persian words are joined and ordered as HarfBuzz's own shaper does, also through a family
// (Times New Roman's substitute) that lacks the script and leaves it to a fallback face.
TEST(FontsTest, ShapedGlyphsMatchHbShape) {
  const std::u16string texts[] = {
      u"\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645",  // Arabic, with a lam-alef ligature
      u"\u0645\u062A\u0646 \u0641\u0627\u0631\u0633\u06CC",          // Persian
      u"\u05E9\u05DC\u05D5\u05DD",                                  // Hebrew
  };
  const auto face = Fonts::GetFace(u"DejaVu Sans", {}, -32);
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(UnicodeToUTF8(text));
    const std::vector<unsigned> expected = ShapeWithHbShape(face->GetKey().FileName, UnicodeToUTF8(text));
    if (expected.empty()) GTEST_SKIP() << "hb-shape not available";
    EXPECT_EQ(face->GetShapedGlyphs(text), expected);
  }
  // Liberation Serif has no Arabic letters: the run is shaped whole in the face that has them.
  const std::u16string arabic = texts[0];
  const auto serif = Fonts::GetFace(u"Times New Roman", {}, -32);
  const std::vector<unsigned> glyphs = serif->GetShapedGlyphs(arabic);
  ASSERT_FALSE(glyphs.empty());
  for (const unsigned glyph : glyphs) EXPECT_NE(glyph, 0u);
  EXPECT_EQ(glyphs.size(), face->GetShapedGlyphs(arabic).size());
  EXPECT_EQ(serif->GetTextWidth(arabic), face->GetTextWidth(arabic));
}

// Shaped text's advances go to the first unit of each cluster, so that a word and the blank after it
// measure apart as they do alone, through a fallback face too; the run's direction is its script's.
TEST(FontsTest, ShapedAdvancesPerCluster) {
  struct TCase {
    std::u16string_view Word, Rest;
    bool RightToLeft;
  };
  const TCase cases[] = {
      {u"\u0633\u0644\u0627\u0645", u" ", true},                  // Arabic, a lam-alef ligature inside
      {u"\u05E9\u05DC\u05D5\u05DD", u" 12", true},                // Hebrew, then digits
      {u"\u0928\u092E\u0938\u094D\u0924\u0947", u" ", false},  // Devanagari, a conjunct inside
  };
  for (const char16_t* family : {u"DejaVu Sans", u"Times New Roman"}) {
    const auto face = Fonts::GetFace(family, {}, -32);
    for (const TCase& c : cases) {
      const std::u16string text = std::u16string(c.Word) + std::u16string(c.Rest);
      SCOPED_TRACE(UnicodeToUTF8(std::u16string(family) + u": " + text));
      const std::vector<int> advances = face->GetShapedAdvances(text);
      ASSERT_EQ(advances.size(), text.size());
      int word = 0, all = 0;
      for (std::size_t i = 0; i < text.size(); ++i) (i < c.Word.size() ? word : all) += advances[i];
      all += word;
      EXPECT_EQ(word, face->GetTextWidth(c.Word));
      EXPECT_EQ(all, face->GetTextWidth(text));
      EXPECT_EQ(FontFace::IsRightToLeftShapedText(text), c.RightToLeft);
    }
  }
}

// Digits and Latin words inside right-to-left text keep their left-to-right order when drawn: the text is
// drawn as its direction runs, each shaped alone, set side by side in visual order.
TEST(FontsTest, DirectionRunsAreDrawnInVisualOrder) {
  struct TCase {
    std::u16string Text;
    std::vector<std::u16string> Visual;  // the runs from the left
  };
  const std::u16string arabic = u"\u0634\u0645\u0633\u06CC";
  const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD";
  const TCase cases[] = {
      {u"1394" + arabic, {arabic, u"1394"}},
      {arabic + u" 1394", {u"1394", u" ", arabic}},
      {hebrew + u" ABC", {u"ABC", u" ", hebrew}},
      {u"ABC " + hebrew, {u"ABC ", hebrew}},
  };
  const auto face = Fonts::GetFace(u"DejaVu Sans", {}, -32);
  for (const TCase& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Text));
    StepSink drawn, expected;
    face->DecomposeText(c.Text, {10, 40}, drawn);
    double x = 10;
    for (const std::u16string& run : c.Visual) {
      face->DecomposeText(run, {x, 40}, expected);
      x += face->GetTextWidth(run);
    }
    // Latin text shaped beside other scripts advances by the shaper's rounding: up to a pixel from its own.
    ASSERT_EQ(drawn.Steps.size(), expected.Steps.size());
    for (std::size_t i = 0; i < drawn.Steps.size(); ++i) {
      EXPECT_EQ(drawn.Steps[i].first, expected.Steps[i].first) << i;
      EXPECT_NEAR(drawn.Steps[i].second.X, expected.Steps[i].second.X, 1.001) << i;
      EXPECT_NEAR(drawn.Steps[i].second.Y, expected.Steps[i].second.Y, 1e-6) << i;
    }
  }
}

TEST(FontsTest, CharsetsFromCodePageBits) {
  const auto sans = Fonts::GetFamilyCharsets(u"Arial");
  for (const std::uint8_t charset : {0, 161, 162, 163, 177, 186, 204, 238}) {
    SCOPED_TRACE(int(charset));
    EXPECT_NE(std::find(sans.begin(), sans.end(), charset), sans.end());
  }
  EXPECT_TRUE(std::is_sorted(sans.begin(), sans.end()));
  EXPECT_EQ(Fonts::GetFamilyCharsets(u"Symbol"), std::vector<std::uint8_t>{SYMBOL_CHARSET});
  EXPECT_EQ(Fonts::GetFace(u"Symbol", {}, -16)->GetTextMetrics().tmCharSet, SYMBOL_CHARSET);
  EXPECT_TRUE(Fonts::GetFamilyCharsets(u"No Such Family").empty());
}

TEST(FontsTest, FontDataIsTheWholeFile) {
  const auto face = Fonts::GetFace(u"Arial", {}, -16);
  const std::vector<std::uint8_t> data = face->GetFontData();
  std::ifstream file(face->GetKey().FileName, std::ios::binary);
  const std::vector<std::uint8_t> expected{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(data, expected);
  ASSERT_GE(data.size(), 4u);
  EXPECT_EQ(data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3], 0x00010000);
  EXPECT_FALSE(face->IsCollection());
}

TEST(FontsTest, FacesAreSharedPerFileIndexAndSize) {
  const auto a = Fonts::GetFace(u"Arial", {}, -16);
  EXPECT_EQ(a, Fonts::GetFace(u"Helvetica", {FontStyle::Underline}, -16));
  EXPECT_NE(a, Fonts::GetFace(u"Arial", {}, -17));
}

}  // namespace
}  // namespace kw
