#include "CodePages.h"

#include <iconv.h>

#include <array>
#include <optional>

namespace kw {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

struct CodePage {
  int Number;
  const char* IconvName;
};

// The Mac East Asian code pages are read through the Windows code page of their script, which encodes the
// same double-byte characters; the few single bytes the Mac pages add are in MacSingleByte.
constexpr std::array<CodePage, 36> kCodePages = {{
    {437, "CP437"},       {850, "CP850"},       {852, "IBM852"},      {860, "IBM860"},
    {861, "IBM861"},      {862, "IBM862"},      {863, "IBM863"},      {864, "IBM864"},
    {865, "IBM865"},      {866, "CP866"},       {869, "IBM869"},      {874, "CP874"},
    {932, "CP932"},       {936, "CP936"},       {949, "CP949"},       {950, "CP950"},
    {1250, "CP1250"},     {1251, "CP1251"},     {1252, "CP1252"},     {1253, "CP1253"},
    {1254, "CP1254"},     {1255, "CP1255"},     {1256, "CP1256"},     {1257, "CP1257"},
    {1258, "CP1258"},     {1361, "JOHAB"},      {10000, "MACINTOSH"}, {10001, "CP932"},
    {10002, "CP950"},     {10003, "CP949"},     {10007, "MAC-CYRILLIC"}, {10008, "CP936"},
    {10017, "MACUKRAINIAN"}, {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-IS"}, {20127, "ASCII"}}};

// The double-byte code page whose lead bytes a code page shares.
int DoubleByteBase(int codePage) noexcept {
  switch (codePage) {
    case 10001: return 932;
    case 10002: return 950;
    case 10003: return 949;
    case 10008: return 936;
    default: return codePage;
  }
}

bool IsLeadByte(int codePage, std::uint8_t b) noexcept {
  switch (DoubleByteBase(codePage)) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936: case 949: case 950: return b >= 0x81 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default: return false;
  }
}

// Single bytes of the Mac Japanese and Chinese code pages that their Windows counterparts leave undefined.
std::optional<char16_t> MacSingleByte(int codePage, std::uint8_t b) noexcept {
  if (codePage != 10001 && codePage != 10002 && codePage != 10008) return std::nullopt;
  switch (b) {
    case 0x80: return codePage == 10008 ? u'\u00FC' : u'\\';
    case 0xA0: return u'\u00A0';
    case 0xFD: return u'\u00A9';
    case 0xFE: return u'\u2122';
    case 0xFF: return u'\u2026';
    default: return std::nullopt;
  }
}

class Iconv {
 public:
  explicit Iconv(const char* from) : FHandle(iconv_open("UTF-16LE", from)) {}
  ~Iconv() {
    if (IsOpen()) iconv_close(FHandle);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool IsOpen() const noexcept { return FHandle != iconv_t(-1); }

  // Decodes one character's bytes on their own (nothing carried over), appending its UTF-16 units; false
  // when they do not decode.
  bool Character(std::string_view bytes, UnicodeString& out) {
    char in[2] = {};
    bytes.copy(in, sizeof in);
    char buffer[16];
    char* inPtr = in;
    char* outPtr = buffer;
    std::size_t inLeft = bytes.size(), outLeft = sizeof buffer;
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    const bool ok = iconv(FHandle, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1) && inLeft == 0 &&
                    iconv(FHandle, nullptr, nullptr, &outPtr, &outLeft) != std::size_t(-1);
    if (!ok) return false;
    for (const char* p = buffer; p + 1 < outPtr; p += 2)
      out.push_back(char16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8));
    return outPtr != buffer;
  }

 private:
  iconv_t FHandle;
};

}  // namespace

int CharsetToCodePage(std::uint8_t charset) noexcept {
  switch (charset) {
    case 128: return 932;   // Shift-JIS
    case 129: return 949;   // Hangul
    case 130: return 1361;  // Johab
    case 134: return 936;   // GB2312
    case 136: return 950;   // Big5
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 163: return 1258;  // Vietnamese
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Cyrillic
    case 222: return 874;   // Thai
    case 238: return 1250;  // East European
    default: return 1252;
  }
}

UnicodeString CodePageToUnicode(int codePage, std::string_view bytes, std::vector<std::uint8_t>* unitBytes) {
  UnicodeString out;
  out.reserve(bytes.size());
  if (unitBytes) unitBytes->clear();
  const char* name = nullptr;
  for (const CodePage& page : kCodePages)
    if (page.Number == codePage && codePage != 1252) name = page.IconvName;
  std::optional<Iconv> converter;
  if (name) converter.emplace(name);
  const bool viaIconv = converter && converter->IsOpen();
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t before = out.size();
    std::size_t taken = 1;
    if (!viaIconv) {
      out.push_back(AnsiCharToWide(std::uint8_t(bytes[i])));
    } else {
      if (IsLeadByte(codePage, std::uint8_t(bytes[i])) && i + 1 < bytes.size()) taken = 2;
      if (const auto mac = taken == 1 ? MacSingleByte(codePage, std::uint8_t(bytes[i])) : std::nullopt) {
        out.push_back(*mac);
      } else if (!converter->Character(bytes.substr(i, taken), out)) {
        out.resize(before);
        out.push_back(kReplacement);
        taken = 1;
      }
    }
    if (unitBytes) {
      unitBytes->push_back(std::uint8_t(taken));
      unitBytes->resize(out.size(), 0);
    }
    i += taken;
  }
  return out;
}

}  // namespace kw
