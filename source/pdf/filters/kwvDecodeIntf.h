#pragma once

#include <cstdint>
#include <span>

#include "Strings.h"
#include "kwvObject.h"

namespace kw {

class TkwEncryptionSettings;

// What a decoder's own check value says of the data it handed out.
enum class TkwDataCheck : std::uint8_t {
  dcUnknown,  // no check value, not asked for, or the data not read to its end
  dcIntact,
  dcDamaged,
};

// What every decoder answers: decoded bytes one at a time with one byte of look-ahead (-1 at the end),
// the bytes before any predictor (ReadRawChar), and a restart from the beginning of the source.
class TkwDecodeBase : public TkwObject {
 public:
  virtual int LookChar() = 0;
  virtual int GetChar() = 0;
  virtual std::int64_t GetPosition() = 0;
  virtual int ReadRawChar() = 0;
  virtual void Reset() = 0;
};

// Base of every decoder, with neutral defaults. Decoders never raise on corrupt data: they end it.
// ReadBlock and ReadRawBlock are the chunked forms of GetChar and ReadRawChar; decoders that keep their
// output in a buffer override them so that bulk reads cost no call per byte.
class TkwDecode : public TkwDecodeBase {
 public:
  int LookChar() override { return 0; }
  int GetChar() override { return 0; }
  std::int64_t GetPosition() override { return -1; }
  int ReadRawChar() override { return -1; }
  void Reset() override {}
  // Frees what the decoder keeps between reads; until the next Reset it answers the end of the data.
  virtual void ReleaseState() noexcept {}
  // Overridden by the security handler's decoder.
  virtual bool CheckPassword(TkwEncryptionSettings& settings, const AnsiString& password) { return false; }
  // Asks the decoder to compute from its output what CheckData compares, from the next start of the data
  // on (a Reset, or the first read): off by default, as it costs time on every byte.
  virtual void SetCheckData(bool value) {}
  // Whether the data read matches the check value the encoded data carries; may read that value from the
  // source, so it is asked only once the data was read to its end.
  virtual TkwDataCheck CheckData() { return TkwDataCheck::dcUnknown; }
  // Fills buffer with decoded bytes; answers how many came (fewer only at the end of the data).
  virtual std::size_t ReadBlock(std::span<std::uint8_t> buffer);
  // The same for the bytes before the predictor.
  virtual std::size_t ReadRawBlock(std::span<std::uint8_t> buffer);
};

// Upper bound of what one decoder hands out between two resets. A decompression bomb must not make a
// reader that drains the stream exhaust memory; no real image or content stream comes near it.
inline constexpr std::uint64_t kMaxDecodedSize = std::uint64_t{1} << 31;

}  // namespace kw
