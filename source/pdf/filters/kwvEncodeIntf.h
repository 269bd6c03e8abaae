#pragma once

#include <cstddef>
#include <string_view>

#include "kwvObject.h"

namespace kw {

class TkwStream;

// An encoder over a source stream: Write(outStream, count) encodes the source's data into outStream,
// Write(buffer, count) encodes bytes of buffer into the encoder's own stream.
class TkwEncodeBase : public TkwObject {
 public:
  virtual std::size_t Write(TkwStream& outStream, std::size_t count) = 0;
  virtual std::size_t Write(std::string_view buffer, std::size_t count) { return 0; }
};

// Base of every encoder; filters that cannot encode keep these do-nothing defaults.
class TkwEncode : public TkwEncodeBase {
 public:
  std::size_t Write(TkwStream& outStream, std::size_t count) override { return 0; }
  std::size_t Write(std::string_view buffer, std::size_t count) override { return 0; }
};

}  // namespace kw
