/*
 * Feeds small CMap programs written as string literals to the tokenizer and the parser and
 * compares the answers with values worked out by hand or by a linear pass. Tokens and Parse both
 * wrap the text in a memory stream; one collects tokens until the data ends, the other returns a
 * finished parser. The tests then ask that parser through MapCode, which knows single entries and
 * ranges, MapRange, which knows ranges alone, or MapText, which gives whole strings. Together they
 * fix which entry wins, what is skipped and what ends the reading.
 */
#include "kwvPDCMapParser.h"

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Streams.h"

using namespace kw;

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The stream ends with this function, so the parser must have read everything it needs when it is
// returned.
TkwPDCMapParser Parse(std::string_view program) {
  MemoryStream stream(Bytes(program));
  return TkwPDCMapParser(stream);
}

// A token cut off by the end of the data is still returned; the loop stops at the call after it.
std::vector<std::string> Tokens(std::string_view program) {
  MemoryStream stream(Bytes(program));
  TkwPSTokenizer tokenizer(stream);
  std::vector<std::string> tokens;
  std::string token;
  while (tokenizer.GetNextToken(token)) tokens.push_back(token);
  return tokens;
}

}  // namespace

TEST(TkwPSTokenizerTest, SplitsTokens) {
  struct TCase {
    std::string_view Input;
    std::vector<std::string> Expected;
  };
  // Spaces inside angle brackets are dropped and a token runs to the first closing bracket. A
  // dictionary is therefore read as one long hexadecimal token, with its second closing bracket
  // left over as a token of its own.
  const TCase cases[] = {
      {"", {}},
      {"  % only a comment\r\n", {}},
      {"/Registry (Adobe) def", {"/Registry", "(Adobe)", "def"}},
      {"/CMapName/Foo def", {"/CMapName", "/Foo", "def"}},
      {"<00 41> <0042>", {"<0041>", "<0042>"}},
      {"[<01>]", {"[", "<01>", "]"}},
      {"(a\\)b) c", {"(a\\)b)", "c"}},
      {"(a b)", {"(a b)"}},
      {"1 begincidrange % comment\n<20> <7e> 1", {"1", "begincidrange", "<20>", "<7e>", "1"}},
      {"<< /Registry (Adobe) >> x", {"<</Registry(Adobe)>", ">", "x"}},
      {"{a} b", {"{a", "}", "b"}},
      {"(unterminated", {"(unterminated"}},
      {"<0041", {"<0041"}},
      {std::string_view("\0a\tb\x0c" "c", 6), {"a", "b", "c"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Input));
    EXPECT_EQ(Tokens(c.Input), c.Expected);
  }
}

TEST(TkwPSTokenizerTest, LongTokensAreCutAndConsumedWhole) {
  // The slash makes the name one byte longer than size, so 255 just fits the limit of 256 and 256
  // is the first to be cut.
  for (const std::size_t size : {255u, 256u, 257u, 5000u}) {
    SCOPED_TRACE(size);
    const std::string name = "/" + std::string(size, 'a');
    const std::string hex = "<" + std::string(size, '0') + ">";
    const auto tokens = Tokens(name + " next " + hex + " last");
    // Four tokens mean that the rest of a cut token was consumed; otherwise its tail would appear
    // as a fifth.
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0], name.substr(0, 256));
    EXPECT_EQ(tokens[1], "next");
    EXPECT_EQ(tokens[2], hex.substr(0, 256));
    EXPECT_EQ(tokens[3], "last");
  }
}

TEST(TkwPSTokenizerTest, TokensAcrossBufferBoundaries) {
  // Tokens straddling the 1024-byte refills come out whole.
  std::string program;
  std::vector<std::string> expected;
  for (int i = 0; program.size() < 5000; ++i) {
    expected.push_back("<" + std::to_string(1000 + i) + ">");
    // The space after the second digit is in the program only: 10 00 in the input has to come back
    // as 1000.
    program += "<" + std::to_string(1000 + i).insert(2, " ") + "> ";
  }
  EXPECT_EQ(Tokens(program), expected);
}

