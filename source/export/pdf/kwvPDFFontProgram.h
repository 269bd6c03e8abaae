#pragma once

// TrueType font programs for embedding: one face taken out of a collection as a standalone font, and a font
// reduced to the glyphs a document uses (glyph numbering kept, other glyphs emptied, those after the last
// one used cut off; or the glyphs kept numbered anew). Input bytes are untrusted: every offset is checked, and a program that cannot be read
// gives an empty result.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace kw::writer {

// The face of the file as a standalone font: a single font (face 0) is returned as it is; a face of a
// collection is rebuilt from its own table directory. Empty when the bytes hold no such face.
[[nodiscard]] std::vector<std::uint8_t> ExtractFontFace(std::span<const std::uint8_t> data, int faceIndex);

// Whether the bytes start like a collection.
bool IsFontCollection(std::span<const std::uint8_t> data) noexcept;

// The font reduced to the glyphs given and the glyphs their composite glyphs are built from (glyph 0 always
// kept), with the tables a PDF reader needs (cmap, cvt, fpgm, glyf, head, hhea, hmtx, loca, maxp, prep) and
// fresh checksums. Empty when the font has no glyf outlines or cannot be read.
[[nodiscard]] std::vector<std::uint8_t> SubsetFontProgram(std::span<const std::uint8_t> font,
                                                          const std::set<std::uint16_t>& glyphs);

// The font reduced to the glyphs given and their composite glyphs' parts, numbered anew from 0 in their
// order (glyph 0 first), with a cmap of the characters given (character -> glyph of the font) that reach a
// kept glyph. order receives, for each new glyph, the glyph of the font it was. Empty (and order too) when
// the font has no glyf outlines or cannot be read.
[[nodiscard]] std::vector<std::uint8_t> CompactFontProgram(std::span<const std::uint8_t> font,
                                                           const std::set<std::uint16_t>& glyphs,
                                                           const std::map<char16_t, std::uint16_t>& characters,
                                                           std::vector<std::uint16_t>& order);

// The closure of the glyph set over composite components, components of components included, to a fixed
// depth; glyph 0 included. Empty when the font cannot be read.
[[nodiscard]] std::set<std::uint16_t> CloseGlyphSet(std::span<const std::uint8_t> font,
                                                    const std::set<std::uint16_t>& glyphs);

// The sum of the data as big-endian 32-bit words, the last one padded with zeros.
std::uint32_t TableChecksum(std::span<const std::uint8_t> data) noexcept;

}  // namespace kw::writer
