#include "kwvTrueTypeHandler.h"

#include <gtest/gtest.h>

#include "SfntBuilder.h"
#include "kwvFontEngine.h"

namespace kw {
namespace {

using test::Bytes;
using test::HeadTable;
using test::MaxpTable;
using test::SfntBuilder;

struct TLoaded {
  MemoryStream Stream;
  TkwTrueTypeHandler Handler;
  bool Accepted = false;

  explicit TLoaded(std::vector<std::uint8_t> bytes) : Stream(std::move(bytes)) { Accepted = Handler.Check(Stream); }
};

TEST(TkwTrueTypeHandlerTest, ProbeWantsTrueTypeOutlinesAndAKnownTable) {
  struct TCase {
    const char* Name;
    std::uint32_t Version;
    std::vector<std::string> Tags;
    bool Accepted;
  };
  const TCase cases[] = {
      {"maxp alone", 0x00010000, {"maxp"}, true},
      {"Apple version", 0x74727565, {"name"}, true},
      {"no known table", 0x00010000, {"OS/2", "cmap"}, false},
      // CFF outlines: no loca or glyf to read, whatever tables the directory lists.
      {"CFF flavour", 0x4F54544F, {"head", "maxp", "cmap"}, false},
      {"collection", 0x74746366, {"head", "maxp"}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SfntBuilder font(c.Version);
    for (const std::string& tag : c.Tags) font.Table(tag, tag == "maxp" ? MaxpTable(3) : Bytes().Zeros(54));
    TLoaded loaded(font.Build());
    EXPECT_EQ(loaded.Accepted, c.Accepted);
    EXPECT_EQ(loaded.Stream.GetPosition(), 0);
    EXPECT_EQ(loaded.Handler.GetFontType(), FontType::TrueType);
  }
  TLoaded empty({});
  EXPECT_FALSE(empty.Accepted);
  // A directory cut short in its first record is not an error of the caller's making.
  TLoaded cut(Bytes().U32(0x00010000).U16(4).U16(0).U16(0).U16(0).U8('h').data());
  EXPECT_FALSE(cut.Accepted);
}

TEST(TkwTrueTypeHandlerTest, FirstOfTwoRecordsWithATagIsRead) {
  TLoaded loaded(SfntBuilder().Table("head", HeadTable(2048)).Table("head", HeadTable(1000)).Build());
  ASSERT_TRUE(loaded.Accepted);
  EXPECT_EQ(loaded.Handler.GetHeadTable()->UnitsPerEm, 2048);
  EXPECT_EQ(loaded.Handler.GetTableDirectory()->TableEntries.size(), 2u);
}

TEST(TkwTrueTypeHandlerTest, LocaMarksGlyphsWithoutDataEmpty) {
  Bytes shortLoca;
  for (const int offset : {0, 0, 40, 40, 40, 90}) shortLoca.U16(offset / 2);
  TLoaded loaded(SfntBuilder().Table("head", HeadTable(1000, 0)).Table("loca", shortLoca).Build());
  ASSERT_TRUE(loaded.Accepted);
  const std::vector<std::int64_t> expected{-1, 0, -1, -1, 40, 90};
  EXPECT_EQ(loaded.Handler.GetLocaTable()->Offsets, expected);

  // Long offsets running past the stream: the glyphs after the data are empty, no table is invented.
  Bytes longLoca;
  longLoca.U32(0).U32(12);
  SfntBuilder cut;
  cut.Table("head", HeadTable(1000, 1)).Table("loca", longLoca);
  std::vector<std::uint8_t> bytes = cut.Build();
  bytes[12 + 16 + 12 + 3] = 0xFF;  // loca length 0x...FF: far more entries than bytes
  bytes[12 + 16 + 12 + 2] = 0xFF;
  TLoaded truncated(bytes);
  ASSERT_TRUE(truncated.Accepted);
  const std::vector<std::int64_t>& offsets = truncated.Handler.GetLocaTable()->Offsets;
  ASSERT_LE(offsets.size(), 4u);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], -1);
}

Bytes PostHeader(std::uint32_t format) {
  Bytes b;
  b.U32(format).U32(0).U16(0).U16(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  return b;
}

TEST(TkwTrueTypeHandlerTest, PostNamesStandardCustomAndNumbered) {
  Bytes post = PostHeader(0x00020000);
  post.U16(5).U16(0).U16(3).U16(258).U16(36).U16(300);
  post.U8(3).U8('f').U8('o').U8('o');
  // Glyph records need glyf and loca: four empty glyphs and one of a few bytes.
  Bytes loca;
  for (const int offset : {0, 0, 0, 0, 0, 12}) loca.U16(offset / 2);
  TLoaded loaded(SfntBuilder()
                     .Table("head", HeadTable())
                     .Table("loca", loca)
                     .Table("maxp", MaxpTable(5))
                     .Table("post", post)
                     .Table("glyf", Bytes().Zeros(12))
                     .Build());
  ASSERT_TRUE(loaded.Accepted);
  const std::vector<UnicodeString> expected{u".notdef", u"space", u"foo", u"A", u""};
  EXPECT_EQ(loaded.Handler.GetPostTable()->GlyphNames, expected);
  EXPECT_EQ(loaded.Handler.GetGlyphID(UnicodeString(u"foo")), 2);
  EXPECT_EQ(loaded.Handler.GetGlyphID(UnicodeString(u"A")), 3);
  EXPECT_EQ(loaded.Handler.GetGlyphID(UnicodeString(u"B")), 0);
  // Found by name, but empty: no outline.
  EXPECT_EQ(loaded.Handler.GetOutlineForGlyphName(u"foo", 10, 72, EncodingType::None), nullptr);

  TLoaded numbered(SfntBuilder().Table("maxp", MaxpTable(3)).Table("post", PostHeader(0x00030000)).Build());
  ASSERT_TRUE(numbered.Accepted);
  const std::vector<UnicodeString> numbers{u"Glyph0", u"Glyph1", u"Glyph2"};
  EXPECT_EQ(numbered.Handler.GetPostTable()->GlyphNames, numbers);
}

TEST(TkwTrueTypeHandlerTest, NameRecordEncodings) {
  Bytes name;
  name.U16(0).U16(3).U16(42);
  for (const auto& [platform, encoding] : {std::pair{0, 5}, std::pair{3, 1}, std::pair{1, 0}})
    name.U16(platform).U16(encoding).U16(0).U16(1).U16(0).U16(0);
  TLoaded loaded(SfntBuilder().Table("name", name).Build());
  ASSERT_TRUE(loaded.Accepted);
  const auto& records = loaded.Handler.GetNameTable()->NameRecords;
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].encoding, EncodingType::Unicode_1_0);
  EXPECT_EQ(records[1].encoding, EncodingType::Microsoft_Unicode_BMPonly);
  EXPECT_EQ(records[2].encoding, EncodingType::Macintosh_Roman);
}

