#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kwvJBIG2Segments.h"

namespace kw {

class TkwArithmeticDecoder;
class TkwArithmeticIntegerDecoder;
class TkwCX;
class TkwGenericRefinementRegion;
class TkwHuffmanTable;
class TkwIOStream;

inline constexpr const char* kMsgTextRegionCorrupt = "JBIG2 text region corrupt";

enum class TkwReferenceCorner : std::uint8_t { BOTTOMLEFT = 0, TOPLEFT = 1, BOTTOMRIGHT = 2, TOPRIGHT = 3 };

// A text region (types 4, 6, 7): instances of symbols placed along strips, optionally refined; also the
// aggregation step of a symbol dictionary, which hands in every parameter with SetParameters and lends its
// decoders and contexts with SetContexts. Owns its bitmap until ResetBitmap, its tables and whatever it made
// itself; never the symbols, the decoders or contexts handed in, nor the stream. A symbol ID beyond the
// symbol list and corrupt symbol ID tables raise TkwJBIG2Exception (kMsgTextRegionCorrupt). Not thread-safe.
class TkwTextRegion : public TkwIRegion {
 public:
  TkwTextRegion();
  explicit TkwTextRegion(TkwIOStream* subInputStream);
  ~TkwTextRegion() override;

  // Reads the region information, flags, tables and symbol list; the coded data follow.
  void Init(TkwSegmentHeader& header, TkwIOStream& ioStream) override;
  // Decodes a new bitmap from the current data position on each call.
  TkwImageBitmap* GetRegionBitmap() override;
  TkwRegionSegmentInformation* GetRegionInfo() override { return FregionInfo.get(); }
  [[nodiscard]] std::unique_ptr<TkwImageBitmap> ResetBitmap() noexcept;

  // Any argument may be nullptr: the region then makes its own set.
  void SetContexts(TkwCX* cx, TkwCX* cxIADT, TkwCX* cxIAFS, TkwCX* cxIADS, TkwCX* cxIAIT, TkwCX* cxIAID,
                   TkwCX* cxIARDW, TkwCX* cxIARDH, TkwCX* cxIARDX, TkwCX* cxIARDY);
  // The aggregation form: Huffman tables are the fixed ones (FS B.6, DS B.8, DT B.11, refinement B.15,
  // RSIZE B.1) and symbol IDs are symbolCodeLength bits with Huffman coding.
  void SetParameters(TkwArithmeticDecoder* arithmeticDecoder, TkwArithmeticIntegerDecoder* iDecoder,
                     int symbolCodeLength, const std::vector<TkwImageBitmap*>* symbols, std::int64_t amountOfSymbols,
                     std::vector<std::int8_t> sbrAtX, std::vector<std::int8_t> sbrAtY, int sbrTemplate,
                     int sbdsOffset, TkwReferenceCorner referenceCorner, bool isTransposed,
                     kw::FCombinationOPerator combinationOperator, int defaultPixel, int sbStrips,
                     std::int64_t amountOfInstances, int height, int width, bool useRefinement, bool isHuffmanEncoded);

  bool IsHuffmanEncoded() const noexcept { return FIsHuffmanEncoded; }
  bool UsesRefinement() const noexcept { return FuseRefinement; }
  int GetSbStrips() const noexcept { return FsbStrips; }
  int GetSbdsOffset() const noexcept { return FsbdsOffset; }
  TkwReferenceCorner GetReferenceCorner() const noexcept { return FreferenceCorner; }
  bool IsTransposed() const noexcept { return FisTransposed; }
  kw::FCombinationOPerator GetCombinationOperator() const noexcept { return FCombinationOPerator; }
  std::int64_t GetAmountOfSymbols() const noexcept { return FAmountofSymbols; }
  int GetSymbolCodeLength() const noexcept { return FsymbolCodeLength; }
  std::int64_t GetAmountOfInstances() const noexcept { return FAmountofSymbolsInstances; }
  // Lengths of the symbol ID codes, one per symbol (0: no code); Huffman regions only.
  const std::vector<int>& GetSymbolCodeLengths() const noexcept { return FsymbolCodeLengths; }

