#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "kwvDecodeIntf.h"
#include "kwvEncodeIntf.h"
#include "kwvStream.h"

namespace kw {

class TkwEncryptionSettings;

// A decoding stream over a source: reads go to its decoder, encoding writes to its encoder, position and
// platform queries to the source. A filter stream cannot seek. When created owning its source it holds
// the caller's reference of it and releases it when destroyed; otherwise the source must outlive it.
// Concrete filters answer GetSize 0 and their own GetType. Not thread-safe.
class TkwFilterStream : public TkwStream {
 public:
  ~TkwFilterStream() override;

  using TkwStream::Read;
  using TkwStream::Write;
  // Raises EAbstractError: a filter stream takes raw bytes only through its encoder.
  std::size_t Write(std::span<const std::uint8_t> buffer, std::size_t count) override;
  int LookChar() override;
  int GetChar() override;
  int ReadRawChar() override;
  void Reset() override;
  std::int64_t GetPosition() override;
  TkwStream* GetBaseStream() override;
  TkwStream* GetUndecodedStream() override;
  Stream* GetTStream() override;
  void Close() override;
  void SetPosition(std::int64_t position, SeekOrigin direction) override {}
  // Chunked: asks the decoder for whole blocks instead of one byte at a time.
  std::size_t Read(TBytes& buffer, std::size_t count) override;
  std::size_t Write(std::string_view buffer) override;
  std::size_t Write(TkwStream& outStream, std::size_t count) override;
  virtual bool CheckPassword(TkwEncryptionSettings& settings, const AnsiString& password);
  // The decoder's (TkwDecode::SetCheckData, CheckData); dcUnknown without a decoder.
  void SetCheckData(bool value);
  TkwDataCheck CheckData();

  TkwStream* GetNextStream() const noexcept { return FStream; }
  // Frees what the decoders of this stream and of the filter streams under it keep between reads (windows,
  // tables); until the next Reset every read answers the end of the data.
  void ReleaseDecoding() noexcept;
  // Bytes before the decoder's predictor, in bulk; predictors read their rows through it.
  std::size_t ReadRawBlock(std::span<std::uint8_t> buffer);

 protected:
  TkwFilterStream(TkwStream* stream, bool streamOwned) noexcept : FStream(stream), FStreamOwned(streamOwned) {}
  void SetCoders(std::unique_ptr<TkwDecode> decoder, std::unique_ptr<TkwEncode> encoder);
  TkwDecode* GetDecoder() const noexcept { return FDecoder.get(); }

 private:
  std::unique_ptr<TkwEncode> FEncoder;
  std::unique_ptr<TkwDecode> FDecoder;  // nullptr: every read reports the end of the data
  TkwStream* FStream;
  bool FStreamOwned;
};

// FlateDecode, optionally followed by a PNG or TIFF predictor.
class TkwFlateStream : public TkwFilterStream {
 public:
  TkwFlateStream(TkwStream* stream, int predictor, int columns, int colors, int bits, bool streamOwned);
  std::int64_t GetSize() override { return 0; }
  TkwStreamType GetType() override { return TkwStreamType::stFlate; }
};

// LZWDecode, optionally followed by a predictor; it cannot encode.
class TkwLZWStream : public TkwFilterStream {
 public:
  TkwLZWStream(TkwStream* stream, bool streamOwned, int predictor, int columns, int color, int bits,
               int earlyChange);
  std::int64_t GetSize() override { return 0; }
  TkwStreamType GetType() override { return TkwStreamType::stLZW; }
};

// ASCIIHexDecode; it always owns its source.
class TkwASCIIHexStream : public TkwFilterStream {
 public:
  explicit TkwASCIIHexStream(TkwStream* stream);
  std::int64_t GetSize() override { return 0; }
  TkwStreamType GetType() override { return TkwStreamType::stASCIIHex; }
};

// ASCII85Decode.
class TkwASCII85Stream : public TkwFilterStream {
 public:
  TkwASCII85Stream(TkwStream* stream, bool streamOwned);
  std::int64_t GetSize() override { return 0; }
  TkwStreamType GetType() override { return TkwStreamType::stASCII85; }
};

// RunLengthDecode.
class TkwRunLengthStream : public TkwFilterStream {
 public:
  TkwRunLengthStream(TkwStream* stream, bool streamOwned);
  std::int64_t GetSize() override { return 0; }
  TkwStreamType GetType() override { return TkwStreamType::stRunLength; }
};

// CCITTFaxDecode with the stream's K, EndOfLine, EncodedByteAlign, Columns, Rows, EndOfBlock and BlackIs1;
// it cannot encode.
class TkwCCITTStream : public TkwFilterStream {
 public:
  TkwCCITTStream(TkwStream* stream, int encoding, bool endOfLine, bool byteAlign, int columns, int rows,
                 bool endOfBlock, bool black, bool streamOwned);
  std::int64_t GetSize() override { return 0; }
  TkwStreamType GetType() override { return TkwStreamType::stCCITTFax; }
};

// DCTDecode with the ColorTransform parameter (-1: decided by the data); it cannot encode. GetStream hands
// the undecoded JPEG data to callers that decode it by other means.
class TkwDCTStream : public TkwFilterStream {
 public:
  TkwDCTStream(TkwStream* stream, bool streamOwned, int colorXForm);
  std::int64_t GetSize() override { return 0; }
  TkwStreamType GetType() override { return TkwStreamType::stDCT; }
  TkwStream* GetStream() const noexcept { return GetNextStream(); }
  // The /ColorTransform parameter; -1 when the data's markers decide.
  int GetColorTransform() const noexcept { return FColorTransform; }

 private:
  int FColorTransform;
};

// JPEG 2000 data is recognised but not decoded: reads report the end of the data at once.
class TkwJPXStream : public TkwFilterStream {
 public:
  TkwJPXStream(TkwStream* stream, bool streamOwned) : TkwFilterStream(stream, streamOwned) {}
  std::int64_t GetSize() override { return 0; }
  TkwStreamType GetType() override { return TkwStreamType::stJPX; }
  void GetDecodedStream(Stream*& stream) {}
};

}  // namespace kw
