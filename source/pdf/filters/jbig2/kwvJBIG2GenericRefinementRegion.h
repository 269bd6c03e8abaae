#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kwvJBIG2Segments.h"

namespace kw {

class TkwArithmeticDecoder;
class TkwCX;
class TkwIOStream;

inline constexpr const char* kMsgRefinementWithoutReference = "JBIG2 refinement region without reference";

// A bitmap decoded with reference to another of about the same content: refinement region segments
// (types 40, 42, 43), whose reference is the region segment they refer to (or, referring to none, the page
// under them), and the refinement step of symbol dictionaries and text regions, which call SetParameters
// before each bitmap and hand in the reference, the decoder and the contexts.
// The region owns its region information, its bitmap until a caller takes it with ResetBitmap, and the
// decoder and context set it made itself; never the reference, the segment header or the stream.
// Decoding never raises for bad data (the arithmetic decoder does not); a segment without a reference
// raises TkwJBIG2Exception (kMsgRefinementWithoutReference). Not thread-safe.
class TkwGenericRefinementRegion : public TkwIRegion {
 public:
  static constexpr int kContexts = 8192;

  TkwGenericRefinementRegion();
  // Over a stream the caller keeps alive (with region information read from it by Init).
  explicit TkwGenericRefinementRegion(TkwIOStream* subInputStream);
  TkwGenericRefinementRegion(TkwIOStream* subInputStream, TkwSegmentHeader* segmentHeader);
  ~TkwGenericRefinementRegion() override;

  // Reads the region segment information, flags and AT pixels; the coded data follow.
  void Init(TkwSegmentHeader& header, TkwIOStream& ioStream) override;
  // Decodes on the first call after Init or SetParameters; the same bitmap afterwards.
  TkwImageBitmap* GetRegionBitmap() override;
  TkwRegionSegmentInformation* GetRegionInfo() override { return FregionInfo.get(); }

  // The refinement procedure of dictionaries and text regions. cx needs kContexts contexts; nullptr for
  // cx or arithmeticDecoder keeps the region's own. The reference must outlive the decoding. Pixel (x, y)
  // refines reference pixel (x - grReferenceDX, y - grReferenceDY). An untaken previous bitmap is dropped.
  void SetParameters(TkwCX* cx, TkwArithmeticDecoder* arithmeticDecoder, std::vector<std::int8_t> grAtX,
                     std::vector<std::int8_t> grAtY, bool isTPGROn, int grReferenceDY, int grReferenceDX,
                     const TkwImageBitmap* grReference, int regionHeight, int regionWidth, int grTemplate);
  // Hands the decoded bitmap (nullptr when none) to the caller.
  [[nodiscard]] std::unique_ptr<TkwImageBitmap> ResetBitmap() noexcept;

  // A segment that refers to no region refines the page under it: the page composing it hands itself in
  // before asking for the bitmap. Answers whether the region needs it.
  bool NeedsPageReference();
  // Copies the part of page under the region as the reference.
  void SetPageReference(const TkwImageBitmap& page);

  bool IsTPGROn() const noexcept { return FisTPGROn; }
  int GetTemplate() const noexcept { return FTemplate; }
  const std::vector<std::int8_t>& GetGrAtX() const noexcept { return FgrAtX; }
  const std::vector<std::int8_t>& GetGrAtY() const noexcept { return FgrAtY; }
  std::int64_t GetDataOffset() const noexcept { return FdataOffset; }

 private:
  // The region the segment refers to, or nullptr.
  TkwIRegion* FindReferredRegion() const;
  // Takes the reference of a segment; refinements of refinements decode from the bottom of the chain up,
  // so that a long chain does not recurse.
  void ResolveReference();
  void Decode();
  void DecodeRow(TkwImageBitmap& bitmap, int y, int ltp);
  // A plain decoder; kMoved: template 0 with an AT pixel off its nominal place.
  template <int kTemplate, bool kMoved>
  void DecodeRowFast(TkwImageBitmap& bitmap, int y, int ltp);

  TkwIOStream* FsubInputStream = nullptr;  // not owned
  TkwSegmentHeader* FsegmentHeader = nullptr;  // not owned
  std::unique_ptr<TkwRegionSegmentInformation> FregionInfo;
  bool FisTPGROn = false;
  std::uint16_t FTemplate = 0;
  std::vector<std::int8_t> FgrAtX;
  std::vector<std::int8_t> FgrAtY;
  std::unique_ptr<TkwImageBitmap> FregionBitmap;
  const TkwImageBitmap* FreferenceBitmap = nullptr;  // not owned, unless it is FpageReference
  std::unique_ptr<TkwImageBitmap> FpageReference;
  int FreferenceDX = 0;
  int FreferenceDY = 0;
  TkwArithmeticDecoder* FarithDecoder = nullptr;
  std::unique_ptr<TkwArithmeticDecoder> FownedArithDecoder;
  TkwCX* FCX = nullptr;
  std::unique_ptr<TkwCX> FownedCX;
  bool FOverriden = false;
  std::vector<bool> FgrAtOverride;
  std::int64_t FdataOffset = 0;
  std::int64_t FdataLength = 0;
  bool FisSegment = false;
};

}  // namespace kw
