#include "kwvPDUtils.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "Exceptions.h"

namespace kw {
namespace {

TEST(PDUtilsTest, NumbersIgnoreTheLocale) {
  // A locale with a decimal comma must change nothing, in either direction.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_DOUBLE_EQ(PDFStrToFloat("1.5"), 1.5);
  EXPECT_EQ(PDFFloatToStr(1.5), "1.5");
  std::setlocale(LC_NUMERIC, saved.c_str());

  EXPECT_THROW((void)PDFStrToFloat("abc"), EConvertError);
  EXPECT_THROW((void)PDFStrToFloat(""), EConvertError);
  EXPECT_DOUBLE_EQ(PDFStrToFloat("-0.25"), -0.25);
}

TEST(PDUtilsTest, FloatTextNeverHasAnExponent) {
  struct TCase {
    double value;
    std::string_view text;
  };
  const TCase cases[] = {{0, "0"},           {1.5, "1.5"},     {-2, "-2"},
                         {1e-6, "0.000001"}, {1.25e-7, "0.000000125"},
                         {1e20, "100000000000000000000"},      {0.1 + 0.2, "0.3"},
                         {123456.789, "123456.789"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(PDFFloatToStr(c.value), c.text);
  }
}

TEST(PDUtilsTest, IntegerText) {
  struct TCase {
    std::string_view text;
    int value;
  };
  const TCase cases[] = {{"12", 12},    {"-7", -7},  {"$1F", 31},        {"$ff", 255}, {"-$10", -16},
                         {"", 0},       {"1.5", 0},  {"abc", 0},         {"$", 0},     {"$FFFFFFFF", -1},
                         {"$1FFFFFFFF", 0}, {"99999999999", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(PDFStrToInt(c.text), c.value);
  }
  EXPECT_EQ(PDFIntToStr(-2147483647 - 1), "-2147483648");
}

TEST(PDUtilsTest, ColourText) {
  EXPECT_EQ(FormatRGBColor(0, 0, 0), "0.0000 0.0000 0.0000");
  EXPECT_EQ(FormatRGBColor(255, 0, 128), "1.0000 0.0000 0.5020");
  EXPECT_EQ(HexByteToUnitText("FF"), "1.0000");
  EXPECT_EQ(HexByteToUnitText("zz"), "0.0000");
}

TEST(PDUtilsTest, HexOutput) {
  EXPECT_EQ(StrToHex("\x01\xab"), "01AB");
  EXPECT_EQ(BinToHexText(std::string_view("\0\xff", 2)), "00FF");
  AnsiString out;
  BytesToHex("abc", 2, out);
  EXPECT_EQ(out, "6162");
  BytesToHex("abc", 10, out);
  EXPECT_EQ(out, "616263");
  BytesToHex("abc", -1, out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(TextToFEFFHex("A\xe9"), "FEFF004100E9");
  EXPECT_EQ(TextToFEFFHex(""), "FEFF");
}

TEST(PDUtilsTest, HexPairsAndDigits) {
  std::uint8_t value = 99;
  EXPECT_FALSE(HexPairToByte("4a", value));
  EXPECT_EQ(value, 0x4A);
  EXPECT_FALSE(HexPairToByte("1FF", value));  // kept modulo 256
  EXPECT_EQ(value, 0xFF);
  EXPECT_TRUE(HexPairToByte("4g", value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(IsHexText(""));
  EXPECT_FALSE(IsHexText("12 "));

  struct TCase {
    std::string_view text;
    std::string_view bytes;
  };
  const TCase cases[] = {{"4142", "AB"},   {"<41 42>", "AB"}, {"4 1\n4\t2", "AB"}, {"414", "A"},
                         {"", ""},         {"zz41", "A"},     {"feff00410042", "AB"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(HexDigitsToText(c.text), c.bytes);
  }
  TBytes bytes{7};
  HexTextToBytes("0aFF", bytes);
  EXPECT_EQ(bytes, (TBytes{7, 0x0A, 0xFF}));
}

TEST(PDUtilsTest, HexToText) {
  struct TCase {
    std::string_view text;
    std::string expected;
  };
  const TCase cases[] = {{"414", std::string("\x04\x14")}, {"4142", "AB"}, {"41zz42", std::string("A\0B", 3)},
                         {"FEFF00410042", "AB"},           {"", ""},       {"FEFF20AC", "\x80"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(HexToText(c.text), c.expected);
    EXPECT_EQ(HexPairsToDecimalText(c.text), c.expected);
  }
}

TEST(PDUtilsTest, HexToWideText) {
  struct TCase {
    std::string_view text;
    std::u16string expected;
  };
  const TCase cases[] = {{"FEFF00410042", u"AB"},        {"feff0041FEFF0042", u"AB"}, {"FEFF0041.0042", u"A.B"},
                         {"FEFF00 41\n0042", u"AB"},     {"FEFF004", u""},            {"FEFF", u""},
                         {"4180", u"A\u20ac"},           {"FEFF4E2D6587", u"\u4e2d\u6587"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    WideString out = u"old";
    HexToWideText(c.text, out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(PDUtilsTest, LongFEFFTextIsDecodedWhole) {
  std::string text = "FEFF";
  for (int i = 0; i < 2000; ++i) text += "0061";
  WideString out;
  HexToWideText(text, out);
  EXPECT_EQ(out, std::u16string(2000, u'a'));
  EXPECT_EQ(HexToText(text), std::string(2000, 'a'));
}

TEST(PDUtilsTest, Unescape) {
  struct TCase {
    std::string_view text;
    std::string_view expected;
  };
  const TCase cases[] = {{"\\101\\61\\8", "A1\\8"},     {"", ""},
                         {"\\(a\\)\\\\", "(a)\\"},      {"\\n\\r\\t\\b\\f", "\n\r\t\b\f"},
                         {"\\0053", "\x05" "3"},        {"\\777", "\xff"},
                         {"x\\", "x\\"},                {"\\q\\\n", "\\q\\\n"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(UnescapePDFString(c.text), c.expected);
  }
  std::uint8_t value = 1;
  OctalToByte("101", value);
  EXPECT_EQ(value, 65);
  OctalToByte("777", value);
  EXPECT_EQ(value, 0xFF);
  OctalToByte("18", value);
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(IsOctalText("0127"));
  EXPECT_FALSE(IsOctalText("8"));
}

TEST(PDUtilsTest, TextStringsToWide) {
  struct TCase {
    std::string_view text;
    std::u16string expected;
  };
  const TCase cases[] = {
      {"<FEFF0041>", u"A"},
      {"(ABC)", u"ABC"},
      {"", u""},
      {"()", u""},
      {"<>", u""},
      {"(\xfe\xff\\000A\\000B)", u"AB"},
      {"(\xfe\xff\x4e\x2d)", u"\u4e2d"},
      {"(\xfe\xff\\000A.\\000B)", u"AB"},
      {"(a\\)b)", u"a)b"},
      {"(\x80)", u"\u20ac"},
      // Without the byte-order mark a leading blank or control byte is still 1252 text.
      {"( AB)", u" AB"},
      {"(\\tx\x80)", u"\tx\u20ac"},
      {"(\\001A)", u"\u0001A"},
      {"plain", u"plain"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    WideString out = u"old";
    PDFTextToWide(c.text, out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(PDUtilsTest, ReplaceAllText) {
  EXPECT_EQ(ReplaceAllText("1,5 2,25", ",", "."), "1.5 2.25");
  EXPECT_EQ(ReplaceAllText("aaaa", "aa", "a"), "a");  // repeated from the left, not one pass
  EXPECT_EQ(ReplaceAllText("xab", "ab", "b"), "xb");
  EXPECT_EQ(ReplaceAllText("aab", "ab", "b"), "b");
  EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
  // A replacement holding the search text would never finish; each occurrence is replaced once.
  EXPECT_EQ(ReplaceAllText("a.b.", ".", ".."), "a..b..");
}

TEST(PDUtilsTest, ExtractLineTextAndWhiteSpace) {
  EXPECT_EQ(ExtractLineText("  \r\nfirst line \r\nsecond", 1), "first line ");
  EXPECT_EQ(ExtractLineText("ab\tcd", 4), "cd");
  EXPECT_EQ(ExtractLineText("abc", 9), "");
  EXPECT_EQ(ExtractLineText("abc", 0), "abc");
  for (const int c : {0, 9, 10, 12, 13, 32}) EXPECT_TRUE(IsPDFWhiteSpace(c)) << c;
  for (const int c : {-1, 8, 11, 33, 160, 256, 266}) EXPECT_FALSE(IsPDFWhiteSpace(c)) << c;
}

TEST(PDUtilsTest, FreeAndNilObject) {
  struct TSelf {
    TSelf*& Holder;
    bool* SawNull;
    ~TSelf() { *SawNull = Holder == nullptr; }
  };
  TSelf* obj = nullptr;
  bool sawNull = false;
  obj = new TSelf{obj, &sawNull};
  FreeAndNilObject(obj);
  EXPECT_EQ(obj, nullptr);
  EXPECT_TRUE(sawNull);
}

TkwTimeStamp Stamp(int y, int mo, int d, int h, int mi, int s) {
  TkwTimeStamp t;
  t.Year = static_cast<std::int16_t>(y);
  t.Month = static_cast<std::uint16_t>(mo);
  t.Day = static_cast<std::uint16_t>(d);
  t.Hour = static_cast<std::uint16_t>(h);
  t.Minute = static_cast<std::uint16_t>(mi);
  t.Second = static_cast<std::uint16_t>(s);
  return t;
}

std::string Fields(const TkwTimeStamp& t) {
  return std::to_string(t.Year) + "-" + std::to_string(t.Month) + "-" + std::to_string(t.Day) + " " +
         std::to_string(t.Hour) + ":" + std::to_string(t.Minute) + ":" + std::to_string(t.Second);
}

TEST(PDUtilsTest, DatesToTimeStamp) {
  struct TCase {
    std::string_view text;
    std::string expected;  // starting from 1999-6-7 8:9:10
  };
  const TCase cases[] = {
      {"D:20120315", "2012-3-15 8:9:10"},
      {"D:20120315143005", "2012-3-15 14:30:5"},
      {"D:20121301240000Z", "2012-1-1 0:0:0"},
      // Midnight is hour 0, not 12.
      {"D:2012031500", "2012-3-15 0:9:10"},
      {"D:20120315000000", "2012-3-15 0:0:0"},
      {"D:20120315143005+01'00'", "2012-3-15 14:30:5"},
      {"D:2012031514-05'00'", "2012-3-15 14:9:10"},
      {"D:201203151430Z", "2012-3-15 14:30:10"},
      {"D:2012", "1999-6-7 8:9:10"},
      {"D:20120", "2012-6-7 8:9:10"},
      {"D:2012xx32", "2012-1-1 8:9:10"},
      {"D:20120315997099", "2012-3-15 0:0:0"},
      {"20120315", "1999-6-7 8:9:10"},
      {"", "1999-6-7 8:9:10"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    TkwTimeStamp t = Stamp(1999, 6, 7, 8, 9, 10);
    PDFDateToTimeStamp(c.text, t);
    EXPECT_EQ(Fields(t), c.expected);
  }
  // Out-of-range values are reset even when the field is not in the text.
  TkwTimeStamp t = Stamp(0, 0, 40, 30, 60, 99);
  PDFDateToTimeStamp("D:2000", t);
  EXPECT_EQ(Fields(t), "0-1-1 0:0:0");
}

TEST(PDUtilsTest, TimeStampToDate) {
  AnsiString out;
  TimeStampToPDFDate(Stamp(2012, 3, 5, 7, 8, 9), out);
  EXPECT_EQ(out, "D:20120305070809");
  TimeStampToPDFDate(Stamp(812, 12, 31, 23, 59, 59), out);
  EXPECT_EQ(out, "D:8121231235959");
  TkwTimeStamp back;
  TimeStampToPDFDate(Stamp(2024, 1, 2, 0, 4, 5), out);
  PDFDateToTimeStamp(out, back);
  EXPECT_EQ(Fields(back), "2024-1-2 0:4:5");
}

}  // namespace
}  // namespace kw
