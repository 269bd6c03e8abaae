#pragma once

#include <cstdint>

#include "Bitmap.h"
#include "Brush.h"
#include "Geometry.h"

namespace kw {

// Ternary raster operation codes: bits 16..23 are the truth table over pattern (P), source (S) and
// destination (D); the low word is ignored.
namespace RasterOp {
inline constexpr std::uint32_t SrcCopy = 0x00CC0020;
inline constexpr std::uint32_t SrcPaint = 0x00EE0086;
inline constexpr std::uint32_t SrcAnd = 0x008800C6;
inline constexpr std::uint32_t SrcInvert = 0x00660046;
inline constexpr std::uint32_t SrcErase = 0x00440328;
inline constexpr std::uint32_t NotSrcCopy = 0x00330008;
inline constexpr std::uint32_t NotSrcErase = 0x001100A6;
inline constexpr std::uint32_t MergeCopy = 0x00C000CA;
inline constexpr std::uint32_t MergePaint = 0x00BB0226;
inline constexpr std::uint32_t PatCopy = 0x00F00021;
inline constexpr std::uint32_t PatPaint = 0x00FB0A09;
inline constexpr std::uint32_t PatInvert = 0x005A0049;
inline constexpr std::uint32_t DstInvert = 0x00550009;
inline constexpr std::uint32_t Blackness = 0x00000042;
inline constexpr std::uint32_t Whiteness = 0x00FF0062;
}  // namespace RasterOp

// Whether the operation reads the source or the pattern at all.
bool RasterOpUsesSource(std::uint32_t rop) noexcept;
bool RasterOpUsesPattern(std::uint32_t rop) noexcept;

// Combines the rectangle (x, y, width, height) of dest with the same-sized area of source at (sx, sy) and
// with the pattern brush, bit by bit on the colour channels; results are opaque. Hatch and bitmap patterns
// are aligned to brushOrigin in dest pixels. The area is clipped to both bitmaps. Answers false, changing
// nothing, when the operation needs a source or pattern that is missing. dest must be Rgb24, Argb32 or
// PArgb32 (EPixelFormatError otherwise); source may be any format.
bool BitBlt(Bitmap& dest, int x, int y, int width, int height, const Bitmap* source, int sx, int sy,
            std::uint32_t rop, const Brush* pattern = nullptr, TPoint brushOrigin = {});

}  // namespace kw
