#include "kwUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "kwExceptions.h"

namespace kw {
namespace {

using MU = TkwMeasurementUnit;

std::string Utf8(const UnicodeString& s) { return UnicodeToUTF8(s); }

TEST(kwUtilsTest, ConvertUnit) {
  struct TCase {
    MU From, To;
    long double Value, Expected;
  };
  const TCase cases[] = {
      {MU::muInches, MU::muEMU, 1, 914400},   {MU::muEMU, MU::muPixels, 914400, 96},
      {MU::muPoints, MU::muTwips, 1, 20},     {MU::muMM, MU::muInches, 25.4L, 1},
      {MU::muPixels, MU::muPoints, -96, -72}, {MU::muTwips, MU::muMM, 0, 0},
      {MU::muEMU, MU::muEMU, 123.25L, 123.25L}, {MU::muPoints, MU::muEMU, 1e12L, 1.27e16L},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.Value));
    EXPECT_NEAR(static_cast<double>(ConvertUnit(c.From, c.To, c.Value)), static_cast<double>(c.Expected),
                1e-9 * std::max(1.0, std::abs(static_cast<double>(c.Expected))));
  }
}

TEST(kwUtilsTest, PointsToUnitAgreesWithConvertUnit) {
  const struct {
    MU Unit;
    double Of72;
  } cases[] = {{MU::muPixels, 96}, {MU::muPoints, 72},     {MU::muInches, 1},
               {MU::muMM, 25.4},   {MU::muTwips, 1440},    {MU::muEMU, 914400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Unit));
    EXPECT_NEAR(PointsToUnit(c.Unit, 72), c.Of72, 1e-9);
    EXPECT_NEAR(PointsToUnit(c.Unit, -3.5), static_cast<double>(ConvertUnit(MU::muPoints, c.Unit, -3.5L)), 1e-6);
  }
  EXPECT_DOUBLE_EQ(PointsToUnit(MU::muEMU, 1), 12700);
  EXPECT_DOUBLE_EQ(static_cast<double>(PointsToPixelsAt96(72)), 96);
}

TEST(kwUtilsTest, NumberToLettersAndRoman) {
  const struct {
    int N;
    bool Upper;
    const char* Letters;
    const char* Roman;
  } cases[] = {
      {0, true, "A", "N"},       {25, true, "Z", "XXV"},        {26, true, "AA", "XXVI"},
      {27, true, "BB", "XXVII"}, {28, true, "CC", "XXVIII"},    {28, false, "cc", "xxviii"},
      {52, true, "AAA", "LII"},  {1994, true, nullptr, "MCMXCIV"},
      {3999, false, nullptr, "mmmcmxcix"}, {4000, true, nullptr, "MMMM"}, {-1, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.N);
    if (c.Letters != nullptr) {
      EXPECT_EQ(Utf8(NumberToLetters(c.N, c.Upper)), c.Letters);
    }
    EXPECT_EQ(Utf8(NumberToRoman(c.N, c.Upper)), c.Roman);
  }
}

