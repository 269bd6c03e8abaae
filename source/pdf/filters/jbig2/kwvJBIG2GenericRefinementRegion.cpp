/*
 * Decodes a bitmap pixel by pixel, each arithmetic-coded decision taken in a context built from
 * pixels already decoded and from the 3 x 3 pixels around the matching place in a reference
 * bitmap. Parameters arrive either from a segment through Init or from a caller through
 * SetParameters, and nothing is decoded until GetRegionBitmap is called. That call settles the
 * reference and runs Decode, which goes row by row and keeps the typical-prediction state between
 * rows. DecodeRow then hands the row to a byte-wise loop or decides it pixel by pixel. The decoder
 * and context set outlive a single bitmap, so successive SetParameters calls can read on through
 * one run of coded data.
 */
#include "kwvJBIG2GenericRefinementRegion.h"

#include <algorithm>
#include <typeinfo>

#include "kwvJBIG2Arithmetic.h"
#include "kwvJBIG2GenericRegion.h"
#include "kwvJBIG2IOStream.h"

namespace kw {

namespace {

// The typical-prediction decision's context: the reference pixel (0, 0) alone, bit 8 of template 0's
// layout and bit 7 of template 1's.
constexpr int kSltp[2] = {0x0100, 0x0080};

// The nominal place of both AT pixels of template 0 (A1 in the region, A2 in the reference).
constexpr int kNominalAtX = -1;
constexpr int kNominalAtY = -1;

using TkwRow = TkwBitmapRow;

// Rows are 64-bit because callers pass y - 1 for the first row and reference rows shifted by
// FreferenceDY, which can lie far outside the bitmap or beyond the range of an int.
TkwRow RowOf(const TkwImageBitmap& bitmap, std::int64_t y) noexcept { return TkwBitmapRow::Of(bitmap, y); }

// Looks the row up again for each pixel, so it serves just the moved AT pixels of the
// pixel-by-pixel loop.
std::uint32_t PixelAt(const TkwImageBitmap& bitmap, std::int64_t x, std::int64_t y) noexcept {
  return RowOf(bitmap, y).Pixel(x);
}

}  // namespace

// Without region information GetRegionBitmap answers nullptr; Init or SetParameters creates it.
TkwGenericRefinementRegion::TkwGenericRefinementRegion() = default;

TkwGenericRefinementRegion::TkwGenericRefinementRegion(TkwIOStream* subInputStream)
    : FsubInputStream(subInputStream), FregionInfo(std::make_unique<TkwRegionSegmentInformation>(subInputStream)) {}

TkwGenericRefinementRegion::TkwGenericRefinementRegion(TkwIOStream* subInputStream, TkwSegmentHeader* segmentHeader)
    : FsubInputStream(subInputStream),
      FsegmentHeader(segmentHeader),
      FregionInfo(std::make_unique<TkwRegionSegmentInformation>(subInputStream)) {}

// Defined here because the header merely declares TkwArithmeticDecoder and TkwCX, and the
// unique_ptr members need the complete types to delete them.
TkwGenericRefinementRegion::~TkwGenericRefinementRegion() = default;

void TkwGenericRefinementRegion::Init(TkwSegmentHeader& header, TkwIOStream& ioStream) {
  FsegmentHeader = &header;
  FsubInputStream = &ioStream;
  FisSegment = true;
  FregionInfo = std::make_unique<TkwRegionSegmentInformation>(&ioStream);
  FregionInfo->ParseHeader();
  // Bit 0 picks the template and bit 1 turns typical prediction on: 0x02 means template 0 with
  // prediction, 0x01 template 1 without.
  const int flags = ioStream.Read() & 0xFF;
  FTemplate = static_cast<std::uint16_t>(flags & 1);
  FisTPGROn = (flags & 2) != 0;
  FgrAtX.clear();
  FgrAtY.clear();
  // Template 1 has no AT pixels and no bytes for them; reading some here would eat the start of
  // the coded data. The bytes are signed, so 0xFF is -1 and FF FF is the nominal place.
  if (FTemplate == 0) {
    for (int i = 0; i < 2; ++i) {
      FgrAtX.push_back(static_cast<std::int8_t>(ioStream.Read() & 0xFF));
      FgrAtY.push_back(static_cast<std::int8_t>(ioStream.Read() & 0xFF));
    }
  }
  // Remembered because decoding happens later, when the shared stream may stand elsewhere; Decode
  // seeks back to it. The data are taken to run to the end of the stream.
  FdataOffset = ioStream.GetStreamPos();
  FdataLength = ioStream.GetLength() - FdataOffset;
  // A segment carries no offset: pixel (x, y) refines reference pixel (x, y). Clearing the
  // reference and the bitmap makes the next GetRegionBitmap resolve and decode afresh.
  FreferenceDX = 0;
  FreferenceDY = 0;
  FreferenceBitmap = nullptr;
  FregionBitmap.reset();
}

void TkwGenericRefinementRegion::SetParameters(TkwCX* cx, TkwArithmeticDecoder* arithmeticDecoder,
                                               std::vector<std::int8_t> grAtX, std::vector<std::int8_t> grAtY,
                                               bool isTPGROn, int grReferenceDY, int grReferenceDX,
                                               const TkwImageBitmap* grReference, int regionHeight, int regionWidth,
                                               int grTemplate) {
  // The decoder's position and the adapted contexts carry over between calls, which is how the
  // bitmaps of one dictionary or text region follow each other in the same data.
  if (cx != nullptr) FCX = cx;
  if (arithmeticDecoder != nullptr) FarithDecoder = arithmeticDecoder;
  FgrAtX = std::move(grAtX);
  FgrAtY = std::move(grAtY);
  FisTPGROn = isTPGROn;
  FreferenceDY = grReferenceDY;
  FreferenceDX = grReferenceDX;
  FreferenceBitmap = grReference;
  // Any value but 0 becomes 1, which keeps FTemplate a valid index into kSltp.
  FTemplate = static_cast<std::uint16_t>(grTemplate == 0 ? 0 : 1);
  if (!FregionInfo) FregionInfo = std::make_unique<TkwRegionSegmentInformation>(FsubInputStream);
  FregionInfo->SetBitmapHeight(regionHeight);
  FregionInfo->SetBitmapWidth(regionWidth);
  // From here on a missing reference is an error and is not looked up through the segment header.
  FisSegment = false;
  FregionBitmap.reset();
}

// Leaves the region without a bitmap, so a further GetRegionBitmap decodes anew from where the
// decoder stands.
std::unique_ptr<TkwImageBitmap> TkwGenericRefinementRegion::ResetBitmap() noexcept {
  return std::move(FregionBitmap);
}

// The first referred segment whose data is a region wins; empty entries and segments holding other
// data are passed over.
TkwIRegion* TkwGenericRefinementRegion::FindReferredRegion() const {
  if (FsegmentHeader == nullptr) return nullptr;
  for (TkwSegmentHeader* referred : FsegmentHeader->GetRTSegments()) {
    if (referred == nullptr) continue;
    if (auto* region = dynamic_cast<TkwIRegion*>(referred->GetSegmentData())) return region;
  }
  return nullptr;
}

// Turns false once SetPageReference has run or the bitmap exists, and is false for parameters set
// by SetParameters.
bool TkwGenericRefinementRegion::NeedsPageReference() {
  return FisSegment && FreferenceBitmap == nullptr && !FregionBitmap && FindReferredRegion() == nullptr;
}

// Takes a copy of the region's own size, so later drawing on the page cannot alter the reference
// and decoding needs no offset. For a region at (100, 40) the page is placed at (-100, -40), which
// brings page pixel (100, 40) to (0, 0).
void TkwGenericRefinementRegion::SetPageReference(const TkwImageBitmap& page) {
  if (!FregionInfo) return;
  auto reference = std::make_unique<TkwImageBitmap>(FregionInfo->GetBitmapWidth(), FregionInfo->GetBitmapHeight());
  // The page placed at minus the region's location: what lies outside the page stays 0.
  const std::int64_t x = -std::int64_t{FregionInfo->GetXLocation()};
  const std::int64_t y = -std::int64_t{FregionInfo->GetYLocation()};
  // Negated in 64 bits because a location of -2147483648 gives 2147483648, one more than an int
  // holds; such a region skips the copy.
  if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX) {
    reference->Blit(page, static_cast<int>(x), static_cast<int>(y), FCombinationOPerator::REPLACEOP);
  }
  FpageReference = std::move(reference);
  FreferenceBitmap = FpageReference.get();
}

