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

std::uint64_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = value << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
  return value;
}

// Whether some page, region or halftone grid the segments announce has more than 2^22 pixels or cells. The
// decoders bound their work by what the data can code, but at a few hundred million pixels per hundred bytes
// an instrumented run takes minutes: those inputs only slow the search down.
bool AnnouncesHugeArea(std::span<const std::uint8_t> stream) {
  constexpr std::uint64_t kMaxArea = 1U << 22;
  std::size_t at = 0;
  while (at + 11 <= stream.size()) {
    const std::uint64_t number = BigEndian(stream, at, 4);
    const int flags = stream[at + 4];
    const int type = flags & 0x3F;
    std::size_t referred = static_cast<std::size_t>(stream[at + 5] >> 5);
    at += 6;
    if (referred == 7) return false;  // long form: not worth following here
    at += referred * (number <= 256 ? 1 : number <= 65536 ? 2 : 4);
    at += (flags & 0x40) != 0 ? 4 : 1;
    const std::uint64_t length = BigEndian(stream, at, 4);
    at += 4;
    const auto segment = stream.subspan(std::min(at, stream.size()));
    const bool region = type == 4 || type == 6 || type == 7 || (type >= 20 && type <= 23) || (type >= 36 && type <= 43);
    if (type == 48 || region) {
      const std::uint64_t width = BigEndian(segment, 0, 4);
      const std::uint64_t height = BigEndian(segment, 4, 4);
      if (height != 0xFFFFFFFF && width * height > kMaxArea) return true;
    }
    if (type == 20 || type == 22 || type == 23) {
      if (BigEndian(segment, 18, 4) * BigEndian(segment, 22, 4) > kMaxArea) return true;
    }
    if (length == 0xFFFFFFFF || length > stream.size()) return false;
    at += static_cast<std::size_t>(length);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::span<const std::uint8_t> rest(data + 2, size - 2);
  const std::size_t globalsSize = std::min<std::size_t>(static_cast<std::size_t>(data[0] << 8 | data[1]), rest.size());
  if (AnnouncesHugeArea(rest.first(globalsSize)) || AnnouncesHugeArea(rest.subspan(globalsSize))) return 0;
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
