#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Strings.h"

namespace kw {

class Stream;

// Splits a PostScript program into tokens the way CMap programs need: comments skipped, "(..)" and "<..>" as
// one token each (white space inside "<..>" dropped), "[" and "]" alone, any other token a byte followed by
// its regular bytes. A token keeps at most 256 bytes; the rest of a longer token is read and dropped. Reads
// the stream (not owned, outliving the tokenizer) through a 1024-byte buffer. Never raises for malformed
// input; read errors of the stream pass through.
class TkwPSTokenizer {
 public:
  explicit TkwPSTokenizer(Stream& stream);

  // False when the stream holds no further token.
  bool GetNextToken(AnsiString& token);

 private:
  static constexpr int kBufferSize = 1024;
  static constexpr std::size_t kMaxTokenLength = 256;

  int PeekByte();
  int ReadByte();
  void Append(AnsiString& token, int byte) const;

  Stream& FStream;
  std::vector<std::uint8_t> FBuffer;
  int FCurrentIndex = kBufferSize + 1;  // next byte in the buffer; past the end so the first read fills it
  int FBufferCount = 0;
  std::int64_t FBufferIndex = 0;  // offset of the buffer's first byte from where reading began
};

// Marks an entry without a text destination, and the number of an entry that has only a text destination
// (one too long for a number).
inline constexpr std::uint32_t kCMapNoText = 0xFFFFFFFFu;
inline constexpr std::uint32_t kCMapNoCode = 0xFFFFFFFFu;

// A range entry: the codes CIDStart..CIDEnd map to Code + (code - CIDStart). Text, when not kCMapNoText,
// is the index of the entry's hexadecimal destination string in its parser.
class TkwCIDRange {
 public:
  TkwCIDRange(std::uint32_t cidStart, std::uint32_t cidEnd, std::uint32_t code,
              std::uint32_t text = kCMapNoText) noexcept
      : FCIDEnd(cidEnd), FCIDStart(cidStart), FCode(code), FText(text) {}
  std::uint32_t GetCIDEnd() const noexcept { return FCIDEnd; }
  std::uint32_t GetCIDStart() const noexcept { return FCIDStart; }
  std::uint32_t GetCode() const noexcept { return FCode; }
  std::uint32_t GetText() const noexcept { return FText; }

 private:
  std::uint32_t FCIDEnd;
  std::uint32_t FCIDStart;
  std::uint32_t FCode;
  std::uint32_t FText;
};

// A single-code entry: the source code held in CID maps to Code (and to the parser's text Text).
class TkwCIDCode {
 public:
  TkwCIDCode(std::uint32_t cid, std::uint32_t code, std::uint32_t text = kCMapNoText) noexcept
      : FCode(code), FCID(cid), FText(text) {}
  std::uint32_t GetCode() const noexcept { return FCode; }
  std::uint32_t GetCID() const noexcept { return FCID; }
  std::uint32_t GetText() const noexcept { return FText; }

 private:
  std::uint32_t FCode;
  std::uint32_t FCID;
  std::uint32_t FText;
};

// A code space range: codes of Length bytes (1 to 4) whose every byte lies between the bytes of Low and High.
struct TkwCodeSpaceRange {
  std::uint8_t Low[4]{};
  std::uint8_t High[4]{};
  int Length = 0;
};

// A CMap program (a CID map or a ToUnicode map) read whole in the constructor: the mapping sections, the code
// space ranges, the name given to usecmap and the keys Registry, Ordering, Supplement and WMode. A malformed
// number ends the reading; what was read before it is kept. Entries are indexed for lookups in logarithmic
// time; as in the program, a later entry wins over an earlier one that holds the same code. The programs that
// usecmap names may be handed to it (SetUsedCMaps); lookups then fall through to them. Immutable once its
// owner has handed those, so it may be read from several threads.
class TkwPDCMapParser {
 public:
  // Reads the program from the stream's current position (the stream is not kept).
  explicit TkwPDCMapParser(Stream& stream);

