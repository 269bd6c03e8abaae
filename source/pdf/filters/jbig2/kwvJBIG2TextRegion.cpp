/*
 * Builds a bitmap by placing numbered symbols at decoded positions. Init sets it up from a segment
 * with its own header, while SetContexts and SetParameters let a symbol dictionary drive it with
 * borrowed decoders, contexts and symbols. Either way GetRegionBitmap then creates what is still
 * lacking, checks the announced instance count against the data left and runs Decode, which walks
 * strips of instances and calls DecodeSymbolID and DecodeRefinement for each as needed. They all
 * consume one stream, so the order of reads must follow the coded order. ResetBitmap finally hands
 * the result to the caller.
 */
#include "kwvJBIG2TextRegion.h"

#include <algorithm>

#include "kwvJBIG2Arithmetic.h"
#include "kwvJBIG2GenericRefinementRegion.h"
#include "kwvJBIG2GenericRegion.h"
#include "kwvJBIG2Huffman.h"
#include "kwvJBIG2IOStream.h"
#include "kwvJBIG2SymbolDictionary.h"

namespace kw {

namespace {

constexpr int kIntegerContexts = 512;
// Codes 0 to 31 are code lengths themselves, 32 to 34 are runs.
constexpr int kRunCodes = 35;

const TkwHuffmanTable* Standard(int number) { return &TkwStandardTables::GetTable(number); }

}  // namespace

// Smallest number of bits that can number count items: 0 and 1 give 0, 5 and 8 give 3, 9 gives 4.
// The limit of 62 keeps the shift within a signed 64-bit value.
int CeilLog2(std::int64_t count) noexcept {
  int bits = 0;
  while (bits < 62 && (std::int64_t{1} << bits) < count) ++bits;
  return bits;
}

TkwTextRegion::TkwTextRegion() = default;

// For use through SetParameters: the region information is not parsed from the stream here, it
// just carries the size set later.
TkwTextRegion::TkwTextRegion(TkwIOStream* subInputStream)
    : FsubInputStream(subInputStream), FregionInfo(std::make_unique<TkwRegionSegmentInformation>(subInputStream)) {}

TkwTextRegion::~TkwTextRegion() = default;

// Ownership moves to the caller, and a second call gives null until another bitmap is decoded. A
// pointer obtained from GetRegionBitmap stays valid as long as the caller keeps the result.
std::unique_ptr<TkwImageBitmap> TkwTextRegion::ResetBitmap() noexcept { return std::move(FregionBitmap); }

void TkwTextRegion::Init(TkwSegmentHeader& header, TkwIOStream& ioStream) {
  FSegmentHdr = &header;
  FsubInputStream = &ioStream;
  FregionInfo = std::make_unique<TkwRegionSegmentInformation>(&ioStream);
  // The region size and position come before the text flags in the stream, so this must run first.
  FregionInfo->ParseHeader();
  const int flags = static_cast<std::uint16_t>(ioStream.ReadInt16());
  FIsHuffmanEncoded = (flags & 1) != 0;
  FuseRefinement = (flags & 2) != 0;
  FlogSBStrips = (flags >> 2) & 3;
  // Strips are 1, 2, 4 or 8 units high.
  FsbStrips = 1 << FlogSBStrips;
  FreferenceCorner = static_cast<TkwReferenceCorner>((flags >> 4) & 3);
  FisTransposed = (flags & 0x40) != 0;
  FCombinationOPerator = ToCombinationOperator((flags >> 7) & 3);
  FdefaultPixel = (flags >> 9) & 1;
  FsbdsOffset = (flags >> 10) & 0x1F;
  // The offset is a 5-bit two's complement number: 15 stays 15, 16 becomes -16 and 31 becomes -1.
  if (FsbdsOffset > 15) FsbdsOffset -= 32;
  Fsbrtemplate = (flags >> 15) & 1;
  if (FIsHuffmanEncoded) {
    // This second flag word is present with Huffman coding alone; reading it otherwise would
    // swallow the bytes after it.
    const int huff = static_cast<std::uint16_t>(ioStream.ReadInt16());
    FsbHuffFS = huff & 3;
    FsbHuffDS = (huff >> 2) & 3;
    FsbHuffDT = (huff >> 4) & 3;
    FsbHuffRDWidth = (huff >> 6) & 3;
    FsbHuffRDHeight = (huff >> 8) & 3;
    FsbHuffRDX = (huff >> 10) & 3;
    FsbHuffRDY = (huff >> 12) & 3;
    FsbHuffRSize = (huff >> 14) & 1;
  }
  if (FuseRefinement && Fsbrtemplate == 0) {
    FsbrATX.resize(2);
    FsbrATY.resize(2);
    for (int i = 0; i < 2; ++i) {
      FsbrATX[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(ioStream.Read());
      FsbrATY[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(ioStream.Read());
    }
  }
  FAmountofSymbolsInstances = static_cast<std::uint32_t>(ioStream.ReadInt32());
  FownSymbols.clear();
  // The order of the referred dictionaries fixes the symbol numbers. The bitmaps stay owned by the
  // dictionaries, which GetDictionary decodes on demand.
  for (TkwSegmentHeader* referred : header.GetRTSegments()) {
    if (referred == nullptr || referred->GetSegmentType() != 0) continue;
    auto* dictionary = dynamic_cast<TkwSymbolDictionary*>(referred->GetSegmentData());
    const std::vector<TkwImageBitmap*>* symbols = dictionary != nullptr ? dictionary->GetDictionary() : nullptr;
    if (symbols != nullptr) FownSymbols.insert(FownSymbols.end(), symbols->begin(), symbols->end());
  }
  FSymbols = &FownSymbols;
  FAmountofSymbols = static_cast<std::int64_t>(FownSymbols.size());
  // Must happen before ReadHuffmanTables, which picks the refinement tables in any case: a
  // leftover selection of 3 would use up a custom table meant for another field, and a 2 would be
  // refused.
  if (!FuseRefinement) {
    Fsbrtemplate = 0;
    FsbHuffRDWidth = FsbHuffRDHeight = FsbHuffRDX = FsbHuffRDY = FsbHuffRSize = 0;
  }
  FfixedCodeLength = false;
  if (FIsHuffmanEncoded) {
    ReadHuffmanTables();
    // The code lengths sit between the header and the instances, so they are read here while the
    // stream stands at them.
    FsymbolCodeLengths = ReadSymbolCodeLengths(ioStream, FAmountofSymbols);
    std::vector<TkwCode> lines;
    for (std::size_t i = 0; i < FsymbolCodeLengths.size(); ++i) {
      // A length of 0 means the symbol has no code. The index is stored as the value of its line,
      // so decoding a code yields the symbol number directly.
      if (FsymbolCodeLengths[i] > 0) lines.emplace_back(FsymbolCodeLengths[i], 0, static_cast<std::int64_t>(i));
    }
    FsymbolCodeTable = std::make_unique<TkwFixedSizeTable>(std::move(lines));
    FsymbolCodeLength = 0;
  } else {
    FsymbolCodeLength = CeilLog2(FAmountofSymbols);
  }
  FregionBitmap.reset();
}

// Works in two levels: 35 four-bit lengths define a small Huffman table, and its codes then spell
// out one code length per symbol, with runs for repeats and zeros.
std::vector<int> TkwTextRegion::ReadSymbolCodeLengths(TkwIOStream& io, std::int64_t amountOfSymbols) {
  std::vector<TkwCode> runLines;
  for (int i = 0; i < kRunCodes; ++i) {
    const int length = io.ReadBits(4);
    // Also drops the -1 that ReadBits gives at the end of the data.
    if (length > 0) runLines.emplace_back(length, 0, i);
  }
  TkwFixedSizeTable runTable(std::move(runLines));
  std::vector<int> lengths;
  // The reservation is capped at 65536 entries; a longer list simply grows.
  lengths.reserve(static_cast<std::size_t>(std::min<std::int64_t>(amountOfSymbols, 1 << 16)));
  while (static_cast<std::int64_t>(lengths.size()) < amountOfSymbols) {
    const std::int64_t code = runTable.Decode(io);
    int repeat = 1;
    int value = 0;
    if (code >= 0 && code < 32) {
      value = static_cast<int>(code);
    } else if (code == 32) {
      // Code 32 repeats the previous length 3 to 6 times, so it cannot come first. With the two
      // extra bits 01 it repeats 4 times.
      if (lengths.empty()) throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
      value = lengths.back();
      repeat = 3 + io.ReadBits(2);
    } else if (code == 33) {
      // Value stays 0 here: 3 to 10 symbols without a code.
      repeat = 3 + io.ReadBits(3);
    } else if (code == 34) {
      // The longer form, 11 to 138 symbols without a code.
      repeat = 11 + io.ReadBits(7);
    } else {
      throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
    }
    // ReadBits answers -1 at the end of the data: a run is never shorter than 2 then.
    repeat = std::max(repeat, 1);
    // A run past the last symbol is cut: with 5 symbols and 3 lengths known, a repeat of 6 adds 2.
    const auto left = static_cast<int>(std::min<std::int64_t>(amountOfSymbols - static_cast<std::int64_t>(lengths.size()), repeat));
    lengths.insert(lengths.end(), static_cast<std::size_t>(left), value);
  }
  // The instance data begins at the next byte boundary.
  io.SkipBits();
  return lengths;
}

// Custom tables are handed out in the order of the picks at the end, so that order is part of the
// format and must not change.
void TkwTextRegion::ReadHuffmanTables() {
  std::vector<TkwTable*> custom;
  if (FSegmentHdr != nullptr) {
    for (TkwSegmentHeader* referred : FSegmentHdr->GetRTSegments()) {
      if (referred == nullptr || referred->GetSegmentType() != 53) continue;
      if (auto* table = dynamic_cast<TkwTable*>(referred->GetSegmentData())) custom.push_back(table);
    }
  }
  std::size_t next = 0;
  auto nextCustom = [&]() -> const TkwHuffmanTable* {
    if (next >= custom.size()) throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
    FownedTables.push_back(std::make_unique<TkwEncodedTable>(*custom[next++]));
    return FownedTables.back().get();
  };
  // A selection is either the custom one or an index into the standard tables given: for
  // FsbHuffDS, 1 means table 9 and 3 the next custom table. FsbHuffFS has two standard tables, so
  // 2 is refused.
  auto pick = [&](int selection, std::initializer_list<int> standards, int customSelection) -> const TkwHuffmanTable* {
    if (selection == customSelection) return nextCustom();
    if (selection < static_cast<int>(standards.size())) return Standard(*(standards.begin() + selection));
    throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
  };
  FownedTables.clear();
  FfsTable = pick(FsbHuffFS, {6, 7}, 3);
  FdsTable = pick(FsbHuffDS, {8, 9, 10}, 3);
  FTable = pick(FsbHuffDT, {11, 12, 13}, 3);
  FrdwTable = pick(FsbHuffRDWidth, {14, 15}, 3);
  FrdhTable = pick(FsbHuffRDHeight, {14, 15}, 3);
  FrdxTable = pick(FsbHuffRDX, {14, 15}, 3);
  FrdyTable = pick(FsbHuffRDY, {14, 15}, 3);
  FrsizeTable = pick(FsbHuffRSize, {1}, 1);
}

// Lends contexts that the caller owns and must keep alive; a null one is created later by
// MakeMissingContexts. Calling this again with null loses what that context has learnt, so a
// caller that wants learning to carry on sets them once.
void TkwTextRegion::SetContexts(TkwCX* cx, TkwCX* cxIADT, TkwCX* cxIAFS, TkwCX* cxIADS, TkwCX* cxIAIT, TkwCX* cxIAID,
                                TkwCX* cxIARDW, TkwCX* cxIARDH, TkwCX* cxIARDX, TkwCX* cxIARDY) {
  FCX = cx;
  FcxIADT = cxIADT;
  FcxIAFS = cxIAFS;
  FcxIADS = cxIADS;
  FcxIAIT = cxIAIT;
  FcxIAID = cxIAID;
  FcxIARDW = cxIARDW;
  FcxIARDH = cxIARDH;
  FcxIARDX = cxIARDX;
  FcxIARDY = cxIARDY;
}

// Does the job of Init for a caller that knows the parameters already. It leaves the contexts
// alone, so it can be called for one bitmap after another while they keep adapting.
void TkwTextRegion::SetParameters(TkwArithmeticDecoder* arithmeticDecoder, TkwArithmeticIntegerDecoder* iDecoder,
                                  int symbolCodeLength, const std::vector<TkwImageBitmap*>* symbols,
                                  std::int64_t amountOfSymbols, std::vector<std::int8_t> sbrAtX,
                                  std::vector<std::int8_t> sbrAtY, int sbrTemplate, int sbdsOffset,
                                  TkwReferenceCorner referenceCorner, bool isTransposed,
                                  kw::FCombinationOPerator combinationOperator, int defaultPixel, int sbStrips,
                                  std::int64_t amountOfInstances, int height, int width, bool useRefinement,
                                  bool isHuffmanEncoded) {
  FArithmeticDecoder = arithmeticDecoder;
  FiDecoder = iDecoder;
  FsymbolCodeLength = symbolCodeLength;
  FSymbols = symbols;
  FAmountofSymbols = amountOfSymbols;
  FsbrATX = std::move(sbrAtX);
  FsbrATY = std::move(sbrAtY);
  Fsbrtemplate = sbrTemplate;
  FsbdsOffset = sbdsOffset;
  FreferenceCorner = referenceCorner;
  FisTransposed = isTransposed;
  FCombinationOPerator = combinationOperator;
  FdefaultPixel = defaultPixel;
  FsbStrips = sbStrips;
  // Recovers the number of bits for a position within a strip: 8 gives 3, and 1 gives 0.
  FlogSBStrips = CeilLog2(sbStrips);
  FAmountofSymbolsInstances = amountOfInstances;
  if (!FregionInfo) FregionInfo = std::make_unique<TkwRegionSegmentInformation>(FsubInputStream);
  FregionInfo->SetBitmapHeight(height);
  FregionInfo->SetBitmapWidth(width);
  FuseRefinement = useRefinement;
  FIsHuffmanEncoded = isHuffmanEncoded;
  // Huffman symbol numbers are then read as plain bits of FsymbolCodeLength, since no code table
  // was transmitted.
  FfixedCodeLength = true;
  FfsTable = Standard(6);
  FdsTable = Standard(8);
  FTable = Standard(11);
  FrdwTable = FrdhTable = FrdxTable = FrdyTable = Standard(15);
  FrsizeTable = Standard(1);
  FregionBitmap.reset();
}

void TkwTextRegion::MakeMissingContexts() {
  // Takes the pointer by reference and fills it, so a later call finds it set and keeps the learnt
  // state. FownedContexts holds the object.
  auto make = [this](TkwCX*& cx, int size) {
    if (cx != nullptr) return;
    FownedContexts.push_back(std::make_unique<TkwCX>(size, 0));
    cx = FownedContexts.back().get();
  };
  if (!FIsHuffmanEncoded) {
    for (TkwCX** cx : {&FcxIADT, &FcxIAFS, &FcxIADS, &FcxIAIT, &FcxIARI, &FcxIARDW, &FcxIARDH, &FcxIARDX, &FcxIARDY}) {
      make(*cx, kIntegerContexts);
    }
    // The size follows the symbol code length: 3 bits give 8 entries.
    make(FcxIAID, 1 << std::min(FsymbolCodeLength, 30));
  }
  // Needed with Huffman coding as well, because the refinement bitmaps are arithmetic coded even
  // there.
  if (FuseRefinement) make(FCX, TkwGenericRefinementRegion::kContexts);
}

TkwImageBitmap* TkwTextRegion::GetRegionBitmap() {
  if (!FregionInfo || FsubInputStream == nullptr) return nullptr;
  // Checked before the contexts are made, as their size is derived from this length.
  if (FsymbolCodeLength > 30) throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
  MakeMissingContexts();
  if (!FIsHuffmanEncoded) {
    // A borrowed decoder goes on from where its owner stopped. An own one is created only now,
    // when the stream stands at the instance data.
    if (FArithmeticDecoder == nullptr) {
      FownedArithmeticDecoder = std::make_unique<TkwArithmeticDecoder>(*FsubInputStream);
      FArithmeticDecoder = FownedArithmeticDecoder.get();
    }
    if (FiDecoder == nullptr) {
      FownedIDecoder = std::make_unique<TkwArithmeticIntegerDecoder>(*FArithmeticDecoder);
      FiDecoder = FownedIDecoder.get();
    }
  }
  const std::int64_t remaining =
      std::max<std::int64_t>(FsubInputStream->GetLength() - FsubInputStream->GetStreamPos(), 0);
  FdecisionsLeft = (remaining + 4) * kMaxDecisionsPerByte;
  // Every instance costs at least one bit (Huffman) or, with its S increment, four decisions (arithmetic).
  if (FAmountofSymbolsInstances > (FIsHuffmanEncoded ? remaining * 8 : FdecisionsLeft / 4)) {
    throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
  }
  auto bitmap = std::make_unique<TkwImageBitmap>(FregionInfo->GetBitmapWidth(), FregionInfo->GetBitmapHeight());
  // Sets whole bytes, eight pixels at a time, to the default value 1.
  if (FdefaultPixel != 0) bitmap->SetByteArray(0xFF);
  Decode(*bitmap);
  // Stored after Decode has returned, so an exception does not leave a half-drawn bitmap here.
  FregionBitmap = std::move(bitmap);
  return FregionBitmap.get();
}

// Does not look for the end of the Huffman data; Decode does so for each strip, and DecodeSymbolID
// whenever it reads bits.
std::int64_t TkwTextRegion::DecodeValue(const TkwHuffmanTable* table, TkwCX* cx) {
  if (FIsHuffmanEncoded) return table->Decode(*FsubInputStream);
  return FiDecoder->Decode(cx);
}

std::int64_t TkwTextRegion::DecodeSymbolID() {
  if (!FIsHuffmanEncoded) return FiDecoder->DecodeIAID(*FcxIAID, FsymbolCodeLength);
  const bool plainBits = FfixedCodeLength || !FsymbolCodeTable;
  // Missing bits read as 1, often a valid code: an instance past the end of the data would be placed.
  if ((!plainBits || FsymbolCodeLength != 0) && FsubInputStream->IsEndOfStream()) {
    throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
  }
  if (plainBits) {
    return FsymbolCodeLength == 0 ? 0 : static_cast<std::uint32_t>(FsubInputStream->ReadBits(FsymbolCodeLength));
  }
  return FsymbolCodeTable->Decode(*FsubInputStream);
}

// Decodes a changed copy of a symbol. The four differences come in the order width, height, x, y,
// followed with Huffman coding by the byte size of the refinement data.
std::unique_ptr<TkwImageBitmap> TkwTextRegion::DecodeRefinement(const TkwImageBitmap& symbol) {
  constexpr std::int64_t kOOB = TkwArithmeticIntegerDecoder::kOOB;
  const std::int64_t rdw = DecodeValue(FrdwTable, FcxIARDW);
  const std::int64_t rdh = DecodeValue(FrdhTable, FcxIARDH);
  const std::int64_t rdx = DecodeValue(FrdxTable, FcxIARDX);
  const std::int64_t rdy = DecodeValue(FrdyTable, FcxIARDY);
  if (rdw == kOOB || rdh == kOOB || rdx == kOOB || rdy == kOOB) throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
  const std::int64_t width = symbol.GetWidth() + rdw;
  const std::int64_t height = symbol.GetHeight() + rdh;
  // Half of the size change goes into the offset. The shift rounds down, unlike a division: a 10
  // by 12 symbol with rdw 3 and rdh -1 becomes 13 by 11, with 1 added to rdx and -1 to rdy.
  const std::int64_t dx = (rdw >> 1) + rdx;
  const std::int64_t dy = (rdh >> 1) + rdy;
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX || dx < INT32_MIN || dx > INT32_MAX ||
      dy < INT32_MIN || dy > INT32_MAX) {
    throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
  }
  // A refinement costs a decision per pixel and gets its decoder handed in, which bounds nothing: a few
  // bytes could otherwise ask for minutes of decoding.
  if (width * height > FdecisionsLeft) throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
  FdecisionsLeft -= width * height;
  if (!FgenericRefinementRegion) FgenericRefinementRegion = std::make_unique<TkwGenericRefinementRegion>(FsubInputStream);
  std::unique_ptr<TkwArithmeticDecoder> huffmanDecoder;
  std::int64_t resume = -1;
  TkwArithmeticDecoder* decoder = FArithmeticDecoder;
  if (FIsHuffmanEncoded) {
    const std::int64_t size = FrsizeTable->Decode(*FsubInputStream);
    if (size == kOOB || size < 0) throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
    FsubInputStream->SkipBits();
    // Measured after the alignment and before the new decoder reads, since the size counts from
    // this byte. The Seek below then goes to the declared end, wherever the decoder stopped.
    resume = FsubInputStream->GetStreamPos() + size;
    huffmanDecoder = std::make_unique<TkwArithmeticDecoder>(*FsubInputStream);
    decoder = huffmanDecoder.get();
  }
  // Vertical comes before horizontal in this call: dy before dx, height before width.
  FgenericRefinementRegion->SetParameters(FCX, decoder, FsbrATX, FsbrATY, false, static_cast<int>(dy),
                                          static_cast<int>(dx), &symbol, static_cast<int>(height),
                                          static_cast<int>(width), Fsbrtemplate);
  FgenericRefinementRegion->GetRegionBitmap();
  auto result = FgenericRefinementRegion->ResetBitmap();
  if (resume >= 0) FsubInputStream->Seek(resume, SeekOrigin::Begin);
  if (!result) throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
  return result;
}

// S runs along the line of text and T across it; transposing swaps their roles for x and y. Both
// are sums of decoded differences, so one value read out of order displaces everything after it.
void TkwTextRegion::Decode(TkwImageBitmap& bitmap) {
  constexpr std::int64_t kOOB = TkwArithmeticIntegerDecoder::kOOB;
  TkwIOStream& io = *FsubInputStream;
  auto needValue = [](std::int64_t v) {
    if (v == kOOB) throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
    return v;
  };
  // The start value is negated: with strips of 4, a 2 gives -8, and a first strip difference of 3
  // then moves T to 4.
  std::int64_t stripT = needValue(DecodeValue(FTable, FcxIADT)) * -FsbStrips;
  std::int64_t firstS = 0;
  std::int64_t instances = 0;
  std::int64_t drawBudget =
      std::max(kMinDrawBudget, static_cast<std::int64_t>(bitmap.GetByteArray().size()) * kMaxDrawPerRegionByte);
  while (instances < FAmountofSymbolsInstances) {
    // Huffman data exhausted: missing bits read as 1 would go on forever.
    if (FIsHuffmanEncoded && io.IsEndOfStream()) throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
    stripT += needValue(DecodeValue(FTable, FcxIADT)) * FsbStrips;
    std::int64_t curS = 0;
    bool first = true;
    for (;;) {
      if (first) {
        // The first S is relative to the first S of the previous strip, not to its last symbol:
        // after a strip starting at 10, a 5 starts the next at 15.
        firstS += needValue(DecodeValue(FfsTable, FcxIAFS));
        curS = firstS;
        first = false;
      } else {
        // Read even after the last announced instance, so the end marker is consumed and a
        // borrowed decoder stands at the value its owner expects next.
        const std::int64_t ids = DecodeValue(FdsTable, FcxIADS);
        if (ids == kOOB) break;
        // Instances beyond the announced count are not placed: a corrupt stream could go on without end.
        if (instances >= FAmountofSymbolsInstances) break;
        curS += ids + FsbdsOffset;
      }
      std::int64_t curT = 0;
      // A strip of height 1 has a single possible T, so nothing is coded for it.
      if (FsbStrips != 1) {
        curT = FIsHuffmanEncoded ? io.ReadBits(FlogSBStrips) : needValue(FiDecoder->Decode(FcxIAIT));
      }
      const std::int64_t t = stripT + curT;
      const std::int64_t id = DecodeSymbolID();
      // Codes can express more numbers than there are symbols: 3 bits with 5 symbols leave 5, 6
      // and 7 without a bitmap. A dictionary passes the count of symbols finished so far, which
      // may be below the final total.
      if (id < 0 || id >= FAmountofSymbols || FSymbols == nullptr ||
          id >= static_cast<std::int64_t>(FSymbols->size()) || (*FSymbols)[static_cast<std::size_t>(id)] == nullptr) {
        throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
      }
      int ri = 0;
      if (FuseRefinement) ri = FIsHuffmanEncoded ? io.ReadBit() : FiDecoder->Decode(FcxIARI) == 1 ? 1 : 0;
      const TkwImageBitmap* symbol = (*FSymbols)[static_cast<std::size_t>(id)];
      // Owns the refined copy until the end of this pass, as symbol just points at it.
      std::unique_ptr<TkwImageBitmap> refined;
      if (ri == 1) {
        refined = DecodeRefinement(*symbol);
        symbol = refined.get();
      }
      const std::int64_t width = symbol->GetWidth();
      const std::int64_t height = symbol->GetHeight();
      const bool right = FreferenceCorner == TkwReferenceCorner::TOPRIGHT || FreferenceCorner == TkwReferenceCorner::BOTTOMRIGHT;
      const bool bottom = FreferenceCorner == TkwReferenceCorner::BOTTOMLEFT || FreferenceCorner == TkwReferenceCorner::BOTTOMRIGHT;
      // With a right-hand corner S must name the last column, so it advances before placing: S 20
      // and width 10 give 29, and x comes back to 20 below.
      if (!FisTransposed && right) curS += width - 1;
      if (FisTransposed && bottom) curS += height - 1;
      std::int64_t x = FisTransposed ? t : curS;
      std::int64_t y = FisTransposed ? curS : t;
      // With a bottom corner the coordinate names the lowest row: 30 and height 12 give a top row
      // of 19.
      if (bottom) y -= height - 1;
      if (right) x -= width - 1;
      // Far outside the region nothing is drawn; the clamp keeps the values in int.
      x = std::clamp<std::int64_t>(x, INT32_MIN / 2, INT32_MAX / 2);
      y = std::clamp<std::int64_t>(y, INT32_MIN / 2, INT32_MAX / 2);
      if (x < bitmap.GetWidth() && y < bitmap.GetHeight() && x + width > 0 && y + height > 0 && drawBudget >= 0) {
        // The cost is height times stride plus one, so 16 rows of 2 bytes cost 48. Once the budget
        // is below 0 nothing more is drawn, but decoding goes on and keeps the stream in step.
        drawBudget -= height * (std::int64_t{symbol->GetRowStride()} + 1);
        if (drawBudget >= 0) bitmap.Blit(*symbol, static_cast<int>(x), static_cast<int>(y), FCombinationOPerator);
      }
      // For the other corners S advances after placing: a symbol of width 10 at 20 leaves S at 29,
      // its last column, and a next difference of 2 with no offset starts at 31.
      if (!FisTransposed && !right) curS += width - 1;
      if (FisTransposed && !bottom) curS += height - 1;
      ++instances;
      // Keeps sums far from overflow whatever the stream says.
      if (curS < -(std::int64_t{1} << 40) || curS > (std::int64_t{1} << 40) || stripT < -(std::int64_t{1} << 40) ||
          stripT > (std::int64_t{1} << 40)) {
        throw TkwJBIG2Exception(kMsgTextRegionCorrupt);
      }
    }
  }
}

}  // namespace kw