TEST(TkwTrueTypeHandlerTest, TablesWhoseDependencyIsMissingAreSkipped) {
  // cmap, glyf and loca without maxp and head: nothing to size them by, so nothing is read or answered.
  Bytes cmap;
  cmap.U16(0).U16(1).U16(3).U16(1).U32(12).U16(0).U16(262).U16(0);
  for (int c = 0; c < 256; ++c) cmap.U8(c == 'A' ? 1 : 0);
  TLoaded loaded(SfntBuilder().Table("name", Bytes().Zeros(6)).Table("cmap", cmap).Table("loca", Bytes().Zeros(8))
                     .Table("glyf", Bytes().Zeros(20)).Build());
  ASSERT_TRUE(loaded.Accepted);
  EXPECT_EQ(loaded.Handler.GetCmapTable(), nullptr);
  EXPECT_EQ(loaded.Handler.GetLocaTable(), nullptr);
  EXPECT_FALSE(loaded.Handler.IsCharCodeAvailable('A', EncodingType::Unicode_1_0));
  EXPECT_EQ(loaded.Handler.GetOutlineForGlyphID(0, 10, 72, EncodingType::None), nullptr);
}

TEST(TkwTrueTypeHandlerTest, KernPairsOfFormatZeroSubtables) {
  Bytes kern;
  kern.U16(0).U16(2);
  kern.U16(0).U16(20).U16(0x0001).U16(2).U16(0).U16(0).U16(0);
  kern.U16(3).U16(4).U16(-50 & 0xFFFF).U16(5).U16(6).U16(7);
  kern.U16(0).U16(6).U16(0x0201);  // format 2: nothing more read
  TLoaded loaded(SfntBuilder().Table("maxp", MaxpTable(8)).Table("kern", kern).Build());
  ASSERT_TRUE(loaded.Accepted);
  const auto& pairs = loaded.Handler.GetKernPairValues();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].KernValue, -50);
  EXPECT_EQ(pairs[1].RightGlyphIndex, 6);
  const auto& subTables = loaded.Handler.GetKernTable()->KernSubTables;
  ASSERT_EQ(subTables.size(), 2u);
  EXPECT_TRUE(subTables[0].isHorizontal);
  EXPECT_EQ(subTables[1].Format, 2);
  EXPECT_FALSE(subTables[1].SubTableFormat0.has_value());
}

