#pragma once

// Record types and constants of the enhanced metafile format that the reader, player and recorder share.

#include <cstdint>

namespace kw::emr {

inline constexpr std::uint32_t HEADER = 1, POLYBEZIER = 2, POLYGON = 3, POLYLINE = 4, POLYBEZIERTO = 5,
                               POLYLINETO = 6, POLYPOLYLINE = 7, POLYPOLYGON = 8, SETWINDOWEXTEX = 9,
                               SETWINDOWORGEX = 10, SETVIEWPORTEXTEX = 11, SETVIEWPORTORGEX = 12,
                               SETBRUSHORGEX = 13, EOF_ = 14, SETPIXELV = 15, SETMAPPERFLAGS = 16,
                               SETMAPMODE = 17, SETBKMODE = 18, SETPOLYFILLMODE = 19, SETROP2 = 20,
                               SETSTRETCHBLTMODE = 21, SETTEXTALIGN = 22, SETCOLORADJUSTMENT = 23,
                               SETTEXTCOLOR = 24, SETBKCOLOR = 25, OFFSETCLIPRGN = 26, MOVETOEX = 27,
                               SETMETARGN = 28, EXCLUDECLIPRECT = 29, INTERSECTCLIPRECT = 30,
                               SCALEVIEWPORTEXTEX = 31, SCALEWINDOWEXTEX = 32, SAVEDC = 33, RESTOREDC = 34,
                               SETWORLDTRANSFORM = 35, MODIFYWORLDTRANSFORM = 36, SELECTOBJECT = 37,
                               CREATEPEN = 38, CREATEBRUSHINDIRECT = 39, DELETEOBJECT = 40, ANGLEARC = 41,
                               ELLIPSE = 42, RECTANGLE = 43, ROUNDRECT = 44, ARC = 45, CHORD = 46, PIE = 47,
                               SELECTPALETTE = 48, CREATEPALETTE = 49, SETPALETTEENTRIES = 50,
                               RESIZEPALETTE = 51, REALIZEPALETTE = 52, EXTFLOODFILL = 53, LINETO = 54,
                               ARCTO = 55, POLYDRAW = 56, SETARCDIRECTION = 57, SETMITERLIMIT = 58,
                               BEGINPATH = 59, ENDPATH = 60, CLOSEFIGURE = 61, FILLPATH = 62,
                               STROKEANDFILLPATH = 63, STROKEPATH = 64, FLATTENPATH = 65, WIDENPATH = 66,
                               SELECTCLIPPATH = 67, ABORTPATH = 68, GDICOMMENT = 70, FILLRGN = 71,
                               FRAMERGN = 72, INVERTRGN = 73, PAINTRGN = 74, EXTSELECTCLIPRGN = 75,
                               BITBLT = 76, STRETCHBLT = 77, MASKBLT = 78, PLGBLT = 79,
                               SETDIBITSTODEVICE = 80, STRETCHDIBITS = 81, EXTCREATEFONTINDIRECTW = 82,
                               EXTTEXTOUTA = 83, EXTTEXTOUTW = 84, POLYBEZIER16 = 85, POLYGON16 = 86,
                               POLYLINE16 = 87, POLYBEZIERTO16 = 88, POLYLINETO16 = 89, POLYPOLYLINE16 = 90,
                               POLYPOLYGON16 = 91, POLYDRAW16 = 92, CREATEMONOBRUSH = 93,
                               CREATEDIBPATTERNBRUSHPT = 94, EXTCREATEPEN = 95, POLYTEXTOUTA = 96,
                               POLYTEXTOUTW = 97, SETICMMODE = 98, SETLAYOUT = 115, ALPHABLEND = 114,
                               TRANSPARENTBLT = 116, GRADIENTFILL = 118;

inline constexpr std::uint32_t kHeaderSignature = 0x464D4520;  // " EMF"
inline constexpr std::uint32_t kStockObject = 0x80000000;

// Map modes.
inline constexpr std::uint32_t MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4,
                               MM_HIENGLISH = 5, MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// Region combination modes.
inline constexpr std::uint32_t RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
// Text output options and alignment.
inline constexpr std::uint32_t ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10, ETO_PDY = 0x2000,
                               ETO_NO_RECT = 0x100;
inline constexpr std::uint32_t TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24;
inline constexpr std::uint32_t TRANSPARENT = 1, OPAQUE = 2;
inline constexpr std::uint32_t GM_ADVANCED = 2;
inline constexpr std::uint32_t MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;
// Pen styles.
inline constexpr std::uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
                               PS_NULL = 5, PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8,
                               PS_STYLE_MASK = 0xF, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200,
                               PS_ENDCAP_MASK = 0xF00, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000,
                               PS_JOIN_MASK = 0xF000, PS_GEOMETRIC = 0x10000;
// Brush styles.
inline constexpr std::uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5,
                               BS_DIBPATTERNPT = 6;
inline constexpr std::uint32_t kDibRgbColors = 0, kDibPalColors = 1;
// Bitmap header compressions whose bits are a whole JPEG or PNG file.
inline constexpr std::uint32_t BI_JPEG = 4, BI_PNG = 5;
// Blend function of ALPHABLEND: source alpha in the fourth byte.
inline constexpr std::uint32_t AC_SRC_ALPHA = 1;
// Data of this library's own GDICOMMENT that the recorder writes just before a FILLPATH, STROKEPATH or
// EXTTEXTOUTW drawn translucent: this identifier, then the opacity (0 .. 255) as a 32-bit value. It holds for
// that one record; players that do not know the comment skip it and draw opaque. Text of opacity 0 is there to
// be read, not seen.
inline constexpr std::uint32_t kOpacityComment = 0x4F50574B;  // "KWPO"
// The same for a FILLPATH or STROKEPATH drawn in a blend mode other than Normal: this identifier, then the
// mode (kw::BlendMode) as a 32-bit value. Players that do not know it draw the record covering what is beneath.
inline constexpr std::uint32_t kBlendComment = 0x4D42574B;  // "KWBM"
// Data of this library's own GDICOMMENT that the recorder may write before the opacity comment and the
// EXTTEXTOUTW it belongs to: this identifier, the count of the text's characters, then per character its
// glyph's own width (without the spacing after it) in the text record's logical units, 0 where not known.
inline constexpr std::uint32_t kGlyphWidthsComment = 0x5747574B;  // "KWGW"

}  // namespace kw::emr
