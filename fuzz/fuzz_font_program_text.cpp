// An embedded font program read backwards for its characters: arbitrary bytes as a TrueType, OpenType,
// collection or bare CFF program, then every look-up.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kwvFontProgramText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kw::TkwFontProgramText program(std::span<const std::uint8_t>(data, size));
  for (int code = 0; code < 256; ++code) {
    (void)program.TextOfGlyph(program.GlyphOfCode(static_cast<std::uint8_t>(code)));
    (void)program.TextOfGlyph(program.GlyphOfCID(code));
    (void)program.TextOfGlyph(code);
  }
  return 0;
}
