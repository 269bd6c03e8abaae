// Runs arbitrary bytes through the CCITT fax decoder with the parameters taken from the first bytes.
#include <cstddef>
#include <cstdint>

#include "kwvFilterStreams.h"
#include "kwvMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int k = static_cast<int>(data[0] % 5) - 2;
  const int flags = data[1];
  // Mostly small widths, sometimes a very large one: rows are produced lazily, so only the read is capped.
  const int columns = data[3] == 0xFF ? 0x7FFFFFFF : (data[2] | (data[3] & 0x0F) << 8) - 8;
  const int rows = (flags & 0x40) != 0 ? data[2] % 32 : 0;
  auto memory = std::make_unique<kw::MemoryStream>(std::span<const std::uint8_t>(data + 4, size - 4));
  kw::TkwStreamRef source(new kw::TkwMemoryStream(std::move(memory), 0, static_cast<std::int64_t>(size - 4), true));
  kw::TkwStreamRef fax(new kw::TkwCCITTStream(source.get(), k, flags & 1, flags & 2, columns, rows, flags & 4,
                                              flags & 8, false));
  kw::TBytes out;
  fax->Read(out, std::size_t{1} << 22);
  fax->Reset();
  for (int i = 0; i < 64 && fax->LookChar() >= 0; ++i) fax->GetChar();
  return 0;
}
