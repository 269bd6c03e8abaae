#pragma once

// The CFF container: header, INDEXes, DICTs with their operator registry, and the parsed form of one font
// of a set (TkwCFFDataLayout). INDEX offsets are checked against the bytes that remain before anything is
// allocated; malformed structures raise EArgumentOutOfRangeException.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kwvTavuByteReaders.h"
#include "kwvType1CFFCharsets.h"
#include "kwvType1Glyphs.h"

namespace kw {

class TkwCFFHeader {
 public:
  int GetMajor() const noexcept { return FMajor; }
  int GetMinor() const noexcept { return FMinor; }
  int GetHdrSize() const noexcept { return FHdrsize; }
  int GetOffSize() const noexcept { return FOffsize; }

 private:
  friend class TkwCFFHeaderAndIndexReader;
  int FMinor = 0;
  int FMajor = 0;
  int FHdrsize = 0;
  int FOffsize = 0;
};

// An INDEX: count objects stored back to back, addressed through count + 1 offsets counted from 1.
class TkwCFFIndex {
 public:
  int GetCount() const noexcept { return Fcount; }
  int GetOffSize() const noexcept { return FOffsize; }
  std::size_t GetDataSize() const noexcept { return Fdata.size(); }
  // Object i; an index outside 0..count-1 raises EArgumentOutOfRangeException.
  std::span<const std::uint8_t> GetObject(int i) const;
  TkwByteArray GetBytes(int i) const;
  // Every object, in order.
  TkwSubrList GetObjects() const;

 private:
  friend class TkwCFFHeaderAndIndexReader;
  int Fcount = 0;
  int FOffsize = 0;
  std::vector<std::uint32_t> Foffset{1};
  TkwByteArray Fdata;
};

// A DICT operator and, through its static members, the registry of the known ones. One-byte operators
// are keyed by their byte; 12 b by the digits "12" followed by those of b (120 + b below 10, else 1200 + b).
class TkwCFFCommands {
 public:
  constexpr TkwCFFCommands(int key, std::string_view name) noexcept : FCommandValue(key), FCommandName(name) {}
  int GetCommandValue() const noexcept { return FCommandValue; }
  std::string_view GetCommandName() const noexcept { return FCommandName; }

  static int TwoByteKey(int second) noexcept { return second < 10 ? 120 + second : 1200 + second; }
  // The registered operator, or null.
  static const TkwCFFCommands* GetOperator(int key) noexcept;
  static const TkwCFFCommands* GetOperator(std::string_view name) noexcept;

 private:
  int FCommandValue;
  std::string_view FCommandName;
};

// One DICT entry: its operands (doubles, so offsets stay exact) and its operator, null when unregistered.
class TkwCFFDictEntry {
 public:
  // The i-th operand; a missing one raises EArgumentOutOfRangeException.
  double GetOperand(int i) const;
  bool GetBooleanOperand(int i) const { return GetOperand(i) != 0; }
  const std::vector<double>& GetOperands() const noexcept { return FOperands; }
  const TkwCFFCommands* GetOperator() const noexcept { return FOperators; }

 private:
  friend class TkwCFFHeaderAndIndexReader;
  std::vector<double> FOperands;
  const TkwCFFCommands* FOperators = nullptr;
};

// One parsed DICT; lookups answer the last entry of an operator, or null.
class TkwCFFData {
 public:
  const TkwCFFDictEntry* GetEntry(std::string_view name) const noexcept;
  const TkwCFFDictEntry* GetEntry(int valueKey) const noexcept;
  const std::vector<TkwCFFDictEntry>& GetEntries() const noexcept { return FDictEntries; }