TEST(TkwPDCMapParserTest, MappingSections) {
  const auto parser = Parse(
      "%!PS-Adobe-3.0 Resource-CMap\n"
      "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def /Supplement 6 def end def\n"
      "1 beginbfrange <0000> <0002> [<0041> <0042> <0043>] endbfrange\n"
      "2 beginbfchar <01> <0041> <0003> <00660069> endbfchar\n"
      "1 begincidrange <8140> <817E> 633 endcidrange\n"
      "1 begincidchar 300 7 endcidchar\n"
      "1 beginbfchar <00 10> % the code of a comment\n <0061> endbfchar\n"
      "endcmap\n"
      "1 begincidchar <9999> 1 endcidchar\n");
  // Strings come without their parentheses, and the supplement stays text although it was written
  // as a number.
  EXPECT_EQ(parser.GetRegistry(), "Adobe");
  EXPECT_EQ(parser.GetOrdering(), "Japan1");
  EXPECT_EQ(parser.GetSupplement(), "6");
  EXPECT_EQ(parser.GetWMode(), 0);
  struct TCase {
    std::uint32_t Code;
    int Expected;
  };
  // Single entries are asked before ranges, whichever was read first. Code 1 has 0x42 from the
  // array and 0x41 from its own entry, so it gives 65.
  const TCase cases[] = {
      {0, 65},        // range of an array
      {1, 65},        // single entry before the array's range
      {2, 67},
      {3, 102},       // first four digits of a longer destination
      {33088, 633},   // 8140
      {33150, 695},   // 817E
      {33151, -1},
      {300, 7},       // decimal source
      {16, 97},       // hexadecimal code written across a comment line
      {0x9999, -1},   // after endcmap
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(parser.MapCode(c.Code), c.Expected);
  }
  EXPECT_EQ(parser.MapRange(1), 66);  // ranges alone: the array's element
  // Code 3 has a single entry only, which MapRange does not look at.
  EXPECT_EQ(parser.MapRange(3), -1);
}

TEST(TkwPDCMapParserTest, LaterEntriesWin) {
  const auto parser = Parse(
      "3 begincidrange <10> <1f> 100 <14> <16> 200 <00> <ff> 300 endcidrange\n"
      "1 begincidrange <18> <19> 400 endcidrange\n"
      "3 begincidchar <05> 1 <05> 2 <06> 3 endcidchar /WMode 1 def");
  // 0x15 lies in all three ranges of the first section, which offer 105, 201 and 321; the one read
  // last gives 321.
  EXPECT_EQ(parser.MapRange(0x15), 300 + 0x15);  // the whole byte range, read last of its section
  EXPECT_EQ(parser.MapRange(0x18), 400);
  // 0x1a lies past the end of the later, narrower range, so the answer falls back to the wide one:
  // 300 + 26 = 326.
  EXPECT_EQ(parser.MapRange(0x1a), 300 + 0x1a);
  EXPECT_EQ(parser.MapCode(0x05), 2);
  EXPECT_EQ(parser.MapCode(0x06), 3);
  EXPECT_EQ(parser.MapRange(0x100), -1);
  EXPECT_EQ(parser.GetWMode(), 1);
  EXPECT_EQ(parser.GetCIDRangeCount(), 4u);
  // Both entries for code 05 are counted: a later duplicate wins in lookup but does not replace
  // the earlier entry.
  EXPECT_EQ(parser.GetCIDCodeCount(), 3u);
}

