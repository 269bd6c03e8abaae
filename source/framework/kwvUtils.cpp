#include "kwvUtils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

#include "kwUtils.h"
#include "kwvConvUtils.h"

namespace kw {
namespace {

// A number rounded to a count of significant digits: Digits[0].Digits[1..] x 10^Exponent.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

TDecimal ToDecimal(double value, int precision) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t ePos = sci.find('e');
  TDecimal d;
  d.Negative = sci.front() == '-';
  for (char c : sci.substr(0, ePos))
    if (c >= '0' && c <= '9') d.Digits.push_back(c);
  const char* expBegin = sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0);
  std::from_chars(expBegin, sci.data() + sci.size(), d.Exponent);
  return d;
}

// Fixed notation of d; decimals < 0 writes every digit there is.
std::string WriteFixed(const TDecimal& d, int decimals) {
  std::string integer;
  std::string fraction;
  if (d.Exponent >= 0) {
    const auto intDigits = static_cast<std::size_t>(d.Exponent) + 1;
    integer = d.Digits.substr(0, intDigits);
    integer.append(intDigits - integer.size(), '0');
    if (d.Digits.size() > intDigits) fraction = d.Digits.substr(intDigits);
  } else {
    integer = "0";
    fraction = std::string(static_cast<std::size_t>(-d.Exponent - 1), '0') + d.Digits;
  }
  if (decimals >= 0) fraction.resize(static_cast<std::size_t>(decimals), '0');
  std::string out = d.Negative ? "-" : "";
  out += integer;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

int SignificantDigitCount(std::string_view fixed) noexcept {
  int count = 0;
  bool leading = true;
  for (char c : fixed) {
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++count;
  }
  return count;
}

std::string FormatGeneral(double value, int precision) {
  if (!std::isfinite(value)) return FloatToStr(value);
  if (value == 0) return "0";
  TDecimal d = ToDecimal(value, precision);
  while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
  return WriteFixed(d, -1);
}

std::string FormatFixedPrecision(double value, int precision, int digits) {
  std::string fixed = FormatFixed(value, digits);
  if (!std::isfinite(value) || SignificantDigitCount(fixed) <= precision) return fixed;
  std::string out = WriteFixed(ToDecimal(value, precision), digits);
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

char HexDigitOf(unsigned v) noexcept { return "0123456789ABCDEF"[v & 0x0F]; }

void AppendHexByte(std::string& out, unsigned v) {
  out.push_back(HexDigitOf(v >> 4));
  out.push_back(HexDigitOf(v));
}

// ---------------------------------------------------------------------------------------------------------
// MD5

constexpr std::array<std::uint32_t, 64> kMD5Sines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr std::array<int, 16> kMD5Shifts = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

std::uint32_t Rot(std::uint32_t x, int n) noexcept { return (x << n) | (x >> (32 - n)); }

void Transform(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) noexcept {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = std::uint32_t{block[i * 4]} | std::uint32_t{block[i * 4 + 1]} << 8 |
           std::uint32_t{block[i * 4 + 2]} << 16 | std::uint32_t{block[i * 4 + 3]} << 24;
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f = 0;
    int g = 0;
    switch (i / 16) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    f += a + kMD5Sines[static_cast<std::size_t>(i)] + m[g];
    a = d;
    d = c;
    c = b;
    b += Rot(f, kMD5Shifts[static_cast<std::size_t>(i / 16 * 4 + i % 4)]);
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void SetEngineScreenResolution(int pixelsPerInch) noexcept {
  EngineScreenPixelsPerInch = pixelsPerInch;
  EnginePixelsPerPoint = pixelsPerInch / 72.0;
}

std::string FloatToStrDot(double value) { return FormatGeneral(value, 15); }

std::string FloatToStrFDot(double value, TFloatFormat format, int precision, int digits) {
  precision = std::clamp(precision, 1, 15);
  digits = std::clamp(digits, 0, 30);
  return format == TFloatFormat::ffFixed ? FormatFixedPrecision(value, precision, digits)
                                         : FormatGeneral(value, precision);
}

std::string ColorToPDFRGB(TColor color) {
  // Each channel's 256 values written once: colours are written for every run of text.
  static const std::array<std::string, 256> kChannels = [] {
    std::array<std::string, 256> out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = FormatFixed(double(i) / 255.0, 4);
    return out;
  }();
  const TColor rgb = ColorToRGB(color);
  std::string out = kChannels[rgb & 0xFF];
  out += ' ';
  out += kChannels[rgb >> 8 & 0xFF];
  out += ' ';
  out += kChannels[rgb >> 16 & 0xFF];
  return out;
}

std::string ColorToHex(TColor color) {
  const TColor rgb = ColorToRGB(color);
  std::string out;
  AppendHexByte(out, rgb & 0xFF);
  AppendHexByte(out, rgb >> 8 & 0xFF);
  AppendHexByte(out, rgb >> 16 & 0xFF);
  return out;
}

std::string AnsiStrToHex(std::string_view s) {
  return BytesToHex({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

std::string WideStrToHex(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 4);
  for (char16_t c : s) {
    AppendHexByte(out, c >> 8);
    AppendHexByte(out, c & 0xFF);
  }
  return out;
}

bool HexToByte(std::u16string_view s, std::uint8_t& value) noexcept { return HexStrToByte(s, value); }

UnicodeString EscapePDFString(std::u16string_view s) {
  UnicodeString out;
  out.reserve(s.size());
  int column = 8;  // blanks to the next tab stop
  for (char16_t c : s) {
    switch (c) {
      case '\\': case '(': case ')': out.push_back('\\'); out.push_back(c); break;
      case '\n': out += u"\\n"; break;
      case '\r': out += u"\\r"; break;
      case '\b': out += u"\\b"; continue;
      case '\f': out += u"\\f"; continue;
      case '\t':
        out.append(static_cast<std::size_t>(column), u' ');
        column = 8;
        continue;
      default: out.push_back(c); break;
    }
    if (--column == 0) column = 8;
  }
  return out;
}

UnicodeString ReplaceTextNoCase(std::u16string_view s, std::u16string_view oldPattern,
                                std::u16string_view newPattern) {
  return ReplaceAllTextNoCase(s, oldPattern, newPattern);
}

int PosFrom(std::u16string_view subStr, std::u16string_view s, int offset) noexcept {
  if (subStr.empty() || offset < 1 || static_cast<std::size_t>(offset) > s.size()) return 0;
  const auto at = s.find(subStr, static_cast<std::size_t>(offset - 1));
  return at == std::u16string_view::npos ? 0 : static_cast<int>(at) + 1;
}

UnicodeString RightStrW(std::u16string_view s, int count) { return RightChars(s, count); }

UnicodeString MidStrW(std::u16string_view s, int index, int count) { return CopyChars(s, index, count); }

UnicodeString ReverseString(std::u16string_view s) {
  UnicodeString out;
  out.reserve(s.size());
  for (std::size_t i = s.size(); i > 0; --i) {
    const char16_t c = s[i - 1];
    if (c >= 0xDC00 && c <= 0xDFFF && i >= 2 && s[i - 2] >= 0xD800 && s[i - 2] <= 0xDBFF) {
      out.push_back(s[i - 2]);
      out.push_back(c);
      --i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

AnsiString StripTrailingCRLF(std::string_view s) {
  if (s.size() >= 2 && s.substr(s.size() - 2) == "\r\n") s.remove_suffix(2);
  return AnsiString(s);
}

int FindInvalidExtensionChar(std::u16string_view path) noexcept {
  if (path.empty()) return 1;
  const auto separator = path.find_last_of(u"/\\");
  if (separator == std::u16string_view::npos) return 0;
  const auto dot = path.find(u'.', separator + 1);
  if (dot == std::u16string_view::npos) return 0;
  const auto bad = path.find_first_of(u" \"*?|", dot);
  return static_cast<int>(bad == std::u16string_view::npos ? path.size() : bad) + 1;
}

TkwRect MakeRect(double left, double top, double right, double bottom) noexcept {
  return {left, top, right, bottom};
}

TkwRect ScaleRect(const TkwRect& rect, double factor) noexcept {
  return {rect.Left * factor, rect.Top * factor, rect.Right * factor, rect.Bottom * factor};
}

long double DegToRad(long double x) noexcept { return x * std::numbers::pi_v<long double> / 180; }

long double RadToDeg(long double x) noexcept { return x * 180 / std::numbers::pi_v<long double>; }

long double PixelsToPoints(long double x) noexcept {
  const int ppi = EngineScreenPixelsPerInch;
  return x / (ppi > 0 ? ppi : 96) * 72;
}

long double PointsToPixels(long double x) noexcept {
  const double ppp = EnginePixelsPerPoint;
  return x * (ppp > 0 ? ppp : 96 / 72.0);
}

// ---------------------------------------------------------------------------------------------------------

void TkwCryptStream::MD5Init(TkwMD5Context& context) noexcept {
  context = TkwMD5Context{};
  context.State = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
}

void TkwCryptStream::MD5Update(TkwMD5Context& context, std::span<const std::uint8_t> input) noexcept {
  std::size_t index = context.Count[0] >> 3 & 0x3F;
  const std::uint64_t bits =
      (std::uint64_t{context.Count[1]} << 32 | context.Count[0]) + (std::uint64_t{input.size()} << 3);
  context.Count[0] = static_cast<std::uint32_t>(bits);
  context.Count[1] = static_cast<std::uint32_t>(bits >> 32);

  std::size_t done = 0;
  const std::size_t partLength = 64 - index;
  if (input.size() >= partLength) {
    std::copy_n(input.begin(), partLength, context.Buffer.begin() + static_cast<std::ptrdiff_t>(index));
    Transform(context.State, context.Buffer.data());
    for (done = partLength; input.size() - done >= 64; done += 64) Transform(context.State, &input[done]);
    index = 0;
  }
  std::copy(input.begin() + static_cast<std::ptrdiff_t>(done), input.end(),
            context.Buffer.begin() + static_cast<std::ptrdiff_t>(index));
}

void TkwCryptStream::MD5Final(TkwMD5Context& context, MD5Digest& digest) noexcept {
  static constexpr std::array<std::uint8_t, 64> kPad = {0x80};
  std::array<std::uint8_t, 8> length{};
  for (int i = 0; i < 8; ++i)
    length[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(context.Count[i / 4] >> (i % 4 * 8));
  const std::size_t index = context.Count[0] >> 3 & 0x3F;
  const std::size_t padLength = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, std::span(kPad).first(padLength));
  MD5Update(context, length);
  for (std::size_t i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(context.State[i / 4] >> (i % 4 * 8));
  context = TkwMD5Context{};
}

void TkwCryptStream::RC4Init(std::span<std::uint8_t, 512> state, std::span<const std::uint8_t> key) noexcept {
  if (key.empty() || key.size() > 256) return;
  for (std::size_t i = 0; i < 256; ++i) state[i] = static_cast<std::uint8_t>(i);
  unsigned j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    j = (j + state[i] + key[i % key.size()]) & 0xFF;
    std::swap(state[i], state[j]);
  }
  std::copy_n(state.begin(), 256, state.begin() + 256);
}

std::size_t TkwCryptStream::RC4Crypt(std::span<std::uint8_t, 512> state, std::span<const std::uint8_t> input,
                                     std::span<std::uint8_t> output) noexcept {
  const std::size_t count = std::min(input.size(), output.size());
  unsigned i = 0;
  unsigned j = 0;
  for (std::size_t k = 0; k < count; ++k) {
    i = (i + 1) & 0xFF;
    j = (j + state[i]) & 0xFF;
    std::swap(state[i], state[j]);
    output[k] = static_cast<std::uint8_t>(input[k] ^ state[(state[i] + state[j]) & 0xFF]);
  }
  return count;
}

TkwMD5::TkwMD5() { Initilize(); }

void TkwMD5::Initilize() noexcept { TkwCryptStream::MD5Init(FContext); }

void TkwMD5::Update(std::span<const std::uint8_t> input) noexcept { TkwCryptStream::MD5Update(FContext, input); }

void TkwMD5::Finalize(MD5Digest& digest) noexcept { TkwCryptStream::MD5Final(FContext, digest); }

void TkwMD5::GetHash(std::span<const std::uint8_t> input, MD5Digest& digest) noexcept {
  Initilize();
  Update(input);
  Finalize(digest);
}

void TkwMD5::GetHash(Stream& input, MD5Digest& digest) {
  Initilize();
  input.SetPosition(0);
  std::vector<std::uint8_t> chunk(65536);
  for (std::size_t n; (n = input.Read(chunk.data(), chunk.size())) > 0;) Update(std::span(chunk).first(n));
  Finalize(digest);
}

// ---------------------------------------------------------------------------------------------------------
// Fonts and text measuring

int TkwFontMap::IndexOfName(std::u16string_view name) const noexcept {
  for (std::size_t i = 0; i < FNames.size(); ++i)
    if (SameTextAscii(FNames[i], name)) return int(i);
  return -1;
}

void TkwFontMap::Add(UnicodeString name, UnicodeString value) {
  FNames.push_back(std::move(name));
  FValues.push_back(std::move(value));
}

const TkwFontMap& GetInstalledFontMap() {
  static const TkwFontMap map = [] {
    TkwFontMap result;
    for (const UnicodeString& family : Fonts::GetFamilies()) {
      UnicodeString name = family;
      std::erase(name, u' ');
      result.Add(std::move(name), family);
    }
    return result;
  }();
  return map;
}

void EnumFontCharsets(std::u16string_view fontName, std::vector<int>& list) {
  static constexpr int kListed[] = {0, 2, 77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238, 255};
  for (const std::uint8_t charset : Fonts::GetFamilyCharsets(fontName)) {
    if (std::find(std::begin(kListed), std::end(kListed), charset) == std::end(kListed)) continue;
    if (std::find(list.begin(), list.end(), charset) == list.end()) list.push_back(charset);
  }
}

void GetTextSize(std::u16string_view s, const Font& font, TSize& size) {
  size = Fonts::GetFace(font)->GetTextExtent(s);
}

namespace {

// Appends items[i] and, after each but the last, extra div (items still to come) blanks.
template <typename Items>
UnicodeString SpreadBlanks(const Items& items, int extra) {
  UnicodeString result;
  const std::size_t count = items.size();
  for (std::size_t i = 0; i < count; ++i) {
    result += items[i];
    if (i + 1 == count) break;
    const int blanks = extra / int(count - 1 - i);
    result.append(std::size_t(blanks), u' ');
    extra -= blanks;
  }
  return result;
}

}  // namespace

UnicodeString WrapTextToWidth(std::u16string_view text, const Font& font, double width) {
  if (text.empty()) return {};
  const auto face = Fonts::GetFace(font);
  const int blank = face->GetTextWidth(u" ");
  if (blank <= 0) return UnicodeString(text);
  const double room = std::trunc((width - face->GetTextWidth(text)) / blank);
  if (!(room > 0)) return UnicodeString(text);
  const int extra = room > kMaxWrapBlanks ? kMaxWrapBlanks : int(room);

  std::vector<std::u16string_view> words;
  std::size_t pos = text.find_first_not_of(u' ');
  while (pos != std::u16string_view::npos && pos < text.size()) {
    const std::size_t end = text.find(u' ', pos);
    const std::size_t stop = end == std::u16string_view::npos ? text.size() : end + 1;
    words.push_back(text.substr(pos, stop - pos));
    pos = stop;
  }
  if (words.size() >= 2) return SpreadBlanks(words, extra);
  return SpreadBlanks(text, extra);
}

}  // namespace kw