  // Reads the symbol ID table for amountOfSymbols symbols at the reader's position; answers the code lengths.
  static std::vector<int> ReadSymbolCodeLengths(TkwIOStream& io, std::int64_t amountOfSymbols);

 private:
  void ReadHuffmanTables();
  void Decode(TkwImageBitmap& bitmap);
  std::int64_t DecodeValue(const TkwHuffmanTable* table, TkwCX* cx);
  std::int64_t DecodeSymbolID();
  std::unique_ptr<TkwImageBitmap> DecodeRefinement(const TkwImageBitmap& symbol);
  void MakeMissingContexts();

  TkwIOStream* FsubInputStream = nullptr;  // not owned
  std::unique_ptr<TkwRegionSegmentInformation> FregionInfo;
  TkwSegmentHeader* FSegmentHdr = nullptr;  // not owned
  std::vector<TkwImageBitmap*> FownSymbols;  // collected by Init
  const std::vector<TkwImageBitmap*>* FSymbols = nullptr;
  std::int64_t FAmountofSymbols = 0;
  std::int64_t FAmountofSymbolsInstances = 0;
  int FsymbolCodeLength = 0;
  TkwArithmeticDecoder* FArithmeticDecoder = nullptr;
  std::unique_ptr<TkwArithmeticDecoder> FownedArithmeticDecoder;
  TkwArithmeticIntegerDecoder* FiDecoder = nullptr;
  std::unique_ptr<TkwArithmeticIntegerDecoder> FownedIDecoder;
  std::unique_ptr<TkwGenericRefinementRegion> FgenericRefinementRegion;
  std::unique_ptr<TkwImageBitmap> FregionBitmap;
  int Fsbrtemplate = 0;
  int FsbdsOffset = 0;
  int FdefaultPixel = 0;
  kw::FCombinationOPerator FCombinationOPerator = kw::FCombinationOPerator::OROP;
  bool FisTransposed = false;
  TkwReferenceCorner FreferenceCorner = TkwReferenceCorner::TOPLEFT;
  int FlogSBStrips = 0;
  bool FuseRefinement = false;
  bool FIsHuffmanEncoded = false;
  bool FfixedCodeLength = false;  // aggregation: symbol IDs are plain bits
  int FsbHuffRSize = 0, FsbHuffRDY = 0, FsbHuffRDX = 0, FsbHuffRDHeight = 0, FsbHuffRDWidth = 0;
  int FsbHuffDT = 0, FsbHuffDS = 0, FsbHuffFS = 0;
  TkwCX* FcxIADT = nullptr;
  TkwCX* FcxIAFS = nullptr;
  TkwCX* FcxIADS = nullptr;
  TkwCX* FcxIAIT = nullptr;
  TkwCX* FcxIARI = nullptr;
  TkwCX* FcxIARDW = nullptr;
  TkwCX* FcxIARDH = nullptr;
  TkwCX* FcxIAID = nullptr;
  TkwCX* FcxIARDX = nullptr;
  TkwCX* FcxIARDY = nullptr;
  TkwCX* FCX = nullptr;
  std::vector<std::unique_ptr<TkwCX>> FownedContexts;
  std::vector<std::int8_t> FsbrATX;
  std::vector<std::int8_t> FsbrATY;
  std::vector<int> FsymbolCodeLengths;
  std::unique_ptr<TkwHuffmanTable> FsymbolCodeTable;
  int FsbStrips = 1;
  // Tables in use (standard or owned below).
  const TkwHuffmanTable* FfsTable = nullptr;
  const TkwHuffmanTable* FdsTable = nullptr;
  const TkwHuffmanTable* FTable = nullptr;
  const TkwHuffmanTable* FrdwTable = nullptr;
  const TkwHuffmanTable* FrdhTable = nullptr;
  const TkwHuffmanTable* FrdxTable = nullptr;
  const TkwHuffmanTable* FrdyTable = nullptr;
  const TkwHuffmanTable* FrsizeTable = nullptr;
  std::vector<std::unique_ptr<TkwHuffmanTable>> FownedTables;
  std::int64_t FdecisionsLeft = 0;  // what the region's data can still decode
};

// The smallest number of bits that can tell count values apart (0 for 0 or 1 value).
int CeilLog2(std::int64_t count) noexcept;

}  // namespace kw
