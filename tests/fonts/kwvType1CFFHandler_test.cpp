#include "kwvType1CFFHandler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "FontOracle.h"
#include "Numbers.h"
#include "Streams.h"
#include "kwvFontEngine.h"

namespace kw {
namespace {

constexpr const char* kUrwDir = "/usr/share/fonts/opentype/urw-base35/";

std::string CffFixture(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/fonts/cff/" + name; }

// The "CFF " table of an OpenType font.
std::vector<std::uint8_t> CffTable(const std::vector<std::uint8_t>& otf) {
  auto u16 = [&](std::size_t at) { return std::size_t(otf.at(at) << 8 | otf.at(at + 1)); };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  for (std::size_t i = 0; i < u16(4); ++i) {
    const std::size_t record = 12 + 16 * i;
    if (std::string(otf.begin() + long(record), otf.begin() + long(record) + 4) == "CFF ") {
      const std::size_t offset = u32(record + 8);
      return {otf.begin() + long(offset), otf.begin() + long(offset + u32(record + 12))};
    }
  }
  ADD_FAILURE() << "no CFF table";
  return {};
}

struct TExpectedFont {
  std::string File;
  std::string Name;
  std::map<std::string, std::string> Texts;
  std::map<std::string, float> Numbers;
  std::map<std::string, std::vector<float>> Lists;
  int Glyphs = 0;
  std::string Encoding;
  std::map<int, std::string> Codes;
};

std::vector<float> ParseFloats(std::istream& in) {
  std::vector<float> values;
  for (float value; in >> value;) values.push_back(value);
  return values;
}

// The values scripts/make_cff_fixtures.py took from fontTools.
std::vector<TExpectedFont> LoadExpected() {
  std::ifstream in(CffFixture("urw_dicts.txt"));
  EXPECT_TRUE(in.good());
  std::vector<TExpectedFont> fonts;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind, key;
    fields >> kind >> key;
    std::string rest;
    std::getline(fields >> std::ws, rest);
    if (kind == "font") {
      fonts.emplace_back();
      fonts.back().File = key;
    }
    TExpectedFont& font = fonts.back();
    if (kind == "name") font.Name = key;
    if (kind == "top") font.Texts[key] = rest;
    if (kind == "topnum" || kind == "privnum") font.Numbers[key] = std::stof(rest);
    if (kind == "list" || kind == "private") {
      std::istringstream values(rest);
      font.Lists[key] = ParseFloats(values);
    }
    if (kind == "glyphs") font.Glyphs = std::stoi(key);
    if (kind == "encoding") font.Encoding = key;
    if (kind == "code") font.Codes[std::stoi(key)] = rest;
  }
  return fonts;
}

void ExpectValues(const TkwType1CFFHandler& cff, const TExpectedFont& font) {
  EXPECT_EQ(cff.FontName(), AnsiToUnicode(font.Name));
  const std::map<std::string, UnicodeString> texts = {
      {"version", cff.Version()}, {"Notice", cff.Notice()}, {"Copyright", cff.Copyright()},
      {"FullName", cff.FullName()}, {"FamilyName", cff.FamilyName()}, {"Weight", cff.Weight()}};
  for (const auto& [key, value] : texts) {
    const auto it = font.Texts.find(key);
    EXPECT_EQ(value, it == font.Texts.end() ? UnicodeString() : AnsiToUnicode(it->second)) << key;
  }
  const std::map<std::string, float> numbers = {
      {"ItalicAngle", cff.ItalicAngle()}, {"UnderlinePosition", cff.UnderLinePosition()},
      {"UnderlineThickness", cff.UnderLineThickness()}, {"PaintType", cff.PaintType()},
      {"UniqueID", cff.UniqueID()}, {"StrokeWidth", cff.StrokeWidth()},
      {"isFixedPitch", cff.IsFixedPitch() ? 1.f : 0.f}, {"BlueShift", cff.BlueShift()},
      {"BlueFuzz", cff.BlueFuzz()}, {"StdHW", cff.StdHW()}, {"StdVW", cff.StdVW()},
      {"LanguageGroup", cff.LanguageGroup()}};
  for (const auto& [key, value] : numbers) EXPECT_FLOAT_EQ(value, font.Numbers.at(key)) << key;
  // Kept to four decimals.
  EXPECT_NEAR(cff.BlueScale(), font.Numbers.at("BlueScale"), 5e-5) << "BlueScale";
  const std::map<std::string, std::vector<float>> lists = {
      {"FontMatrix", cff.FontMatrix()}, {"FontBBox", cff.FontBBox()}, {"BlueValues", cff.BlueValues()},
      {"OtherBlues", cff.OtherBlues()}, {"FamilyBlues", cff.FamilyBlues()},
      {"FamilyOtherBlues", cff.FamilyOtherBlues()}, {"StemSnapH", cff.StemSnapH()}, {"StemSnapV", cff.StemSnapV()}};
  for (const auto& [key, value] : lists) {
    const auto it = font.Lists.find(key);
    const std::vector<float> expected = it == font.Lists.end() ? std::vector<float>() : it->second;
    ASSERT_EQ(value.size(), expected.size()) << key;
    for (std::size_t i = 0; i < value.size(); ++i) EXPECT_FLOAT_EQ(value[i], expected[i]) << key << " " << i;
  }
  const std::vector<float> box = font.Lists.at("FontBBox");
  EXPECT_EQ(cff.Ascender(), RoundInt(box[3]));
  EXPECT_EQ(cff.Descender(), RoundInt(box[1]));
  EXPECT_EQ(cff.Units_per_em(), 1000);
}

// Every URW OpenType-CFF font: DICT values as fontTools reads them, every glyph as FreeType draws it, and
// the character codes of its encoding.
TEST(TkwType1CFFHandlerTest, UrwFontsMatchFontToolsAndFreeType) {
  const auto expectedFonts = LoadExpected();
  for (std::size_t i = 0; i < expectedFonts.size(); ++i) {
    if (!test::InOracleSample(i, expectedFonts.size(), 5)) continue;
    const TExpectedFont& font = expectedFonts[i];
    SCOPED_TRACE(font.File);
    const std::string path = std::string(kUrwDir) + font.File + ".otf";
    const std::vector<std::uint8_t> otf = ReadFileBytes(path);
    MemoryStream stream(CffTable(otf));
    TkwType1CFFHandler cff;
    ASSERT_TRUE(cff.Check(stream));
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(cff.GetFontType(), FontType::CFF);
    ExpectValues(cff, font);

    const test::FontOracle oracle(path);
    const std::map<int, UnicodeString> names = cff.GetGlyphIdNameDict();
    ASSERT_EQ(static_cast<int>(names.size()), font.Glyphs);
    ASSERT_EQ(oracle.GetGlyphCount(), font.Glyphs);
    for (const auto& [glyph, name] : names) {
      SCOPED_TRACE(UnicodeToUTF8(name));
      const auto actual = cff.GetOutlineForGlyphName(name, 1000, 72, EncodingType::None);
      const auto expected = oracle.GetOutline(static_cast<unsigned>(glyph));
      EXPECT_TRUE(test::OutlinesMatch(actual.get(), expected.get()));
    }
    if (font.Encoding == "custom") {
      for (const auto& [code, name] : font.Codes) {
        const auto byCode = cff.GetOutlineForCharCode(code, 1000, 72, EncodingType::None);
        const auto byName = cff.GetOutlineForGlyphName(AnsiToUnicode(name), 1000, 72, EncodingType::None);
        EXPECT_TRUE(test::OutlinesMatch(byCode.get(), byName.get())) << code;
        EXPECT_TRUE(cff.IsCharCodeAvailable(code, EncodingType::None));
      }
    }
  }
}

TEST(TkwType1CFFHandlerTest, StandardEncodingAndSizes) {
  MemoryStream stream(CffTable(ReadFileBytes(std::string(kUrwDir) + "NimbusSans-Regular.otf")));
  TkwType1CFFHandler cff;
  ASSERT_TRUE(cff.Check(stream));
  const auto a = cff.GetOutlineForGlyphName(u"A", 1000, 72, EncodingType::None);
  EXPECT_TRUE(test::OutlinesMatch(cff.GetOutlineForCharCode(65, 1000, 72, EncodingType::None).get(), a.get()));
  EXPECT_TRUE(test::OutlinesMatch(cff.GetOutlineForGlyphID(34, 1000, 72, EncodingType::None).get(), a.get()));
  EXPECT_TRUE(cff.IsCharCodeAvailable(65, EncodingType::None));
  EXPECT_FALSE(cff.IsCharCodeAvailable(1, EncodingType::None));
  EXPECT_EQ(cff.GetGlyphName(34), u"A");
  EXPECT_EQ(cff.GetCharStringsDict().count("A"), 1u);
  EXPECT_EQ(cff.GetOutlineForGlyphName(u"nosuchglyph", 12, 72, EncodingType::None)->GetCount(), 0);

  // Size x dpi / 72 with the fraction kept: 100 dpi is not rounded down to 72, 10.5 points is allowed.
  const test::FontOracle oracle(std::string(kUrwDir) + "NimbusSans-Regular.otf");
  const unsigned glyph = oracle.GetGlyphIndexByName("A");
  struct TCase {
    float Size;
    int Dpi;
  };
  for (const TCase c : {TCase{12, 100}, TCase{10.5f, 72}, TCase{9, 144}, TCase{11, 96}}) {
    SCOPED_TRACE(c.Dpi);
    const auto expected = oracle.GetOutline(glyph, c.Size * c.Dpi / 72.0 / 1000);
    EXPECT_TRUE(test::OutlinesMatch(cff.GetOutlineForCharCode(65, c.Size, c.Dpi, EncodingType::None).get(),
                                    expected.get(), {1e-3f}));
  }
}

TEST(TkwType1CFFHandlerTest, FontEngineUsesTheCffReader) {
  MemoryStream stream(CffTable(ReadFileBytes(std::string(kUrwDir) + "NimbusRoman-Regular.otf")));
  TkwFontEngine engine(stream, 12, 72, 72);
  ASSERT_TRUE(engine.GetIsLoaded());
  int calls = 0;
  engine.DecomposeOutlineGlyph(u"B", 12, 72, [&](const TkwRecList* outline) {
    ++calls;
    ASSERT_NE(outline, nullptr);
    EXPECT_GT(outline->GetCount(), 0);
  }, TGlyphType::CharCode);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(engine.isCharcodeAvailable('B'));
}

// ---- inline font sets ------------------------------------------------------------------------------------

using TBytes = std::vector<std::uint8_t>;

TBytes Index(const std::vector<TBytes>& objects) {
  if (objects.empty()) return {0, 0};
  TBytes out{std::uint8_t(objects.size() >> 8), std::uint8_t(objects.size()), 2};
  unsigned offset = 1;
  auto put = [&](unsigned value) { out.insert(out.end(), {std::uint8_t(value >> 8), std::uint8_t(value)}); };
  put(offset);
  for (const TBytes& object : objects) put(offset += unsigned(object.size()));
  for (const TBytes& object : objects) out.insert(out.end(), object.begin(), object.end());
  return out;
}

TBytes Int(int value) {
  return {29, std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A font set of `fonts` fonts sharing one glyph table: .notdef, a triangle and a square whose names come
// from `charset` (format byte and data); the square calls a global subroutine, the triangle a local one.
TBytes FontSet(int fonts, const TBytes& charset, const TBytes& extraTop = {}, const TBytes& encoding = {}) {
  const TBytes triangle{139 + 100, 139, 21, 139 - 107, 10, 14};       // 100 0 rmoveto -107 callsubr endchar
  const TBytes square{139, 139, 21, 139 - 107, 29, 14};               // 0 0 rmoveto -107 callgsubr endchar
  const TBytes local{139 + 50, 139 + 100, 5, 139 + 50, 139 - 100, 5, 11};  // two rlinetos, return
  const TBytes global{139 + 100, 139, 5, 139, 139 + 100, 5, 139 - 100, 139, 5, 11};
  const TBytes charStrings = Index({{14}, triangle, square});
  const TBytes subrs = Index({local});
  const TBytes privateDict = Cat({{139 + 1, 12, 9}, Int(0), {19}});  // BlueScale 1, Subrs (patched below)
  auto top = [&](int base) {
    const int charsetAt = base, encodingAt = charsetAt + int(charset.size());
    const int charStringsAt = encodingAt + int(encoding.size()), privateAt = charStringsAt + int(charStrings.size());
    TBytes dict = Cat({Int(charsetAt), {15}, Int(charStringsAt), {17}, Int(int(privateDict.size())), Int(privateAt),
                       {18}, extraTop});
    if (!encoding.empty()) dict = Cat({dict, Int(encodingAt), {16}});
    return dict;
  };
  auto header = [&](int base) {
    std::vector<TBytes> names, tops;
    for (int i = 0; i < fonts; ++i) {
      names.push_back({std::uint8_t('F'), std::uint8_t('0' + i)});
      tops.push_back(top(base));
    }
    return Cat({{1, 0, 4, 4}, Index(names), Index(tops), Index({{'K', 'w'}, {'T', 'r', 'i'}}), Index({global})});
  };
  const int base = int(header(0).size());
  TBytes data = header(base);
  // Subrs sit right after the Private DICT: offset = its size, patched into the placeholder above.
  TBytes priv = privateDict;
  const TBytes subrsOffset = Int(int(privateDict.size()));
  std::copy(subrsOffset.begin(), subrsOffset.end(), priv.begin() + 3);
  return Cat({data, charset, encoding, charStrings, priv, subrs});
}

std::unique_ptr<TkwType1CFFHandler> Probe(const TBytes& data) {
  auto cff = std::make_unique<TkwType1CFFHandler>();
  MemoryStream stream(data);
  EXPECT_TRUE(cff->Check(stream));
  return cff;
}

TEST(TkwType1CFFHandlerTest, HeaderTest) {
  struct TCase {
    TBytes Header;
    bool Accepted;
  };
  const TCase cases[] = {{{1, 0, 4, 4}, true}, {{1, 0, 3, 4}, false}, {{1, 0, 4, 5}, false}, {{2, 0, 4, 4}, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Header[2]) * 10 + c.Header[3]);
    EXPECT_EQ(TkwType1CFFHandler::HeaderAccepted(c.Header, 0), c.Accepted);
  }
  // A header that passes but names no font is refused by this reader.
  TkwType1CFFHandler cff;
  EXPECT_FALSE(cff.Check(Cat({{1, 0, 4, 4}, Index({}), Index({}), Index({}), Index({})})));
  MemoryStream empty;
  EXPECT_FALSE(cff.Check(empty));
}

std::vector<float> Program(const TkwType1CFFHandler& cff, std::string_view glyph) {
  std::vector<float> coordinates;
  std::vector<std::string> commands;
  cff.GetTwoArrLists(coordinates, commands, glyph);
  return coordinates;
}

const std::vector<float> kTriangle{100, 0, 150, 100, 200, 0};
const std::vector<float> kSquare{0, 0, 100, 0, 100, 100, 0, 100};

TEST(TkwType1CFFHandlerTest, SubroutinesCharsetsAndSets) {
  // Charset format 1: SIDs 391 ("Kw") and 392 ("Tri") from the String INDEX.
  const auto cff = Probe(FontSet(2, {1, 0x01, 0x87, 1}));
  ASSERT_EQ(cff->GetFonts().size(), 2u);
  EXPECT_EQ(cff->GetFonts()[0]->GetGlobalSubrs(), cff->GetFonts()[1]->GetGlobalSubrs());
  EXPECT_EQ(cff->FontName(), u"F0");
  EXPECT_EQ(cff->NumGlyphs(), 3);
  EXPECT_EQ(Program(*cff, "Kw"), kTriangle);  // local subroutine
  EXPECT_EQ(Program(*cff, "Tri"), kSquare);   // global subroutine
  EXPECT_EQ(cff->GetGlyphName(392), u"Tri");
  EXPECT_EQ(cff->GetGlyphName(393), u"");
  EXPECT_FLOAT_EQ(cff->BlueScale(), 1);
  EXPECT_FLOAT_EQ(cff->UnderLinePosition(), -100);
  EXPECT_FLOAT_EQ(cff->UnderLineThickness(), 50);
  EXPECT_FLOAT_EQ(cff->CharStringType(), 2);
  EXPECT_EQ(cff->FontMatrix(), (std::vector<float>{0.001f, 0, 0, 0.001f, 0, 0}));
  EXPECT_TRUE(cff->XUID().empty());
  cff->Close();
  EXPECT_THROW((void)cff->NumGlyphs(), EArgumentOutOfRangeException);
  EXPECT_THROW((void)cff->GetOutlineForCharCode(65, 12, 72, EncodingType::None), EArgumentOutOfRangeException);
}

TEST(TkwType1CFFHandlerTest, CustomEncodingsAndNames) {
  // Format 0 charset naming both glyphs "Kw": the first wins. A format 0 encoding with a supplement:
  // 65 -> glyph 1, 66 -> glyph 2, and 67 -> SID 392 through the supplement.
  const auto cff = Probe(FontSet(1, {0, 0x01, 0x87, 0x01, 0x87}, {}, {0x80, 2, 65, 66, 1, 67, 0x01, 0x88}));
  EXPECT_EQ(cff->NumGlyphs(), 2);
  EXPECT_EQ(Program(*cff, "Kw"), kTriangle);
  std::vector<float> coordinates;
  std::vector<std::string> commands;
  EXPECT_EQ(cff->GetOutlineForCharCode(66, 1000, 72, EncodingType::None)->GetCount(), 4);  // the triangle
  EXPECT_EQ(cff->GetOutlineForCharCode(67, 1000, 72, EncodingType::None)->GetCount(), 0);  // 392 is unnamed
  EXPECT_FALSE(cff->IsCharCodeAvailable(67, EncodingType::None));

  struct TCase {
    TBytes Encoding;
    bool Fails;
  };
  const TCase cases[] = {{{0x01, 1, 65, 1}, false}, {{0x02, 0}, true}, {{0x00, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Encoding[0]));
    TkwType1CFFHandler handler;
    MemoryStream stream(FontSet(1, {0, 0x01, 0x87, 0x01, 0x88}, {}, c.Encoding));
    if (c.Fails) {
      EXPECT_THROW(handler.Check(stream), ECFFEncodingError);
    } else {
      ASSERT_TRUE(handler.Check(stream));
      EXPECT_EQ(handler.IsCharCodeAvailable(66, EncodingType::None), c.Encoding[0] == 1);
    }
  }
}

TEST(TkwType1CFFHandlerTest, MalformedSetsRaise) {
  const TBytes good = FontSet(1, {0, 0x01, 0x87, 0x01, 0x88});
  ASSERT_TRUE(TkwType1CFFHandler().Check(good));
  // Every truncation either refuses or raises; none reads outside the data.
  for (std::size_t size = 4; size < good.size(); ++size) {
    TkwType1CFFHandler cff;
    const TBytes cut(good.begin(), good.begin() + long(size));
    try {
      (void)cff.Check(cut);
    } catch (const Exception&) {
    }
  }
  TkwType1CFFHandler cff;
  EXPECT_THROW(cff.Check(FontSet(1, {3, 0, 0, 0, 0})), EArgumentOutOfRangeException);  // charset format 3
}

TEST(TkwType1CFFHandlerTest, FontSetResource) {
  const std::string prefix = "%!PS-Adobe-3.0 Resource-FontSet\n%%BeginData: 900 Binary Bytes\n/Kw 900 StartData ";
  const TBytes cff = FontSet(1, {1, 0x01, 0x87, 1});
  TBytes resource(prefix.begin(), prefix.end());
  resource.insert(resource.end(), cff.begin(), cff.end());
  TkwType1CFFHandler handler;
  ASSERT_TRUE(handler.Check(resource));
  EXPECT_EQ(handler.GetPointerAfterDSC(), static_cast<std::int64_t>(prefix.size()));
  EXPECT_EQ(Program(handler, "Kw"), kTriangle);
}

}  // namespace
}  // namespace kw
