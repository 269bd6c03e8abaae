#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "kwvPDDictionary.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDDictionary;
class TkwPDStream;
class TkwStream;

// Removes every entry under key (files may hold a key twice) and adds value under it.
void ReplaceEntry(TkwPDDictionary& dict, std::string_view key, std::unique_ptr<TkwPDBaseObject> value);
// An entry of class T takes value in place; anything else under key is replaced by a new T of value.
template <typename T, typename V>
void WriteEntryValue(TkwPDDictionary& dict, std::string_view key, const V& value) {
  if (auto* existing = dynamic_cast<T*>(dict.LookUp(key))) {
    existing->SetValue(value);
    existing->SetIsChanged(true);
    dict.SetIsChanged(true);
  } else {
    ReplaceEntry(dict, key, std::make_unique<T>(value));
  }
}
// The decoded data of a stream object from its start, at most maxBytes; a stream that cannot be decoded
// gives what was read before the failure.
[[nodiscard]] std::vector<std::uint8_t> ReadDecodedData(TkwPDStream& stream, std::size_t maxBytes);
// A data stream over a copy of bytes, for a new stream object; the caller holds its one reference.
[[nodiscard]] TkwStream* MakeMemoryStreamData(std::string_view bytes);

}  // namespace kw
