/*
 * Parses a JBIG2 stream into segment headers grouped by page and composes a page's bitmap from its
 * immediate regions. TkwJBIG2 holds the input and the globals and creates the TkwJBIG2Document on
 * first use; the document's constructor parses the headers, filing those with page association 0
 * as globals. A page draws itself when its bitmap is first needed, and looks up segments among its
 * own before the globals. A document depends on its input stream and globals, so it is dropped
 * before either is replaced.
 */
#include "kwvJBIG2Document.h"

#include <algorithm>

#include "kwvDocumentFramework.h"
#include "kwvJBIG2GenericRefinementRegion.h"
#include "kwvJBIG2IOStream.h"

namespace kw {

namespace {

// Segment number, flags, referred-to count, a 1-byte page association and the data length: fewer bytes
// after the last segment are padding, not a header.
constexpr std::int64_t kMinHeaderLength = 11;
constexpr int kEndOfFile = 51;
constexpr int kEndOfStripe = 50;
constexpr int kPageInformation = 48;

}  // namespace

TkwSegmentHeader* TkwJBIG2Globals::GetSegment(std::uint32_t segmentNr) const {
  const auto it = FglobalSegments.find(segmentNr);
  return it != FglobalSegments.end() ? it->second.get() : nullptr;
}

// The first segment with a given number wins. On a duplicate the result is false and the new
// header is destroyed, so raw pointers to it become invalid.
bool TkwJBIG2Globals::AddSegment(std::uint32_t segmentNr, std::unique_ptr<TkwSegmentHeader> segment) {
  return FglobalSegments.try_emplace(segmentNr, std::move(segment)).second;
}

TkwJBIG2Page::TkwJBIG2Page(TkwJBIG2Document* document, std::uint32_t pageNumber)
    : FDocument(document), FPageNumber(pageNumber) {}

TkwJBIG2Page::~TkwJBIG2Page() = default;

// Takes ownership. A repeated number within a page raises EListError, whereas AddSegment reports
// it with false.
void TkwJBIG2Page::Add(std::unique_ptr<TkwSegmentHeader> segmentHeader) {
  const std::uint32_t number = segmentHeader->GetSegmentNumber();
  if (!FSegments.try_emplace(number, std::move(segmentHeader)).second) throw EListError(kMsgDuplicateKey);
}

// A page's own segment hides a global one with the same number; null means that neither has it.
TkwSegmentHeader* TkwJBIG2Page::GetSegment(std::uint32_t segmentNumber) const {
  const auto it = FSegments.find(segmentNumber);
  if (it != FSegments.end()) return it->second.get();
  return FDocument != nullptr ? FDocument->GetGlobalSegment(segmentNumber) : nullptr;
}

TkwSegmentHeader* TkwJBIG2Page::GetPageInformationSegment() const {
  for (const auto& [number, header] : FSegments) {
    if (header->GetSegmentType() == kPageInformation) return header.get();
  }
  return nullptr;
}

// Raises both when the page has no such segment and when the segment's data is of another type.
TkwPageInformation& TkwJBIG2Page::PageInformation() const {
  TkwSegmentHeader* header = GetPageInformationSegment();
  auto* info = header != nullptr ? dynamic_cast<TkwPageInformation*>(header->GetSegmentData()) : nullptr;
  if (info == nullptr) throw TkwJBIG2Exception(kMsgJBIG2NoPageInformation);
  return *info;
}

// Composes on the first successful call and returns the kept bitmap afterwards. The page owns it;
// page number 0 gives null unless a bitmap exists.
TkwImageBitmap* TkwJBIG2Page::GetBitmap() {
  if (FPageBitmap || FPageNumber < 1) return FPageBitmap.get();
  const TkwPageInformation& info = PageInformation();
  // An unknown height is only valid on a striped page; without the flag the stripes still tell the height.
  if (info.GetBitmapHeight() == TkwPageInformation::kUnknownHeight) ComposeStripedPage(info);
  else ComposeNormalPage(info);
  return FPageBitmap.get();
}

int TkwJBIG2Page::GetWidth() {
  if (FFinalWidth == 0) FFinalWidth = PageInformation().GetBitmapWidth();
  return FFinalWidth;
}

int TkwJBIG2Page::GetHeight() {
  if (FFinalHieght == 0) {
    FFinalHieght = PageInformation().GetBitmapHeight();
    if (FFinalHieght == TkwPageInformation::kUnknownHeight) {
      // Clears the unknown-height marker so that it cannot be returned as a height; GetBitmap then
      // has ComposeStripedPage store the real one.
      FFinalHieght = 0;
      GetBitmap();
    }
  }
  return FFinalHieght;
}

void TkwJBIG2Page::CreatePageBitmap(const TkwPageInformation& info, int height) {
  auto bitmap = std::make_unique<TkwImageBitmap>(info.GetBitmapWidth(), height);
  if (info.GetDefaultPixelValue() == 1) bitmap->SetByteArray(0xFF);
  FPageBitmap = std::move(bitmap);
}

void TkwJBIG2Page::DrawRegion(TkwSegmentHeader& header, const TkwPageInformation& info) {
  auto* region = dynamic_cast<TkwIRegion*>(header.GetSegmentData());
  if (region == nullptr) return;
  if (auto* refinement = dynamic_cast<TkwGenericRefinementRegion*>(region);
      refinement != nullptr && refinement->NeedsPageReference()) {
    // FPageBitmap holds just the regions drawn before this one, and the reference must be set
    // before GetRegionBitmap is asked for the result.
    refinement->SetPageReference(*FPageBitmap);
  }
  TkwImageBitmap* bitmap = region->GetRegionBitmap();
  const TkwRegionSegmentInformation* regionInfo = region->GetRegionInfo();
  if (bitmap == nullptr || regionInfo == nullptr) return;
  const FCombinationOPerator op = info.IsCombinationOperatorOverrideAllowed() ? regionInfo->GetCombinationOperator()
                                                                              : info.GetCombinationOperator();
  FPageBitmap->Blit(*bitmap, regionInfo->GetXLocation(), regionInfo->GetYLocation(), op);
}

void TkwJBIG2Page::ComposeNormalPage(const TkwPageInformation& info) {
  CreatePageBitmap(info, info.GetBitmapHeight());
  FFinalHieght = info.GetBitmapHeight();
  for (const auto& [number, header] : FSegments) {
    if (IsImmediateRegion(header->GetSegmentType())) DrawRegion(*header, info);
  }
}

// Takes two passes, because the bitmap needs a height before anything can be drawn and only the
// end-of-stripe segments tell it. If the last of them names row 199, the height is 200. Without
// one, lastRow stays -1, the height is 0 and Blit clips every region away.
void TkwJBIG2Page::ComposeStripedPage(const TkwPageInformation& info) {
  FPageStripes.clear();
  std::int64_t lastRow = -1;
  for (const auto& [number, header] : FSegments) {
    const int type = header->GetSegmentType();
    if (!IsImmediateRegion(type) && type != kEndOfStripe) continue;
    FPageStripes.push_back(header.get());
    if (type != kEndOfStripe) continue;
    if (const auto* end = dynamic_cast<TkwEndOfStripe*>(header->GetSegmentData())) {
      // Read as unsigned so that a row from 2^31 on stays positive and is caught by the height
      // test below.
      lastRow = static_cast<std::uint32_t>(end->GetLineNumber());
    }
  }
  // A row number of 0xFFFFFFFF would overflow the height: the bitmap check rejects it instead.
  const int height = lastRow + 1 > INT32_MAX ? -1 : static_cast<int>(lastRow + 1);
  CreatePageBitmap(info, height);
  FFinalHieght = height;
  for (TkwSegmentHeader* header : FPageStripes) {
    if (IsImmediateRegion(header->GetSegmentType())) DrawRegion(*header, info);
  }
}

TkwJBIG2Document::TkwJBIG2Document(kw::Stream& imageInputStream, bool isEmbedded, TkwJBIG2Globals* globals)
    : FIsEmbedded(isEmbedded),
      FglobalSegments(globals),
      FIOStream(std::make_unique<TkwIOStream>(imageInputStream, 0, TkwIOStream::kUnlimited)) {
  StreamParse();
}

TkwJBIG2Document::~TkwJBIG2Document() {
  // Page segments refer to global ones: pages go first.
  FPages.clear();
  FOwnedGlobals.reset();
}

TkwJBIG2Page* TkwJBIG2Document::GetPage(std::uint32_t pageNumber) const {
  if (pageNumber > FPages.size()) return nullptr;
  return FindPage(pageNumber);
}

TkwJBIG2Page* TkwJBIG2Document::FindPage(std::uint32_t pageNumber) const {
  const auto it = FPages.find(pageNumber);
  return it != FPages.end() ? it->second.get() : nullptr;
}

TkwSegmentHeader* TkwJBIG2Document::GetGlobalSegment(std::uint32_t segmentNr) const {
  return FglobalSegments != nullptr ? FglobalSegments->GetSegment(segmentNr) : nullptr;
}

// The file header's count is used if it is known and not 0; otherwise the pages found while
// parsing are counted, as for embedded streams, which have no such header.
int TkwJBIG2Document::GetAmountOfPages() const noexcept {
  if (!FamountOfPagesUnknown && FAmountOfPages != 0) return FAmountOfPages;
  return static_cast<int>(FPages.size());
}

void TkwJBIG2Document::ReadFileHeader() {
  FIOStream->SetStreamPos(8);  // the identification string
  const int flags = FIOStream->Read() & 0xFF;
  ForganisationType = static_cast<std::uint16_t>(flags & 1);
  FamountOfPagesUnknown = (flags & 2) != 0;
  FgbUseExtTemplate = (flags & 4) != 0;
  // Eight identification bytes and one flags byte; a known page count adds four more, making 13.
  FFileHeaderLength = 9;
  if (!FamountOfPagesUnknown) {
    FAmountOfPages = static_cast<int>(FIOStream->ReadInt32());
    FFileHeaderLength = 13;
  }
}

bool TkwJBIG2Document::StartsWithFileIdentification() {
  static constexpr std::uint8_t kIdentification[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  FIOStream->SetStreamPos(0);
  bool matches = true;
  // Reading stops at the first mismatch, which leaves the position anywhere in the first eight
  // bytes, hence the reset below.
  for (std::uint8_t expected : kIdentification) matches = matches && FIOStream->Read() == expected;
  FIOStream->SetStreamPos(0);
  return matches;
}

void TkwJBIG2Document::StreamParse() {
  try {
    ParseSegments();
  } catch (const TkwJBIG2Exception&) {
    // Replaces the message, unlike GetDecodedData, which passes it on. Exceptions of unrelated
    // types go through unchanged.
    throw Exception(" ");
  }
}

// Handles two layouts. With ForganisationType 1 each header is followed by its data: an 11-byte
// header at 13 with 19 data bytes puts the next header at 43. With 0 all headers come first: two
// such headers from 13 end at 35, where the first one's data starts, followed by the second's.
void TkwJBIG2Document::ParseSegments() {
  std::int64_t offset = 0;
  // Some writers embed a whole JBIG2 file, header included; its segments are then read as the file says.
  if (FIsEmbedded && StartsWithFileIdentification()) FIsEmbedded = false;
  if (!FIsEmbedded) {
    ReadFileHeader();
    offset = FFileHeaderLength;
  }
  if (FglobalSegments == nullptr) {
    FOwnedGlobals = std::make_unique<TkwJBIG2Globals>();
    FglobalSegments = FOwnedGlobals.get();
  }
  std::vector<TkwSegmentHeader*> inOrder;  // random access: the headers whose data follows in this order
  int previousType = -1;
  // Every header is at least kMinHeaderLength long, so the offset grows each round.
  while (previousType != kEndOfFile && FIOStream->GetLength() - offset >= kMinHeaderLength) {
    auto header = std::make_unique<TkwSegmentHeader>(this, *FIOStream, offset, ForganisationType);
    // The header is moved into its page or the globals below, so later steps go through this
    // pointer.
    TkwSegmentHeader* const parsed = header.get();
    previousType = parsed->GetSegmentType();
    offset += parsed->GetSegmentHeaderLength();
    if (ForganisationType == 1) offset += parsed->GetSegmentyDataLength();
    const std::uint32_t pageNumber = parsed->GetPageAssociation();
    bool kept = true;
    if (pageNumber != 0) {
      auto& page = FPages[pageNumber];
      if (!page) page = std::make_unique<TkwJBIG2Page>(this, pageNumber);
      page->Add(std::move(header));
    } else {
      kept = FglobalSegments->AddSegment(parsed->GetSegmentNumber(), std::move(header));
    }
    // A rejected global duplicate no longer exists here, so its pointer must not be stored.
    if (kept) inOrder.push_back(parsed);
  }
  if (ForganisationType == 0) {
    for (TkwSegmentHeader* header : inOrder) {
      // The data area begins after the last header, so start offsets can be assigned only once the
      // loop has ended.
      header->SetSegmentDataStartOffset(offset);
      offset += header->GetSegmentyDataLength();
    }
  }
}

TkwJBIG2::TkwJBIG2() = default;

TkwJBIG2::~TkwJBIG2() {
  // The document may use globals owned by FGlobalsDocument, so it goes first.
  FDocument.reset();
  FGlobalsDocument.reset();
}

// The stream stays the caller's and must outlive its use here. The old document is dropped before
// the owned stream it may be reading.
void TkwJBIG2::Load(kw::Stream& stream) {
  FDocument.reset();
  FOwnedInputStream.reset();
  FInputStream = &stream;
}

void TkwJBIG2::Load(const std::string& fileName) {
  // Opened before anything is reset, so a failure leaves the previous input and document in place.
  auto file = std::make_unique<FileStream>(fileName, FileMode::OpenRead);
  FDocument.reset();
  FOwnedInputStream = std::move(file);
  FInputStream = FOwnedInputStream.get();
}

// Returns the parsed set without making it current; that takes a call to SetGlobals. Parsing comes
// first, so a failure changes nothing. If the current globals belong to the set being replaced,
// the document and FGlobals are cleared, as both would point to destroyed segments.
TkwJBIG2Globals* TkwJBIG2::ProcessGlobals(kw::Stream& globalsInputStream) {
  auto document = std::make_unique<TkwJBIG2Document>(globalsInputStream, true);
  if (FGlobalsDocument && FGlobals == FGlobalsDocument->GetGlobalSegments()) {
    FDocument.reset();
    FGlobals = nullptr;
  }
  FGlobalsDocument = std::move(document);
  return FGlobalsDocument->GetGlobalSegments();
}

void TkwJBIG2::SetGlobals(TkwJBIG2Globals* globals) {
  // Forces the next GetDocument to parse again with the new set, which is not owned here.
  FDocument.reset();
  FGlobals = globals;
}

// Parses on first use after a Load or SetGlobals; null when no input is loaded.
TkwJBIG2Document* TkwJBIG2::GetDocument() {
  if (!FDocument && FInputStream != nullptr) {
    FDocument = std::make_unique<TkwJBIG2Document>(*FInputStream, FIsEmbedded, FGlobals);
  }
  return FDocument.get();
}

TkwJBIG2Page& TkwJBIG2::CurrentPage() {
  TkwJBIG2Document* document = GetDocument();
  // The index counts from 1 and is tested before the cast, which would turn a negative value into
  // a huge page number.
  TkwJBIG2Page* page = document != nullptr && FImageindex > 0
                           ? document->GetPage(static_cast<std::uint32_t>(FImageindex))
                           : nullptr;
  if (page == nullptr) throw TkwJBIG2Exception(kMsgJBIG2NoPage);
  return *page;
}

void TkwJBIG2::GetDecodedData(std::vector<std::uint8_t>& byteArray) {
  try {
    const TkwImageBitmap* bitmap = CurrentPage().GetBitmap();
    if (bitmap == nullptr) throw TkwJBIG2Exception(kMsgJBIG2NoPage);
    // Copies whole rows, padding bits included. When decoding fails, the caller's array keeps its
    // old content.
    byteArray = bitmap->GetByteArray();
  } catch (const TkwJBIG2Exception& e) {
    throw Exception(e.what());
  }
}

// Unlike GetDecodedData, this and GetHeight let a TkwJBIG2Exception through as it is.
int TkwJBIG2::GetWidth() { return CurrentPage().GetWidth(); }

int TkwJBIG2::GetHeight() { return CurrentPage().GetHeight(); }

int TkwJBIG2::GetPageCount() {
  TkwJBIG2Document* document = GetDocument();
  return document != nullptr ? document->GetAmountOfPages() : 0;
}

// FGlobals and FGlobalsDocument are kept, so the next Load works with the same globals. Until then
// GetDocument returns null and GetPageCount 0.
void TkwJBIG2::Close() {
  // The document reads the input stream: it goes with it.
  FDocument.reset();
  FGlobeStream.reset();
  FOwnedInputStream.reset();
  FInputStream = nullptr;
}

}  // namespace kw