// The index must answer as a pass over the entries that keeps the last match.
TEST(TkwPDCMapParserTest, IndexAgreesWithLinearLookup) {
  // The fixed seed gives the same programs on every run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::string program = "60 begincidrange\n";
    std::vector<TkwCIDRange> ranges;
    for (int i = 0; i < 60; ++i) {
      const std::uint32_t lo = random() % 300;
      // The arithmetic is unsigned, so a small start wraps: 5 + 3 - 50 becomes 4294967254, a range
      // that covers almost all codes. The parser and the linear pass must agree on these as well.
      const std::uint32_t hi = lo + random() % 40 - (i % 7 == 0 ? 50 : 0);  // some empty (hi < lo)
      const std::uint32_t dst = random() % 10000;
      program += std::to_string(lo) + " " + std::to_string(hi) + " " + std::to_string(dst) + "\n";
      ranges.emplace_back(lo, hi, dst);
    }
    program += "endcidrange\n1 begincidrange <fffffff0> <ffffffff> 5 endcidrange";
    ranges.emplace_back(0xfffffff0u, 0xffffffffu, 5);
    const auto parser = Parse(program);
    for (std::uint32_t code : {0u, 1u, 150u, 299u, 340u, 400u, 0xfffffff0u, 0xffffffffu}) {
      for (std::uint32_t c = code; c < code + 40 && c >= code; ++c) {
        int expected = -1;
        for (const TkwCIDRange& r : ranges)
          if (c >= r.GetCIDStart() && c <= r.GetCIDEnd()) expected = static_cast<int>(r.GetCode() + c - r.GetCIDStart());
        ASSERT_EQ(parser.MapRange(c), expected) << "round " << round << " code " << c;
      }
    }
  }
}

TEST(TkwPDCMapParserTest, MalformedNumberEndsReadingAndKeepsWhatCameBefore) {
  struct TCase {
    std::string_view Program;
    int At1, At2;
  };
  // Each bad token stands where a number is due: letters that are not digits, an empty hexadecimal
  // string, a sign, or 4294967296, one more than 32 bits hold. The entry for code 1 comes before
  // it and must survive.
  const TCase cases[] = {
      {"2 beginbfchar <01> <0041> <02> <zz> endbfchar 1 beginbfchar <03> <0043> endbfchar", 65, -1},
      {"2 beginbfchar <01> <0041> x1 <0042> endbfchar", 65, -1},
      {"2 begincidrange <01> <01> 65 <02> <02> 6x endcidrange", 65, -1},
      {"1 begincidrange <01> <01> 65 endcidrange 1 beginbfrange <02> <02> [<> <0042>] endbfrange", 65, -1},
      {"1 begincidrange <01> <01> 65 endcidrange /WMode x 1 begincidchar <02> 66 endcidchar", 65, -1},
      {"1 begincidrange <01> <01> 65 endcidrange 1 begincidchar <02> 4294967296 endcidchar", 65, -1},
      {"1 begincidrange <01> <01> 65 endcidrange 1 begincidchar <02> -1 endcidchar", 65, -1},
      // Truncated sections end at the end of data.
      {"1 begincidrange <01> <01> 65 <02>", 65, -1},
      {"1 beginbfchar <01> <0041> <02>", 65, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Program));
    const auto parser = Parse(c.Program);
    EXPECT_EQ(parser.MapCode(1), c.At1);
    EXPECT_EQ(parser.MapCode(2), c.At2);
  }
}

TEST(TkwPDCMapParserTest, OversizedAndNamedDestinationsAreSkipped) {
  const auto parser = Parse(
      "4 beginbfrange <01> <02> <123456789> <03> <03> <D835DC00> <04> <05> [<0041> <0123456789> <0043>]"
      " <000000001> <06> <0050> endbfrange\n"
      "2 beginbfchar <07> /space <08> (x) <09> <0039> endbfchar 1 beginbfchar <0a> <0061> endbfchar");
  // Nine digits are one too many for a number. This also drops the range that starts with nine
  // digits, which would otherwise give code 1 the value 0x50.
  EXPECT_EQ(parser.MapCode(1), -1);
  // A range destination keeps all eight digits. As an int this value is negative, yet it is a
  // mapping.
  EXPECT_EQ(parser.MapCode(3), static_cast<int>(0xD835DC00u));
  EXPECT_EQ(parser.MapCode(4), 0x41);
  EXPECT_EQ(parser.MapCode(5), -1);    // skipped element keeps its place
  // Array elements go on past the end of the range: the third one belongs to 4 + 2 = 6 although
  // the range stops at 5.
  EXPECT_EQ(parser.MapCode(6), 0x43);
  EXPECT_EQ(parser.MapCode(7), -1);
  EXPECT_EQ(parser.MapCode(8), -1);
  // A name or a string as destination costs only its own entry; unlike a malformed number, it does
  // not end the reading.
  EXPECT_EQ(parser.MapCode(9), 0x39);
  EXPECT_EQ(parser.MapCode(10), 0x61);
}