TEST(kwUtilsTest, NumberToCardinalText) {
  const struct {
    int N;
    const char* Words;
  } cases[] = {
      {0, "Zero"},
      {7, "Seven"},
      {19, "Nineteen"},
      {20, "Twenty"},
      {21, "Twenty-one"},
      {100, "One hundred"},
      {115, "One hundred fifteen"},
      {990, "Nine hundred ninety"},
      {20000, "Twenty thousand"},
      {100000, "One lakh"},
      {1234567, "Twelve lakh thirty four thousand five hundred sixty-seven"},
      {9999999, "Ninety nine lakh ninety nine thousand nine hundred ninety-nine"},
      {10000000, " "},
      {10000001, " "},
      {INT_MAX, " "},
      {-5, " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.N);
    EXPECT_EQ(Utf8(NumberToCardinalText(c.N)), c.Words);
  }
}

TEST(kwUtilsTest, CharAndSubstringSearch) {
  EXPECT_EQ(CharPos(u"abc", u'c'), 3);
  EXPECT_EQ(CharPos(u"abc", u'x'), -1);
  EXPECT_EQ(CharPos(u"", u'x'), -1);
  EXPECT_TRUE(ContainsChar(u"abc", u'b'));
  EXPECT_FALSE(ContainsChar(u"", u'b'));
  EXPECT_EQ(CountChar(u"a,b,,c", u','), 3);
  EXPECT_EQ(SubStrPos(u"abc", u"abcd"), -1);
  EXPECT_EQ(SubStrPos(u"abcbc", u"bc"), 2);
  EXPECT_EQ(SubStrPos(u"abc", u"x"), -1);
  EXPECT_EQ(SubStrPos(u"abc", u""), 1);
  EXPECT_EQ(SubStrPos(u"", u""), 1);
}

TEST(kwUtilsTest, ReplaceFirstKeepsTextWithoutMatch) {
  EXPECT_EQ(ReplaceFirst(u"a-b-c", u"-", u"+"), u"a+b-c");
  EXPECT_EQ(ReplaceFirst(u"abc", u"abc", u""), u"");
  EXPECT_EQ(ReplaceFirst(u"abc", u"x", u"y"), u"abc");
  EXPECT_EQ(ReplaceFirst(u"abc", u"", u"y"), u"abc");
  EXPECT_EQ(ReplaceFirst(u"", u"a", u"y"), u"");
}

TEST(kwUtilsTest, CopiesStayInsideTheText) {
  EXPECT_EQ(CopyChars(u"abcdef", 2, 3), u"bcd");
  EXPECT_EQ(CopyChars(u"abcdef", 5, 10), u"ef");
  EXPECT_EQ(CopyChars(u"abcdef", 7, 1), u"");
  EXPECT_EQ(CopyChars(u"abcdef", 0, 2), u"ab");
  EXPECT_EQ(CopyChars(u"abcdef", 2, -1), u"");
  EXPECT_EQ(LeftChars(u"abc", 2), u"ab");
  EXPECT_EQ(LeftChars(u"abc", 9), u"abc");
  EXPECT_EQ(RightChars(u"abc", 2), u"bc");
  EXPECT_EQ(RightChars(u"abc", 9), u"abc");
  EXPECT_EQ(RightChars(u"abc", -1), u"");
  EXPECT_EQ(ReplaceChar(u"a.b.c", u'.', u','), u"a,b,c");
}

TEST(kwUtilsTest, SplitStringDropsEmptyPieces) {
  const struct {
    const char16_t* Text;
    std::vector<UnicodeString> Pieces;
  } cases[] = {
      {u"", {}}, {u",,,", {}}, {u"abc", {u"abc"}}, {u"a,,b,", {u"a", u"b"}}, {u",a, b", {u"a", u" b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.Text));
    EXPECT_EQ(SplitString(c.Text, u','), c.Pieces);
  }
}

TEST(kwUtilsTest, SafeIntegerConversion) {
  EXPECT_EQ(SafeStrToInt(u"42"), 42);
  EXPECT_EQ(SafeStrToInt(u"-7"), -7);
  EXPECT_EQ(SafeStrToInt(u""), 0);
  EXPECT_EQ(SafeStrToInt(u"12a"), 0);
  EXPECT_EQ(SafeStrToInt(u"99999999999"), 0);
  EXPECT_EQ(SafeStrToInt(u"\u0661"), 0);  // digits of other scripts are not numbers here
  EXPECT_EQ(SafeIntToStr(INT_MIN), u"-2147483648");
}

TEST(kwUtilsTest, HexDigitsToNumbers) {
  const struct {
    const char16_t* Text;
    bool IsHex;
    bool ByteFails;
    int Byte;
    int Int;
  } cases[] = {
      {u"", true, false, 0, 0},       {u"1F", true, false, 31, 31},   {u"1f", true, false, 31, 31},
      {u"1FF", true, false, 255, 511}, {u"1G", false, true, 0, 17},    {u"G1", false, true, 0, 1},
      {u"FFFFFFFF", true, false, 255, -1}, {u"1 2", false, true, 0, 0x112},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.Text));
    EXPECT_EQ(IsHexText(c.Text), c.IsHex);
    std::uint8_t value = 99;
    EXPECT_EQ(HexStrToByte(c.Text, value), c.ByteFails);
    EXPECT_EQ(value, c.Byte);
    EXPECT_EQ(HexToInt(c.Text), c.Int);
  }
}

TEST(kwUtilsTest, HexToDecStr) {
  const struct {
    const char16_t* Hex;
    const char16_t* Text;
  } cases[] = {
      {u"FF", u"255"},
      {u"0A1B", u"1027"},
      {u"A", u"10"},
      {u"", u""},
      {u"ZZ", u"0"},
      {u"FEFF0041", u"A"},          // UTF-16BE, the mark dropped
      {u"feff00410042", u"AB"},
      {u"FEFFD83DDE00", u"\U0001F600"},
      {u"FEFF 0041 0042", u"AB"},   // blanks between the digits are skipped
      {u"FEFF004100", u"A"},        // half a code unit at the end is ignored
      {u"FEF", u"15239"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.Hex));
    EXPECT_EQ(HexToDecStr(c.Hex), c.Text);
  }
  EXPECT_EQ(DecodeFEFFHex(u"00e9"), u"\u00e9");
}

