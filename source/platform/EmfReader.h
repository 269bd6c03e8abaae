#pragma once

// Checked access to the records of an enhanced metafile.

#include <cstdint>
#include <optional>
#include <span>

#include "Exceptions.h"
#include "Geometry.h"
#include "JpegCodec.h"

namespace kw {

// Data that is neither an enhanced nor a Windows metafile.
inline constexpr const char* kMsgInvalidMetafile = "Invalid metafile";
KW_DECLARE_EXCEPTION(EInvalidMetafile, Exception, kMsgInvalidMetafile);

// One record: its type and all its bytes, the type and size fields included. Data points into the buffer
// the reader was given.
struct EmfRecord {
  std::uint32_t Type = 0;
  std::span<const std::uint8_t> Data;
};

// Walks records in file order. A record is accepted only when its size is at least 8, a multiple of 4 and
// inside the data; the first record that is not ends the walk, as does EMR_EOF (which is still returned).
// The buffer must outlive the reader. Never throws.
class EmfReader {
 public:
  explicit EmfReader(std::span<const std::uint8_t> data) noexcept : FData(data) {}
  // Answers false at the end.
  [[nodiscard]] bool Next(EmfRecord& record) noexcept;
  std::size_t GetPosition() const noexcept { return FPos; }

 private:
  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
  bool FDone = false;
};

// Bounds-checked little-endian field access inside one record. Reads outside the record answer nullopt from
// the Try forms and zero from the plain forms, which record handlers use after checking the size once.
class EmfRecordView {
 public:
  explicit EmfRecordView(std::span<const std::uint8_t> data) noexcept : FData(data) {}
  std::size_t GetSize() const noexcept { return FData.size(); }
  bool Has(std::size_t offset, std::size_t count) const noexcept {
    return offset <= FData.size() && count <= FData.size() - offset;
  }
  std::uint8_t U8(std::size_t offset) const noexcept { return Has(offset, 1) ? FData[offset] : 0; }
  std::uint16_t U16(std::size_t offset) const noexcept;
  std::uint32_t U32(std::size_t offset) const noexcept;
  std::int16_t I16(std::size_t offset) const noexcept { return std::int16_t(U16(offset)); }
  std::int32_t I32(std::size_t offset) const noexcept { return std::int32_t(U32(offset)); }
  float F32(std::size_t offset) const noexcept;
  TPoint Point(std::size_t offset) const noexcept { return {I32(offset), I32(offset + 4)}; }
  TPoint Point16(std::size_t offset) const noexcept { return {I16(offset), I16(offset + 2)}; }
  TRect Rect(std::size_t offset) const noexcept {
    return {I32(offset), I32(offset + 4), I32(offset + 8), I32(offset + 12)};
  }
  // count elements of elementSize bytes at offset, or an empty optional when they do not fit.
  std::optional<std::span<const std::uint8_t>> Bytes(std::size_t offset, std::size_t count,
                                                     std::size_t elementSize = 1) const noexcept;

 private:
  std::span<const std::uint8_t> FData;
};

// The fields of EMR_HEADER that playing and sizing need. Bounds are inclusive device pixels; the frame is
// in 0.01 mm; Device is the reference device's size in pixels and Millimeters in mm.
struct EmfHeader {
  TRect Bounds;
  TRect Frame;
  std::uint32_t Bytes = 0;
  std::uint32_t Records = 0;
  std::uint16_t Handles = 0;
  TSize Device;
  TSize Millimeters;
};

// The header of an EMF, or nullopt when the data does not start with a valid one.
[[nodiscard]] std::optional<EmfHeader> ReadEmfHeader(std::span<const std::uint8_t> data) noexcept;

// A JPEG that an EMR_STRETCHDIBITS record draws whole and unchanged; Data points into the record.
struct EmfWholeJpeg {
  std::span<const std::uint8_t> Data;
  JpegInfo Info;
};
// For an EMR_STRETCHDIBITS record that copies (SRCCOPY) all of a BI_JPEG picture whose frame has the size
// its bitmap header gives; nullopt for any other record.
[[nodiscard]] std::optional<EmfWholeJpeg> ReadWholeJpeg(const EmfRecordView& v);

}  // namespace kw
