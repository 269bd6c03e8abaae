#include "kwvJBIG2PatternDictionary.h"

#include <algorithm>
#include <limits>

#include "kwvJBIG2GenericRegion.h"
#include "kwvJBIG2IOStream.h"

namespace kw {

TkwPatternDictionary::TkwPatternDictionary() = default;

TkwPatternDictionary::~TkwPatternDictionary() = default;

void TkwPatternDictionary::Init(TkwSegmentHeader&, TkwIOStream& ioStream) {
  FsubInputStream = &ioStream;
  ParseHeader();
}

void TkwPatternDictionary::ParseHeader() {
  if (FsubInputStream == nullptr) return;
  TkwIOStream& io = *FsubInputStream;
  const int flags = io.Read() & 0xFF;
  FhdTemplate = static_cast<std::uint8_t>((flags >> 1) & 3);
  FisMMREncoded = (flags & 1) != 0;
  FhdpWidth = static_cast<std::uint16_t>(io.Read() & 0xFF);
  FhdpHeight = static_cast<std::uint16_t>(io.Read() & 0xFF);
  FgrayMax = static_cast<std::uint32_t>(io.ReadInt32());
  FdataHeaderOffset = 0;
  FdataOffset = io.GetStreamPos();
  FdataHeaderLength = FdataOffset - FdataHeaderOffset;
  FdataLength = io.GetLength() - FdataHeaderLength;
}

const std::vector<TkwImageBitmap*>* TkwPatternDictionary::GetDictionary() {
  if (!FDecoded) {
    FDecoded = true;
    try {
      DecodePatterns();
    } catch (const Exception&) {
      FownedPatterns.clear();
      Fpatterns.clear();
    }
  }
  return &Fpatterns;
}

void TkwPatternDictionary::DecodePatterns() {
  const std::int64_t count = FgrayMax + 1;
  // -HDPW must fit the signed byte of an AT offset; wider patterns, empty ones and absurd counts are
  // refused.
  if (FsubInputStream == nullptr || FhdpWidth == 0 || FhdpHeight == 0 || count > kMaxPatterns) return;
  if (!FisMMREncoded && FhdpWidth > 128) return;
  const std::int64_t width = count * FhdpWidth;
  if (width > std::numeric_limits<int>::max()) return;
  // More pixels than the data can carry decisions for are no pattern dictionary.
  const std::int64_t decisions = (std::min<std::int64_t>(FdataLength, INT32_MAX) + 4) * kMaxDecisionsPerByte;
  if (!FisMMREncoded && width * FhdpHeight > decisions) return;
  const auto atX = static_cast<std::int8_t>(-static_cast<int>(FhdpWidth));
  if (FhdTemplate == 0) {
    FgbAtX = {atX, -3, 2, -2};
    FgbAtY = {0, -1, -2, -2};
  } else {
    FgbAtX = {atX};
    FgbAtY = {0};
  }
  TkwGenericRegion region(FsubInputStream);
  region.SetParameters(FdataOffset, FdataLength, FisMMREncoded, FhdTemplate, false, FgbAtX, FgbAtY, FhdpHeight,
                       static_cast<int>(width));
  const TkwImageBitmap* collective = region.GetRegionBitmap();
  if (collective == nullptr) return;
  FownedPatterns.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const int left = static_cast<int>(i * FhdpWidth);
    FownedPatterns.push_back(collective->GetRegionOfInterest(TRect{left, 0, left + FhdpWidth, FhdpHeight}));
  }
  for (const auto& pattern : FownedPatterns) Fpatterns.push_back(pattern.get());
}

}  // namespace kw