 private:
  friend class TkwCFFHeaderAndIndexReader;
  std::vector<TkwCFFDictEntry> FDictEntries;
};

// The reading operations of the container; stateless.
class TkwCFFHeaderAndIndexReader {
 public:
  static TkwCFFHeader ReadHeader(TkwByteArrayReader& input);
  // Leaves the reader just after the INDEX. Offsets that run backwards or past the data, or data that the
  // bytes left cannot hold, raise EArgumentOutOfRangeException.
  static TkwCFFIndex ReadIndexData(TkwByteArrayReader& input);
  static TkwCFFData ReadDictData(std::span<const std::uint8_t> dict);
  // The next entry, or nothing when the DICT ends before an operator.
  static std::optional<TkwCFFDictEntry> ReadEntry(TkwByteArrayReader& input);
  // The operand that b0 starts (28, 29, 32..254 and the reserved bytes).
  static double ReadIntegerNumber(TkwByteArrayReader& input, int b0);
  // The real number after b0 = 30: nibbles of digits, ".", "E", "E-", "-", ended by f.
  static double ReadRealNumber(TkwByteArrayReader& input, int b0);
  static const TkwCFFCommands* ReadOperator(TkwByteArrayReader& input, int b0);
  static int ReadOperatorKey(TkwByteArrayReader& input, int b0);
};

// A stored DICT value: a string, a number (kept to four decimals), a Boolean or a list of numbers.
using TkwCFFValue = std::variant<std::string, double, bool, std::vector<float>>;
using TkwCFFValueDict = std::map<std::string, TkwCFFValue, std::less<>>;

// One parsed font of a set. Owns its charset, encoding, values, charstrings and local subroutines; the
// global subroutines are shared by the fonts of a set. CID-keyed fonts also carry the local subroutines
// of each font dictionary and the font dictionary of each glyph.
class TkwCFFDataLayout {
 public:
  const std::string& GetFontName() const noexcept { return FontName; }
  void SetFontName(std::string value) { FontName = std::move(value); }
  const TkwCFFValueDict& GetTopDict() const noexcept { return FTopDict; }
  const TkwCFFValueDict& GetPrivateDict() const noexcept { return FPrivateDict; }
  // Adds a value unless it is empty (no text, False) or the key is already there.
  void AddValueToTopDict(const std::string& name, TkwCFFValue value);
  void AddValueToPrivateDict(const std::string& name, TkwCFFValue value);

  const TkwCharStringsDict& GetCharStringsDict() const noexcept { return FCharStringDict; }
  TkwCharStringsDict& CharStrings() noexcept { return FCharStringDict; }
  const TkwCFFCharset* GetCharset() const noexcept { return CFFCharset.get(); }
  void SetCharset(std::unique_ptr<TkwCFFCharset> value) { CFFCharset = std::move(value); }
  const TkwCFFEncoding* GetEncoding() const noexcept { return CFFEncoding.get(); }
  void SetEncoding(std::unique_ptr<TkwCFFEncoding> value) { CFFEncoding = std::move(value); }
  const TkwSubrList& GetLocalSubrs() const noexcept { return localsubrindex; }
  void SetLocalSubrs(TkwSubrList value) { localsubrindex = std::move(value); }
  const TkwSubrList* GetGlobalSubrs() const noexcept { return globalsubrindex.get(); }
  void SetGlobalSubrs(std::shared_ptr<const TkwSubrList> value) { globalsubrindex = std::move(value); }

  // Glyphs in the CharStrings INDEX; names that repeat make the charstring dictionary smaller.
  int GetGlyphCount() const noexcept { return FGlyphCount; }
  void SetGlyphCount(int value) noexcept { FGlyphCount = value; }
  bool GetIsCID() const noexcept { return FIsCID; }
  void SetIsCID(bool value) noexcept { FIsCID = value; }
  void SetFontDictSubrs(std::vector<TkwSubrList> value) { FFontDictSubrs = std::move(value); }
  void SetGlyphFontDict(const std::string& glyphName, int fontDict) { FGlyphFontDict.emplace(glyphName, fontDict); }
  // The local subroutines that apply to a glyph: its font dictionary's in a CID-keyed font (null when it
  // has none), else the font's own.
  const TkwSubrList* LocalSubrsFor(std::string_view glyphName) const;

 private:
  std::string FontName;
  TkwSubrList localsubrindex;
  std::shared_ptr<const TkwSubrList> globalsubrindex;
  std::unique_ptr<TkwCFFEncoding> CFFEncoding;
  std::unique_ptr<TkwCFFCharset> CFFCharset;
  TkwCFFValueDict FTopDict;
  TkwCFFValueDict FPrivateDict;
  TkwCharStringsDict FCharStringDict;
  int FGlyphCount = 0;
  bool FIsCID = false;
  std::vector<TkwSubrList> FFontDictSubrs;
  std::map<std::string, int, std::less<>> FGlyphFontDict;
};

}  // namespace kw
