// The font rasteriser front over arbitrary bytes: the program held as bytes, codes 0-255 by character code,
// glyph index and glyph name through every overload, text measures, and the metrics of the same bytes read
// as a font file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "kwvFontProcessor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::MemoryStream stream(std::span<const std::uint8_t>(data, size));
  std::uint8_t error = 0;
  kw::TkwFontProcessor processor(stream, 50, 96, 96, error);
  const kw::TkwGlyphCallback ignore = [](kw::TkwFontProcessor&, const kw::TkwGlyphOutline&) {};
  std::u16string codes;
  for (char16_t code = 0; code < 256; ++code) codes.push_back(code);
  for (const std::uint32_t encoding : {0u, kw::kEncodingUnicode, kw::kEncodingAppleRoman}) {
    processor.SetEncodingType(encoding);
    kw::TkwGlyphOutline glyph;
    for (std::uint32_t code = 0; code < 256; ++code) {
      (void)processor.DecomposeOutlineGlyph(kw::TGlyphType::CharCode, code, {}, 50, glyph);
      if (encoding == 0) (void)processor.DecomposeOutlineGlyph(kw::TGlyphType::GlyphIndex, code, {}, 50, glyph);
    }
  }
  kw::TPointF pen{};
  for (const char16_t* name : {u"A", u".notdef", u"cid00001", u"uni4E2D"})
    (void)processor.DecomposeOutlineGlyph(name, kw::TGlyphType::GlyphName, 50, true, pen, ignore);
  (void)processor.DecomposeOutlineGlyph(codes, kw::TGlyphType::GlyphName, 50, true, ignore);
  (void)processor.DecomposeOutlineGlyph(codes, 50, pen, ignore);
  (void)processor.GetTextWidth(codes);
  (void)processor.GetTextHeight("A");

  // The file constructor reads the metrics; an anonymous in-memory file leaves nothing behind.
  const int fd = ::memfd_create("font", 0);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    kw::TkwFontProcessor metrics("/proc/self/fd/" + std::to_string(fd), 12, 96, 96, error);
    (void)metrics.GetTextWidth(u"Hello");
  }
  ::close(fd);
  return 0;
}
