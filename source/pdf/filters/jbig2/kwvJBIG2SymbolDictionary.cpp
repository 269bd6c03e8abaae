/*
 * Turns a symbol dictionary segment into a list of bitmap pointers that text regions and later
 * dictionaries index by number. Init reads the segment header, gathers imported symbols and tables
 * from the referred segments and leaves the stream at the coded data, where Decode starts when
 * GetDictionary first asks. Decode works through height classes, and DecodeExports then selects
 * from FsbSymbols, the shared numbering with imported symbols first and new ones after them in
 * decoding order. Huffman and arithmetic coding share this path and part only where values or
 * bitmaps are read.
 */
#include "kwvJBIG2SymbolDictionary.h"

#include <algorithm>

#include "kwvJBIG2Arithmetic.h"
#include "kwvJBIG2GenericRefinementRegion.h"
#include "kwvJBIG2GenericRegion.h"
#include "kwvJBIG2Huffman.h"
#include "kwvJBIG2IOStream.h"
#include "kwvJBIG2TextRegion.h"

namespace kw {

namespace {

constexpr int kIntegerContexts = 512;
constexpr std::int64_t kOOB = TkwArithmeticIntegerDecoder::kOOB;

[[noreturn]] void Corrupt() { throw TkwJBIG2Exception(kMsgSymbolDictionaryCorrupt); }

// For values where the out-of-band marker is not allowed: it is turned into an exception before it
// can enter a sum. Code that accepts the marker as an end sign compares with kOOB itself.
std::int64_t Need(std::int64_t value) {
  if (value == kOOB) Corrupt();
  return value;
}

// Pairs are stored interleaved as x, y and are signed offsets, so a byte 0xFF becomes -1. The y
// values replace whatever the output vector held.
std::vector<std::int8_t> ReadPairs(TkwIOStream& io, int count, std::vector<std::int8_t>& y) {
  std::vector<std::int8_t> x;
  y.clear();
  for (int i = 0; i < count; ++i) {
    x.push_back(static_cast<std::int8_t>(io.Read()));
    y.push_back(static_cast<std::int8_t>(io.Read()));
  }
  return x;
}

}  // namespace

TkwSymbolDictionary::TkwSymbolDictionary() = default;

TkwSymbolDictionary::~TkwSymbolDictionary() = default;

void TkwSymbolDictionary::Init(TkwSegmentHeader& header, TkwIOStream& ioStream) {
  FSegmentHdr = &header;
  FsubInputStream = &ioStream;
  // The cast drops any sign extension, so the shifts see just 16 bits. For example 0x1802 gives
  // Fsdrtemplate 1, FsdTemplate 2, refinement on and arithmetic coding.
  const int flags = static_cast<std::uint16_t>(ioStream.ReadInt16());
  Fsdrtemplate = (flags >> 12) & 1;
  FsdTemplate = (flags >> 10) & 3;
  FIsCodingContextretained = (flags & 0x200) != 0;
  FIsCodingContextUsed = (flags & 0x100) != 0;
  FsdHuffAggInstanceSelection = (flags >> 7) & 1;
  FsdHuffBMSizeSelection = (flags >> 6) & 1;
  FsdHuffDecodeWidthSelection = (flags >> 4) & 3;
  FsdHuffDecodeHieghtSelection = (flags >> 2) & 3;
  FuserefinementAggregation = (flags & 2) != 0;
  FIsHuffmanEncoded = (flags & 1) != 0;
  // The number of pairs depends on the flags just read: four for template 0, one for the others,
  // none with Huffman coding. A wrong number here would shift both symbol counts that follow.
  if (!FIsHuffmanEncoded) FsdATX = ReadPairs(ioStream, FsdTemplate == 0 ? 4 : 1, FsdATY);
  if (FuserefinementAggregation && Fsdrtemplate == 0) FsdrATX = ReadPairs(ioStream, 2, FsdrATY);
  // Going through uint32_t keeps counts of 2^31 and more positive in the 64-bit fields.
  FAmountOfExportSymbolss = static_cast<std::uint32_t>(ioStream.ReadInt32());
  FAmountOfNewSymbolss = static_cast<std::uint32_t>(ioStream.ReadInt32());
  if (FIsHuffmanEncoded) FsdTemplate = 0;
  // Context reuse is meaningless only for collective Huffman bitmaps; arithmetic generic symbols do share contexts.
  if (FIsHuffmanEncoded && !FuserefinementAggregation) FIsCodingContextretained = FIsCodingContextUsed = false;
  if (!FIsHuffmanEncoded) FsdHuffBMSizeSelection = FsdHuffDecodeWidthSelection = FsdHuffDecodeHieghtSelection = 0;
  if (!FIsHuffmanEncoded && !FuserefinementAggregation) FsdHuffAggInstanceSelection = 0;
  FImportSymbols.clear();
  TkwSymbolDictionary* last = nullptr;
  // Imported symbols keep the order of the referred segments, because symbol numbers in the coded
  // data count through them in that order. The pointers remain owned by the referred dictionaries,
  // which must outlive this one.
  for (TkwSegmentHeader* referred : header.GetRTSegments()) {
    if (referred == nullptr || referred->GetSegmentType() != 0) continue;
    auto* dictionary = dynamic_cast<TkwSymbolDictionary*>(referred->GetSegmentData());
    if (dictionary == nullptr) continue;
    last = dictionary;
    // This call also makes the referred dictionary decode itself, so the contexts taken from the
    // last one below are in their final state.
    const std::vector<TkwImageBitmap*>* symbols = dictionary->GetDictionary();
    if (symbols != nullptr) FImportSymbols.insert(FImportSymbols.end(), symbols->begin(), symbols->end());
  }
  FAmountOfImportedSymbolss = static_cast<std::int64_t>(FImportSymbols.size());
  // A copy: several dictionaries may start from the state one dictionary ended with.
  FownedCX.reset();
  FCX = nullptr;
  if (FIsCodingContextUsed && last != nullptr && last->IsCodingContextRetained() && last->GetContexts() != nullptr) {
    FownedCX = std::make_unique<TkwCX>(*last->GetContexts());
    FCX = FownedCX.get();
  }
  // Needs the selection fields in their final form, so it runs after the clearing above.
  ReadTables(header);
  FDecoded = false;
}

// Custom tables are used up in a fixed order: height, width, bitmap size, aggregate count.
// Reordering the assignments at the end would hand the wrong table to a field as soon as two of
// them are custom.
void TkwSymbolDictionary::ReadTables(TkwSegmentHeader& header) {
  FownedTables.clear();
  FdhTable = FdwTable = FbmSizeTable = FaggInstTable = nullptr;
  std::vector<TkwTable*> custom;
  for (TkwSegmentHeader* referred : header.GetRTSegments()) {
    if (referred == nullptr || referred->GetSegmentType() != 53) continue;
    if (auto* table = dynamic_cast<TkwTable*>(referred->GetSegmentData())) custom.push_back(table);
  }
  std::size_t next = 0;
  // Each call takes the next referred table and keeps the built decoder table in FownedTables. The
  // raw pointer stays valid when that vector grows, since the vector holds pointers to the tables.
  auto nextCustom = [&]() -> const TkwHuffmanTable* {
    if (next >= custom.size()) Corrupt();
    FownedTables.push_back(std::make_unique<TkwEncodedTable>(*custom[next++]));
    return FownedTables.back().get();
  };
  if (FIsHuffmanEncoded) {
    if (FsdHuffDecodeHieghtSelection == 2 || FsdHuffDecodeWidthSelection == 2) Corrupt();
    // Selections 0 and 1 map to standard tables 4 and 5 for heights, and to 2 and 3 for widths; 3
    // means custom, and 2 was rejected above.
    FdhTable = FsdHuffDecodeHieghtSelection == 3 ? nextCustom() : &TkwStandardTables::GetTable(4 + FsdHuffDecodeHieghtSelection);
    FdwTable = FsdHuffDecodeWidthSelection == 3 ? nextCustom() : &TkwStandardTables::GetTable(2 + FsdHuffDecodeWidthSelection);
    FbmSizeTable = FsdHuffBMSizeSelection == 1 ? nextCustom() : &TkwStandardTables::GetTable(1);
    FaggInstTable = FsdHuffAggInstanceSelection == 1 ? nextCustom() : &TkwStandardTables::GetTable(1);
  }
}

const std::vector<TkwImageBitmap*>* TkwSymbolDictionary::GetDictionary() {
  if (!FDecoded) {
    // Set before decoding, so a failed attempt is not repeated on a stream that has already moved
    // on; later calls get the emptied list.
    FDecoded = true;
    try {
      Decode();
    } catch (const Exception&) {
      FExportSymbols.clear();
    }
  }
  return &FExportSymbols;
}

// Callers pass both the table and the context, and the coding in use decides which one counts. The
// other may be null: tables are not set for arithmetic coding, integer contexts are not made for
// Huffman.
std::int64_t TkwSymbolDictionary::DecodeValue(const TkwHuffmanTable* table, TkwCX* cx) {
  if (FIsHuffmanEncoded) {
    // Missing bits read as 1: at the end of the data a table could answer forever.
    if (FsubInputStream->IsEndOfStream()) Corrupt();
    return table->Decode(*FsubInputStream);
  }
  return FiDecoder->Decode(cx);
}

void TkwSymbolDictionary::Decode() {
  if (FsubInputStream == nullptr) return;
  TkwIOStream& io = *FsubInputStream;
  const std::int64_t total = FAmountOfImportedSymbolss + FAmountOfNewSymbolss;
  // Every new symbol costs at least one decision (arithmetic) or one bit (Huffman) of the data.
  const std::int64_t remaining = std::max<std::int64_t>(io.GetLength() - io.GetStreamPos(), 0);
  // With 10 bytes left, Huffman data can announce at most 80 new symbols. The check comes before
  // anything is allocated from the counts.
  const std::int64_t budget = FIsHuffmanEncoded ? remaining * 8 : (remaining + 4) * kMaxDecisionsPerByte;
  if (FAmountOfNewSymbolss > budget) Corrupt();
  // Set for Huffman coding too, because refined symbols are arithmetic coded there as well.
  FdecisionsLeft = (remaining + 4) * kMaxDecisionsPerByte;
  if (FuserefinementAggregation) {
    // The length comes from the final total, not from the symbols known so far, so it stays the
    // same for the whole dictionary: 5 symbols need 3 bits. Huffman coding spends at least one bit
    // even where a single symbol would need none.
    FsbSymCodeLen = CeilLog2(total);
    if (FIsHuffmanEncoded) FsbSymCodeLen = std::max(FsbSymCodeLen, 1);
    // Keeps the shift that sizes FcxIAID within int.
    if (FsbSymCodeLen > 30) Corrupt();
  }
  if (FCX == nullptr) {
    FownedCX = std::make_unique<TkwCX>(kContexts, 0);
    FCX = FownedCX.get();
  }
  if (!FIsHuffmanEncoded) {
    // Integer contexts start afresh in each decode, even when the bitmap contexts in FCX were
    // taken over from another dictionary.
    for (auto* cx : {&FcxIADH, &FcxIADW, &FcxIAAI, &FcxIAEX, &FcxIARDX, &FcxIARDY, &FcxIADT}) {
      *cx = std::make_unique<TkwCX>(kIntegerContexts, 1);
    }
    if (FuserefinementAggregation) FcxIAID = std::make_unique<TkwCX>(1 << FsbSymCodeLen, 0);
    // One arithmetic decoder runs through the whole dictionary, sizes, bitmaps and export runs
    // alike, so each value must be read in stream order.
    FArithmeticDecoder = std::make_unique<TkwArithmeticDecoder>(io);
    FiDecoder = std::make_unique<TkwArithmeticIntegerDecoder>(*FArithmeticDecoder);
  }
  FsbSymbols = FImportSymbols;
  FNewSymbols.clear();
  std::int64_t heightClass = 0;
  FAmountOfDecodedSymbols = 0;
  while (FAmountOfDecodedSymbols < FAmountOfNewSymbolss) {
    // Heights are coded as differences: 10 followed by 3 gives classes of height 10 and 13.
    heightClass += Need(DecodeValue(FdhTable, FcxIADH.get()));
    if (heightClass < 0 || heightClass > INT32_MAX) Corrupt();
    // Widths are differences too, but start again from 0 in each class: 8, 2, -1 gives widths 8,
    // 10, 9 and a total of 27.
    std::int64_t symbolWidth = 0;
    std::int64_t totalWidth = 0;
    std::vector<int> widths;
    const std::int64_t firstOfClass = FAmountOfDecodedSymbols;
    for (;;) {
      const std::int64_t dw = DecodeValue(FdwTable, FcxIADW.get());
      // Here the out-of-band marker is legal and ends the height class.
      if (dw == kOOB) break;
      // More symbols than announced: the counts are corrupt.
      if (FAmountOfDecodedSymbols >= FAmountOfNewSymbolss) Corrupt();
      symbolWidth += dw;
      totalWidth += symbolWidth;
      if (symbolWidth < 0 || symbolWidth > INT32_MAX || totalWidth > INT32_MAX) Corrupt();
      if (FIsHuffmanEncoded && !FuserefinementAggregation) {
        // Just the width is known at this point; the pixels of the whole class follow as one
        // bitmap after the end marker.
        widths.push_back(static_cast<int>(symbolWidth));
      } else {
        std::unique_ptr<TkwImageBitmap> symbol;
        if (FuserefinementAggregation) {
          symbol = DecodeRefinedOrAggregate(static_cast<int>(symbolWidth), static_cast<int>(heightClass));
        } else {
          // Both factors are at most INT32_MAX, so the product fits in 64 bits.
          SpendDecisions(symbolWidth * heightClass);
          if (!FGenericRegion) FGenericRegion = std::make_unique<TkwGenericRegion>(FsubInputStream);
          FGenericRegion->SetParameters(false, FsdTemplate, false, FsdATX, FsdATY, static_cast<int>(heightClass),
                                        static_cast<int>(symbolWidth), FArithmeticDecoder.get(), FCX);
          FGenericRegion->GetRegionBitmap();
          symbol = FGenericRegion->ResetBitmap();
        }
        if (!symbol) Corrupt();
        // The raw pointer must be taken before the move, which empties symbol. FNewSymbols owns
        // the bitmap, FsbSymbols just numbers it.
        FsbSymbols.push_back(symbol.get());
        FNewSymbols.push_back(std::move(symbol));
      }
      // Counted after decoding, so a refined or aggregated symbol can refer to earlier symbols but
      // not to itself.
      ++FAmountOfDecodedSymbols;
    }
    // A height class without symbols makes no progress: on corrupt counts the loop would never end.
    if (FAmountOfDecodedSymbols == firstOfClass) Corrupt();
    if (FIsHuffmanEncoded && !FuserefinementAggregation) DecodeCollective(totalWidth, static_cast<int>(heightClass), widths);
  }
  DecodeExports();
}

void TkwSymbolDictionary::SpendDecisions(std::int64_t pixels) {
  // Generic and refined symbols cost a decision per pixel and get a decoder handed in, which bounds
  // nothing: a few bytes could otherwise ask for minutes of decoding.
  if (pixels > FdecisionsLeft) Corrupt();
  FdecisionsLeft -= pixels;
}

// Reads one bitmap holding the symbols of a height class side by side and cuts it into columns. A
// size of 0 means plain uncompressed rows; otherwise bmSize bytes of compressed data follow.
void TkwSymbolDictionary::DecodeCollective(std::int64_t totalWidth, int height, const std::vector<int>& widths) {
  TkwIOStream& io = *FsubInputStream;
  const std::int64_t bmSize = Need(FbmSizeTable->Decode(io));
  if (bmSize < 0) Corrupt();
  // The bitmap data starts on a byte boundary, after the bits of the size code.
  io.SkipBits();
  std::unique_ptr<TkwImageBitmap> collective;
  if (bmSize == 0) {
    collective = std::make_unique<TkwImageBitmap>(static_cast<int>(totalWidth), height);
    // Rows are padded to whole bytes: a total width of 27 takes 4. The target offset uses the
    // bitmap's own stride, which need not equal this.
    const std::int64_t rowBytes = (totalWidth + 7) / 8;
    std::vector<std::uint8_t>& bytes = collective->GetByteArray();
    for (int y = 0; y < height; ++y) {
      for (std::int64_t i = 0; i < rowBytes; ++i) {
        const int value = io.Read();
        if (value < 0) Corrupt();
        bytes[static_cast<std::size_t>(y * std::int64_t{collective->GetRowStride()} + i)] = static_cast<std::uint8_t>(value);
      }
    }
  } else {
    const std::int64_t start = io.GetStreamPos();
    TkwGenericRegion region(FsubInputStream);
    region.SetParameters(true, start, bmSize, height, static_cast<int>(totalWidth));
    region.GetRegionBitmap();
    collective = region.ResetBitmap();
    // Continues after the declared size, however many bytes the region decoder consumed.
    io.Seek(start + bmSize, SeekOrigin::Begin);
    if (!collective) Corrupt();
  }
  int left = 0;
  for (int width : widths) {
    // Widths 8, 10, 9 cut the columns 0 to 8, 8 to 18 and 18 to 27, the right edge being excluded.
    auto symbol = collective->GetRegionOfInterest(TRect{left, 0, left + width, height});
    left += width;
    FsbSymbols.push_back(symbol.get());
    FNewSymbols.push_back(std::move(symbol));
  }
}

// One instance means a single known symbol is refined directly; more are drawn together by a text
// region that reads the same stream and refers to the same symbol numbers.
std::unique_ptr<TkwImageBitmap> TkwSymbolDictionary::DecodeRefinedOrAggregate(int width, int height) {
  TkwIOStream& io = *FsubInputStream;
  const std::int64_t instances = Need(DecodeValue(FaggInstTable, FcxIAAI.get()));
  const std::int64_t symbols = FAmountOfImportedSymbolss + FAmountOfDecodedSymbols;
  if (instances == 1) {
    std::int64_t id = 0;
    std::int64_t rdx = 0;
    std::int64_t rdy = 0;
    std::unique_ptr<TkwArithmeticDecoder> huffmanDecoder;
    TkwArithmeticDecoder* decoder = FArithmeticDecoder.get();
    std::int64_t resume = -1;
    if (FIsHuffmanEncoded) {
      // A failed read of -1 becomes 4294967295 through the cast and is then refused by the range
      // check below.
      id = static_cast<std::uint32_t>(io.ReadBits(FsbSymCodeLen));
      rdx = Need(TkwStandardTables::GetTable(15).Decode(io));
      rdy = Need(TkwStandardTables::GetTable(15).Decode(io));
      const std::int64_t size = Need(TkwStandardTables::GetTable(1).Decode(io));
      io.SkipBits();
      // The size counts from the byte boundary, so the position is taken after SkipBits and before
      // the new decoder starts reading. The Seek below returns to this end wherever that decoder
      // stopped.
      resume = io.GetStreamPos() + size;
      huffmanDecoder = std::make_unique<TkwArithmeticDecoder>(io);
      decoder = huffmanDecoder.get();
    } else {
      id = FiDecoder->DecodeIAID(*FcxIAID, FsbSymCodeLen);
      rdx = Need(FiDecoder->Decode(FcxIARDX.get()));
      rdy = Need(FiDecoder->Decode(FcxIARDY.get()));
    }
    if (id < 0 || id >= symbols || rdx < INT32_MIN || rdx > INT32_MAX || rdy < INT32_MIN || rdy > INT32_MAX) Corrupt();
    SpendDecisions(std::int64_t{width} * height);
    if (!FgenericRefinementRegion) FgenericRefinementRegion = std::make_unique<TkwGenericRefinementRegion>(FsubInputStream);
    // The argument order is vertical before horizontal: rdy before rdx, height before width.
    FgenericRefinementRegion->SetParameters(FCX, decoder, FsdrATX, FsdrATY, false, static_cast<int>(rdy),
                                            static_cast<int>(rdx), FsbSymbols[static_cast<std::size_t>(id)], height,
                                            width, Fsdrtemplate);
    FgenericRefinementRegion->GetRegionBitmap();
    auto result = FgenericRefinementRegion->ResetBitmap();
    if (resume >= 0) io.Seek(resume, SeekOrigin::Begin);
    return result;
  }
  if (instances < 1) Corrupt();
  if (!FTextRegion) {
    // Kept for all aggregate symbols, so contexts go on adapting from one to the next. Those
    // passed as null are made by the text region itself; the ID and offset contexts are shared
    // with the single refinement above.
    FTextRegion = std::make_unique<TkwTextRegion>(FsubInputStream);
    FTextRegion->SetContexts(FCX, FcxIADT.get(), nullptr, nullptr, nullptr, FcxIAID.get(), nullptr, nullptr,
                             FcxIARDX.get(), FcxIARDY.get());
  }
  FTextRegion->SetParameters(FArithmeticDecoder.get(), FiDecoder.get(), FsbSymCodeLen, &FsbSymbols, symbols, FsdrATX,
                             FsdrATY, Fsdrtemplate, 0, TkwReferenceCorner::TOPLEFT, false, FCombinationOPerator::OROP,
                             0, 1, instances, height, width, true, FIsHuffmanEncoded);
  FTextRegion->GetRegionBitmap();
  return FTextRegion->ResetBitmap();
}

// Run lengths alternate between skipped and exported symbols, starting with skipped. With 5
// symbols, runs 2 and 3 export numbers 2, 3 and 4.
void TkwSymbolDictionary::DecodeExports() {
  const std::int64_t total = FAmountOfImportedSymbolss + FAmountOfDecodedSymbols;
  std::vector<bool> flags;
  flags.reserve(static_cast<std::size_t>(total));
  bool exported = false;
  // Runs of length 0 add nothing: without a cap corrupt data could loop here for ever.
  std::int64_t runs = 0;
  while (static_cast<std::int64_t>(flags.size()) < total) {
    if (++runs > 2 * total + 2) Corrupt();
    const std::int64_t run = Need(DecodeValue(&TkwStandardTables::GetTable(1), FcxIAEX.get()));
    if (run < 0) Corrupt();
    // A run reaching past the last symbol is cut to fit, not refused.
    const std::int64_t take = std::min(run, total - static_cast<std::int64_t>(flags.size()));
    flags.insert(flags.end(), static_cast<std::size_t>(take), exported);
    exported = !exported;
  }
  FExportSymbols.clear();
  for (std::int64_t i = 0; i < total; ++i) {
    if (flags[static_cast<std::size_t>(i)]) FExportSymbols.push_back(FsbSymbols[static_cast<std::size_t>(i)]);
  }
}

}  // namespace kw
