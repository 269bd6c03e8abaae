#include "kwvJBIG2HalftoneRegion.h"

#include <algorithm>
#include <array>

#include "kwvJBIG2Arithmetic.h"
#include "kwvJBIG2GenericRegion.h"
#include "kwvJBIG2IOStream.h"
#include "kwvJBIG2MMR.h"
#include "kwvJBIG2PatternDictionary.h"

namespace kw {

namespace {

constexpr int kGrayContexts = 65536;

std::uint32_t ReadUnsigned32(TkwIOStream& io) { return static_cast<std::uint32_t>(io.ReadInt32()); }

// The smallest number of bits that can tell count values apart.
int BitsFor(std::size_t count) noexcept {
  int bits = 0;
  while (bits < 32 && (std::size_t{1} << bits) < count) ++bits;
  return bits;
}

}  // namespace

TkwHalftoneRegion::TkwHalftoneRegion() = default;

TkwHalftoneRegion::TkwHalftoneRegion(TkwIOStream* subInputStream)
    : FsubInputStream(subInputStream), FregionInfo(std::make_unique<TkwRegionSegmentInformation>(subInputStream)) {}

TkwHalftoneRegion::TkwHalftoneRegion(TkwIOStream* subInputStream, TkwSegmentHeader* segmentHeader)
    : FsubInputStream(subInputStream),
      FsegmentHeader(segmentHeader),
      FregionInfo(std::make_unique<TkwRegionSegmentInformation>(subInputStream)) {}

TkwHalftoneRegion::~TkwHalftoneRegion() = default;

void TkwHalftoneRegion::Init(TkwSegmentHeader& header, TkwIOStream& ioStream) {
  FsegmentHeader = &header;
  FsubInputStream = &ioStream;
  FregionInfo = std::make_unique<TkwRegionSegmentInformation>(&ioStream);
  FregionInfo->ParseHeader();
  const int flags = ioStream.Read() & 0xFF;
  FhDefaultPixel = static_cast<std::uint8_t>((flags >> 7) & 1);
  FhCombinationOperator = ToCombinationOperator((flags >> 4) & 7);
  FhSkipEnabled = (flags & 8) != 0;
  FhTemplate = static_cast<std::uint8_t>((flags >> 1) & 3);
  FisMMREncoded = (flags & 1) != 0;
  FhGridWidth = ReadUnsigned32(ioStream);
  FhGridHeight = ReadUnsigned32(ioStream);
  FhGridX = static_cast<std::int32_t>(ReadUnsigned32(ioStream));
  FhGridY = static_cast<std::int32_t>(ReadUnsigned32(ioStream));
  FhRegionX = static_cast<std::uint16_t>(ioStream.ReadInt16());
  FhRegionY = static_cast<std::uint16_t>(ioStream.ReadInt16());
  FdataHeaderOffset = 0;
  FdataOffset = ioStream.GetStreamPos();
  FdataHeaderLength = FdataOffset - FdataHeaderOffset;
  FdataLength = ioStream.GetLength() - FdataHeaderLength;
  FhalftoneRegionBitmap.reset();
}

void TkwHalftoneRegion::CollectPatterns() {
  Fpatterns.clear();
  if (FsegmentHeader == nullptr) return;
  for (TkwSegmentHeader* referred : FsegmentHeader->GetRTSegments()) {
    auto* dictionary = referred != nullptr ? dynamic_cast<TkwPatternDictionary*>(referred->GetSegmentData()) : nullptr;
    if (dictionary == nullptr) continue;
    const std::vector<TkwImageBitmap*>* patterns = dictionary->GetDictionary();
    if (patterns != nullptr) Fpatterns.insert(Fpatterns.end(), patterns->begin(), patterns->end());
  }
}

std::int64_t TkwHalftoneRegion::CellX(std::int64_t mg, std::int64_t ng) const noexcept {
  return (std::int64_t{FhGridX} + mg * FhRegionY + ng * FhRegionX) >> 8;
}

std::int64_t TkwHalftoneRegion::CellY(std::int64_t mg, std::int64_t ng) const noexcept {
  return (std::int64_t{FhGridY} + mg * FhRegionX - ng * FhRegionY) >> 8;
}

TkwImageBitmap* TkwHalftoneRegion::GetRegionBitmap() {
  if (FhalftoneRegionBitmap) return FhalftoneRegionBitmap.get();
  if (!FregionInfo) return nullptr;
  auto result = std::make_unique<TkwImageBitmap>(FregionInfo->GetBitmapWidth(), FregionInfo->GetBitmapHeight());
  if (FhDefaultPixel == 1) result->SetByteArray(0xFF);
  CollectPatterns();
  // Without patterns there is nothing to draw: the region keeps its default pixels.
  if (!Fpatterns.empty()) {
    if (FhGridWidth > INT32_MAX || FhGridHeight > INT32_MAX) throw TkwJBIG2Exception(kMsgJBIG2BitmapTooLarge);
    const int bitsPerPixel = BitsFor(Fpatterns.size());
    // Skipping is an arithmetic-coding matter: MMR planes code every cell.
    std::unique_ptr<TkwImageBitmap> skip;
    if (FhSkipEnabled && !FisMMREncoded) skip = ComputeSkip(result->GetWidth(), result->GetHeight());
    Render(*result, DecodePlanes(bitsPerPixel, skip.get()));
  }
  FhalftoneRegionBitmap = std::move(result);
  return FhalftoneRegionBitmap.get();
}

std::unique_ptr<TkwImageBitmap> TkwHalftoneRegion::ComputeSkip(int regionWidth, int regionHeight) const {
  auto skip = std::make_unique<TkwImageBitmap>(static_cast<int>(FhGridWidth), static_cast<int>(FhGridHeight));
  const std::int64_t patternWidth = Fpatterns.front()->GetWidth();
  const std::int64_t patternHeight = Fpatterns.front()->GetHeight();
  std::vector<std::uint8_t>& bytes = skip->GetByteArray();
  for (std::int64_t mg = 0; mg < FhGridHeight; ++mg) {
    for (std::int64_t ng = 0; ng < FhGridWidth; ++ng) {
      const std::int64_t x = CellX(mg, ng);
      const std::int64_t y = CellY(mg, ng);
      if (x + patternWidth <= 0 || x >= regionWidth || y + patternHeight <= 0 || y >= regionHeight) {
        const std::int64_t index = skip->GetByteIndex(static_cast<int>(ng), static_cast<int>(mg));
        bytes[static_cast<std::size_t>(index)] |= static_cast<std::uint8_t>(0x80 >> (ng & 7));
      }
    }
  }
  return skip;
}

std::vector<std::unique_ptr<TkwImageBitmap>> TkwHalftoneRegion::DecodePlanes(int bitsPerPixel,
                                                                             const TkwImageBitmap* skip) {
  std::vector<std::unique_ptr<TkwImageBitmap>> planes(static_cast<std::size_t>(bitsPerPixel));
  if (bitsPerPixel == 0) return planes;
  const int width = static_cast<int>(FhGridWidth);
  const int height = static_cast<int>(FhGridHeight);
  TkwGenericRegion region(FsubInputStream);
  if (FisMMREncoded) {
    std::int64_t offset = FdataOffset;
    std::int64_t length = FdataLength;
    for (int j = bitsPerPixel - 1; j >= 0; --j) {
      region.SetParameters(true, offset, length, height, width);
      region.GetRegionBitmap();
      const std::int64_t consumed = std::clamp<std::int64_t>(region.GetMMRDecompressor()->GetConsumedBytes(), 0, length);
      offset += consumed;
      length -= consumed;
      planes[static_cast<std::size_t>(j)] = region.ResetBitmap();
    }
  } else {
    // The planes' decisions must be ones the data can carry; beyond that lies only end-of-data fill.
    const std::int64_t budget = (std::clamp<std::int64_t>(FdataLength, 0, INT32_MAX) + 4) * kMaxDecisionsPerByte;
    if (FhGridWidth * FhGridHeight > budget / bitsPerPixel) throw TkwJBIG2Exception(kMsgHalftoneGridTooLarge);
    const std::vector<std::int8_t> atX = {static_cast<std::int8_t>(FhTemplate <= 1 ? 3 : 2), -3, 2, -2};
    const std::vector<std::int8_t> atY = {-1, -1, -2, -2};
    FsubInputStream->SetStreamPos(FdataOffset);
    TkwArithmeticDecoder decoder(*FsubInputStream);
    TkwCX cx(kGrayContexts, 1);
    for (int j = bitsPerPixel - 1; j >= 0; --j) {
      region.SetParameters(false, FhTemplate, false, atX, atY, height, width, &decoder, &cx);
      region.SetSkipBitmap(skip);
      region.GetRegionBitmap();
      planes[static_cast<std::size_t>(j)] = region.ResetBitmap();
    }
  }
  for (int j = bitsPerPixel - 2; j >= 0; --j) {
    std::vector<std::uint8_t>& lower = planes[static_cast<std::size_t>(j)]->GetByteArray();
    const std::vector<std::uint8_t>& upper = planes[static_cast<std::size_t>(j) + 1]->GetByteArray();
    for (std::size_t i = 0; i < lower.size(); ++i) lower[i] ^= upper[i];
  }
  return planes;
}

void TkwHalftoneRegion::Render(TkwImageBitmap& result, const std::vector<std::unique_ptr<TkwImageBitmap>>& planes) {
  const std::int64_t regionWidth = result.GetWidth();
  const std::int64_t regionHeight = result.GetHeight();
  const std::int64_t stride = (FhGridWidth + 7) / 8;
  std::int64_t drawBudget =
      std::max<std::int64_t>(kMinDrawBudget, static_cast<std::int64_t>(result.GetByteArray().size()) * kMaxDrawPerRegionByte);
  for (std::int64_t mg = 0; mg < FhGridHeight; ++mg) {
    for (std::int64_t b = 0; b < stride; ++b) {
      std::array<std::uint32_t, 8> values{};
      for (std::size_t j = 0; j < planes.size(); ++j) {
        const std::uint8_t byte = planes[j]->GetByteArray()[static_cast<std::size_t>(mg * stride + b)];
        for (int k = 0; k < 8; ++k) values[static_cast<std::size_t>(k)] |= ((byte >> (7 - k)) & 1U) << j;
      }
      const std::int64_t cells = std::min<std::int64_t>(8, FhGridWidth - b * 8);
      for (std::int64_t k = 0; k < cells; ++k) {
        const std::uint32_t value = values[static_cast<std::size_t>(k)];
        // A value past the last pattern (data inconsistent with the dictionaries) draws nothing.
        if (value >= Fpatterns.size()) continue;
        const TkwImageBitmap& pattern = *Fpatterns[value];
        const std::int64_t ng = b * 8 + k;
        const std::int64_t x = CellX(mg, ng);
        const std::int64_t y = CellY(mg, ng);
        if (x >= regionWidth || y >= regionHeight || x + pattern.GetWidth() <= 0 || y + pattern.GetHeight() <= 0) {
          continue;
        }
        drawBudget -= std::int64_t{pattern.GetHeight()} * (pattern.GetRowStride() + 1);
        if (drawBudget < 0) return;
        result.Blit(pattern, static_cast<int>(x), static_cast<int>(y), FhCombinationOperator);
      }
    }
  }
}

}  // namespace kw
