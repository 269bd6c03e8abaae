// Feeds arbitrary bytes to the JPEG decoder, strict and as far as the data goes; only EImageError may come out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "GraphicsExceptions.h"
#include "JpegCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    (void)kw::DecodeJpeg(bytes);
  } catch (const kw::EImageError&) {
  }
  try {
    bool damaged = false;
    (void)kw::DecodeDamagedJpeg(bytes, damaged);
  } catch (const kw::EImageError&) {
  }
  return 0;
}
