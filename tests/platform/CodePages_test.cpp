#include "CodePages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kw {
namespace {

TEST(CodePagesTest, CharsetsSelectTheirCodePages) {
  const std::pair<int, int> cases[] = {{128, 932},  {129, 949},  {130, 1361}, {134, 936}, {136, 950},
                                       {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
                                       {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {0, 1252},
                                       {1, 1252},   {2, 1252},   {77, 1252},  {255, 1252}, {99, 1252}};
  for (const auto& [charset, codePage] : cases) EXPECT_EQ(CharsetToCodePage(std::uint8_t(charset)), codePage) << charset;
}

TEST(CodePagesTest, DecodesByCodePageKeepingBytesPerUnit) {
  struct Case {
    int CodePage;
    std::string Bytes;
    std::string Utf8;
    std::vector<std::uint8_t> UnitBytes;
  };
  const Case cases[] = {
      {932, "\x93\xFA\x96\x7B", "日本", {2, 2}},
      {932, "a\xB1 b", "aｱ b", {1, 1, 1, 1}},           // half-width katakana are single bytes
      {932, "\x82\xA0\x81", "あ\uFFFD", {2, 1}},        // a lead byte at the end
      {932, "\x81\x20x", "\uFFFD x", {1, 1, 1}},        // a lead byte with no valid trail
      {936, "\xD6\xD0" "A\xCE\xC4", "中A文", {2, 1, 2}},
      {949, "\xC7\xD1\xB1\xB9", "한국", {2, 2}},
      {950, "\xA4\xA4\xA4\xE5", "中文", {2, 2}},
      {1253, "\xE1\xE2", "αβ", {1, 1}},
      {1251, "\xE4\xC0", "дА", {1, 1}},
      {1250, "\x8A\xE8", "Šč", {1, 1}},
      {1258, "a\xCC", "a\u0300", {1, 1}},              // combining marks stay apart
      {874, "\xA1", "ก", {1}},
      {1252, "\x80\xE9", "€é", {1, 1}},
      {437, "\x80\xE1", "Çß", {1, 1}},
      {850, "\x9B\xD5", "øı", {1, 1}},
      {10000, "\x80\xA5\xD2", "Ä•“", {1, 1, 1}},         // Mac Roman
      {10001, "\x93\xFA\x96\x7B\xFD", "日本©", {2, 2, 1}},  // Mac Japanese: Shift-JIS and Apple's singles
      {10008, "\xD6\xD0\xFF", "中…", {2, 1}},
      {10007, "\x80\xDF", "Ая", {1, 1}},                // Mac Cyrillic
      {99, "\x80", "€", {1}},                            // unknown: read as 1252
      {932, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.CodePage << " " << c.Utf8);
    std::vector<std::uint8_t> unitBytes;
    EXPECT_EQ(CodePageToUnicode(c.CodePage, c.Bytes, &unitBytes), UTF8ToUnicode(c.Utf8));
    EXPECT_EQ(unitBytes, c.UnitBytes);
  }
}

}  // namespace
}  // namespace kw
