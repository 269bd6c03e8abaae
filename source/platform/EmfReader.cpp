#include "EmfReader.h"

#include <cstring>

#include "EmfRecords.h"

namespace kw {

bool EmfReader::Next(EmfRecord& record) noexcept {
  if (FDone || FData.size() - FPos < 8) return false;
  EmfRecordView view(FData.subspan(FPos));
  const std::uint32_t size = view.U32(4);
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

}  // namespace kw
