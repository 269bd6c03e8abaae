#include "kwvUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace kw {
namespace {

std::string Utf8(const UnicodeString& s) { return UnicodeToUTF8(s); }

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

TEST(kwvUtilsTest, FloatToStrDotNeverWritesExponents) {
  const struct {
    double Value;
    const char* Text;
  } cases[] = {
      {1.5, "1.5"},
      {0, "0"},
      {-0.0, "0"},
      {-2.25, "-2.25"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345, "123456789012345"},
      {1e-6, "0.000001"},
      {-1.25e-7, "-0.000000125"},
      {1.5e20, "150000000000000000000"},
      {999999999999999.9, "1000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FloatToStrDot(c.Value), c.Text);
  }
}

TEST(kwvUtilsTest, FloatToStrFDot) {
  const struct {
    double Value;
    TFloatFormat Format;
    int Precision, Digits;
    const char* Text;
  } cases[] = {
      {1.5, TFloatFormat::ffFixed, 18, 4, "1.5000"},
      {-0.00001, TFloatFormat::ffFixed, 18, 4, "0.0000"},
      {1234.5678, TFloatFormat::ffFixed, 4, 2, "1235.00"},
      {-1234.5678, TFloatFormat::ffFixed, 4, 0, "-1235"},
      {1e20, TFloatFormat::ffFixed, 18, 4, "100000000000000000000.0000"},
      {123.456, TFloatFormat::ffGeneral, 4, 0, "123.5"},
      {1e-7, TFloatFormat::ffGeneral, 15, 0, "0.0000001"},
      {0.5, TFloatFormat::ffGeneral, 0, 0, "0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FloatToStrFDot(c.Value, c.Format, c.Precision, c.Digits), c.Text);
  }
}

TEST(kwvUtilsTest, ColourText) {
  EXPECT_EQ(ColorToPDFRGB(clRed), "1.0000 0.0000 0.0000");
  EXPECT_EQ(ColorToPDFRGB(clBlue), "0.0000 0.0000 1.0000");
  EXPECT_EQ(ColorToPDFRGB(0x808080), "0.5020 0.5020 0.5020");
  EXPECT_EQ(ColorToPDFRGB(clWindow), "1.0000 1.0000 1.0000");
  EXPECT_EQ(ColorToHex(clRed), "FF0000");
  EXPECT_EQ(ColorToHex(0x123456), "563412");
  EXPECT_EQ(ColorToHex(clBtnFace), "F0F0F0");
  EXPECT_EQ(ColorToHex(clSystemColor | 200), "000000");
}

TEST(kwvUtilsTest, HexText) {
  EXPECT_EQ(AnsiStrToHex(std::string("\x00\x7f\xff", 3)), "007FFF");
  EXPECT_EQ(AnsiStrToHex(""), "");
  EXPECT_EQ(WideStrToHex(u"A\u20AC"), "004120AC");
  std::uint8_t value = 7;
  EXPECT_FALSE(HexToByte(u"1F", value));
  EXPECT_EQ(value, 31);
  EXPECT_TRUE(HexToByte(u"1G", value));
  EXPECT_EQ(value, 0);
}

TEST(kwvUtilsTest, EscapePDFString) {
  const struct {
    const char16_t* Text;
    const char16_t* Escaped;
  } cases[] = {
      {u"a(b)c\\d", u"a\\(b\\)c\\\\d"},
      {u"\t", u"        "},
      {u"ab\t", u"ab      "},
      {u"abcdefgh\t", u"abcdefgh        "},
      {u"(\t", u"\\(       "},          // an escaped character counts as one column
      {u"\b\f\t", u"\\b\\f        "},    // backspace and form feed take no column
      {u"\n\r", u"\\n\\r"},
      {u"a\nb\t", u"a\\nb     "},        // a line end does not restart the columns
      {u"\t\tx", u"                x"},
      {u"\u00e9\u4e2d", u"\u00e9\u4e2d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.Text));
    EXPECT_EQ(EscapePDFString(c.Text), c.Escaped);
  }
}

TEST(kwvUtilsTest, StringRoutines) {
  EXPECT_EQ(PosFrom(u"ab", u"xxabab", 4), 5);
  EXPECT_EQ(PosFrom(u"ab", u"xxabab", 1), 3);
  EXPECT_EQ(PosFrom(u"ab", u"xxabab", 6), 0);
  EXPECT_EQ(PosFrom(u"ab", u"xxabab", 0), 0);
  EXPECT_EQ(PosFrom(u"ab", u"xxabab", 99), 0);
  EXPECT_EQ(PosFrom(u"", u"xxabab", 1), 0);
  EXPECT_EQ(RightStrW(u"abc", 2), u"bc");
  EXPECT_EQ(MidStrW(u"abcdef", 3, 2), u"cd");
  EXPECT_EQ(ReverseString(u"abc"), u"cba");
  EXPECT_EQ(ReverseString(u"a\U0001F600b"), u"b\U0001F600a");
  EXPECT_EQ(ReverseString(u""), u"");
  EXPECT_EQ(StripTrailingCRLF("a\r\n\r\n"), "a\r\n");
  EXPECT_EQ(StripTrailingCRLF("a\n"), "a\n");
  EXPECT_EQ(StripTrailingCRLF("\r\n"), "");
  EXPECT_EQ(ReplaceTextNoCase(u"[Name] and [NAME]", u"[name]", u"Ann"), u"Ann and Ann");
}

TEST(kwvUtilsTest, FindInvalidExtensionChar) {
  const struct {
    const char16_t* Path;
    int Position;
  } cases[] = {
      {u"", 1},
      {u"file.pdf", 0},
      {u"/tmp/file", 0},
      {u"/tmp.d/file", 0},
      {u"/tmp/a.pdf", 11},
      {u"C:\\out\\a.pdf", 13},
      {u"/tmp/a.p?f", 9},
      {u"/tmp/a b.p|f", 11},
      {u"/tmp/a.\"x\"", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.Path));
    EXPECT_EQ(FindInvalidExtensionChar(c.Path), c.Position);
  }
}

TEST(kwvUtilsTest, GeometryAndAngles) {
  EXPECT_EQ(ScaleRect(MakeRect(1, 2, 3, 4), 2), MakeRect(2, 4, 6, 8));
  EXPECT_NEAR(static_cast<double>(DegToRad(180)), std::numbers::pi, 1e-15);
  EXPECT_NEAR(static_cast<double>(RadToDeg(std::numbers::pi_v<long double> / 2)), 90, 1e-12);
  EXPECT_EQ(IfThenInt(true, 1, 2), 1);
  EXPECT_EQ(IfThenInt(false, 1, 2), 2);
}

TEST(kwvUtilsTest, PixelPointConversionWithAndWithoutEngine) {
  ASSERT_EQ(EngineScreenPixelsPerInch.load(), 0);
  EXPECT_DOUBLE_EQ(static_cast<double>(PixelsToPoints(96)), 72);
  EXPECT_DOUBLE_EQ(static_cast<double>(PointsToPixels(72)), 96);

  SetEngineScreenResolution(144);
  EXPECT_EQ(EngineScreenPixelsPerInch.load(), 144);
  EXPECT_DOUBLE_EQ(EnginePixelsPerPoint.load(), 2);
  EXPECT_DOUBLE_EQ(static_cast<double>(PixelsToPoints(144)), 72);
  EXPECT_DOUBLE_EQ(static_cast<double>(PointsToPixels(72)), 144);
  SetEngineScreenResolution(0);
}

TEST(kwvUtilsTest, MD5MatchesRFC1321Suite) {
  const struct {
    std::string Message;
    const char* Digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  TkwMD5 md5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    MD5Digest digest{};
    md5.GetHash(Bytes(c.Message), digest);
    EXPECT_EQ(Hex(digest), c.Digest);
    md5.GetHash(Bytes(c.Message), digest);  // the same object again
    EXPECT_EQ(Hex(digest), c.Digest);

    // Fed a byte at a time, across the 64-byte block edge.
    md5.Initilize();
    for (std::size_t i = 0; i < c.Message.size(); ++i) md5.Update(Bytes(c.Message).subspan(i, 1));
    md5.Finalize(digest);
    EXPECT_EQ(Hex(digest), c.Digest);

    MemoryStream stream(Bytes(c.Message));
    stream.Seek(0, SeekOrigin::End);
    md5.GetHash(stream, digest);
    EXPECT_EQ(Hex(digest), c.Digest);

    TkwMD5Context context;
    TkwCryptStream::MD5Init(context);
    TkwCryptStream::MD5Update(context, Bytes(c.Message));
    TkwCryptStream::MD5Final(context, digest);
    EXPECT_EQ(Hex(digest), c.Digest);
    EXPECT_EQ(context.State, (std::array<std::uint32_t, 4>{}));
  }
}

TEST(kwvUtilsTest, MD5OfLongMessage) {
  // A million 'a's, fed in uneven pieces.
  const std::string chunk(997, 'a');
  TkwMD5 md5;
  std::size_t left = 1000000;
  while (left > 0) {
    const std::size_t n = std::min(left, chunk.size());
    md5.Update(Bytes(chunk).first(n));
    left -= n;
  }
  MD5Digest digest{};
  md5.Finalize(digest);
  EXPECT_EQ(Hex(digest), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(kwvUtilsTest, CompareHash) {
  MD5Digest a{};
  a.fill(0x5A);
  MD5Digest b = a;
  EXPECT_TRUE(TkwMD5::CompareHash(a, b));
  b[15] ^= 1;
  EXPECT_FALSE(TkwMD5::CompareHash(a, b));
}

TEST(kwvUtilsTest, RC4MatchesRFC6229KeyStreams) {
  const struct {
    std::vector<std::uint8_t> Key;
    std::size_t Offset;
    const char* Stream;
  } cases[] = {
      {{1, 2, 3, 4, 5}, 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {{1, 2, 3, 4, 5}, 16, "6982944f18fc82d589c403a47a0d0919"},
      {{1, 2, 3, 4, 5}, 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {{1, 2, 3, 4, 5}, 4096, "ff25b58995996707e51fbdf08b34d875"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 256, "d39d566bc6bce3010768151549f3873f"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 4080, "ff38265c1642c1abe8d3c2fe5e572bf8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Offset);
    std::array<std::uint8_t, 512> state{};
    TkwCryptStream::RC4Init(state, c.Key);
    std::vector<std::uint8_t> data(c.Offset + 16, 0);
    EXPECT_EQ(TkwCryptStream::RC4Crypt(state, data, data), data.size());
    EXPECT_EQ(Hex(std::span(data).subspan(c.Offset)), c.Stream);
  }
}

TEST(kwvUtilsTest, RC4StateHandling) {
  std::array<std::uint8_t, 512> state{};
  const std::string key = "Key";
  TkwCryptStream::RC4Init(state, Bytes(key));
  EXPECT_TRUE(std::equal(state.begin(), state.begin() + 256, state.begin() + 256));

  const std::string text = "Plaintext";
  std::vector<std::uint8_t> out(text.size());
  EXPECT_EQ(TkwCryptStream::RC4Crypt(state, Bytes(text), out), text.size());
  EXPECT_EQ(Hex(out), "bbf316e8d940af0ad3");

  // Restarting from the saved copy gives the same stream again.
  std::copy_n(state.begin() + 256, 256, state.begin());
  std::vector<std::uint8_t> again(text.size());
  TkwCryptStream::RC4Crypt(state, Bytes(text), again);
  EXPECT_EQ(again, out);

  // A short output takes only what fits.
  std::vector<std::uint8_t> small(4);
  EXPECT_EQ(TkwCryptStream::RC4Crypt(state, Bytes(text), small), 4u);

  // Keys of no bytes or more than 256 bytes leave the state alone.
  const auto before = state;
  TkwCryptStream::RC4Init(state, {});
  const std::vector<std::uint8_t> longKey(257, 1);
  TkwCryptStream::RC4Init(state, longKey);
  EXPECT_EQ(state, before);
  const std::vector<std::uint8_t> longestKey(256, 1);
  TkwCryptStream::RC4Init(state, longestKey);
  EXPECT_NE(state, before);
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

TEST(kwvUtilsFontsTest, InstalledFontMapKeysDropBlanks) {
  const TkwFontMap& map = GetInstalledFontMap();
  EXPECT_EQ(&map, &GetInstalledFontMap());
  const int index = map.IndexOfName(u"ArialUnicodeMS");
  ASSERT_GE(index, 0);
  EXPECT_EQ(map.GetValue(index), u"Arial Unicode MS");
  EXPECT_GE(map.IndexOfName(u"timesnewroman"), 0);
  EXPECT_GE(map.IndexOfName(u"LiberationSans"), 0);
  EXPECT_EQ(map.IndexOfName(u"Arial Unicode MS"), -1);
}

TEST(kwvUtilsFontsTest, EnumFontCharsetsAppendsEachOnce) {
  std::vector<int> list{204};
  EnumFontCharsets(u"Arial", list);
  EXPECT_EQ(list.front(), 204);
  EXPECT_EQ(std::count(list.begin(), list.end(), 204), 1);
  EXPECT_NE(std::find(list.begin(), list.end(), 0), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), 238), list.end());
  const std::size_t count = list.size();
  EnumFontCharsets(u"Arial", list);
  EXPECT_EQ(list.size(), count);

  std::vector<int> symbol;
  EnumFontCharsets(u"Symbol", symbol);
  EXPECT_EQ(symbol, std::vector<int>{2});
  // A name longer than the classic 32-unit face-name field is looked up whole and safely.
  std::vector<int> none;
  EnumFontCharsets(UnicodeString(300, u'x'), none);
  EnumFontCharsets(u"Liberation Sans Liberation Sans Liberation", none);
  EXPECT_TRUE(none.empty());
}

TEST(kwvUtilsFontsTest, GetTextSizeMeasuresInTheFont) {
  Font font;
  font.SetName(u"Arial");
  font.SetSize(12);
  TSize size;
  GetTextSize(u"Hello", font, size);
  EXPECT_EQ(size, Fonts::GetFace(u"Arial", {}, -16)->GetTextExtent(u"Hello"));
}

TEST(kwvUtilsFontsTest, WrapTextToWidthSharesOutBlanks) {
  Font font;
  font.SetName(u"Courier New");  // one advance for every character keeps the widths countable
  font.SetSize(12);
  const double cell = Fonts::GetFace(font)->GetCharWidth(U' ');
  struct Case {
    std::u16string_view Text;
    double Cells;
    std::u16string_view Expected;
  };
  const Case cases[] = {
      {u"", 10, u""},
      {u"ab cd", 8, u"ab    cd"},            // three more blanks, all in the one gap
      {u"ab cd ef", 13, u"ab   cd    ef"},     // five: 5 div 2 = 2, then 3
      {u"  ab cd", 9.5, u"ab   cd"},           // leading blanks go but count in the width
      {u"abc", 7, u"a  b  c"},                 // one word: spread between the letters
      {u"abcdef", 3, u"abcdef"},               // too wide: unchanged
      {u"ab cd", 5, u"ab cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.Text));
    EXPECT_EQ(WrapTextToWidth(c.Text, font, c.Cells * cell), c.Expected);
  }
  EXPECT_EQ(WrapTextToWidth(u"ab cd", font, 1e30).size(), 5u + kMaxWrapBlanks);
}

}  // namespace
}  // namespace kw
