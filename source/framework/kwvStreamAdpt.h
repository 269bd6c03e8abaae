#pragma once

#include <cstdint>
#include <memory>

#include "Streams.h"

namespace kw {

using HRESULT = std::int32_t;
inline constexpr HRESULT kS_OK = 0;
inline constexpr HRESULT kE_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT kE_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);

// Hands one of our streams to the image codecs: read, seek, tell and size callbacks that never throw
// (a failure answers 0 bytes or false), and a chunked copy into another stream. Created over a stream by
// reference (the stream must outlive the adapter) or with ownership.
class TkwStreamAdapter {
 public:
  explicit TkwStreamAdapter(Stream& stream) noexcept : FStream(stream) {}
  explicit TkwStreamAdapter(std::unique_ptr<Stream> stream) noexcept : FOwned(std::move(stream)), FStream(*FOwned) {}

  Stream& GetStream() noexcept { return FStream; }

  std::size_t Read(void* buffer, std::size_t count) noexcept;
  bool Seek(std::int64_t offset, SeekOrigin origin) noexcept;
  std::int64_t Tell() noexcept;  // -1 on failure
  std::int64_t Size() noexcept;  // -1 on failure

  // Copies up to cb bytes from the stream's position to target through a buffer of min(cb, 1 MiB),
  // stopping without error when the stream delivers nothing. kS_OK normally, kE_FAIL when target takes
  // fewer bytes than given, kE_UNEXPECTED when an exception occurs. The totals go to cbRead and cbWritten
  // when those are given.
  HRESULT CopyTo(Stream& target, std::int64_t cb, std::int64_t* cbRead, std::int64_t* cbWritten) noexcept;

 private:
  std::unique_ptr<Stream> FOwned;
  Stream& FStream;
};

}  // namespace kw
