#include "kwvFlateEncode.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Streams.h"
#include "kwExceptions.h"
#include "kwvStream.h"

namespace kw {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;

[[noreturn]] void RaiseCompressionError(const z_stream& zs, int code) {
  std::string message = kMsgCompressionError;
  message += ' ';
  message += zs.msg != nullptr ? zs.msg : zError(code);
  throw ExCompressionError(message);
}

// One deflate run at level 1; frees zlib's state on every path.
class TkwDeflater {
 public:
  TkwDeflater() {
    const int code = deflateInit(&FZs, Z_BEST_SPEED);
    if (code != Z_OK) RaiseCompressionError(FZs, code);
  }
  TkwDeflater(const TkwDeflater&) = delete;
  TkwDeflater& operator=(const TkwDeflater&) = delete;
  ~TkwDeflater() { deflateEnd(&FZs); }

  // Feeds input (finish: it is the last) and hands every produced chunk to sink.
  template <typename Sink>
  void Feed(const std::uint8_t* data, std::size_t size, bool finish, Sink&& sink) {
    FZs.next_in = const_cast<Bytef*>(data);
    FZs.avail_in = static_cast<uInt>(size);
    std::array<std::uint8_t, kChunk> out;
    int code = Z_OK;
    do {
      FZs.next_out = out.data();
      FZs.avail_out = static_cast<uInt>(out.size());
      code = deflate(&FZs, finish ? Z_FINISH : Z_NO_FLUSH);
      if (code == Z_STREAM_ERROR || (finish && code == Z_BUF_ERROR)) RaiseCompressionError(FZs, code);
      sink(out.data(), out.size() - FZs.avail_out);
    } while (FZs.avail_out == 0 || (finish && code != Z_STREAM_END));
  }

 private:
  z_stream FZs{};
};

}  // namespace

std::size_t TkwFlateEncode::Write(TkwStream& outStream, std::size_t) {
  Stream* const source = FStream != nullptr ? FStream->GetTStream() : nullptr;
  Stream* const target = outStream.GetTStream();
  if (source == nullptr || target == nullptr) return 0;
  TkwDeflater deflater;
  auto sink = [target](const std::uint8_t* data, std::size_t size) { target->WriteBuffer(data, size); };
  source->SetPosition(0);
  std::vector<std::uint8_t> input(kChunk);
  for (;;) {
    const std::size_t got = source->Read(input.data(), input.size());
    deflater.Feed(input.data(), got, got == 0, sink);
    if (got == 0) break;
  }
  return static_cast<std::size_t>(target->GetSize());
}

std::size_t TkwFlateEncode::Write(std::string_view buffer, std::size_t count) {
  if (FStream == nullptr) return 0;
  const std::string_view input = buffer.substr(0, std::min(count, buffer.size()));
  std::string compressed;
  TkwDeflater deflater;
  // zlib takes at most 4 GiB per call; larger inputs go in pieces.
  constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
  std::size_t offset = 0;
  do {
    const std::size_t piece = std::min(kMaxPiece, input.size() - offset);
    deflater.Feed(reinterpret_cast<const std::uint8_t*>(input.data() + offset), piece, offset + piece == input.size(),
                  [&compressed](const std::uint8_t* data, std::size_t size) {
                    compressed.append(reinterpret_cast<const char*>(data), size);
                  });
    offset += piece;
  } while (offset < input.size());
  return FStream->Write(std::string_view(compressed));
}

}  // namespace kw
