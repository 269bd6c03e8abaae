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
class TkwGenericRegion;
class TkwHuffmanTable;
class TkwIOStream;
class TkwTextRegion;

inline constexpr const char* kMsgSymbolDictionaryCorrupt = "JBIG2 symbol dictionary corrupt";

// A symbol dictionary segment (type 0): new symbols decoded by generic coding, by refining one known
// symbol or by aggregating several, plus the symbols imported from the dictionaries it refers to; exports
// a selection of both. Owns its new symbols, decoders, contexts and tables. A failure while decoding leaves
// the dictionary with nothing to export. Not thread-safe.
class TkwSymbolDictionary : public TkwIDictionary {
 public:
  static constexpr int kContexts = 65536;

  TkwSymbolDictionary();
  ~TkwSymbolDictionary() override;

  // Reads the header and imports the symbols of the referred dictionaries.
  void Init(TkwSegmentHeader& header, TkwIOStream& ioStream) override;
  // Decodes on first call; the same list afterwards.
  const std::vector<TkwImageBitmap*>* GetDictionary() override;

  bool IsHuffmanEncoded() const noexcept { return FIsHuffmanEncoded; }
  bool UsesRefinementAggregation() const noexcept { return FuserefinementAggregation; }
  std::int64_t GetAmountOfExportSymbols() const noexcept { return FAmountOfExportSymbolss; }
  std::int64_t GetAmountOfNewSymbols() const noexcept { return FAmountOfNewSymbolss; }
  std::int64_t GetAmountOfImportedSymbols() const noexcept { return FAmountOfImportedSymbolss; }
  bool IsCodingContextRetained() const noexcept { return FIsCodingContextretained; }
  // The generic and refinement contexts, lent to a later dictionary that uses them.
  TkwCX* GetContexts() const noexcept { return FCX; }

 private:
  void Decode();
  void ReadTables(TkwSegmentHeader& header);
  std::int64_t DecodeValue(const TkwHuffmanTable* table, TkwCX* cx);
  std::unique_ptr<TkwImageBitmap> DecodeRefinedOrAggregate(int width, int height);
  void DecodeCollective(std::int64_t totalWidth, int height, const std::vector<int>& widths);
  void DecodeExports();
  void SpendDecisions(std::int64_t pixels);

  TkwIOStream* FsubInputStream = nullptr;  // not owned
  int Fsdrtemplate = 0;
  int FsdTemplate = 0;
  bool FIsCodingContextretained = false;
  bool FIsCodingContextUsed = false;
  int FsdHuffAggInstanceSelection = 0;
  int FsdHuffBMSizeSelection = 0;
  int FsdHuffDecodeWidthSelection = 0;
  int FsdHuffDecodeHieghtSelection = 0;
  bool FuserefinementAggregation = false;
  bool FIsHuffmanEncoded = false;
  std::vector<std::int8_t> FsdATX;
  std::vector<std::int8_t> FsdATY;
  std::vector<std::int8_t> FsdrATX;
  std::vector<std::int8_t> FsdrATY;
  std::int64_t FAmountOfExportSymbolss = 0;
  std::int64_t FAmountOfNewSymbolss = 0;
  TkwSegmentHeader* FSegmentHdr = nullptr;  // not owned
  std::int64_t FAmountOfImportedSymbolss = 0;
  std::vector<TkwImageBitmap*> FImportSymbols;
  std::int64_t FAmountOfDecodedSymbols = 0;
  std::vector<std::unique_ptr<TkwImageBitmap>> FNewSymbols;
  const TkwHuffmanTable* FdhTable = nullptr;
  const TkwHuffmanTable* FdwTable = nullptr;
  const TkwHuffmanTable* FbmSizeTable = nullptr;
  const TkwHuffmanTable* FaggInstTable = nullptr;
  std::vector<std::unique_ptr<TkwHuffmanTable>> FownedTables;
  bool FDecoded = false;
  std::vector<TkwImageBitmap*> FExportSymbols;
  std::vector<TkwImageBitmap*> FsbSymbols;
  std::unique_ptr<TkwArithmeticDecoder> FArithmeticDecoder;
  std::unique_ptr<TkwArithmeticIntegerDecoder> FiDecoder;
  std::unique_ptr<TkwTextRegion> FTextRegion;
  std::unique_ptr<TkwGenericRegion> FGenericRegion;
  std::unique_ptr<TkwGenericRefinementRegion> FgenericRefinementRegion;
  TkwCX* FCX = nullptr;  // own, or lent by an earlier dictionary
  std::unique_ptr<TkwCX> FownedCX;
  std::unique_ptr<TkwCX> FcxIADH, FcxIADW, FcxIAAI, FcxIAEX, FcxIARDX, FcxIARDY, FcxIADT, FcxIAID;
  int FsbSymCodeLen = 0;
  std::int64_t FdecisionsLeft = 0;  // what the dictionary's data can still decode
};

}  // namespace kw
