// The Type 1 reader driven by arbitrary bytes. The first byte picks the form: 0 reads the rest as a whole
// font; 1 and 2 take the rest as the plain private part and eexec-encrypt it behind a fixed clear-text part,
// in binary or hexadecimal, so the fuzzer reaches the Subrs and CharStrings syntax directly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kwvType1pfbHandler.h"

namespace {

constexpr std::string_view kClear =
    "%!PS-AdobeFont-1.0: F 1\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
    "/Encoding StandardEncoding def\ncurrentfile eexec\n";

std::vector<std::uint8_t> Encrypted(std::span<const std::uint8_t> plain, bool hex) {
  std::vector<std::uint8_t> font(kClear.begin(), kClear.end());
  std::uint32_t r = kw::kEexecKey;
  constexpr char kDigits[] = "0123456789abcdef";
  // Four leading bytes that are neither white space nor hex digits once encrypted.
  const std::uint8_t lead[] = {0xA1, 0xB2, 0xC3, 0xD4};
  std::vector<std::uint8_t> cipher(lead, lead + 4);
  for (const std::uint8_t c : lead) r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
  for (const std::uint8_t p : plain) {
    const auto c = static_cast<std::uint8_t>(p ^ (r >> 8));
    r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
    cipher.push_back(c);
  }
  for (const std::uint8_t c : cipher) {
    if (hex) {
      font.push_back(static_cast<std::uint8_t>(kDigits[c >> 4]));
      font.push_back(static_cast<std::uint8_t>(kDigits[c & 15]));
    } else {
      font.push_back(c);
    }
  }
  constexpr std::string_view kTrailer = "\n0000000000000000\ncleartomark\n";
  font.insert(font.end(), kTrailer.begin(), kTrailer.end());
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> data(bytes + 1, size - 1);
  const int form = bytes[0] % 3;
  kw::MemoryStream stream(form == 0 ? std::vector<std::uint8_t>(data.begin(), data.end())
                                    : Encrypted(data, form == 2));
  kw::TkwType1pfbHandler handler;
  try {
    if (!handler.Check(stream)) return 0;
  } catch (const kw::EConvertError&) {
    return 0;
  } catch (const kw::EArgumentOutOfRangeException&) {
    return 0;
  }
  int glyphs = 0;
  for (const auto& [name, charstring] : handler.GetCharStringsDict()) {
    if (++glyphs > 16) break;
    try {
      (void)handler.GetOutlineForGlyphName(kw::UnicodeString(name.begin(), name.end()), 12, 72,
                                           kw::EncodingType::None);
    } catch (const kw::EArgumentOutOfRangeException&) {
    } catch (const kw::tavu::EListError&) {
    }
  }
  for (int code = 0; code < 256; code += 17) (void)handler.GetGlyphName(code);
  return 0;
}
