#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kwvJBIG2Segments.h"

namespace kw {

class TkwIOStream;

// A pattern dictionary segment (type 16): GRAYMAX + 1 patterns of HDPW x HDPH, cut from one collective
// bitmap decoded with the generic region procedure. Owns its patterns; reads through the segment's window,
// which its header keeps alive. Decoding failures leave the dictionary without patterns; nothing raises.
// Not thread-safe.
class TkwPatternDictionary : public TkwIDictionary {
 public:
  // More patterns than this are refused (no patterns): halftone gray values come from at most a few
  // thousand levels, and each pattern costs an allocation.
  static constexpr std::int64_t kMaxPatterns = std::int64_t{1} << 20;

  TkwPatternDictionary();
  ~TkwPatternDictionary() override;

  // Keeps the stream and reads the header.
  void Init(TkwSegmentHeader& header, TkwIOStream& ioStream) override;
  // Decodes on first call; the same list afterwards (empty after a failure).
  const std::vector<TkwImageBitmap*>* GetDictionary() override;
  void ParseHeader();

  int GetHdTemplate() const noexcept { return FhdTemplate; }
  bool IsMMREncoded() const noexcept { return FisMMREncoded; }
  int GetHdpWidth() const noexcept { return FhdpWidth; }
  int GetHdpHeight() const noexcept { return FhdpHeight; }
  std::int64_t GetGrayMax() const noexcept { return FgrayMax; }

 private:
  void DecodePatterns();

  std::int64_t FdataHeaderOffset = 0;
  std::int64_t FdataHeaderLength = 0;
  std::int64_t FdataOffset = 0;
  std::int64_t FdataLength = 0;
  std::vector<std::int8_t> FgbAtX;
  std::vector<std::int8_t> FgbAtY;
  std::uint8_t FhdTemplate = 0;
  bool FisMMREncoded = false;
  std::uint16_t FhdpWidth = 0;
  std::uint16_t FhdpHeight = 0;
  TkwIOStream* FsubInputStream = nullptr;  // not owned
  std::int64_t FgrayMax = 0;
  bool FDecoded = false;
  std::vector<std::unique_ptr<TkwImageBitmap>> FownedPatterns;
  std::vector<TkwImageBitmap*> Fpatterns;  // the same bitmaps, as dictionaries export them
};

}  // namespace kw