TEST(TkwPDCMapParserTest, TextDestinationsKeepEveryUnit) {
  const auto parser = Parse(
      "3 beginbfchar <01> <D835DC00> <02> <006600660069> <03> <0041> endbfchar\n"
      "3 beginbfrange <10> <12> <D835DC1A> <20> <21> [<0066006C> <0041>] <30> <31> <00660066006600660066> "
      "endbfrange\n1 begincidchar <40> 70000 endcidchar");
  struct TCase {
    std::uint32_t Code;
    std::u16string Expected;
  };
  // Stepping adds the offset to the last unit alone: for 0x12, DC1A + 2 = DC1C after an unchanged
  // D835. In the same way the fifth f of the long destination becomes g at 0x31.
  const TCase cases[] = {
      {1, u"\U0001D400"},      {2, u"ffi"},  {3, u"A"},
      {0x12, u"\U0001D41C"},   // a range steps the last unit
      {0x20, u"fl"},           {0x21, u"A"},
      {0x31, u"ffffg"},        // a destination of more than eight digits
      {0x40, u"\U00011170"},   // a number above U+FFFF
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    std::u16string text;
    ASSERT_TRUE(parser.MapText(c.Code, text));
    EXPECT_EQ(text, c.Expected);
  }
  std::u16string text;
  EXPECT_FALSE(parser.MapText(0x13, text));
  // Numbers keep their first four digits; a destination too long for a number has none.
  EXPECT_EQ(parser.MapCode(2), 0x66);
  EXPECT_EQ(parser.MapCode(0x31), -1);
}

TEST(TkwPDCMapParserTest, FourByteSourcesKeepAllDigits) {
  const auto parser = Parse("1 begincidchar <00003000> 633 endcidchar 1 begincidrange <00020000> <00020002> 10 endcidrange");
  EXPECT_EQ(parser.MapCode(0x3000), 633);
  // If a source were cut to four digits as a destination is, 00003000 would have become code 0.
  EXPECT_EQ(parser.MapCode(0), -1);
  // The second code of the range gets 10 + 1.
  EXPECT_EQ(parser.MapCode(0x20001), 11);
}

TEST(TkwPDCMapParserTest, CodeSpaceAndUseCMap) {
  const auto parser = Parse(
      "/90ms-RKSJ-H usecmap\n"
      "4 begincodespacerange <00> <80> <8140> <9FFC> <A0> <DF> <E040> <FCFC> endcodespacerange\n"
      "2 begincodespacerange <1> <2> <0000> <00> endcodespacerange\n");
  // The name is the operand before usecmap and is kept without its slash.
  EXPECT_EQ(parser.GetUseCMap(), "90ms-RKSJ-H");
  // Only the first section counts. In the second, one pair has an odd number of digits and the
  // other has ends of different lengths.
  EXPECT_EQ(parser.GetCodeSpaceCount(), 4u);
  struct TCase {
    std::vector<std::uint8_t> Code;
    int Length;
  };
  // Where the whole code fits no range, the first byte alone decides: 82 20 is still two bytes,
  // although 20 lies below the second byte's lower limit of 40.
  const TCase cases[] = {
      {{0x41, 0x82}, 1},
      {{0x82, 0xA0}, 2},
      {{0xB1, 0x82}, 1},
      {{0x82, 0x20}, 2},  // first byte of a two-byte range
      {{0x82}, 1},        // never past the data
      {{0xFE, 0x41}, 1},  // no range: one byte
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code[0]);
    EXPECT_EQ(parser.GetCodeLength(c.Code), c.Length);
  }
  // Zero says that the program has no code space at all, unlike the 1 given when ranges exist but
  // none fits.
  EXPECT_EQ(Parse("1 begincidchar <01> 1 endcidchar").GetCodeLength(std::vector<std::uint8_t>{1}), 0);
}