// Collects the undecoded refinements below this one, stopping at a decoded region or one of
// another kind. If A refines B, B refines C and C refines a generic region, the chain for A is B,
// C. C is decoded first, then B finds C's bitmap ready, so each call goes one level deep.
void TkwGenericRefinementRegion::ResolveReference() {
  std::vector<TkwGenericRefinementRegion*> chain;
  TkwIRegion* referred = FindReferredRegion();
  for (auto* next = dynamic_cast<TkwGenericRefinementRegion*>(referred); next != nullptr && !next->FregionBitmap;
       next = dynamic_cast<TkwGenericRefinementRegion*>(next->FindReferredRegion())) {
    chain.push_back(next);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->GetRegionBitmap();
  if (referred != nullptr) FreferenceBitmap = referred->GetRegionBitmap();
}

TkwImageBitmap* TkwGenericRefinementRegion::GetRegionBitmap() {
  if (FregionBitmap) return FregionBitmap.get();
  if (!FregionInfo) return nullptr;
  // A reference already set, such as the page copy, takes precedence over a referred region. The
  // check after it must stay ahead of Decode, since DecodeRow dereferences the reference
  // unchecked.
  if (FreferenceBitmap == nullptr && FisSegment) ResolveReference();
  if (FreferenceBitmap == nullptr) throw TkwJBIG2Exception(kMsgRefinementWithoutReference);
  Decode();
  return FregionBitmap.get();
}

void TkwGenericRefinementRegion::Decode() {
  FgrAtOverride.assign(2, false);
  FOverriden = false;
  if (FTemplate == 0) {
    // The row loops index both AT pixels without a check, so too short a list has to be refused
    // here.
    if (FgrAtX.size() < 2 || FgrAtY.size() < 2) throw TkwJBIG2Exception(kMsgGenericRegionParameters);
    for (std::size_t i = 0; i < 2; ++i) {
      FgrAtOverride[i] = FgrAtX[i] != kNominalAtX || FgrAtY[i] != kNominalAtY;
      FOverriden = FOverriden || FgrAtOverride[i];
    }
  }
  // Kept local until the last row is done: if decoding raises, FregionBitmap stays empty and no
  // partial bitmap is answered later.
  auto bitmap = std::make_unique<TkwImageBitmap>(FregionInfo->GetBitmapWidth(), FregionInfo->GetBitmapHeight());
  // A handed-in decoder reads data of a length unknown here: no bound.
  std::int64_t budget = INT64_MAX;
  if (FarithDecoder == nullptr) {
    if (FsubInputStream == nullptr) throw TkwJBIG2Exception(kMsgGenericRegionParameters);
    // The clamp turns a negative length into 0 and keeps the product within 64 bits; the 4 extra
    // bytes give even empty data some decisions.
    budget = (std::clamp<std::int64_t>(FdataLength, 0, INT32_MAX) + 4) * kMaxDecisionsPerByte;
    // The seek has to precede the decoder, which reads on from where the stream stands.
    FsubInputStream->SetStreamPos(FdataOffset);
    FownedArithDecoder = std::make_unique<TkwArithmeticDecoder>(*FsubInputStream);
    FarithDecoder = FownedArithDecoder.get();
  }
  // Template 0 forms 13-bit contexts, hence 8192 of them; template 1 needs 10 bits and uses the
  // lower 1024.
  if (FCX == nullptr) {
    FownedCX = std::make_unique<TkwCX>(kContexts, 1);
    FCX = FownedCX.get();
  }
  // With no columns, typical prediction would still take one decision per row, so the rows are
  // dropped altogether.
  const int height = bitmap->GetWidth() == 0 ? 0 : bitmap->GetHeight();
  int ltp = 0;
  std::int64_t decisions = 0;
  // Past the budget a region far larger than its data would decode fill for minutes; its rows stay 0.
  for (int y = 0; y < height && decisions <= budget; ++y) {
    if (FisTPGROn) {
      FCX->Setindex(kSltp[FTemplate]);
      // The decoded bit says whether the state changes, not what it is: bits 1, 0, 1 give ltp 1,
      // 1, 0 over three rows.
      ltp ^= FarithDecoder->Decode(*FCX);
    }
    // An upper count: pixels that typical prediction fills in are charged too. The limit is tested
    // between rows, so a row once begun is finished.
    decisions += 1 + bitmap->GetWidth();
    DecodeRow(*bitmap, y, ltp);
  }
  FregionBitmap = std::move(bitmap);
}

void TkwGenericRefinementRegion::DecodeRow(TkwImageBitmap& bitmap, int y, int ltp) {
  const TkwImageBitmap& reference = *FreferenceBitmap;
  const std::int64_t width = bitmap.GetWidth();
  std::uint8_t* const row = bitmap.GetByteArray().data() + static_cast<std::ptrdiff_t>(y) * bitmap.GetRowStride();
  const TkwRow above = RowOf(bitmap, y - 1);
  // With FreferenceDY = 2, row 5 refines reference row 3; rx0 shifts columns likewise,
  // FreferenceDX = -1 pairing column 0 with reference column 1.
  const std::int64_t ry = std::int64_t{y} - FreferenceDY;
  const TkwRow refUp = RowOf(reference, ry - 1);
  const TkwRow refMid = RowOf(reference, ry);
  const TkwRow refDown = RowOf(reference, ry + 1);
  const std::int64_t rx0 = -std::int64_t{FreferenceDX};
  // A TkwArithmeticDecoder itself, with a set that holds every context, decides without dispatch and
  // with its registers held here.
  const bool plain = typeid(*FarithDecoder) == typeid(TkwArithmeticDecoder) && FCX->GetSize() >= kContexts;
  if (plain) {
    if (FTemplate != 0) return DecodeRowFast<1, false>(bitmap, y, ltp);
    return FOverriden ? DecodeRowFast<0, true>(bitmap, y, ltp) : DecodeRowFast<0, false>(bitmap, y, ltp);
  }
  TkwArithmeticDecoder& decoder = *FarithDecoder;
  std::uint8_t* const states = FCX->States();
  TkwArithmeticDecoder::Registers registers = decoder.LoadRegisters();
  int lastContext = -1;
  // Each register holds columns x-1, x and x+1 of its row at bits 2, 1 and 0; current holds pixel x-1.
  std::uint32_t current = 0;
  // One step short of column 0, as the loop shifts before use. The row above has nothing at column
  // -1, whereas reference column rx0 - 1 may well exist and is loaded.
  std::uint32_t up = above.Pixel(0);
  std::uint32_t rUp = refUp.Pixel(rx0 - 1) << 1 | refUp.Pixel(rx0);
  std::uint32_t rMid = refMid.Pixel(rx0 - 1) << 1 | refMid.Pixel(rx0);
  std::uint32_t rDown = refDown.Pixel(rx0 - 1) << 1 | refDown.Pixel(rx0);
  for (std::int64_t x = 0; x < width; ++x) {
    const std::int64_t rx = x + rx0;
    up = ((up << 1) | above.Pixel(x + 1)) & 7;
    rUp = ((rUp << 1) | refUp.Pixel(rx + 1)) & 7;
    rMid = ((rMid << 1) | refMid.Pixel(rx + 1)) & 7;
    rDown = ((rDown << 1) | refDown.Pixel(rx + 1)) & 7;
    std::uint32_t pixel;
    // When the nine reference pixels agree, the pixel copies them and no decision is read from the
    // data. All being equal, any bit of rMid would serve.
    if (ltp == 1 && ((rUp & rMid & rDown) == 7 || (rUp | rMid | rDown) == 0)) {
      pixel = rMid & 1;
    } else {
      std::uint32_t context;
      if (FTemplate == 0) {
        // Bit 0 is pixel x - 1, bits 1 to 3 the row above, 4 to 6, 7 to 9 and 10 to 12 the
        // reference rows below, level and above, each with its rightmost column lowest. The
        // nominal A1 thus falls on bit 3 and A2 on bit 12, the bits replaced below when an AT
        // pixel is moved.
        context = (current & 1) | up << 1 | rDown << 4 | rMid << 7 | rUp << 10;
        if (FOverriden) {
          if (FgrAtOverride[0]) {
            context = (context & ~(1U << 3)) | PixelAt(bitmap, x + FgrAtX[0], std::int64_t{y} + FgrAtY[0]) << 3;
          }
          if (FgrAtOverride[1]) {
            context = (context & ~(1U << 12)) | PixelAt(reference, rx + FgrAtX[1], ry + FgrAtY[1]) << 12;
          }
        }
      } else {
        // Ten bits: the reference row below gives just columns x and x + 1, the row above it just
        // column x, at bit 9.
        context = (current & 1) | up << 1 | (rDown & 3) << 4 | rMid << 6 | ((rUp >> 1) & 1) << 9;
      }
      if (plain) {
        lastContext = static_cast<int>(context);
        pixel = static_cast<std::uint32_t>(decoder.DecodeWith(registers, states[context]));
      } else {
        FCX->Setindex(static_cast<int>(context));
        pixel = static_cast<std::uint32_t>(FarithDecoder->Decode(*FCX));
      }
    }
    current = pixel;
    // Written at once: A1 may read this row.
    if (pixel != 0) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  if (plain) {
    decoder.StoreRegisters(registers);
    if (lastContext >= 0) FCX->Setindex(lastContext);
  }
}

// Must form the same contexts as the loop in DecodeRow, bit for bit; a change to either layout
// belongs in both. Here whole bytes are fetched and a finished byte is written at once.
template <int kTemplate, bool kMoved>
void TkwGenericRefinementRegion::DecodeRowFast(TkwImageBitmap& bitmap, int y, int ltp) {
  const TkwImageBitmap& reference = *FreferenceBitmap;
  const int width = bitmap.GetWidth();
  const int stride = bitmap.GetRowStride();
  if (width <= 0) return;
  std::uint8_t* const row = bitmap.GetByteArray().data() + static_cast<std::ptrdiff_t>(y) * stride;
  const TkwRow above = RowOf(bitmap, y - 1);
  const std::int64_t ry = std::int64_t{y} - FreferenceDY;
  const TkwRow refUp = RowOf(reference, ry - 1);
  const TkwRow refMid = RowOf(reference, ry);
  const TkwRow refDown = RowOf(reference, ry + 1);
  const std::int64_t rx0 = -std::int64_t{FreferenceDX};
  TkwArithmeticDecoder& decoder = *FarithDecoder;
  std::uint8_t* const states = FCX->States();
  TkwArithmeticDecoder::Registers registers = decoder.LoadRegisters();
  // Each register shifts left once per pixel and takes in the next 8 columns at the start of each byte
  // of the row, so that column x + r (of the region; x + r + rx0 of the reference) sits at bit 15 - r.
  // The reference's column rx0 - 1 is read at x = 0.
  std::uint32_t up = above.Byte(0) << 8;
  // Byte is asked for the 8 columns from any start, aligned or not. Column rx0 lands on bit 15 and
  // rx0 - 1 on bit 16, leaving the low 8 bits free for the next byte.
  std::uint32_t rUp = refUp.Byte(rx0 - 8) << 16 | refUp.Byte(rx0) << 8;
  std::uint32_t rMid = refMid.Byte(rx0 - 8) << 16 | refMid.Byte(rx0) << 8;
  std::uint32_t rDown = refDown.Byte(rx0 - 8) << 16 | refDown.Byte(rx0) << 8;
  // Moved AT pixels the same way: A1 in the region (from the rows above, from the pixels decoded in
  // this row, or 0 where nothing is decoded yet: the bitmap is new) and A2 in the reference.
  TkwRow a1Row;
  std::int64_t a1Offset = 0;
  int a1History = -1;  // >= 0: the pixel that many columns before x - 1, from current
  std::uint32_t a1Line = 0;
  TkwRow a2Row;
  std::int64_t a2Offset = 0;
  std::uint32_t a2Line = 0;
  if constexpr (kMoved) {
    const int ax = FgrAtX[0];
    const int ay = FgrAtY[0];
    // Pixels of the current byte are not in the bitmap yet, so near ones come from current: ax =
    // -3 gives 2, and bit 2 of current is pixel x - 3. At -15 the byte fetched at the start of
    // byte k would end at column 8k, still undecoded; at -16 it ends at 8k - 1.
    if (ay == 0 && ax < 0 && ax > -16) {
      a1History = -ax - 1;
    } else if (ay < 0 || (ay == 0 && ax < 0)) {
      // Rows above, or this row at least 16 columns back: whole bytes of it are written before they
      // are taken in.
      a1Row = RowOf(bitmap, std::int64_t{y} + ay);
      a1Offset = ax;
    }
    a1Line = a1Row.Byte(a1Offset - 8) << 16 | a1Row.Byte(a1Offset) << 8;
    // The reference is complete, so A2 needs no such distinction and may lie in any direction.
    a2Row = RowOf(reference, ry + FgrAtY[1]);
    a2Offset = rx0 + FgrAtX[1];
    a2Line = a2Row.Byte(a2Offset - 8) << 16 | a2Row.Byte(a2Offset) << 8;
  }
  std::uint32_t current = 0;
  int lastContext = -1;
  int k = 0;
  std::uint32_t out = 0;
  try {
    for (; k < stride; ++k) {
      const std::int64_t next = 8 * std::int64_t{k + 1};
      if constexpr (kMoved) {
        a1Line |= a1Row.Byte(next + a1Offset);
        a2Line |= a2Row.Byte(next + a2Offset);
      }
      // Fetched ahead of the byte's pixels because its last one already looks at column x + 1, the
      // first of the next byte. Eight shifts have emptied the low bits by then, so OR is enough.
      up |= above.Byte(next);
      rUp |= refUp.Byte(next + rx0);
      rMid |= refMid.Byte(next + rx0);
      rDown |= refDown.Byte(next + rx0);
      // For width 20 the third byte decodes 20 - 16 = 4 pixels and its low four bits stay 0.
      const int count = std::min(8, width - 8 * k);
      out = 0;
      for (int i = 0; i < count; ++i) {
        // Columns x - 1, x and x + 1 at bits 2, 1 and 0.
        const std::uint32_t u = (up >> 14) & 7;
        const std::uint32_t ru = (rUp >> 14) & 7;
        const std::uint32_t rm = (rMid >> 14) & 7;
        const std::uint32_t rd = (rDown >> 14) & 7;
        std::uint32_t pixel;
        if (ltp == 1 && ((ru & rm & rd) == 7 || (ru | rm | rd) == 0)) {
          pixel = rm & 1;
        } else {
          std::uint32_t context;
          if constexpr (kTemplate == 0) {
            context = (current & 1) | u << 1 | rd << 4 | rm << 7 | ru << 10;
            if constexpr (kMoved) {
              if (FgrAtOverride[0]) {
                const std::uint32_t a1 = a1History >= 0 ? (current >> a1History) & 1 : (a1Line >> 15) & 1;
                context = (context & ~(1U << 3)) | a1 << 3;
              }
              if (FgrAtOverride[1]) context = (context & ~(1U << 12)) | ((a2Line >> 15) & 1) << 12;
            }
          } else {
            context = (current & 1) | u << 1 | (rd & 3) << 4 | rm << 6 | ((ru >> 1) & 1) << 9;
          }
          lastContext = static_cast<int>(context);
          pixel = static_cast<std::uint32_t>(decoder.DecodeWith(registers, states[context]));
        }
        current = (current << 1) | pixel;
        // The leftmost pixel is the highest bit: i = 0 sets 0x80, i = 7 sets 0x01.
        out |= pixel << (7 - i);
        if constexpr (kMoved) {
          a1Line <<= 1;
          a2Line <<= 1;
        }
        // Every register moves for predicted pixels too, or the columns would drift apart.
        up <<= 1;
        rUp <<= 1;
        rMid <<= 1;
        rDown <<= 1;
      }
      row[k] |= static_cast<std::uint8_t>(out);
    }
  } catch (...) {
    // The row keeps the pixels decoded so far.
    if (k < stride) row[k] |= static_cast<std::uint8_t>(out);
    throw;
  }
  // The decoder's state was held in a local copy; unless it is put back, the next row would resume
  // from the old position.
  decoder.StoreRegisters(registers);
  // Leaves the context set at the index the last decision used; a row made wholly of predicted
  // pixels leaves it alone.
  if (lastContext >= 0) FCX->Setindex(lastContext);
}

}  // namespace kw
