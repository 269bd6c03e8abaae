#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kwvJBIG2Bitmap.h"

namespace kw {

class TkwIOStream;
class TkwJBIG2Document;
class TkwSegmentHeader;

// Bit index (7 = most significant) of a header flags byte; raises kw::Exception (kMsgArguemantOutOfRange)
// for an index outside 0..7.
int GetBit(int value, int index);

// Base of every segment kind. A segment's data object is made by its header on first request, belongs to
// it and reads through a window reader that the header keeps alive as long as the data object.
class TkwISegmentData {
 public:
  TkwISegmentData() = default;
  TkwISegmentData(const TkwISegmentData&) = delete;
  TkwISegmentData& operator=(const TkwISegmentData&) = delete;
  virtual ~TkwISegmentData() = default;
  // Parses the segment's data from ioStream, a window over exactly that data.
  virtual void Init(TkwSegmentHeader& header, TkwIOStream& ioStream) {}
};

// Dictionaries (symbols, patterns): the bitmaps they export.
class TkwIDictionary : public TkwISegmentData {
 public:
  // nullptr when there is nothing to export; the bitmaps belong to the dictionary.
  virtual const std::vector<TkwImageBitmap*>* GetDictionary() { return nullptr; }
};

class TkwRegionSegmentInformation;

// Regions: a decoded bitmap placed on the page by its region segment information.
class TkwIRegion : public TkwISegmentData {
 public:
  // Decodes on first call; the bitmap belongs to the region.
  virtual TkwImageBitmap* GetRegionBitmap() = 0;
  virtual TkwRegionSegmentInformation* GetRegionInfo() { return nullptr; }
};

// The size, location and external combination operator that start every region segment's data.
class TkwRegionSegmentInformation : public TkwISegmentData {
 public:
  explicit TkwRegionSegmentInformation(TkwIOStream* subInputStream = nullptr) noexcept : FsubInputStream(subInputStream) {}
  // Reads the 17-byte field at the reader's position.
  virtual void ParseHeader();

  int GetBitmapWidth() const noexcept { return FbitmapWidth; }
  int GetBitmapHeight() const noexcept { return FbitmapHeight; }
  void SetBitmapWidth(int value) noexcept { FbitmapWidth = value; }
  void SetBitmapHeight(int value) noexcept { FbitmapHeight = value; }
  int GetXLocation() const noexcept { return FxLocation; }
  int GetYLocation() const noexcept { return FyLocation; }
  FCombinationOPerator GetCombinationOperator() const noexcept { return FCombOPerator; }

 private:
  TkwIOStream* FsubInputStream;  // not owned
  FCombinationOPerator FCombOPerator = FCombinationOPerator::OROP;
  int FbitmapWidth = 0;
  int FbitmapHeight = 0;
  int FxLocation = 0;
  int FyLocation = 0;
};

// Segment type 48.
class TkwPageInformation : public TkwISegmentData {
 public:
  // A page height field of 0xFFFFFFFF: the height is known only when the page ends.
  static constexpr int kUnknownHeight = -1;

  void Init(TkwSegmentHeader& header, TkwIOStream& ioStream) override;

  int GetWidth() const noexcept { return FbitmapWidth; }
  int GetBitmapWidth() const noexcept { return FbitmapWidth; }
  int GetHeight() const noexcept { return FbitmapHieght; }
  int GetBitmapHeight() const noexcept { return FbitmapHieght; }
  int GetResolutionX() const noexcept { return FresolutionX; }
  int GetResolutionY() const noexcept { return FresolutionY; }
  std::uint16_t GetDefaultPixelValue() const noexcept { return FdefaultPixelValue; }
  bool IsCombinationOperatorOverrideAllowed() const noexcept { return FcombinationOperatorOverrideAllowed; }
  kw::FCombinationOPerator GetCombinationOperator() const noexcept { return FCombinationOPerator; }
  bool IsStriped() const noexcept { return FisStriped; }
  std::uint16_t GetMaxStripeSize() const noexcept { return FmaxStripeSize; }
  bool IsAuxiliaryBufferRequired() const noexcept { return FrequiresAuxiliaryBuffer; }
  bool MightContainRefinements() const noexcept { return FmightContainRefinements; }
  bool IsLossless() const noexcept { return FisLossless; }