TEST(TkwTrueTypeHandlerTest, EngineTakesTrueTypeFirst) {
  MemoryStream stream;
  stream.LoadFromFile(KW_TEST_DATA_DIR "/fonts/cmap_format4.ttf");
  TkwFontEngine engine(stream, 12, 72, 72);
  ASSERT_TRUE(engine.GetIsLoaded());
  engine.SetEncoding(EncodingType::Unicode_1_0);
  EXPECT_TRUE(engine.isCharcodeAvailable('A'));
  int calls = 0;
  engine.DecomposeOutlineGlyph(u"A", 12, 72, [&](const TkwRecList* outline) {
    ++calls;
    ASSERT_NE(outline, nullptr);
    EXPECT_GT(outline->GetCount(), 0);
  }, TGlyphType::CharCode);
  EXPECT_EQ(calls, 1);
}

TEST(TkwTrueTypeHandlerTest, FaceOfACollection) {
  // pair.ttc (scripts/make_ttc_fixture.py): cmap_format4.ttf, then cmap_symbol.ttf with three subtables
  MemoryStream collection;
  collection.LoadFromFile(KW_TEST_DATA_DIR "/fonts/pair.ttc");
  MemoryStream single;
  single.LoadFromFile(KW_TEST_DATA_DIR "/fonts/cmap_format4.ttf");
  struct TCase {
    MemoryStream* Stream;
    int Face;
    bool Accepted;
    std::size_t Subtables;
  };
  const TCase cases[] = {{&collection, 0, true, 1}, {&collection, 1, true, 3}, {&collection, 2, false, 0},
                         {&collection, -1, false, 0}, {&single, 0, true, 1},    {&single, 1, false, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Face);
    TkwTrueTypeHandler handler;
    ASSERT_EQ(handler.CheckFace(*c.Stream, c.Face), c.Accepted);
    if (!c.Accepted) continue;
    ASSERT_NE(handler.GetCmapTable(), nullptr);
    EXPECT_EQ(handler.GetCmapTable()->EncodingTables.size(), c.Subtables);
    EXPECT_EQ(handler.GetMaxpTable()->NumOfGlyphs, 13);
    const auto outline = handler.GetShapeForGlyphIndex(10, 72, true, 12);  // a composite of a composite
    ASSERT_NE(outline, nullptr);
    EXPECT_GT(outline->GetCount(), 0);
  }
}

}  // namespace
}  // namespace kw
