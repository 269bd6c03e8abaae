#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kwvJBIG2Segments.h"

namespace kw {

class TkwIOStream;

inline constexpr const char* kMsgHalftoneGridTooLarge = "JBIG2 halftone grid too large for its data";

// A halftone region segment (types 20, 22, 23): a grid of cells, each drawing the pattern that its
// Gray-coded value selects from the referred pattern dictionaries. The gray planes are generic regions
// over the segment's data. Owns its region information and bitmap; the patterns stay with their
// dictionaries, the stream with the segment header. Raises TkwJBIG2Exception for a grid that its data
// cannot code or a gray plane too large, and what the generic decoding raises. Not thread-safe.
class TkwHalftoneRegion : public TkwIRegion {
 public:
  TkwHalftoneRegion();
  explicit TkwHalftoneRegion(TkwIOStream* subInputStream);
  TkwHalftoneRegion(TkwIOStream* subInputStream, TkwSegmentHeader* segmentHeader);
  ~TkwHalftoneRegion() override;

  void Init(TkwSegmentHeader& header, TkwIOStream& ioStream) override;
  // Decodes on first call; the same bitmap afterwards.
  TkwImageBitmap* GetRegionBitmap() override;
  TkwRegionSegmentInformation* GetRegionInfo() override { return FregionInfo.get(); }

  std::uint8_t GetDefaultPixel() const noexcept { return FhDefaultPixel; }
  FCombinationOPerator GetCombinationOperator() const noexcept { return FhCombinationOperator; }
  bool IsSkipEnabled() const noexcept { return FhSkipEnabled; }
  std::uint8_t GetTemplate() const noexcept { return FhTemplate; }
  bool IsMMREncoded() const noexcept { return FisMMREncoded; }
  std::int64_t GetGridWidth() const noexcept { return FhGridWidth; }
  std::int64_t GetGridHeight() const noexcept { return FhGridHeight; }
  int GetGridX() const noexcept { return FhGridX; }
  int GetGridY() const noexcept { return FhGridY; }
  int GetRegionX() const noexcept { return FhRegionX; }
  int GetRegionY() const noexcept { return FhRegionY; }

 private:
  void CollectPatterns();
  // Where cell (ng, mg) goes, in pixels of the region.
  std::int64_t CellX(std::int64_t mg, std::int64_t ng) const noexcept;
  std::int64_t CellY(std::int64_t mg, std::int64_t ng) const noexcept;
  [[nodiscard]] std::unique_ptr<TkwImageBitmap> ComputeSkip(int regionWidth, int regionHeight) const;
  // The gray-scale image's bit planes, Gray decoded: plane j holds bit j of every cell's value.
  std::vector<std::unique_ptr<TkwImageBitmap>> DecodePlanes(int bitsPerPixel, const TkwImageBitmap* skip);
  void Render(TkwImageBitmap& result, const std::vector<std::unique_ptr<TkwImageBitmap>>& planes);

  TkwIOStream* FsubInputStream = nullptr;  // not owned
  TkwSegmentHeader* FsegmentHeader = nullptr;  // not owned
  std::int64_t FdataHeaderOffset = 0;
  std::int64_t FdataHeaderLength = 0;
  std::int64_t FdataOffset = 0;
  std::int64_t FdataLength = 0;
  std::unique_ptr<TkwRegionSegmentInformation> FregionInfo;
  std::uint8_t FhDefaultPixel = 0;
  FCombinationOPerator FhCombinationOperator = FCombinationOPerator::OROP;
  bool FhSkipEnabled = false;
  std::uint8_t FhTemplate = 0;
  bool FisMMREncoded = false;
  std::int64_t FhGridWidth = 0;   // unsigned 32-bit in the data
  std::int64_t FhGridHeight = 0;
  int FhGridX = 0;
  int FhGridY = 0;
  int FhRegionX = 0;
  int FhRegionY = 0;
  std::unique_ptr<TkwImageBitmap> FhalftoneRegionBitmap;
  std::vector<TkwImageBitmap*> Fpatterns;  // not owned: they belong to the dictionaries
};

}  // namespace kw