 private:
  int FbitmapWidth = 0;
  int FbitmapHieght = 0;
  int FresolutionX = 0;
  int FresolutionY = 0;
  bool FcombinationOperatorOverrideAllowed = false;
  kw::FCombinationOPerator FCombinationOPerator = kw::FCombinationOPerator::OROP;
  bool FrequiresAuxiliaryBuffer = false;
  std::uint16_t FdefaultPixelValue = 0;
  bool FmightContainRefinements = false;
  bool FisLossless = false;
  bool FisStriped = false;
  std::uint16_t FmaxStripeSize = 0;
};

// Segment type 50: the last row of a stripe.
class TkwEndOfStripe : public TkwISegmentData {
 public:
  void Init(TkwSegmentHeader& header, TkwIOStream& ioStream) override;
  int GetLineNumber() const noexcept { return FlineNumber_Renamed; }

 private:
  int FlineNumber_Renamed = 0;
};

// Segment type 52: read by nothing.
class TkwProfiles : public TkwISegmentData {};

// Makes the data object of one segment type; see kwvJBIG2SegmentTypes.cpp.
using TkwSegmentDataMaker = std::unique_ptr<TkwISegmentData> (*)();

template <typename T>
std::unique_ptr<TkwISegmentData> MakeSegmentData() {
  return std::make_unique<T>();
}

// The maker registered for a segment type, or nullptr when segments of that type are kept undecoded.
TkwSegmentDataMaker FindSegmentDataMaker(int segmentType) noexcept;
// Immediate regions (types 6, 7, 22, 23, 38, 39, 42, 43) are the segments drawn on the page.
bool IsImmediateRegion(int segmentType) noexcept;

// One segment header with its referred-to segments resolved, and the segment's data object made on
// first request. Parsing raises kw::Exception (kMsgSegmentRendring) for a header that cannot hold what
// it announces. Not thread-safe.
class TkwSegmentHeader {
 public:
  TkwSegmentHeader() = default;
  // Parses the header at offset of ioStream, which the header reads its data through later (not owned;
  // it belongs to document).
  TkwSegmentHeader(TkwJBIG2Document* document, TkwIOStream& ioStream, std::int64_t offset, int organisationType);
  TkwSegmentHeader(const TkwSegmentHeader&) = delete;
  TkwSegmentHeader& operator=(const TkwSegmentHeader&) = delete;
  ~TkwSegmentHeader();

  // The data object, or nullptr for a type whose decoder is not registered. Init failures pass out and
  // are tried again on the next request.
  TkwISegmentData* GetSegmentData();
  // A new reader over exactly this segment's data, buffer loaded; nullptr for a header without a stream.
  [[nodiscard]] std::unique_ptr<TkwIOStream> GetDataInputStream() const;
  // Entries are nullptr where the number was not found; the headers belong to their pages or globals.
  std::vector<TkwSegmentHeader*> GetRTSegments() const { return FrtSegments; }

  std::uint32_t GetSegmentNumber() const noexcept { return FSegmentNr; }
  void SetSegmentNumber(std::uint32_t value) noexcept { FSegmentNr = value; }
  int GetSegmentType() const noexcept { return FSEgmentType; }
  void SetSegmentType(int value) noexcept { FSEgmentType = value; }
  std::uint32_t GetPageAssociation() const noexcept { return FPageAssocoation; }
  void SetPageAssociation(std::uint32_t value) noexcept { FPageAssocoation = value; }
  std::int64_t GetSegmentyDataLength() const noexcept { return FsegmentDataLength; }
  void SetSegmentyDataLength(std::int64_t value) noexcept { FsegmentDataLength = value; }
  std::int64_t GetSegmentDataStartOffset() const noexcept { return FsegmentDataStartOffset; }
  void SetSegmentDataStartOffset(std::int64_t value) noexcept { FsegmentDataStartOffset = value; }
  std::int64_t GetSegmentHeaderLength() const noexcept { return FsegmentHeaderLength; }
  std::uint8_t GetRetainFlag() const noexcept { return FRetainFlag; }
  std::uint8_t GetPageAssocoationFieldSize() const noexcept { return FPageAssocoationFieldSize; }

 private:
  void Parse(TkwJBIG2Document* document, std::int64_t offset, int organisationType);

  std::uint32_t FSegmentNr = 0;
  int FSEgmentType = 0;
  std::uint8_t FRetainFlag = 0;
  std::uint32_t FPageAssocoation = 0;
  std::uint8_t FPageAssocoationFieldSize = 0;
  std::vector<TkwSegmentHeader*> FrtSegments;
  std::int64_t FsegmentHeaderLength = 0;
  std::int64_t FsegmentDataLength = 0;
  std::int64_t FsegmentDataStartOffset = 0;
  // The window goes after the data object that reads it.
  std::unique_ptr<TkwIOStream> FsegmentDataStream;
  std::unique_ptr<TkwISegmentData> FsegmentData;
  TkwIOStream* FIOStream = nullptr;
};

}  // namespace kw
