// Runs arbitrary bytes through Flate and LZW decoders with the parameters taken from the first bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kwvFilterStreams.h"
#include "kwvMemoryStream.h"

namespace {

kw::TkwStream* MakeSource(const std::uint8_t* data, std::size_t size) {
  return new kw::TkwMemoryStream(std::make_unique<kw::MemoryStream>(std::span<const std::uint8_t>(data, size)), 0,
                                 static_cast<std::int64_t>(size), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int predictor = data[0] < 128 ? 1 : data[0] < 192 ? 10 + data[0] % 6 : 2;
  const int columns = data[1] % 64;
  const int colors = data[2] % 9 + (data[2] & 0x80 ? 30 : 0);
  const int bits = 1 << (data[3] % 5);
  kw::TkwStreamRef source(MakeSource(data + 4, size - 4));
  kw::TkwStreamRef filter(data[3] & 0x80 ? static_cast<kw::TkwStream*>(new kw::TkwLZWStream(
                                               source.get(), false, predictor, columns, colors, bits, data[3] & 0x40))
                                         : new kw::TkwFlateStream(source.get(), predictor, columns, colors, bits, false));
  kw::TBytes out;
  filter->Read(out, std::size_t{1} << 24);
  filter->Reset();
  for (int i = 0; i < 64 && filter->LookChar() >= 0; ++i) filter->GetChar();
  return 0;
}
