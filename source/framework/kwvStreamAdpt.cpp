#include "kwvStreamAdpt.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

namespace kw {
namespace {

constexpr std::int64_t kCopyBufferSize = 1 << 20;
constexpr std::int64_t kMaxPass = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::size_t TkwStreamAdapter::Read(void* buffer, std::size_t count) noexcept {
  try {
    return FStream.Read(buffer, count);
  } catch (const std::exception&) {
    return 0;
  }
}

bool TkwStreamAdapter::Seek(std::int64_t offset, SeekOrigin origin) noexcept {
  try {
    FStream.Seek(offset, origin);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::int64_t TkwStreamAdapter::Tell() noexcept {
  try {
    return FStream.GetPosition();
  } catch (const std::exception&) {
    return -1;
  }
}

std::int64_t TkwStreamAdapter::Size() noexcept {
  try {
    return FStream.GetSize();
  } catch (const std::exception&) {
    return -1;
  }
}

HRESULT TkwStreamAdapter::CopyTo(Stream& target, std::int64_t cb, std::int64_t* cbRead,
                                 std::int64_t* cbWritten) noexcept {
  std::int64_t totalRead = 0;
  std::int64_t totalWritten = 0;
  HRESULT result = kS_OK;
  try {
    const std::int64_t bufferSize = std::clamp<std::int64_t>(cb, 0, kCopyBufferSize);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bufferSize));
    while (cb > 0 && bufferSize > 0) {
      const std::int64_t want = std::min({cb, bufferSize, kMaxPass});
      const std::size_t got = FStream.Read(buffer.data(), static_cast<std::size_t>(want));
      if (got == 0) break;
      const std::size_t put = target.Write(buffer.data(), got);
      totalRead += static_cast<std::int64_t>(got);
      totalWritten += static_cast<std::int64_t>(put);
      if (put < got) {
        result = kE_FAIL;
        break;
      }
      cb -= static_cast<std::int64_t>(got);
    }
  } catch (const std::exception&) {
    result = kE_UNEXPECTED;
  }
  if (cbRead != nullptr) *cbRead = totalRead;
  if (cbWritten != nullptr) *cbWritten = totalWritten;
  return result;
}

}  // namespace kw
