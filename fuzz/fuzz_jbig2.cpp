// Runs arbitrary bytes through the JBIG2Decode filter: the first two bytes give the length of a globals
// stream taken from the front of the rest (0: none), the remainder is the page data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "Exceptions.h"
#include "kwvJBIG2Stream.h"
#include "kwvMemoryStream.h"

namespace {

kw::TkwStream* MakeSource(std::span<const std::uint8_t> data) {
  return new kw::TkwMemoryStream(std::make_unique<kw::MemoryStream>(data), 0, static_cast<std::int64_t>(data.size()),
                                 true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::span<const std::uint8_t> rest(data + 2, size - 2);
  const std::size_t globalsSize = std::min<std::size_t>(static_cast<std::size_t>(data[0] << 8 | data[1]), rest.size());
  kw::TkwStreamRef globals(globalsSize > 0 ? MakeSource(rest.first(globalsSize)) : nullptr);
  try {
    kw::TkwStreamRef filter(new kw::TkwJBIG2Stream(MakeSource(rest.subspan(globalsSize)), globals.get(), true, true));
    kw::TBytes out;
    filter->Read(out, std::size_t{1} << 20);  // a page may be 128 MiB; reading it all only costs time
    filter->Reset();
    for (int i = 0; i < 64 && filter->LookChar() >= 0; ++i) filter->GetChar();
  } catch (const kw::Exception&) {
    // Corrupt data raises with fixed messages; anything else (or a crash) is a finding.
  }
  return 0;
}
