// Runs arbitrary bytes through the DCT decoder; the first byte picks the ColorTransform parameter.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kwvFilterStreams.h"
#include "kwvMemoryStream.h"

namespace {

// Frames above this many pixels are valid but make each run slow; the decoder's own limits are far higher.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 22;

bool FrameTooLarge(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 8 < size; ++i) {
    if (data[i] != 0xFF || (data[i + 1] != 0xC0 && data[i + 1] != 0xC1 && data[i + 1] != 0xC2)) continue;
    const std::uint64_t height = data[i + 5] << 8 | data[i + 6], width = data[i + 7] << 8 | data[i + 8];
    if (width * height > kMaxPixels) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || FrameTooLarge(data, size)) return 0;
  const int colorXForm = static_cast<int>(data[0] % 3) - 1;
  auto* source = new kw::TkwMemoryStream(
      std::make_unique<kw::MemoryStream>(std::span<const std::uint8_t>(data + 1, size - 1)), 0,
      static_cast<std::int64_t>(size - 1), true);
  kw::TkwStreamRef filter(new kw::TkwDCTStream(source, true, colorXForm));
  filter->Reset();
  kw::TBytes out;
  filter->Read(out, std::size_t{1} << 26);
  filter->Reset();
  for (int i = 0; i < 64 && filter->LookChar() >= 0; ++i) filter->GetChar();
  return 0;
}
