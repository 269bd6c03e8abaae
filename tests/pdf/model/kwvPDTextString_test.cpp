#include "kwvPDTextString.h"

#include <gtest/gtest.h>

#include "kwvPDName.h"
#include "kwvPDString.h"

namespace kw {
namespace {

TEST(TkwPDTextStringTest, ReadsWithoutLoss) {
  struct TCase { std::string Bytes; const char* Text; };
  const TCase cases[] = {
      {"plain", "plain"},
      {"\x18\x19\x1F", "˘ˇ˜"},
      {"\x80\x84\x8D\x93\x9F\xA0\xE9\xFF", "•—“ﬁ\xC2\x9F€éÿ"},
      {std::string("\xFE\xFF\x00\x41\x03\xA9\xD8\x3D\xDE\x00", 10), "AΩ😀"},
      {std::string("\xFE\xFF\x00\x41\x00", 5), "A"},  // odd last byte dropped
      {"\xFE\xFF", ""},
      {"\xFF\xFE\x41", "ÿþA"},  // not a byte order mark of PDF
  };
  for (const TCase& c : cases) EXPECT_EQ(PDFTextToUTF8(c.Bytes), c.Text) << c.Text;
}

TEST(TkwPDTextStringTest, WritesDocEncodingWhenEveryCharacterFits) {
  struct TCase { const char* Text; std::string Bytes; };
  const TCase cases[] = {
      {"", ""},
      {"Zoë — ™ €", "Zo\xEB \x84 \x92 \xA0"},
      {"A\xC2\xA0" "B", std::string("\xFE\xFF\x00\x41\x00\xA0\x00\x42", 8)},  // no-break space has no byte
      // Soft hyphen, delete and the last C1 control: their bytes are undefined in PDFDocEncoding.
      {"a\xC2\xAD" "b", std::string("\xFE\xFF\x00\x61\x00\xAD\x00\x62", 8)},
      {"\x7F\xC2\x9F", std::string("\xFE\xFF\x00\x7F\x00\x9F", 6)},
      {"AΩ", std::string("\xFE\xFF\x00\x41\x03\xA9", 6)},
      {"😀", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(UTF8ToPDFText(c.Text), c.Bytes) << c.Text;
    EXPECT_EQ(PDFTextToUTF8(c.Bytes), c.Text);
  }
}

TEST(TkwPDTextStringTest, Passwords) {
  EXPECT_EQ(PasswordToPDFBytes("user"), "user");
  EXPECT_EQ(PasswordToPDFBytes("clé"), "cl\xE9");
  EXPECT_EQ(PasswordToPDFBytes("пароль"), "пароль");
  EXPECT_EQ(PasswordToPDFBytes("raw\xE9"), "raw\xE9");  // not UTF-8: passed as it is
}

TEST(TkwPDTextStringTest, StringObjects) {
  const TkwPDString hex("FEFF00410042", true), literal("A\xE9", false);
  const TkwPDName name("Title");
  EXPECT_EQ(PDFStringToUTF8(&hex), "AB");
  EXPECT_EQ(PDFStringToUTF8(&literal), "Aé");
  EXPECT_EQ(PDFStringToUTF8(&name), "");
  EXPECT_EQ(PDFStringToUTF8(nullptr), "");
}

}  // namespace
}  // namespace kw