TEST(kwUtilsTest, ReverseHexBytePairs) {
  EXPECT_EQ(ReverseHexBytePairs(u"AABBCC"), u"CCBBAA");
  EXPECT_EQ(ReverseHexBytePairs(u"ABC"), u"BC");
  EXPECT_EQ(ReverseHexBytePairs(u"A"), u"");
  EXPECT_EQ(ReverseHexBytePairs(u""), u"");
}

TEST(kwUtilsTest, FormatDateTimeStamp) {
  const TDateTime t = EncodeDateTime({2018, 4, 23, 10, 5, 9, 789});
  EXPECT_EQ(FormatDateTimeStamp(t), u"2018-04-23T10:05:09Z");
  EXPECT_EQ(FormatDateTimeStamp(EncodeDateTime({5, 1, 2, 3, 4, 5, 0})), u"5-01-02T03:04:05Z");
  EXPECT_EQ(FormatDateTimeStamp(-1.25), u"1899-12-29T06:00:00Z");
  EXPECT_EQ(FormatDateTimeStamp(EncodeDateTime({2020, 2, 29, 23, 59, 59, 999})), u"2020-02-29T23:59:59Z");
  EXPECT_THROW((void)FormatDateTimeStamp(1e12), EConvertError);
}

TEST(kwUtilsTest, ParsePageRange) {
  const struct {
    const char16_t* Range;
    int PageCount;
    TkwPageRange Pages;
  } cases[] = {
      {u"", 3, {1, 2, 3}},
      {u"", 0, {}},
      {u"2-", 5, {2, 3, 4, 5}},
      {u"-2", 5, {1, 2}},
      {u"-", 2, {1, 2}},
      {u"3,1,3", 5, {3, 1, 3}},
      {u"3-3", 5, {3}},
      {u"1 - 3", 5, {1, 1, 2, 3, 4, 5, 3}},
      {u"1 3\t5", 5, {1, 3, 5}},
      {u"\"2 - 4\",1", 5, {2, 3, 4, 1}},
      {u" 5 , 4 ", 5, {5, 4}},
      {u"2147483646-", INT_MAX, {2147483646, 2147483647}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.Range));
    EXPECT_EQ(ParsePageRange(c.Range, c.PageCount), c.Pages);
  }
}

TEST(kwUtilsTest, ParsePageRangeRejectsMalformedRanges) {
  const char16_t* bad[] = {u"0",   u"4-2", u"6",    u"a",   u"2-6", u"0-2",   u"1-x", u"x-2",
                           u"1,,2", u"1,",  u"-1-3", u"2--3", u"1.5", u"99999999999", u"\"\""};
  for (const char16_t* range : bad) {
    SCOPED_TRACE(Utf8(range));
    try {
      (void)ParsePageRange(range, 5);
      ADD_FAILURE() << "no exception";
    } catch (const ExInvalidPageError& e) {
      EXPECT_STREQ(e.what(), "Invalid page range");
    }
  }
  EXPECT_THROW((void)ParsePageRange(u"1", 0), ExInvalidPageError);
  EXPECT_TRUE(ParsePageRange(u"", -3).empty());
}

}  // namespace
}  // namespace kw
