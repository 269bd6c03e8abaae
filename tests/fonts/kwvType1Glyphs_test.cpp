#include "kwvType1Glyphs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "FontOracle.h"

namespace kw {
namespace {

// ---- charstring builder -------------------------------------------------------------------------------

struct TOp {
  int Code;  // 1200 + n is the escape 12 n
};
using TToken = std::variant<double, TOp, std::vector<std::uint8_t>>;

constexpr TOp kHstem{1}, kVmoveto{4}, kRlineto{5}, kHlineto{6}, kRrcurveto{8}, kClosepath{9}, kCallsubr{10},
    kReturn{11}, kHsbw{13}, kEndchar{14}, kHstemhm{18}, kHintmask{19}, kRmoveto{21}, kHmoveto{22},
    kVstemhm{23}, kCallgsubr{29}, kDiv{1212}, kCallothersubr{1216}, kPop{1217}, kSeac{1206};

void EncodeNumber(std::vector<std::uint8_t>& out, double value, bool type2) {
  const auto whole = static_cast<std::int32_t>(std::floor(value));
  if (value != whole) {
    const auto fixed = static_cast<std::int32_t>(std::lround(value * 65536));
    out.insert(out.end(), {255, std::uint8_t(fixed >> 24), std::uint8_t(fixed >> 16), std::uint8_t(fixed >> 8),
                           std::uint8_t(fixed)});
  } else if (whole >= -107 && whole <= 107) {
    out.push_back(std::uint8_t(whole + 139));
  } else if (whole >= 108 && whole <= 1131) {
    out.insert(out.end(), {std::uint8_t((whole - 108) / 256 + 247), std::uint8_t((whole - 108) % 256)});
  } else if (whole <= -108 && whole >= -1131) {
    out.insert(out.end(), {std::uint8_t((-whole - 108) / 256 + 251), std::uint8_t((-whole - 108) % 256)});
  } else if (type2) {
    out.insert(out.end(), {28, std::uint8_t(whole >> 8), std::uint8_t(whole)});
  } else {
    out.insert(out.end(), {255, std::uint8_t(whole >> 24), std::uint8_t(whole >> 16), std::uint8_t(whole >> 8),
                           std::uint8_t(whole)});
  }
}

TkwByteArray Cs(std::initializer_list<TToken> tokens, bool type2 = true) {
  TkwByteArray out;
  for (const TToken& token : tokens) {
    if (const auto* number = std::get_if<double>(&token)) {
      EncodeNumber(out, *number, type2);
    } else if (const auto* op = std::get_if<TOp>(&token)) {
      if (op->Code >= 1200) out.push_back(12);
      out.push_back(std::uint8_t(op->Code % 1200));
    } else {
      const auto& raw = std::get<std::vector<std::uint8_t>>(token);
      out.insert(out.end(), raw.begin(), raw.end());
    }
  }
  return out;
}
void Append(TkwByteArray& to, const TkwByteArray& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

TkwByteArray T1(std::initializer_list<TToken> tokens) {
  TkwByteArray out{0, 0, 0, 0};  // lenIV bytes
  const TkwByteArray body = Cs(tokens, false);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// ---- running glyphs -----------------------------------------------------------------------------------

struct TFont {
  bool Type2 = true;
  TkwCharStringsDict CharStrings;
  TkwSubrList Subrs;
  TkwSubrList GlobalSubrs;
  TkwPrivateDict Private;
  std::vector<std::string> Names;
};

struct TProgram {
  std::vector<float> Coordinates;
  std::vector<std::string> Commands;
  int Result = 0;
  int HintCount = 0;
};

TProgram Interpret(const TFont& font, std::string_view glyph = "g") {
  TProgram program;
  TkwType1Glyphs glyphs;
  program.Result = glyphs.GetTwoArrLists(program.Coordinates, program.Commands, glyph, font.CharStrings, &font.Subrs,
                                         font.Type2, &font.Private, &font.GlobalSubrs);
  program.HintCount = glyphs.GetHintCount();
  return program;
}

TFont Glyph(TkwByteArray charstring, bool type2 = true) {
  TFont font;
  font.Type2 = type2;
  font.CharStrings.emplace("g", TkwBytes(std::move(charstring)));
  return font;
}

std::unique_ptr<TkwRecList> Outline(const TFont& font, std::string_view glyph, float size = 1000) {
  const TProgram program = Interpret(font, glyph);
  TkwType1Glyphs path;
  return path.GetGraphicsPath(glyph, size, program.Coordinates, program.Commands, 1000);
}

TkwByteArray FromHex(std::string_view hex) {
  TkwByteArray out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// The dumps written by scripts/make_charstring_fixtures.py beside the font files FreeType reads.
TFont LoadDump(const std::string& name) {
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/fonts/charstrings/" + name);
  EXPECT_TRUE(in.good()) << name;
  TFont font;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, a, b;
    fields >> kind >> a >> b;
    if (kind == "kind") font.Type2 = a == "type2";
    if (kind == "lenIV") font.Private["lenIV"] = a;
    if (kind == "subr") font.Subrs.push_back(FromHex(a));
    if (kind == "gsubr") font.GlobalSubrs.push_back(FromHex(a));
    if (kind == "glyph") {
      font.CharStrings.emplace(a, TkwBytes(FromHex(b)));
      font.Names.push_back(a);
    }
  }
  return font;
}

TkwRecList ContourOutline(const test::OutlineContour& contour) {
  TkwRecList list;
  list.Add(MakeMoveTo(contour.Start));
  TkwPointF current = contour.Start;
  for (const test::OutlineSegment& segment : contour.Segments) {
    list.Add(segment.IsCurve ? MakeCurveTo(current, segment.Control1, segment.Control2, segment.End)
                             : MakeLineTo(current, segment.End));
    current = segment.End;
  }
  list.Add(MakeClosePath(current, contour.Start));
  return list;
}

// Contour order does not change how a glyph fills, and FreeType draws the accent of a CFF accented
// character before its base; so every contour must match a distinct expected one, in any order.
::testing::AssertionResult ContoursMatch(const TkwRecList* actual, const TkwRecList* expected) {
  if (actual == nullptr || expected == nullptr) return ::testing::AssertionFailure() << "missing outline";
  const auto ours = test::SplitContours(*actual);
  const auto theirs = test::SplitContours(*expected);
  if (ours.size() != theirs.size())
    return ::testing::AssertionFailure() << ours.size() << " contours, expected " << theirs.size();
  std::vector<bool> used(theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const TkwRecList mine = ContourOutline(ours[i]);
    bool found = false;
    for (std::size_t j = 0; j < theirs.size() && !found; ++j) {
      if (used[j]) continue;
      const TkwRecList other = ContourOutline(theirs[j]);
      found = used[j] = test::OutlinesMatch(&mine, &other, {1e-3f, true});
    }
    if (!found) return ::testing::AssertionFailure() << "contour " << i << " has no match";
  }
  return ::testing::AssertionSuccess();
}

std::string FixturePath(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/fonts/charstrings/" + name; }

// ---- numbers ------------------------------------------------------------------------------------------

TEST(TkwType1GlyphsTest, NumberEncodings) {
  struct TCase {
    std::vector<std::uint8_t> Bytes;
    bool Type2;
    double Expected;
  };
  const TCase cases[] = {
      {{139}, true, 0},          {{32}, true, -107},          {{246}, true, 107},
      {{247, 0}, true, 108},     {{250, 255}, true, 1131},    {{251, 0}, true, -108},
      {{254, 255}, true, -1131}, {{28, 0x80, 0x00}, true, -32768}, {{28, 0x7F, 0xFF}, true, 32767},
      {{255, 0xFF, 0xFE, 0x80, 0x00}, true, -1.5},  // 16.16
      {{255, 0x00, 0x01, 0x40, 0x00}, true, 1.25},
      {{255, 0xFF, 0xFF, 0xFF, 0xFE}, false, -2},  // Type 1: a 32-bit integer
      {{255, 0x00, 0x01, 0x86, 0xA0}, false, 100000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    // <n> 0 rlineto after a moveto: the number comes out as the lineto's x.
    TkwByteArray cs = c.Type2 ? Cs({0.0, 0.0, kRmoveto}) : T1({0.0, 0.0, kHsbw, 0.0, 0.0, kRmoveto});
    Append(cs, c.Bytes);
    Append(cs, Cs({0.0, kRlineto}, c.Type2));
    const TFont font = Glyph(cs, c.Type2);
    const TProgram program = Interpret(font);
    ASSERT_FALSE(program.Coordinates.size() < 2);
    EXPECT_FLOAT_EQ(program.Coordinates[program.Coordinates.size() - 2], static_cast<float>(c.Expected));
  }
}

TEST(TkwType1GlyphsTest, TruncatedNumberDecodesNothing) {
  TkwType1Glyphs glyphs;
  std::array<double, 1> operands{42};
  for (const TkwByteArray& bytes : {TkwByteArray{28, 1}, TkwByteArray{247}, TkwByteArray{255, 0, 0, 0}}) {
    EXPECT_EQ(glyphs.GetNumber(bytes, 0, operands, 0), 0u);
    EXPECT_EQ(operands[0], 42);
  }
  // A whole charstring cut inside a number ends quietly with what was drawn.
  const TProgram program = Interpret(Glyph(Cs({10.0, 20.0, kRmoveto, std::vector<std::uint8_t>{28, 0}})));
  EXPECT_EQ(program.Commands, (std::vector<std::string>{"moveto"}));
}

TEST(TkwType1GlyphsTest, DivAndPopKeepTheRestOfTheStack) {
  const TProgram program = Interpret(Glyph(Cs({0.0, 0.0, kRmoveto, 1000.0, 3.0, kDiv, 7.0, 9.0, kPop, kRlineto})));
  ASSERT_EQ(program.Coordinates.size(), 4u);
  EXPECT_FLOAT_EQ(program.Coordinates[2], 1000.0f / 3);
  EXPECT_FLOAT_EQ(program.Coordinates[3], 7);
  // Division by zero gives 0 rather than an infinite coordinate.
  EXPECT_EQ(Interpret(Glyph(Cs({0.0, 0.0, kRmoveto, 5.0, 0.0, kDiv, 1.0, kRlineto}))).Coordinates,
            (std::vector<float>{0, 0, 0, 1}));
}

// ---- starting a glyph ---------------------------------------------------------------------------------

TEST(TkwType1GlyphsTest, Type1HsbwStartsTheGlyph) {
  // Operators before hsbw are ignored and keep their operands; hsbw reads from the bottom of the stack.
  const TProgram program =
      Interpret(Glyph(T1({5.0, kHstem, 40.0, 600.0, kHsbw, 10.0, 20.0, kRmoveto, 30.0, 0.0, kRlineto, kEndchar}), false));
  EXPECT_EQ(program.Commands, (std::vector<std::string>{"moveto", "moveto", "lineto", "closepath"}));
  EXPECT_EQ(program.Coordinates, (std::vector<float>{5, 0, 15, 20, 45, 20}));

  const TProgram plain = Interpret(Glyph(T1({40.0, 600.0, kHsbw, kEndchar}), false));
  EXPECT_EQ(plain.Coordinates, (std::vector<float>{40, 0}));
}

TEST(TkwType1GlyphsTest, Type2WidthIsSkippedOnTheFirstOperator) {
  struct TCase {
    const char* Name;
    TkwByteArray Charstring;
    std::vector<float> Expected;
  };
  const TCase cases[] = {
      {"rmoveto", Cs({500.0, 10.0, 20.0, kRmoveto}), {10, 20}},
      {"hmoveto", Cs({500.0, 10.0, kHmoveto}), {10, 0}},
      {"vmoveto", Cs({500.0, 10.0, kVmoveto}), {0, 10}},
      {"rmoveto without width", Cs({10.0, 20.0, kRmoveto}), {10, 20}},
      {"width on a stem", Cs({500.0, 10.0, 20.0, kHstem, 10.0, 20.0, kRmoveto}), {10, 20}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Interpret(Glyph(c.Charstring)).Coordinates, c.Expected);
  }
}

// ---- hints --------------------------------------------------------------------------------------------

TEST(TkwType1GlyphsTest, HintMasksSkipOneByteForEachEightHints) {
  // 2 + 3 stems, then 1 implicit: 6 hints, one mask byte. The mask byte 0xF7 would otherwise be read as a
  // number, moving the point.
  const TProgram six = Interpret(Glyph(Cs({0.0, 10.0, 50.0, 10.0, kHstemhm, 0.0, 10.0, 50.0, 10.0, 90.0, 10.0, kVstemhm,
                                     200.0, 10.0, kHintmask, std::vector<std::uint8_t>{0xF7}, 30.0, 40.0, kRmoveto})));
  EXPECT_EQ(six.HintCount, 6);
  EXPECT_EQ(six.Coordinates, (std::vector<float>{30, 40}));

  // 9 hints: two mask bytes.
  const TProgram nine = Interpret(Glyph(Cs({0.0, 10.0, 50.0, 10.0, kHstemhm, 0.0, 10.0, 50.0, 10.0, 90.0, 10.0, kVstemhm,
                                      200.0, 10.0, 300.0, 10.0, 400.0, 10.0, 500.0, 10.0, kHintmask,
                                      std::vector<std::uint8_t>{0xF7, 0xF7}, 30.0, 40.0, kRmoveto})));
  EXPECT_EQ(nine.HintCount, 9);
  EXPECT_EQ(nine.Coordinates, (std::vector<float>{30, 40}));

  // A mask that runs past the end of the data stops the glyph without reading beyond it.
  const TProgram cut = Interpret(Glyph(Cs({0.0, 10.0, 50.0, 10.0, 60.0, 10.0, 70.0, 10.0, 80.0, 10.0, 90.0, 10.0, 100.0,
                                     10.0, 110.0, 10.0, 120.0, 10.0, kHintmask, std::vector<std::uint8_t>{0xF7}})));
  EXPECT_TRUE(cut.Commands.empty());
}

// ---- Type 1 flex and hint replacement -----------------------------------------------------------------

TEST(TkwType1GlyphsTest, Type1FlexThroughOtherSubrs) {
  // 0 1 callothersubr; seven rmoveto each followed by 0 2 callothersubr; 50 x y 3 0 callothersubr.
  const TFont font = Glyph(T1({0.0, 500.0, kHsbw, 100.0, 0.0, kRmoveto, 0.0, 1.0, kCallothersubr,
                               50.0, 10.0, kRmoveto, 0.0, 2.0, kCallothersubr,   // reference point
                               -20.0, 0.0, kRmoveto, 0.0, 2.0, kCallothersubr,
                               -10.0, 5.0, kRmoveto, 0.0, 2.0, kCallothersubr,
                               -20.0, 0.0, kRmoveto, 0.0, 2.0, kCallothersubr,
                               -20.0, 0.0, kRmoveto, 0.0, 2.0, kCallothersubr,
                               -10.0, -5.0, kRmoveto, 0.0, 2.0, kCallothersubr,
                               -20.0, 0.0, kRmoveto, 0.0, 2.0, kCallothersubr,
                               50.0, 50.0, 10.0, 3.0, 0.0, kCallothersubr, 0.0, 100.0, kRlineto}),
                           false);
  const TProgram program = Interpret(font);
  EXPECT_EQ(program.Commands,
            (std::vector<std::string>{"moveto", "moveto", "curveto", "curveto", "lineto"}));
  EXPECT_EQ(program.Coordinates, (std::vector<float>{0, 0, 100, 0,                      //
                                                     130, 10, 120, 15, 100, 15,         //
                                                     80, 15, 70, 10, 50, 10,            //
                                                     50, 110}));                        // from the last flex point
}

TEST(TkwType1GlyphsTest, Type1SubroutineCalls) {
  TFont font = Glyph(T1({0.0, 500.0, kHsbw, 0.0, 0.0, kRmoveto, 5.0, 1.0, 3.0, kCallothersubr, kPop, kCallsubr,
                         7.0, kCallsubr, kEndchar}),
                     false);
  font.Subrs.resize(8, TkwByteArray{0, 0, 0, 0, 11});
  font.Subrs[3] = T1({10.0, 0.0, kRlineto, kReturn});
  font.Subrs[5] = T1({99.0, 99.0, kRlineto, kReturn});  // the replacement hints' subroutine is not run
  font.Subrs[7] = T1({0.0, 20.0});                      // leaves operands without return
  font.Subrs[7].push_back(5);                           // rlineto ends the subroutine
  const TProgram program = Interpret(font);
  EXPECT_EQ(program.Coordinates, (std::vector<float>{0, 0, 0, 0, 10, 0, 10, 20}));

  // Six operands and 1 callsubr act as othersubr 1 without calling the absent subroutine.
  TFont shortcut = Glyph(T1({0.0, 500.0, kHsbw, 1.0, 2.0, 3.0, 4.0, 5.0, 1.0, kCallsubr, 7.0, 0.0, kRmoveto,
                             kEndchar}),
                         false);
  EXPECT_EQ(Interpret(shortcut).Commands, (std::vector<std::string>{"moveto", "closepath"}));
}

TEST(TkwType1GlyphsTest, LenIVComesFromThePrivateDictionary) {
  struct TCase {
    const char* LenIV;  // null: absent
    std::size_t Leading;
  };
  const TCase cases[] = {{nullptr, 4}, {"4", 4}, {"0", 0}, {"-1", 0}, {"2", 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Leading);
    TkwByteArray cs(c.Leading, 0xFF);  // leading bytes that would decode as numbers
    for (std::uint8_t b : Cs({7.0, 500.0, kHsbw, kEndchar}, false)) cs.push_back(b);
    TFont font = Glyph(cs, false);
    if (c.LenIV) font.Private["lenIV"] = c.LenIV;
    EXPECT_EQ(Interpret(font).Coordinates, (std::vector<float>{7, 0}));
  }
}

// ---- Type 2 subroutines -------------------------------------------------------------------------------

TEST(TkwType1GlyphsTest, Type2SubroutinesUseTheBiasOfTheirIndex) {
  struct TCase {
    std::size_t Count;
    double Number;  // addresses the last subroutine
  };
  const TCase cases[] = {{1, -107}, {1239, 1131}, {1240, 108}, {33899, 32767}, {33900, 1131}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Count);
    TFont local = Glyph(Cs({0.0, 0.0, kRmoveto, c.Number, kCallsubr, kEndchar}));
    local.Subrs.assign(c.Count, Cs({kReturn}));
    local.Subrs.back() = Cs({10.0, 20.0, kRlineto, kReturn});
    EXPECT_EQ(Interpret(local).Coordinates, (std::vector<float>{0, 0, 10, 20}));

    TFont global = Glyph(Cs({0.0, 0.0, kRmoveto, c.Number, kCallgsubr, kEndchar}));
    global.GlobalSubrs = std::move(local.Subrs);
    EXPECT_EQ(Interpret(global).Coordinates, (std::vector<float>{0, 0, 10, 20}));
  }
}

TEST(TkwType1GlyphsTest, SubroutineErrors) {
  // Outside the list, no list at all, and the unbiased number that a missing bias would use.
  TFont font = Glyph(Cs({0.0, 0.0, kRmoveto, 0.0, kCallsubr}));
  font.Subrs.assign(1, Cs({kReturn}));
  EXPECT_THROW(Interpret(font), EArgumentOutOfRangeException);
  TFont none = Glyph(Cs({0.0, 0.0, kRmoveto, -107.0, kCallgsubr}));
  try {
    TProgram program;
    TkwType1Glyphs glyphs;
    glyphs.GetTwoArrLists(program.Coordinates, program.Commands, "g", none.CharStrings, nullptr, true, nullptr);
    FAIL() << "no subroutine list";
  } catch (const EArgumentOutOfRangeException& e) {
    EXPECT_STREQ(e.what(), "Argument out of range");
  }

  // A subroutine that calls itself, and subroutines whose calls multiply, end with an error.
  TFont recursive = Glyph(Cs({-107.0, kCallsubr}));
  recursive.Subrs.assign(1, Cs({-107.0, kCallsubr}));
  EXPECT_THROW(Interpret(recursive), EArgumentOutOfRangeException);
  TFont fanOut = Glyph(Cs({-107.0, kCallsubr}));
  for (int i = 0; i < 9; ++i) {
    TkwByteArray calls;
    for (int j = 0; j < 60; ++j) for (std::uint8_t b : Cs({double(-106 + i), kCallsubr})) calls.push_back(b);
    fanOut.Subrs.push_back(calls);
  }
  fanOut.Subrs.push_back(Cs({kReturn}));
  EXPECT_THROW(Interpret(fanOut), EArgumentOutOfRangeException);
}

TEST(TkwType1GlyphsTest, OperandStackOverflowIsRejected) {
  TkwByteArray cs(101, 139);  // 101 zeros
  cs.push_back(5);
  EXPECT_THROW(Interpret(Glyph(cs)), EArgumentOutOfRangeException);
  TkwByteArray full(100, 139);
  full.push_back(5);
  EXPECT_NO_THROW(Interpret(Glyph(full)));
}

// ---- accented characters ------------------------------------------------------------------------------

TEST(TkwType1GlyphsTest, Type2EndcharComposesAnAccentedCharacter) {
  TFont font = Glyph(Cs({170.0, 150.0, 65.0, 194.0, kEndchar}));
  font.CharStrings.emplace("A", TkwBytes(Cs({10.0, 0.0, kRmoveto, 100.0, 0.0, kRlineto, kEndchar})));
  font.CharStrings.emplace("acute", TkwBytes(Cs({5.0, 5.0, kRmoveto, 20.0, 0.0, kRlineto, kEndchar})));
  const TProgram program = Interpret(font);
  EXPECT_EQ(program.Commands, (std::vector<std::string>{"closepath", "moveto", "moveto", "lineto", "closepath",
                                                        "moveto", "lineto", "closepath"}));
  EXPECT_EQ(program.Coordinates, (std::vector<float>{170, 150, 10, 0, 110, 0, 175, 155, 195, 155}));

  struct TCase {
    const char* Name;
    TkwByteArray Charstring;
  };
  const TCase missing[] = {{"no name for code 1", Cs({0.0, 0.0, 1.0, 194.0, kEndchar})},
                           {"no charstring for B", Cs({0.0, 0.0, 66.0, 194.0, kEndchar})}};
  for (const TCase& c : missing) {
    SCOPED_TRACE(c.Name);
    TFont bad = font;
    bad.CharStrings.erase("g");
    bad.CharStrings.emplace("g", TkwBytes(c.Charstring));
    try {
      Interpret(bad);
      FAIL();
    } catch (const tavu::EListError& e) {
      EXPECT_STREQ(e.what(), "Item not found");
    }
  }

  // An accent whose component is itself composed from the glyph is refused, not run forever.
  font.CharStrings.erase("A");
  font.CharStrings.emplace("A", TkwBytes(Cs({0.0, 0.0, 65.0, 194.0, kEndchar})));
  EXPECT_THROW(Interpret(font), EArgumentOutOfRangeException);
}

// ---- scaling ------------------------------------------------------------------------------------------

TEST(TkwType1GlyphsTest, GraphicsPathScalesAndFlipsY) {
  TkwType1Glyphs glyphs;
  const std::vector<std::string> commands{"moveto", "lineto", "curveto", "closepath", "unknown", "lineto"};
  const std::vector<float> coordinates{500, 700, 1000, 0, 0, 0, 500, 500, 1000, 1000, 250};
  const auto outline = glyphs.GetGraphicsPath("x", 12, coordinates, commands, 2048);
  EXPECT_EQ(glyphs.GetINTMinusOne(), -1);
  ASSERT_EQ(outline->GetCount(), 4);  // the last lineto has one coordinate left: no record
  const Instructions& move = outline->GetInstruction(0);
  EXPECT_EQ(move.Name, "moveto");
  EXPECT_FLOAT_EQ(move.X, 6);
  EXPECT_FLOAT_EQ(move.Y, -8.4f);
  const Instructions& line = outline->GetInstruction(1);
  EXPECT_EQ(line.prev, move.pt2);
  EXPECT_EQ(line.pt2, (TkwPointF{12, 0}));
  const Instructions& curve = outline->GetInstruction(2);
  EXPECT_EQ(curve.pt3[0], line.pt2);
  EXPECT_EQ(curve.pt3[3], (TkwPointF{12, -12}));
  const Instructions& close = outline->GetInstruction(3);
  EXPECT_EQ(close.prev, curve.pt3[3]);
  EXPECT_EQ(close.strt, move.pt2);

  EXPECT_THROW(glyphs.GetGraphicsPath("x", 12, {1, 2, 3}, {"moveto", "moveto"}, 0), EArgumentOutOfRangeException);
  EXPECT_THROW(glyphs.GetGraphicsPath("x", 12, {1, 2, 3, 4, 5}, {"curveto"}, 0), EArgumentOutOfRangeException);
}

TEST(TkwType1GlyphsTest, UnknownGlyphGivesNothing) {
  const TFont font = Glyph(Cs({kEndchar}));
  for (const std::string_view name : {"", "missing"}) {
    TProgram program;
    program.Commands.push_back("kept");
    TkwType1Glyphs glyphs;
    EXPECT_EQ(glyphs.GetTwoArrLists(program.Coordinates, program.Commands, name, font.CharStrings, nullptr, true,
                                    nullptr),
              0);
    EXPECT_EQ(program.Commands.size(), 1u);
  }
}

// ---- real and generated fonts against FreeType ---------------------------------------------------------

struct TOracleCase {
  const char* Font;
  const char* Dump;
};

class TkwType1GlyphsOracleTest : public ::testing::TestWithParam<TOracleCase> {};

TEST_P(TkwType1GlyphsOracleTest, OutlinesMatchFreeType) {
  const TFont font = LoadDump(GetParam().Dump);
  test::FontOracle oracle(FixturePath(GetParam().Font));
  ASSERT_FALSE(font.Names.empty());
  for (const std::string& name : font.Names) {
    SCOPED_TRACE(name);
    const unsigned index = oracle.GetGlyphIndexByName(name);
    ASSERT_TRUE(index != 0 || name == ".notdef");
    const auto expected = oracle.GetOutline(index, 12.0 / oracle.GetUnitsPerEm());
    const auto actual = Outline(font, name, 12);
    EXPECT_TRUE(ContoursMatch(actual.get(), expected.get()));
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TkwType1GlyphsOracleTest,
                         ::testing::Values(TOracleCase{"nimbus_sans_subset.otf", "nimbus_sans_subset.type2.txt"},
                                           TOracleCase{"type2_synthetic.otf", "type2_synthetic.type2.txt"},
                                           TOracleCase{"nimbus_sans_subset.pfb", "nimbus_sans_subset.type1.txt"},
                                           TOracleCase{"type1_synthetic.pfb", "type1_synthetic.type1.txt"}));

}  // namespace
}  // namespace kw
