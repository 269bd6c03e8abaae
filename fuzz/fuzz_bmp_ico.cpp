// Feeds arbitrary bytes to the BMP, DIB and icon decoders; only EImageError may come out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "BmpCodec.h"
#include "GraphicsExceptions.h"
#include "IconCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    (void)kw::DecodeBmp(bytes);
  } catch (const kw::EImageError&) {
  }
  try {
    (void)kw::DecodeDib(bytes);
  } catch (const kw::EImageError&) {
  }
  try {
    (void)kw::DecodeIconDib(bytes);
  } catch (const kw::EImageError&) {
  }
  try {
    (void)kw::DecodeIcon(bytes);
  } catch (const kw::EImageError&) {
  }
  return 0;
}
