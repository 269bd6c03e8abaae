#include "kwvPDModelUtils.h"

#include <algorithm>

#include "Streams.h"
#include "kwvMemoryStream.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDDictionary.h"
#include "kwvPDStream.h"

namespace kw {

void ReplaceEntry(TkwPDDictionary& dict, std::string_view key, std::unique_ptr<TkwPDBaseObject> value) {
  const AnsiString ownKey(key);
  while (dict.LookupRefObj(ownKey) != nullptr) dict.Remove(ownKey);
  dict.Add(ownKey, std::move(value));
}


std::vector<std::uint8_t> ReadDecodedData(TkwPDStream& stream, std::size_t maxBytes) {
  constexpr std::size_t kChunk = 65536;
  std::vector<std::uint8_t> data;
  try {
    stream.Reset();
    TBytes chunk;
    while (data.size() < maxBytes) {
      chunk.clear();
      const std::size_t got = stream.Read(chunk, std::min(kChunk, maxBytes - data.size()));
      if (got == 0) break;
      data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
  } catch (const Exception&) {
    // A decoder that fails ends the data where it failed.
  }
  return data;
}

TkwStream* MakeMemoryStreamData(std::string_view bytes) {
  auto memory = std::make_unique<MemoryStream>(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return new TkwMemoryStream(std::move(memory), 0, 0, false);
}

}  // namespace kw
