#pragma once

#include <cstdint>

namespace kw {

enum class TkwPDXRefEntrytype : std::uint8_t { xeFree, xeUnCompressed, xeCompressed };

// One cross-reference entry. Offset is the byte offset of an uncompressed object, the number of the object
// stream of a compressed one, or the next free number of a free one; GenNum is the generation, or the index
// within the object stream of a compressed object. A plain value: tables hold entries by value.
class TkwPDXRefEntry {
 public:
  // Marks an entry no section has set yet.
  static constexpr std::uint32_t kUntouched = 0xFFFFFFFF;

  TkwPDXRefEntry() = default;
  TkwPDXRefEntry(std::uint32_t offset, std::uint32_t genNum, TkwPDXRefEntrytype entryType) noexcept
      : FOffset(offset), FGenNum(genNum), FEntryType(entryType) {}

  std::uint32_t GetOffset() const noexcept { return FOffset; }
  void SetOffset(std::uint32_t value) noexcept { FOffset = value; }
  std::uint32_t GetGenNum() const noexcept { return FGenNum; }
  void SetGenNum(std::uint32_t value) noexcept { FGenNum = value; }
  TkwPDXRefEntrytype GetEntryType() const noexcept { return FEntryType; }
  void SetEntryType(TkwPDXRefEntrytype value) noexcept { FEntryType = value; }
  bool IsUntouched() const noexcept { return FOffset == kUntouched; }

 private:
  std::uint32_t FOffset = kUntouched;
  std::uint32_t FGenNum = kUntouched;
  TkwPDXRefEntrytype FEntryType = TkwPDXRefEntrytype::xeFree;
};

}  // namespace kw
