#pragma once

#include <cstdint>

#include "Exceptions.h"
#include "kwExceptions.h"
#include "kwvStream.h"

namespace kw {

// Source access shared by the simple decoders: a missing source, or one that fails with a platform
// stream error, raises the document-level ExInvalidStream.
inline TkwStream& CheckedSource(TkwStream* source) {
  if (source == nullptr) throw ExInvalidStream();
  return *source;
}

inline int SourceGetChar(TkwStream* source) {
  TkwStream& stream = CheckedSource(source);
  try {
    return stream.GetChar();
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
}

inline void SourceReset(TkwStream* source) {
  TkwStream& stream = CheckedSource(source);
  try {
    stream.Reset();
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
}

inline std::int64_t SourcePosition(TkwStream* source) {
  TkwStream& stream = CheckedSource(source);
  try {
    return stream.GetPosition();
  } catch (const EStreamError&) {
    throw ExInvalidStream();
  }
}

// PDF white space: NUL, tab, line feed, form feed, carriage return and space.
constexpr bool IsPDFWhite(int c) noexcept { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

}  // namespace kw
