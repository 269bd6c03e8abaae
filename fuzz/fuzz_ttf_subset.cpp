// Embedding a font program from any bytes: measuring, recording glyphs, the ToUnicode map, the subset and
// the CIDSet, and reading the subset back. Byte 0 picks the face of a collection, byte 1 how many glyphs are
// recorded (taken from the next bytes, two each); the rest is the font file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Streams.h"
#include "kwvPDFFontProgram.h"
#include "kwvPDFFonts.h"
#include "kwvTrueTypeHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int faceIndex = data[0] % 4;
  std::size_t glyphCount = data[1] % 32;
  std::size_t at = 2;
  kw::writer::TkwGlyphInfoList glyphs;
  std::u16string text;
  std::vector<std::uint16_t> logClust;
  for (; glyphCount > 0 && at + 1 < size; --glyphCount, at += 2) {
    kw::writer::TkwGlyphInfo glyph;
    glyph.FID = std::uint16_t(data[at] << 8 | data[at + 1]);
    glyphs.push_back(glyph);
    text.push_back(char16_t(u'a' + glyphs.size() % 26));
    logClust.push_back(std::uint16_t(logClust.size() / 2 * 2));  // clusters of two
  }
  std::vector<std::uint8_t> font(data + at, data + size);
  kw::Font face;
  face.SetName(u"Fuzz Face");
  kw::writer::TkwPDFFont composite(face, 1, true, true, font, faceIndex);
  composite.AddUsedGlyphs(text, glyphs, logClust);
  (void)composite.GetCMap();
  (void)composite.GetCIDFontDictionary("1 0 R", "(Adobe)", "(Identity)");
  (void)composite.GetFontDescriptor("2 0 R", "3 0 R");
  (void)composite.GetCIDSet();
  const std::vector<std::uint8_t> subset = composite.GetFontFile2Subset();
  if (!subset.empty()) {
    kw::MemoryStream stream{std::span<const std::uint8_t>(subset)};
    kw::TkwTrueTypeHandler handler;
    try {
      (void)handler.Check(stream);
    } catch (const kw::Exception&) {
      // a subset of a broken font may be broken the same way
    }
  }
  kw::writer::TkwPDFFont simple(face, 1, false, true, std::move(font), faceIndex);
  simple.AddUsedCharacters(text);
  (void)simple.GetFontFile2Subset();
  return 0;
}
