#include "kwvJBIG2Stream.h"

#include <algorithm>

#include "kwvJBIG2Document.h"
#include "kwvPDArray.h"
#include "kwvPDInteger.h"
#include "kwvPDReal.h"

namespace kw {

namespace {

void CopyAll(TkwStream& source, MemoryStream& target) {
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  source.Reset();
  TBytes chunk;
  for (;;) {
    const std::size_t got = source.Read(chunk, kChunk);
    target.Write(chunk.data(), got);
    if (got < kChunk) break;
  }
  target.SetPosition(0);
}

}  // namespace

TkwJBIG2Decoder::TkwJBIG2Decoder()
    : FJBIG2Stream(std::make_unique<MemoryStream>()), FGlobalCTX(std::make_unique<MemoryStream>()) {}

TkwJBIG2Decoder::TkwJBIG2Decoder(TkwStream* jbig2Stream, TkwStream* globalCtx, bool isBlackHigh)
    : FJBIG2Stream(std::make_unique<MemoryStream>()),
      FGlobalCTX(std::make_unique<MemoryStream>()),
      Fjbig(std::make_unique<TkwJBIG2>()) {
  CopyStreams(jbig2Stream, globalCtx);
  if (FGlobalCTX) Fjbig->SetGlobals(Fjbig->ProcessGlobals(*FGlobalCTX));
  Fjbig->SetIsWhiteHigh(isBlackHigh);
  Fjbig->Load(*FJBIG2Stream);
}

TkwJBIG2Decoder::~TkwJBIG2Decoder() {
  // The facade reads both memory streams.
  Fjbig.reset();
}

void TkwJBIG2Decoder::CopyStreams(TkwStream* jbig2Stream, TkwStream* globalCtx) {
  if (jbig2Stream != nullptr) CopyAll(*jbig2Stream, *FJBIG2Stream);
  if (globalCtx == nullptr) {
    FGlobalCTX.reset();
    return;
  }
  CopyAll(*globalCtx, *FGlobalCTX);
}

void TkwJBIG2Decoder::DecodeData() {
  if (Fjbig) Fjbig->GetDecodedData(FbyteArray);
  FIsDecoded = true;
}

int TkwJBIG2Decoder::LookChar() {
  if (!FIsDecoded) DecodeData();
  if (FBytePos >= static_cast<std::int64_t>(FbyteArray.size())) return -1;
  return Served(FbyteArray[static_cast<std::size_t>(FBytePos)]);
}

int TkwJBIG2Decoder::GetChar() {
  const int c = LookChar();
  if (c >= 0) ++FBytePos;
  return c;
}

std::size_t TkwJBIG2Decoder::ReadBlock(std::span<std::uint8_t> buffer) {
  if (!FIsDecoded) DecodeData();
  const auto left = static_cast<std::size_t>(std::max<std::int64_t>(static_cast<std::int64_t>(FbyteArray.size()) - FBytePos, 0));
  const std::size_t count = std::min(buffer.size(), left);
  const auto from = FbyteArray.begin() + static_cast<std::ptrdiff_t>(FBytePos);
  std::transform(from, from + static_cast<std::ptrdiff_t>(count), buffer.begin(), [this](std::uint8_t b) { return Served(b); });
  FBytePos += static_cast<std::int64_t>(count);
  return count;
}

int TkwJBIG2Decoder::ReadRawChar() {
  const std::span<const std::uint8_t> bytes = FJBIG2Stream->GetBytes();
  return FRawPos < bytes.size() ? bytes[FRawPos++] : -1;
}

void TkwJBIG2Decoder::Reset() {
  FBytePos = 0;
  FRawPos = 0;
}

TkwJBIG2Stream::TkwJBIG2Stream(TkwStream* stream, TkwStream* globalCtx, bool isWhiteHigh, bool streamOwned)
    : TkwFilterStream(stream, streamOwned), globalCtx(globalCtx) {
  SetCoders(std::make_unique<TkwJBIG2Decoder>(stream, globalCtx, isWhiteHigh), nullptr);
}

TkwJBIG2Stream::TkwJBIG2Stream(TkwStream* stream, bool streamOwned)
    : TkwFilterStream(stream, streamOwned), globalCtx(nullptr) {}

void TkwJBIG2Stream::Reset() {
  if (TkwStream* source = GetNextStream()) source->Reset();
  TkwFilterStream::Reset();
}

void TkwJBIG2Stream::SetDecodeArray(TkwPDArray* decodeArray) {
  if (decodeArray == nullptr || decodeArray->GetLength() == 0) return;
  const TkwPDBaseObject* first = decodeArray->Get(0);
  double value = 0;
  if (first != nullptr && first->IsReal()) value = static_cast<double>(static_cast<const TkwPDReal*>(first)->GetValue());
  else if (first != nullptr && first->IsInteger()) value = static_cast<const TkwPDInteger*>(first)->GetValue();
  if (value == 1.0) FIsWhiteHigh = false;
}

TkwStream* TkwJBIG2Stream::Stream() {
  TkwStream* source = GetNextStream();
  if (source != nullptr) source->Reset();
  return source;
}

}  // namespace kw
