#pragma once

// The RTF writer's image encoders: zlib compression, JPEG over the platform codec, a PNG writer of its own
// (RGB, one tRNS colour, image data cut into IDAT chunks of 10240 bytes), the PNG CRC-32 and the Windows
// metafile header that carries a bitmap. Each call returns a new stream positioned at its start unless
// said otherwise. Raise what the platform codecs and streams raise.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "Bitmap.h"
#include "Streams.h"
#include "Strings.h"
#include "kwvClasses.h"

namespace kw::rtf {

using TkwCRC32Table = std::array<std::uint32_t, 256>;

inline constexpr std::size_t kPNGDataChunkSize = 10240;

// The zlib stream of everything in source (read from its start) at level 0..9.
[[nodiscard]] std::unique_ptr<MemoryStream> CompressStream(Stream& source, int level);

// The JPEG file of bitmap at quality 1..100; a bitmap one pixel high is written two pixels high.
[[nodiscard]] std::unique_ptr<MemoryStream> BitmapToJPEGStream(const Bitmap& bitmap, int quality);

// The PNG file of bitmap as 8-bit RGB (alpha dropped), with the colour of transparentColor (0x00BBGGRR, the
// top byte ignored) as its tRNS entry.
[[nodiscard]] std::unique_ptr<TkwExtMemStream> BitmapToPNGStream(const Bitmap& bitmap,
                                                                 std::uint32_t transparentColor);
// Appends compressed as IDAT chunks: (size div 10240) + 1 of them, the last holding the remainder, which
// is empty when the size is a multiple of 10240.
void WritePNGImageData(TkwExtMemStream& png, std::span<const std::uint8_t> compressed);

// The table of the reflected polynomial EDB88320 that PNG's CRC uses.
const TkwCRC32Table& PNGCRC32Table() noexcept;
// The CRC-32 of all of stream (start all ones, final complement); leaves stream at position 0.
std::uint32_t CalcCRC32(Stream& stream, const TkwCRC32Table& table);

// Writes bitmap as a BMP file into stream, leaves stream after the 14-byte file header (where the
// device-independent bitmap starts) and answers the hexadecimal text of the Windows metafile records that
// precede it: the header, window origin and extent, text and background colours, stretch mode and the head
// of a stretch-DIB record. The DIB and the end record "030000000000" complete the metafile. Bitmaps wider
// or higher than 32767 pixels do not fit the records' 16-bit sizes: the caller writes them otherwise.
AnsiString BitmapToWMFHex(Stream& stream, const Bitmap& bitmap);

inline constexpr std::string_view kWMFTrailerHex = "030000000000";
inline constexpr int kWMFMaxSide = 32767;

}  // namespace kw::rtf
