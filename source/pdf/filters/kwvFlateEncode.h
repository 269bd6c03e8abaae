#pragma once

#include <cstddef>
#include <string_view>

#include "kwvEncodeIntf.h"

namespace kw {

class TkwStream;

// Compresses into the zlib format at zlib's fastest level. The source (not owned) is what
// Write(outStream, count) compresses and where Write(buffer, count) puts its result. Raises
// ExCompressionError when zlib fails.
class TkwFlateEncode : public TkwEncode {
 public:
  explicit TkwFlateEncode(TkwStream* stream) noexcept : FStream(stream) {}

  // The whole platform stream behind the source, from its beginning, into the platform stream behind
  // outStream; count is not used. Answers the size of outStream's platform stream afterwards, or 0 when
  // either has no platform stream.
  std::size_t Write(TkwStream& outStream, std::size_t count) override;
  // The first count bytes of buffer, compressed, written to the source; answers what that write answers.
  std::size_t Write(std::string_view buffer, std::size_t count) override;

 private:
  TkwStream* FStream;
};

}  // namespace kw
