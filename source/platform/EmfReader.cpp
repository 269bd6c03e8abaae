/*
 * Walks the records of an enhanced metafile held in memory and picks typed fields out of them.
 * EmfReader cuts the buffer into records and hands each one out as a span into that buffer, and
 * EmfRecordView reads values at offsets inside one such span. ReadEmfHeader uses both on the first
 * record, while ReadWholeJpeg starts from a view its caller has made.
 */
#include "EmfReader.h"

#include <cstdlib>
#include <cstring>

#include "EmfRecords.h"

namespace kw {

bool EmfReader::Next(EmfRecord& record) noexcept {
  // FPos stays within the buffer, so the subtraction cannot wrap.
  if (FDone || FData.size() - FPos < 8) return false;
  EmfRecordView view(FData.subspan(FPos));
  const std::uint32_t size = view.U32(4);
  // Comparing with the bytes left avoids a sum that could overflow, and the minimum of 8 makes
  // every accepted record advance FPos.
  if (size < 8 || size % 4 != 0 || size > FData.size() - FPos) {
    FDone = true;
    return false;
  }
  record.Type = view.U32(0);
  record.Data = FData.subspan(FPos, size);
  FPos += size;
  if (record.Type == emr::EOF_) FDone = true;
  return true;
}

std::uint16_t EmfRecordView::U16(std::size_t offset) const noexcept {
  if (!Has(offset, 2)) return 0;
  return std::uint16_t(FData[offset] | FData[offset + 1] << 8);
}

std::uint32_t EmfRecordView::U32(std::size_t offset) const noexcept {
  if (!Has(offset, 4)) return 0;
  return std::uint32_t(FData[offset]) | std::uint32_t(FData[offset + 1]) << 8 |
         std::uint32_t(FData[offset + 2]) << 16 | std::uint32_t(FData[offset + 3]) << 24;
}

float EmfRecordView::F32(std::size_t offset) const noexcept {
  const std::uint32_t bits = U32(offset);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::optional<std::span<const std::uint8_t>> EmfRecordView::Bytes(std::size_t offset, std::size_t count,
                                                                  std::size_t elementSize) const noexcept {
  if (offset > FData.size()) return std::nullopt;
  const std::size_t remaining = FData.size() - offset;
  // Dividing instead of multiplying avoids overflow: with 10 bytes left and elements of 4, a count
  // of 2 passes and 3 fails.
  if (elementSize == 0 || count > remaining / elementSize) return std::nullopt;
  return FData.subspan(offset, count * elementSize);
}

std::optional<EmfHeader> ReadEmfHeader(std::span<const std::uint8_t> data) noexcept {
  EmfReader reader(data);
  EmfRecord record;
  if (!reader.Next(record) || record.Type != emr::HEADER) return std::nullopt;
  const EmfRecordView view(record.Data);
  if (view.GetSize() < 88 || view.U32(40) != emr::kHeaderSignature) return std::nullopt;
  EmfHeader header;
  header.Bounds = view.Rect(8);
  header.Frame = view.Rect(24);
  header.Bytes = view.U32(48);
  header.Records = view.U32(52);
  header.Handles = view.U16(56);
  header.Device = {view.I32(72), view.I32(76)};
  header.Millimeters = {view.I32(80), view.I32(84)};
  return header;
}

std::optional<EmfWholeJpeg> ReadWholeJpeg(const EmfRecordView& v) {
  constexpr std::uint32_t kSrcCopy = 0x00CC0020;
  // Type and size plus these 72 bytes are the 80-byte fixed part. The mask ignores the top byte of
  // the raster operation.
  if (!v.Has(8, 72) || (v.U32(68) & 0xFFFFFF) != kSrcCopy) return std::nullopt;
  const auto bmi = v.Bytes(v.U32(48), v.U32(52));
  const auto bits = v.Bytes(v.U32(56), v.U32(60));
  if (!bmi || !bits || bmi->size() < 40) return std::nullopt;
  const EmfRecordView header(*bmi);
  if (header.U32(0) < 40 || header.U32(16) != emr::BI_JPEG) return std::nullopt;
  const std::optional<JpegInfo> info = ReadJpegInfo(*bits);
  // A negative height marks a top-down bitmap. Widening first keeps abs defined for the smallest
  // 32-bit value.
  const std::int64_t width = header.I32(4), height = std::abs(std::int64_t(header.I32(8)));
  if (!info || info->Width != width || info->Height != height) return std::nullopt;
  if (v.I32(32) != 0 || v.I32(36) != 0 || v.I32(40) != width || v.I32(44) != height) return std::nullopt;
  return EmfWholeJpeg{*bits, *info};
}

}  // namespace kw
