#pragma once

#include <cstdint>

#include "kwvPDBaseExceptions.h"

namespace kw::kiln {

inline constexpr const char* kMsgInvalidBuffer = "Invalid Buffer";
inline constexpr const char* kMsgOutofMemory = "Out of Memory";

KW_DECLARE_EXCEPTION(ExOutofMemory, EPDFKiln, kMsgOutofMemory);

// A read or copy outside a buffer of the PDF byte streams; carries the position.
class ExInvalidBuffer : public EPDFKiln {
 public:
  explicit ExInvalidBuffer(std::uint64_t offset = 0) : EPDFKiln(kMsgInvalidBuffer), FOffset(offset) {}
  std::uint64_t GetOffset() const noexcept { return FOffset; }

 private:
  std::uint64_t FOffset;
};

}  // namespace kw::kiln
