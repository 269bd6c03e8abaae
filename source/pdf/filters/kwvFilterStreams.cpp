#include "kwvFilterStreams.h"

#include <algorithm>

#include "Exceptions.h"
#include "kwvASCII85Decode.h"
#include "kwvASCIIHexDecode.h"
#include "kwvCCITTDecode.h"
#include "kwvDCTDecode.h"
#include "kwvFlateDecode.h"
#include "kwvFlateEncode.h"
#include "kwvLZWDecode.h"
#include "kwvRunLengthDecode.h"

namespace kw {

namespace {

// Bulk reads grow the caller's buffer by at most this much per step, so a count taken from a file
// allocates only as the decoded bytes arrive.
constexpr std::size_t kReadChunk = std::size_t{1} << 16;

}  // namespace

TkwFilterStream::~TkwFilterStream() {
  // A decoder may still point into its source; it goes first.
  FDecoder.reset();
  FEncoder.reset();
  if (FStreamOwned) Release(FStream);
}

void TkwFilterStream::SetCoders(std::unique_ptr<TkwDecode> decoder, std::unique_ptr<TkwEncode> encoder) {
  FDecoder = std::move(decoder);
  FEncoder = std::move(encoder);
}

std::size_t TkwFilterStream::Write(std::span<const std::uint8_t>, std::size_t) { throw EAbstractError(); }

int TkwFilterStream::LookChar() { return FDecoder ? FDecoder->LookChar() : -1; }

int TkwFilterStream::GetChar() { return FDecoder ? FDecoder->GetChar() : -1; }

int TkwFilterStream::ReadRawChar() { return FDecoder ? FDecoder->ReadRawChar() : -1; }

void TkwFilterStream::Reset() {
  if (FDecoder) FDecoder->Reset();
}

std::int64_t TkwFilterStream::GetPosition() { return FStream ? FStream->GetPosition() : -1; }

TkwStream* TkwFilterStream::GetBaseStream() { return FStream ? FStream->GetBaseStream() : nullptr; }

TkwStream* TkwFilterStream::GetUndecodedStream() { return FStream ? FStream->GetUndecodedStream() : nullptr; }

Stream* TkwFilterStream::GetTStream() { return FStream ? FStream->GetTStream() : nullptr; }

void TkwFilterStream::ReleaseDecoding() noexcept {
  for (TkwFilterStream* filter = this; filter != nullptr;
       filter = dynamic_cast<TkwFilterStream*>(filter->GetNextStream()))
    if (filter->FDecoder) filter->FDecoder->ReleaseState();
}

void TkwFilterStream::Close() {
  if (FStream) FStream->Close();
}

std::size_t TkwFilterStream::Read(TBytes& buffer, std::size_t count) {
  if (!FDecoder) return 0;
  const std::size_t initialSize = buffer.size();
  std::size_t done = 0;
  while (done < count) {
    if (done == buffer.size()) buffer.resize(done + std::min(count - done, std::max(kReadChunk, done / 2)));
    const std::size_t want = std::min(count, buffer.size()) - done;
    const std::size_t got = FDecoder->ReadBlock(std::span<std::uint8_t>(buffer.data() + done, want));
    done += got;
    if (got < want) break;
  }
  buffer.resize(std::max(initialSize, done));
  return done;
}

std::size_t TkwFilterStream::Write(std::string_view buffer) {
  return FEncoder ? FEncoder->Write(buffer, buffer.size()) : 0;
}

std::size_t TkwFilterStream::Write(TkwStream& outStream, std::size_t count) {
  return FEncoder ? FEncoder->Write(outStream, count) : 0;
}

void TkwFilterStream::SetCheckData(bool value) {
  if (FDecoder) FDecoder->SetCheckData(value);
}

TkwDataCheck TkwFilterStream::CheckData() { return FDecoder ? FDecoder->CheckData() : TkwDataCheck::dcUnknown; }

bool TkwFilterStream::CheckPassword(TkwEncryptionSettings& settings, const AnsiString& password) {
  return FDecoder ? FDecoder->CheckPassword(settings, password) : false;
}

std::size_t TkwFilterStream::ReadRawBlock(std::span<std::uint8_t> buffer) {
  return FDecoder ? FDecoder->ReadRawBlock(buffer) : 0;
}

TkwFlateStream::TkwFlateStream(TkwStream* stream, int predictor, int columns, int colors, int bits,
                               bool streamOwned)
    : TkwFilterStream(stream, streamOwned) {
  SetCoders(std::make_unique<TkwFlateDecode>(this, stream, predictor, columns, colors, bits),
            std::make_unique<TkwFlateEncode>(stream));
}

TkwLZWStream::TkwLZWStream(TkwStream* stream, bool streamOwned, int predictor, int columns, int color, int bits,
                           int earlyChange)
    : TkwFilterStream(stream, streamOwned) {
  SetCoders(std::make_unique<TkwLZWDecode>(this, stream, predictor, columns, color, bits, earlyChange),
            std::make_unique<TkwLZWEncode>());
}

TkwASCIIHexStream::TkwASCIIHexStream(TkwStream* stream) : TkwFilterStream(stream, true) {
  SetCoders(std::make_unique<TkwASCIIHexDecode>(stream), std::make_unique<TkwASCIIHexEncode>(stream));
}

TkwASCII85Stream::TkwASCII85Stream(TkwStream* stream, bool streamOwned) : TkwFilterStream(stream, streamOwned) {
  SetCoders(std::make_unique<TkwASCII85Decode>(stream), std::make_unique<TkwASCII85Encode>(stream));
}

TkwRunLengthStream::TkwRunLengthStream(TkwStream* stream, bool streamOwned) : TkwFilterStream(stream, streamOwned) {
  SetCoders(std::make_unique<TkwRunLengthDecode>(stream), std::make_unique<TkwRunLengthEncode>(stream));
}

TkwCCITTStream::TkwCCITTStream(TkwStream* stream, int encoding, bool endOfLine, bool byteAlign, int columns,
                               int rows, bool endOfBlock, bool black, bool streamOwned)
    : TkwFilterStream(stream, streamOwned) {
  SetCoders(std::make_unique<TkwCCITTDecode>(stream, encoding, endOfLine, byteAlign, columns, rows, endOfBlock, black),
            std::make_unique<TkwCCITTEncode>());
}

TkwDCTStream::TkwDCTStream(TkwStream* stream, bool streamOwned, int colorXForm)
    : TkwFilterStream(stream, streamOwned), FColorTransform(colorXForm) {
  SetCoders(std::make_unique<TkwDCTDecode>(stream, colorXForm), std::make_unique<TkwDCTEncode>());
}

}  // namespace kw
