// The CMap parser and an embedded CMap over arbitrary bytes: the program is parsed, the same bytes are
// decoded as a shown string, and the indexed lookups are checked against a pass over the entries.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Streams.h"
#include "kwvMemoryStream.h"
#include "kwvPDCMap.h"

namespace {

int LinearMap(const kw::TkwPDCMapParser& parser, std::uint32_t code) {
  int result = -1;
  for (std::size_t i = 0; i < parser.GetCIDCodeCount(); ++i)
    if (parser.GetCIDCode(i).GetCID() == code) result = static_cast<int>(parser.GetCIDCode(i).GetCode());
  if (result >= 0) return result;
  for (std::size_t i = 0; i < parser.GetCIDRangeCount(); ++i) {
    const kw::TkwCIDRange& r = parser.GetCIDRange(i);
    if (code >= r.GetCIDStart() && code <= r.GetCIDEnd()) result = static_cast<int>(r.GetCode() + code - r.GetCIDStart());
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto memory = std::make_unique<kw::MemoryStream>(std::span<const std::uint8_t>(data, size));
  kw::TkwStreamRef stream(new kw::TkwMemoryStream(std::move(memory), 0, static_cast<std::int64_t>(size), true));
  const auto cMap = kw::TkwPDCMap::MakeCMapFromStream(*stream.get(), "", "Custom");
  const kw::TkwPDCMapParser& parser = *cMap->GetCMapParser();

  std::u16string str;
  for (std::size_t i = 0; i < size && i < 4096; ++i) str.push_back(data[i]);
  for (int index = 1; index <= static_cast<int>(str.size());) {
    int processed = 0;
    (void)cMap->GetCID(str, index, processed, false);
    if (processed < 1 || processed > 4) __builtin_trap();
    index += processed;
  }

  // Codes around every entry's bounds.
  int checks = 0;
  for (std::size_t i = 0; i < parser.GetCIDRangeCount() && checks < 64; ++i, ++checks) {
    const kw::TkwCIDRange& r = parser.GetCIDRange(i);
    for (const std::uint32_t code : {r.GetCIDStart() - 1, r.GetCIDStart(), r.GetCIDEnd(), r.GetCIDEnd() + 1})
      if (parser.MapCode(code) != LinearMap(parser, code)) __builtin_trap();
  }
  for (std::size_t i = 0; i < parser.GetCIDCodeCount() && checks < 128; ++i, ++checks) {
    const std::uint32_t code = parser.GetCIDCode(i).GetCID();
    if (parser.MapCode(code) != LinearMap(parser, code)) __builtin_trap();
  }
  return 0;
}
