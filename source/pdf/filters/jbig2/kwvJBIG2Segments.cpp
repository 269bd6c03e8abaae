#include "kwvJBIG2Segments.h"

#include "kwvJBIG2Document.h"
#include "kwvJBIG2IOStream.h"

namespace kw {

namespace {

// A header field that the reader could not fill reads as all ones, like the missing bytes of ReadInt32.
std::uint32_t ReadUnsigned(TkwIOStream& io, int bytes) {
  if (bytes == 4) return static_cast<std::uint32_t>(io.ReadInt32());
  if (bytes == 2) return static_cast<std::uint16_t>(io.ReadInt16());
  return static_cast<std::uint32_t>(io.Read() & 0xFF);
}

}  // namespace

int GetBit(int value, int index) {
  if (index < 0 || index > 7) throw Exception(kMsgArguemantOutOfRange);
  return (value >> index) & 1;
}

bool IsImmediateRegion(int segmentType) noexcept {
  switch (segmentType) {
    case 6: case 7: case 22: case 23: case 38: case 39: case 42: case 43: return true;
    default: return false;
  }
}

void TkwRegionSegmentInformation::ParseHeader() {
  if (FsubInputStream == nullptr) return;
  TkwIOStream& io = *FsubInputStream;
  FbitmapWidth = static_cast<int>(ReadUnsigned(io, 4));
  FbitmapHeight = static_cast<int>(ReadUnsigned(io, 4));
  FxLocation = static_cast<int>(ReadUnsigned(io, 4));
  FyLocation = static_cast<int>(ReadUnsigned(io, 4));
  FCombOPerator = ToCombinationOperator(io.Read() & 0x07);
}

void TkwPageInformation::Init(TkwSegmentHeader&, TkwIOStream& io) {
  FbitmapWidth = static_cast<int>(ReadUnsigned(io, 4));
  FbitmapHieght = static_cast<int>(ReadUnsigned(io, 4));
  FresolutionX = static_cast<int>(ReadUnsigned(io, 4));
  FresolutionY = static_cast<int>(ReadUnsigned(io, 4));
  const int flags = io.Read() & 0xFF;
  FcombinationOperatorOverrideAllowed = GetBit(flags, 6) != 0;
  FrequiresAuxiliaryBuffer = GetBit(flags, 5) != 0;
  FCombinationOPerator = ToCombinationOperator((flags >> 3) & 3);
  FdefaultPixelValue = static_cast<std::uint16_t>(GetBit(flags, 2));
  FmightContainRefinements = GetBit(flags, 1) != 0;
  FisLossless = GetBit(flags, 0) != 0;
  const std::uint32_t striping = ReadUnsigned(io, 2);
  FisStriped = (striping & 0x8000) != 0;
  FmaxStripeSize = static_cast<std::uint16_t>(striping & 0x7FFF);
}

void TkwEndOfStripe::Init(TkwSegmentHeader&, TkwIOStream& io) {
  FlineNumber_Renamed = static_cast<int>(ReadUnsigned(io, 4));
}

TkwSegmentHeader::TkwSegmentHeader(TkwJBIG2Document* document, TkwIOStream& ioStream, std::int64_t offset,
                                   int organisationType)
    : FIOStream(&ioStream) {
  Parse(document, offset, organisationType);
}

TkwSegmentHeader::~TkwSegmentHeader() = default;

void TkwSegmentHeader::Parse(TkwJBIG2Document* document, std::int64_t offset, int organisationType) {
  TkwIOStream& io = *FIOStream;
  io.SetStreamPos(offset);
  FSegmentNr = ReadUnsigned(io, 4);
  const int flags = io.Read() & 0xFF;
  FRetainFlag = static_cast<std::uint8_t>(GetBit(flags, 7));
  FPageAssocoationFieldSize = static_cast<std::uint8_t>(GetBit(flags, 6));
  FSEgmentType = flags & 0x3F;

  const int numberSize = FSegmentNr <= 256 ? 1 : FSegmentNr <= 65536 ? 2 : 4;
  const int countByte = io.Read() & 0xFF;
  std::int64_t count = countByte >> 5;
  if (count > 4) {
    io.Seek(-1, SeekOrigin::Current);
    count = ReadUnsigned(io, 4) & 0x1FFFFFFF;
    io.SkipBytes((count + 8) / 8);
    // A count that the rest of the data cannot hold is no header.
    if (count > (io.GetLength() - io.GetStreamPos()) / numberSize) throw Exception(kMsgSegmentRendring);
  }
  std::vector<std::uint32_t> numbers(static_cast<std::size_t>(count));
  for (std::uint32_t& number : numbers) number = ReadUnsigned(io, numberSize);
  FPageAssocoation = ReadUnsigned(io, FPageAssocoationFieldSize != 0 ? 4 : 1);

  const TkwJBIG2Page* page = document != nullptr ? document->FindPage(FPageAssocoation) : nullptr;
  FrtSegments.reserve(numbers.size());
  for (const std::uint32_t number : numbers) {
    TkwSegmentHeader* referred = nullptr;
    if (page != nullptr) referred = page->GetSegment(number);
    else if (document != nullptr) referred = document->GetGlobalSegment(number);
    FrtSegments.push_back(referred);
  }

  FsegmentDataLength = ReadUnsigned(io, 4);
  if (organisationType == 1) FsegmentDataStartOffset = io.GetStreamPos();
  FsegmentHeaderLength = io.GetStreamPos() - offset;
}

TkwISegmentData* TkwSegmentHeader::GetSegmentData() {
  if (FsegmentData) return FsegmentData.get();
  const TkwSegmentDataMaker make = FindSegmentDataMaker(FSEgmentType);
  if (make == nullptr || FIOStream == nullptr) return nullptr;
  std::unique_ptr<TkwISegmentData> data = make();
  std::unique_ptr<TkwIOStream> stream = GetDataInputStream();
  data->Init(*this, *stream);
  FsegmentDataStream = std::move(stream);
  FsegmentData = std::move(data);
  return FsegmentData.get();
}

std::unique_ptr<TkwIOStream> TkwSegmentHeader::GetDataInputStream() const {
  if (FIOStream == nullptr) return nullptr;
  auto stream = std::make_unique<TkwIOStream>(*FIOStream, FIOStream->GetOffset() + FsegmentDataStartOffset,
                                              FsegmentDataLength);
  stream->LoadBuffer();
  return stream;
}

}  // namespace kw
