// The TrueType reader over arbitrary bytes: the probe, then a few outlines and character look-ups.
#include <cstddef>
#include <cstdint>

#include "kwvTrueTypeHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::MemoryStream stream(std::span<const std::uint8_t>(data, size));
  kw::TkwTrueTypeHandler handler;
  try {
    if (!handler.Check(stream)) return 0;
    for (int glyph = 0; glyph < 8; ++glyph) (void)handler.GetOutlineForGlyphID(glyph, 12, 96, kw::EncodingType::None);
    for (const int code : {0x20, 0x41, 0x8141, 0xF041})
      for (const auto encoding : {kw::EncodingType::None, kw::EncodingType::Unicode_1_0,
                                  kw::EncodingType::Macintosh_Roman, kw::EncodingType::Microsoft_Symbol})
        (void)handler.GetOutlineForCharCode(code, 12, 96, encoding);
    (void)handler.GetOutlineForGlyphName(u"A", 12, 96, kw::EncodingType::None);
  } catch (const kw::Exception&) {
    // Reads past the end of the stream are reported, which is all a malformed font may cause.
  }
  return 0;
}
