#include "Strings.h"

#include <gtest/gtest.h>

#include <vector>

namespace kw {
namespace {

TEST(StringsTest, Utf8RoundTrip) {
  const std::string cases[] = {"", "abc", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(UnicodeToUTF8(UTF8ToUnicode(text)), text);
  }
  EXPECT_EQ(UTF8ToUnicode("\xF0\x9F\x98\x80"), (UnicodeString{0xD83D, 0xDE00}));
}

TEST(StringsTest, MalformedUtf8BecomesReplacement) {
  struct Case { std::string input; UnicodeString expected; };
  const Case cases[] = {
      {"\xC3", u"\uFFFD"},               // truncated sequence
      {"a\x80z", u"a\uFFFDz"},           // stray continuation byte
      {"\xC0\x80", u"\uFFFD"},           // overlong NUL
      {"\xED\xA0\x80", u"\uFFFD"},       // encoded surrogate
      {"\xE2\x82x", u"\uFFFDx"},         // sequence cut by an ASCII byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(UTF8ToUnicode(c.input), c.expected);
  }
  EXPECT_EQ(UnicodeToUTF8(UnicodeString{0xD800, u'a'}), "\xEF\xBF\xBD" "a");
}

TEST(StringsTest, AnsiIsCodePage1252) {
  EXPECT_EQ(AnsiToUnicode("\x80\x8A\x9F\xE9\x81"), (UnicodeString{0x20AC, 0x0160, 0x0178, 0x00E9, 0x0081}));
  EXPECT_EQ(UnicodeToAnsi(UnicodeString{0x20AC, 0x0160, 0x00E9, u'A'}), "\x80\x8A\xE9" "A");
  // Characters outside the code page become '?', a surrogate pair only one.
  EXPECT_EQ(UnicodeToAnsi(UnicodeString{0x4E2D, 0xD83D, 0xDE00, u'x'}), "??x");
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(one)), one) << b;
  }
}

TEST(StringsTest, AsciiCase) {
  EXPECT_EQ(LowerCaseAscii(u"PDF.Tiff\u00C9"), u"pdf.tiff\u00C9");
  EXPECT_EQ(UpperCaseAscii(std::string_view("a.b")), "A.B");
  EXPECT_TRUE(SameTextAscii(u"Docx", u"dOCX"));
  EXPECT_FALSE(SameTextAscii(u"doc", u"docx"));
}

TEST(StringsTest, UpperCaseUnicodeKeepsLength) {
  EXPECT_EQ(UpperCaseUnicode(u"abc \u00e9\u00e0 \u03b4 \u0436"), u"ABC \u00c9\u00c0 \u0394 \u0416");
  // No one-unit upper case: left alone, so positions still match.
  EXPECT_EQ(UpperCaseUnicode(u"stra\u00dfe"), u"STRA\u00dfE");
  EXPECT_EQ(UpperCaseUnicode(u"\U0001F600x"), u"\U0001F600X");
}

TEST(StringsTest, SplitCommaText) {
  struct Case { const char16_t* text; std::vector<UnicodeString> items; };
  const Case cases[] = {
      {u"", {}},
      {u"  ", {}},
      {u"a,b", {u"a", u"b"}},
      {u"a b\tc", {u"a", u"b", u"c"}},
      {u" a , b ", {u"a", u"b"}},
      {u"a,,b", {u"a", u"", u"b"}},
      {u"a,", {u"a", u""}},
      {u",a", {u"", u"a"}},
      {u"\"a b\",c", {u"a b", u"c"}},
      {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
      {u"\"open", {u"open"}},
      {u"\"x\"y", {u"x", u"y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.text));
    EXPECT_EQ(SplitCommaText(c.text), c.items);
  }
  // A NUL separates like a blank instead of stopping the scan.
  EXPECT_EQ(SplitCommaText(std::u16string_view(u"a\0b", 3)), (std::vector<UnicodeString>{u"a", u"b"}));
}

}  // namespace
}  // namespace kw
