#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kwvJBIG2Segments.h"

namespace kw {

class TkwArithmeticDecoder;
class TkwCX;
class TkwIOStream;
class TkwMMRDecompressor;

inline constexpr const char* kMsgGenericRegionParameters = "JBIG2 generic region parameters out of range";

// The MQ decoder renormalises (takes in a bit) at least once per 0x8001 decisions, since A starts below
// 0x10000, must stay at 0x8000 or more and loses Qe >= 1 per decision: a byte of data carries at most
// this many decisions. Decisions beyond what the data can carry come from the end-of-data fill.
inline constexpr std::int64_t kMaxDecisionsPerByte = 8 * 0x8001;

// A generic region: segments of types 36, 38 and 39, and the generic decoding procedure of the
// dictionaries and the halftone region, which call SetParameters before each bitmap instead of Init.
// Arithmetic coding reads from the arithmetic decoder handed in, or from one made over the data at the
// data offset; MMR coding reads the data window [data offset, + data length) of the stream.
// The region owns its bitmap until a caller takes it with ResetBitmap; it owns the decoder and context
// set it made itself, never those handed in, nor the stream. Not thread-safe.
class TkwGenericRegion : public TkwIRegion {
 public:
  TkwGenericRegion();
  // A region over a stream that the caller keeps alive; the data positions of SetParameters are of it.
  explicit TkwGenericRegion(TkwIOStream* subInputStream);
  ~TkwGenericRegion() override;

  // Reads the region segment information, flags and AT pixels; the coded data follow.
  void Init(TkwSegmentHeader& header, TkwIOStream& ioStream) override;
  // Decodes on the first call after Init, SetParameters or ResetBitmap. Raises TkwJBIG2Exception for a
  // bitmap too large; arithmetic decoding swallows failures within a row, MMR raises as
  // TkwMMRDecompressor::Uncompress does.
  TkwImageBitmap* GetRegionBitmap() override;
  TkwRegionSegmentInformation* GetRegionInfo() override { return FregionInfo.get(); }

  // MMR data in [dataOffset, dataOffset + dataLength) of the stream.
  void SetParameters(bool isMMREncoded, std::int64_t dataOffset, std::int64_t dataLength, int gbh, int gbw);
  // Arithmetic coding with the given decoder and contexts (nullptr keeps the region's own). Raises
  // TkwJBIG2Exception (kMsgGenericRegionParameters) for a template outside 0..3 or too few AT pixels.
  void SetParameters(bool isMMREncoded, int gbTemplate, bool isTPGDon, std::vector<std::int8_t> gbAtX,
                     std::vector<std::int8_t> gbAtY, int gbh, int gbw, TkwArithmeticDecoder* arithmeticDecoder,
                     TkwCX* cx);
  // Both of the above: the data window and the template with its AT pixels.
  void SetParameters(std::int64_t dataOffset, std::int64_t dataLength, bool isMMREncoded, int gbTemplate,
                     bool isTPGDon, std::vector<std::int8_t> gbAtX, std::vector<std::int8_t> gbAtY, int gbh, int gbw);
  // Arithmetic coding leaves the pixels where skip (of the region's size, not owned) is 1 at 0 and decodes
  // no decision for them; nullptr decodes every pixel. Stays in force until set again.
  void SetSkipBitmap(const TkwImageBitmap* skip) noexcept { Fskip = skip; }
  // Hands the decoded bitmap (nullptr when none) to the caller; the next GetRegionBitmap decodes again
  // from the current data position.
  [[nodiscard]] std::unique_ptr<TkwImageBitmap> ResetBitmap() noexcept;

  bool IsMMREncoded() const noexcept { return FisMMREncoded; }
  bool IsTPGDon() const noexcept { return FisTPGDon; }
  bool UsesExtTemplates() const noexcept { return FuseExtTemplates; }
  int GetGbTemplate() const noexcept { return FgbTemplate; }
  const std::vector<std::int8_t>& GetGbAtX() const noexcept { return FgbAtX; }
  const std::vector<std::int8_t>& GetGbAtY() const noexcept { return FgbAtY; }
  std::int64_t GetDataOffset() const noexcept { return FdataOffset; }
  std::int64_t GetDataLength() const noexcept { return FdataLength; }
  std::int64_t GetDataHeaderLength() const noexcept { return FdataHeaderLength; }
  // The MMR decompressor of the last MMR decoding (how far it read), or nullptr.
  const TkwMMRDecompressor* GetMMRDecompressor() const noexcept { return FmmrDecompressor.get(); }

 private:
  void SetSize(int gbh, int gbw);
  void SetTemplate(int gbTemplate, bool isTPGDon, std::vector<std::int8_t> gbAtX, std::vector<std::int8_t> gbAtY);
  void DecodeMMR();
  void DecodeArithmetic();
  void ComputeOverrides();
  void DecodeRow(TkwImageBitmap& bitmap, int y);
  // kPlain: the decoder is a TkwArithmeticDecoder itself, so its decisions are taken without dispatch.
  template <bool kPlain, int kTemplate>
  void DecodeRowWith(TkwImageBitmap& bitmap, int y);
  // A plain decoder; kSkip: a skip bitmap is set; kMoved: some AT pixel is off its nominal place.
  template <int kTemplate, bool kSkip, bool kMoved>
  void DecodeRowFast(TkwImageBitmap& bitmap, int y);

  TkwIOStream* FsubInputStream = nullptr;  // not owned
  std::int64_t FdataHeaderOffset = 0;
  std::int64_t FdataHeaderLength = 0;
  std::int64_t FdataOffset = 0;
  std::int64_t FdataLength = 0;
  bool FuseExtTemplates = false;
  bool FisTPGDon = false;
  std::uint16_t FgbTemplate = 0;
  bool FisMMREncoded = false;
  std::vector<std::int8_t> FgbAtX;
  std::vector<std::int8_t> FgbAtY;
  std::vector<bool> FgbAtOverride;
  bool Foverrides = false;
  std::unique_ptr<TkwImageBitmap> FregionBitmap;
  const TkwImageBitmap* Fskip = nullptr;  // not owned
  TkwArithmeticDecoder* FarithDecoder = nullptr;
  std::unique_ptr<TkwArithmeticDecoder> FownedArithDecoder;
  TkwCX* FCX = nullptr;
  std::unique_ptr<TkwCX> FownedCX;
  std::unique_ptr<TkwIOStream> FmmrWindow;  // read by the decompressor: goes after it
  std::unique_ptr<TkwMMRDecompressor> FmmrDecompressor;
  std::unique_ptr<TkwRegionSegmentInformation> FregionInfo;
};

}  // namespace kw
