#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Streams.h"
#include "kwvDecodeIntf.h"
#include "kwvFilterStreams.h"

namespace kw {

class TkwJBIG2;
class TkwPDArray;

// Decoder behind JBIG2Decode: copies the data and the globals when created (and parses the global
// segments then), decodes page 1 whole at the first read and serves its bytes inverted, so that 0 is
// black. Unlike other decoders it raises: the decoder's exceptions (kw::Exception and EListError with fixed
// messages) pass out of the constructor (globals) and of the first LookChar, GetChar or ReadBlock; a later
// read tries again. Not thread-safe.
class TkwJBIG2Decoder : public TkwDecode {
 public:
  TkwJBIG2Decoder();
  // globalCtx may be nullptr; neither stream is kept.
  TkwJBIG2Decoder(TkwStream* jbig2Stream, TkwStream* globalCtx, bool isBlackHigh);
  ~TkwJBIG2Decoder() override;

  int LookChar() override;
  int GetChar() override;
  std::int64_t GetPosition() override { return FBytePos; }
  // The next byte of the copied encoded data.
  int ReadRawChar() override;
  // Serves the decoded bytes again from the start, without decoding again.
  void Reset() override;
  std::size_t ReadBlock(std::span<std::uint8_t> buffer) override;

 private:
  void CopyStreams(TkwStream* jbig2Stream, TkwStream* globalCtx);
  void DecodeData();
  std::uint8_t Served(std::uint8_t byte) const noexcept { return FIsBlackHigh ? byte : static_cast<std::uint8_t>(255 - byte); }

  std::unique_ptr<MemoryStream> FJBIG2Stream;
  std::unique_ptr<MemoryStream> FGlobalCTX;  // nullptr: no globals
  bool FIsBlackHigh = false;
  bool FIsDecoded = false;
  std::unique_ptr<TkwJBIG2> Fjbig;
  std::vector<std::uint8_t> FbyteArray;
  std::int64_t FBytePos = 0;
  std::size_t FRawPos = 0;  // of ReadRawChar: the parser moves FJBIG2Stream's own position
};

// The JBIG2Decode filter stream. Created owning its source, it holds the caller's reference of it and
// releases it when destroyed, also when the constructor raises.
class TkwJBIG2Stream : public TkwFilterStream {
 public:
  // globalCtx: the JBIG2Globals data or nullptr; copied at once, never kept for reading.
  TkwJBIG2Stream(TkwStream* stream, TkwStream* globalCtx, bool isWhiteHigh, bool streamOwned);
  // A stream without a decoder: every read reports the end.
  TkwJBIG2Stream(TkwStream* stream, bool streamOwned);

  std::int64_t GetSize() override { return 0; }
  void Reset() override;
  TkwStreamType GetType() override { return TkwStreamType::stJBIG2; }

  bool isWhiteHigh() const noexcept { return FIsWhiteHigh; }
  TkwStream* getGlobalCtx() const noexcept { return globalCtx; }
  void setGlobalCtx(TkwStream* stream) noexcept { globalCtx = stream; }
  // Records a /Decode array of [1 0]; the output does not change.
  void SetDecodeArray(TkwPDArray* decodeArray);
  // The source, reset.
  TkwStream* Stream();

 private:
  TkwStream* globalCtx;  // not owned, not read after construction
  bool FIsWhiteHigh = true;
};

}  // namespace kw