  // The programs the name given to usecmap leads to, nearest first: a code no entry of this program holds
  // is looked up in them, and so is the code length when this program declares no code space range. Their
  // own used programs are not followed: the list holds the whole chain.
  void SetUsedCMaps(std::vector<std::shared_ptr<const TkwPDCMapParser>> used) { FUsedCMaps = std::move(used); }
  std::size_t GetUsedCMapCount() const noexcept { return FUsedCMaps.size(); }

  // The single-code entries first, then the ranges, then the used programs; -1 when unmapped. A hexadecimal
  // destination counts by its first four digits (one of more than eight in a range: unmapped).
  int MapCode(std::uint32_t code) const;
  // Over this program's range entries only; -1 when no range holds the code.
  int MapRange(std::uint32_t code) const;
  // The whole destination string of a code, as a ToUnicode map gives it: the UTF-16 units of the
  // hexadecimal destination (a range steps its last unit by the code's offset), or the destination
  // number as one character (a pair of surrogates above U+FFFF). False when no entry holds the code.
  bool MapText(std::uint32_t code, std::u16string& text) const;
  // The length in bytes (1 to 4) of the code that starts bytes, by the code space ranges: the range that
  // holds the code, else the shortest range whose first byte matches, else 1. 0 when neither the program nor
  // a used one declares a code space range. Never more than bytes holds (bytes must not be empty).
  int GetCodeLength(std::span<const std::uint8_t> bytes) const;

  const AnsiString& GetOrdering() const noexcept { return FOrdering; }
  const AnsiString& GetRegistry() const noexcept { return FRegistry; }
  const AnsiString& GetSupplement() const noexcept { return FSupplement; }
  int GetWMode() const noexcept { return FWMode; }
  // The name the program hands to usecmap (without "/"), empty when it uses no other CMap.
  const AnsiString& GetUseCMap() const noexcept { return FUseCMap; }

  std::size_t GetCIDRangeCount() const noexcept { return FCIDList.size(); }
  const TkwCIDRange& GetCIDRange(std::size_t index) const { return FCIDList.at(index); }
  std::size_t GetCIDCodeCount() const noexcept { return FCodeList.size(); }
  const TkwCIDCode& GetCIDCode(std::size_t index) const { return FCodeList.at(index); }
  std::size_t GetCodeSpaceCount() const noexcept { return FCodeSpace.size(); }
  const TkwCodeSpaceRange& GetCodeSpace(std::size_t index) const { return FCodeSpace.at(index); }

 private:
  // A run of codes Start..End whose winning range is FCIDList[Range].
  struct TRangeRun {
    std::uint32_t Start;
    std::uint32_t End;
    std::uint32_t Range;
  };

  // The units of a hexadecimal destination of more than four digits, kept in FTexts; kCMapNoText for
  // any other token.
  std::uint32_t AddText(std::string_view token);
  // The winning entries of a code; nullptr when none.
  const TkwCIDCode* FindCode(std::uint32_t code) const;
  const TkwCIDRange* FindRange(std::uint32_t code) const;
  // The program, this one or a used one, whose entries hold code; nullptr when none does.
  const TkwPDCMapParser* Holder(std::uint32_t code) const;
  int MapOwnCode(std::uint32_t code) const;
  bool MapOwnText(std::uint32_t code, std::u16string& text) const;
  int GetOwnCodeLength(std::span<const std::uint8_t> bytes) const;
  bool ReadRanges(TkwPSTokenizer& tokenizer, const char* endToken);
  bool ReadCodes(TkwPSTokenizer& tokenizer, const char* endToken);
  bool ReadCodeSpace(TkwPSTokenizer& tokenizer);
  void BuildIndex();

  AnsiString FOrdering;
  AnsiString FRegistry;
  AnsiString FSupplement;
  AnsiString FUseCMap;
  int FWMode = 0;
  std::vector<TkwCIDRange> FCIDList;
  std::vector<TkwCIDCode> FCodeList;
  std::vector<TkwCodeSpaceRange> FCodeSpace;
  std::vector<std::u16string> FTexts;
  std::vector<TkwCIDCode> FCodeIndex;  // by source code, one per code: the last entry
  std::vector<TRangeRun> FRangeIndex;  // disjoint, ascending
  std::vector<std::shared_ptr<const TkwPDCMapParser>> FUsedCMaps;
};

}  // namespace kw
