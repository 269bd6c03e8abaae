#include "kwvTrueTypeCmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "SfntBuilder.h"
#include "kwvTrueTypeHandler.h"

namespace kw {
namespace {

using test::Bytes;
using test::MaxpTable;
using test::SfntBuilder;

std::string Fixture(const char* name) { return std::string(KW_TEST_DATA_DIR "/fonts/") + name; }

struct TLoaded {
  MemoryStream Stream;
  TkwTrueTypeHandler Handler;

  explicit TLoaded(const std::string& file) {
    Stream.LoadFromFile(file);
    EXPECT_TRUE(Handler.Check(Stream)) << file;
  }
  explicit TLoaded(std::vector<std::uint8_t> bytes) : Stream(std::move(bytes)) {
    EXPECT_TRUE(Handler.Check(Stream));
  }
};

// (platform, encoding) -> code -> glyph, of the subtables of formats 0, 2, 4 and 6, as fontTools reads them.
using TCmapDump = std::map<std::pair<int, int>, std::map<std::uint32_t, int>>;

TCmapDump DumpWithFontTools(const std::string& file) {
  const std::string command =
      "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont\n"
      "f = TTFont(sys.argv[1]); order = f.getReverseGlyphMap()\n"
      "for t in f['cmap'].tables:\n"
      "  if t.format in (0, 2, 4, 6):\n"
      "    for c, g in t.cmap.items(): print(t.platformID, t.platEncID, c, order[g])\" '" + file + "'";
  TCmapDump dump;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return dump;
  int platform = 0, encoding = 0, glyph = 0;
  unsigned code = 0;
  while (std::fscanf(pipe.get(), "%d %d %u %d", &platform, &encoding, &code, &glyph) == 4)
    if (glyph != 0) dump[{platform, encoding}][code] = glyph;
  return dump;
}

TEST(TkwTrueTypeCmapTest, EverySubtableAgreesWithFontTools) {
  const char* files[] = {"cmap_format0.ttf", "cmap_format2.ttf", "cmap_format4.ttf", "cmap_format6.ttf",
                         "cmap_symbol.ttf"};
  std::vector<std::string> paths;
  for (const char* f : files) paths.push_back(Fixture(f));
  paths.push_back("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  paths.push_back("/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf");
  paths.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const TCmapDump expected = DumpWithFontTools(path);
    ASSERT_FALSE(expected.empty());
    TLoaded loaded(path);
    TCmapDump actual;
    for (const auto& table : loaded.Handler.GetCmapTable()->EncodingTables) {
      if (table->Format != 0 && table->Format != 2 && table->Format != 4 && table->Format != 6) continue;
      auto& codes = actual[{table->PlatformID, table->EncodingID}];
      for (const auto& [code, glyph] : table->characterCodeToGlyphId) codes[code] = glyph;
    }
    EXPECT_EQ(actual, expected);
  }
}

TEST(TkwTrueTypeCmapTest, SubtableIsChosenByPlatformAndEncoding) {
  // (1, 0) maps 'A' to glyph B, (3, 1) maps it to glyph A; fixture glyph indices: A 11, B 12, quad 3.
  TLoaded order(Fixture("cmap_order.ttf"));
  TLoaded symbol(Fixture("cmap_symbol.ttf"));
  struct TCase {
    TkwTrueTypeHandler& Handler;
    int Code;
    EncodingType Encoding;
    int Glyph;
  };
  const TCase cases[] = {
      {order.Handler, 'A', EncodingType::Unicode_1_0, 11},
      {order.Handler, 'A', EncodingType::Macintosh_Roman, 12},
      {order.Handler, 'A', EncodingType::Microsoft_Unicode_BMPonly, 11},
      {order.Handler, 0x20AC, EncodingType::Unicode_2_0_Full, 3},
      {order.Handler, 'A', EncodingType::None, 12},  // the font's own: its first subtable
      {order.Handler, 'A', EncodingType::Standard, 0},
      {order.Handler, 'A', EncodingType::Macintosh_Japanese, 12},  // missing pair: first subtable
      // Symbol codes sit at F000 + code in the (3, 0) subtable.
      {symbol.Handler, 'A', EncodingType::Microsoft_Symbol, 11},
      {symbol.Handler, 'a', EncodingType::Microsoft_Symbol, 2},
      {symbol.Handler, 0xF041, EncodingType::Microsoft_Symbol, 11},
      {symbol.Handler, 300, EncodingType::Microsoft_Symbol, 0},
      {symbol.Handler, 'A', EncodingType::Unicode_1_0, 3},
      {symbol.Handler, 'A', EncodingType::Macintosh_Roman, 12},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.Code << " encoding " << static_cast<int>(c.Encoding));
    EXPECT_EQ(c.Handler.GetGlyphID(c.Code, c.Encoding), c.Glyph);
    EXPECT_EQ(c.Handler.IsCharCodeAvailable(c.Code, c.Encoding), c.Glyph != 0);
  }
}

TEST(TkwTrueTypeCmapTest, SupportedEncodingsDoNotGrowWithEachCall) {
  TLoaded symbol(Fixture("cmap_symbol.ttf"));
  const std::vector<EncodingType> expected{EncodingType::Unicode_2_0_BMPonly, EncodingType::Macintosh_Roman,
                                           EncodingType::Microsoft_Symbol};
  EXPECT_EQ(symbol.Handler.GetSupportedEncodings(), expected);
  EXPECT_EQ(symbol.Handler.GetSupportedEncodings(), expected);
}

// A cmap of one format 4 subtable (3, 1) in a font of the given glyph count.
std::vector<std::uint8_t> Format4Font(const std::vector<std::tuple<int, int, int, int>>& segments,
                                      const Bytes& glyphArray, int glyphs) {
  const int n = static_cast<int>(segments.size());
  Bytes sub;
  sub.U16(4).U16(16 + 8 * n + static_cast<int>(glyphArray.size())).U16(0).U16(2 * n).U16(0).U16(0).U16(0);
  for (const auto& s : segments) sub.U16(std::get<1>(s));
  sub.U16(0);
  for (const auto& s : segments) sub.U16(std::get<0>(s));
  for (const auto& s : segments) sub.U16(std::get<2>(s));
  for (const auto& s : segments) sub.U16(std::get<3>(s));
  sub.Append(glyphArray);
  Bytes cmap;
  cmap.U16(0).U16(1).U16(3).U16(1).U32(12).Append(sub);
  return SfntBuilder().Table("maxp", MaxpTable(glyphs)).Table("cmap", cmap).Build();
}

TEST(TkwTrueTypeCmapTest, Format4Segments) {
  // (start, end, delta, range offset). The range offset of segment 1 points past the 2 offsets after its
  // own, at the glyph array: values 5, 0, 99 for codes 0x100..0x102.
  Bytes glyphArray;
  glyphArray.U16(5).U16(0).U16(99);
  TLoaded loaded(Format4Font({{65, 66, 65510, 0}, {0x100, 0x102, 1, 6}, {0x41, 0x41, 0, 0}, {0xFFFF, 0xFFFF, 1, 0}},
                             glyphArray, 40));
  const TkwTrueTypeCmapEncodingTable& table = *loaded.Handler.GetCmapTable()->EncodingTables[0];
  struct TCase {
    std::uint32_t Code;
    int Glyph;
  };
  const TCase cases[] = {
      {65, 39},      // 65 + 65510 wraps to 39
      {66, 0},       // 40 is not below the glyph count
      {0x100, 6},    // 5 + delta 1
      {0x101, 0},    // array value 0: nothing
      {0x102, 0},    // 100 is not below the glyph count
      {0xFFFF, 0},   // the closing segment maps nothing
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(table.GetGlyph(c.Code), c.Glyph);
  }
}

TEST(TkwTrueTypeCmapTest, Format4RangeOffsetOutsideTheSubtableMapsNothing) {
  TLoaded loaded(Format4Font({{0x20, 0x7E, 0, 0x7FF0}}, Bytes(), 200));
  EXPECT_TRUE(loaded.Handler.GetCmapTable()->EncodingTables[0]->characterCodeToGlyphId.empty());
}

TEST(TkwTrueTypeCmapTest, OverlappingFormat4SegmentsAreBounded) {
  // Thousands of segments over the code space, each mapping nothing: the reading stops early, so a
  // segment at the end is not reached.
  std::vector<std::tuple<int, int, int, int>> segments(4000, {0x100, 0xFFFE, 0, 0});
  segments.emplace_back(0x41, 0x41, 65536 - 60, 0);
  TLoaded loaded(Format4Font(segments, Bytes(), 10));
  EXPECT_TRUE(loaded.Handler.GetCmapTable()->EncodingTables[0]->characterCodeToGlyphId.empty());
}

TEST(TkwTrueTypeCmapTest, Format0MapsEveryByteButZero) {
  TLoaded loaded(Fixture("cmap_format0.ttf"));
  const TkwTrueTypeCmapEncodingTable& table = *loaded.Handler.GetCmapTable()->EncodingTables[0];
  ASSERT_NE(table.format0, nullptr);
  for (std::uint32_t code = 0; code < 256; ++code)
    EXPECT_EQ(table.GetGlyph(code), table.format0->GlyphIdArray[code]) << code;
  EXPECT_EQ(table.GetGlyph('A'), 11);
  EXPECT_EQ(loaded.Handler.GetGlyphID('A', EncodingType::None), 11);
}

}  // namespace
}  // namespace kw
