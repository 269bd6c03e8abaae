#include "IconCodec.h"

#include <algorithm>

#include "BmpCodec.h"
#include "GraphicsExceptions.h"
#include "ImageReader.h"
#include "PngCodec.h"

namespace kw {
namespace {

constexpr std::uint16_t kTypeIcon = 1;
constexpr std::uint16_t kTypeCursor = 2;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint16_t ReadType(ImageReader& r) {
  if (r.ReadU16() != 0) throw EInvalidImage();
  const std::uint16_t type = r.ReadU16();
  if (type != kTypeIcon && type != kTypeCursor) throw EInvalidImage();
  return type;
}

}  // namespace

bool IsCursor(std::span<const std::uint8_t> data) noexcept {
  return data.size() >= 4 && data[0] == 0 && data[1] == 0 && data[2] == kTypeCursor && data[3] == 0;
}

std::vector<IconEntry> ReadIconDirectory(std::span<const std::uint8_t> data) {
  ImageReader r(data);
  const bool cursor = ReadType(r) == kTypeCursor;
  const std::uint16_t count = r.ReadU16();
  if (count == 0 || count > r.GetRemaining() / kEntrySize) throw EInvalidImage();
  std::vector<IconEntry> entries(count);
  for (IconEntry& e : entries) {
    const std::uint8_t w = r.ReadU8();
    const std::uint8_t h = r.ReadU8();
    e.Width = w ? w : 256;
    e.Height = h ? h : 256;
    r.Skip(2);  // colour count, reserved
    const std::uint16_t planesOrX = r.ReadU16();
    const std::uint16_t bitsOrY = r.ReadU16();
    // Cursors keep the hotspot where icons keep planes and bit count.
    if (cursor)
      e.Hotspot = {planesOrX, bitsOrY};
    else
      e.BitCount = bitsOrY;
    e.Size = r.ReadU32();
    e.Offset = r.ReadU32();
    if (e.Offset > data.size() || e.Size > data.size() - e.Offset) throw EInvalidImage(kMsgImageTruncated);
  }
  return entries;
}

IconImage DecodeIcon(std::span<const std::uint8_t> data, int index) {
  const std::vector<IconEntry> entries = ReadIconDirectory(data);
  if (index >= int(entries.size())) throw EImageError(kMsgFrameIndex);
  if (index < 0) {
    index = 0;
    for (int i = 1; i < int(entries.size()); ++i) {
      const IconEntry& a = entries[std::size_t(i)];
      const IconEntry& b = entries[std::size_t(index)];
      const long long areaA = 1LL * a.Width * a.Height;
      const long long areaB = 1LL * b.Width * b.Height;
      if (areaA > areaB || (areaA == areaB && a.BitCount > b.BitCount)) index = i;
    }
  }
  const IconEntry& e = entries[std::size_t(index)];
  const auto payload = data.subspan(e.Offset, e.Size);
  IconImage out;
  out.Hotspot = e.Hotspot;
  if (payload.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), payload.begin()))
    out.Image = DecodePng(payload).ConvertTo(PixelFormat::Argb32);
  else
    out.Image = DecodeIconDib(payload);
  return out;
}

}  // namespace kw
