#include "kwvType1CFFDict.h"

#include <array>
#include <charconv>

namespace kw {
namespace {

constexpr TkwCFFCommands kRegistry[] = {
    {0, "version"}, {1, "Notice"}, {2, "FullName"}, {3, "FamilyName"}, {4, "Weight"}, {5, "FontBBox"},
    {6, "BlueValues"}, {7, "OtherBlues"}, {8, "FamilyBlues"}, {9, "FamilyOtherBlues"}, {10, "StdHW"},
    {11, "StdVW"}, {13, "UniqueID"}, {14, "XUID"}, {15, "charset"}, {16, "Encoding"}, {17, "Charstrings"},
    {18, "Private"}, {19, "Subrs"}, {20, "defaultWidthX"}, {21, "nominalWidthX"},
    {120, "Copyright"}, {121, "isFixedPitch"}, {122, "ItalicAngle"}, {123, "UnderlinePosition"},
    {124, "UnderlineThickness"}, {125, "PaintType"}, {126, "CharstringType"}, {127, "FontMatrix"},
    {128, "StrokeWidth"}, {129, "BlueScale"}, {1210, "BlueShift"}, {1211, "BlueFuzz"}, {1212, "StemSnapH"},
    {1213, "StemSnapV"}, {1214, "ForceBold"}, {1217, "LanguageGroup"}, {1218, "ExpansionFactor"},
    {1219, "initialRandomSeed"}, {1220, "SyntheticBase"}, {1221, "PostScript"}, {1222, "BaseFontName"},
    {1223, "BaseFontBlend"}, {1230, "ROS"}, {1231, "CIDFontVersion"}, {1232, "CIDFontRevision"},
    {1233, "CIDFontType"}, {1234, "CIDCount"}, {1235, "UIDBase"}, {1236, "FDArray"}, {1237, "FDSelect"},
    {1238, "FontName"},
};

constexpr int kOperatorEscape = 12;
constexpr int kLastOperator = 21;
// Longer real numbers carry no more precision; the rest of their nibbles is skipped.
constexpr std::size_t kMaxRealText = 64;

std::int64_t Remaining(const TkwByteArrayReader& input) {
  return std::max<std::int64_t>(input.ALength() - input.GetFilePointer(), 0);
}

// A number cut short by the end of the DICT: nothing after it can complete the entry.
double SkipToEnd(TkwByteArrayReader& input) {
  input.Seek(input.ALength());
  return 0;
}

bool AppendNibble(std::string& text, int nibble) {
  static constexpr std::string_view kText[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                               "8", "9", ".", "E", "E-", "", "-", ""};
  if (nibble == 0xF) return false;
  if (text.size() < kMaxRealText) text += kText[nibble];
  return true;
}

}  // namespace

std::span<const std::uint8_t> TkwCFFIndex::GetObject(int i) const {
  if (i < 0 || i >= Fcount) throw EArgumentOutOfRangeException();
  const std::size_t start = Foffset[std::size_t(i)] - Foffset[0];
  const std::size_t end = Foffset[std::size_t(i) + 1] - Foffset[0];
  return std::span<const std::uint8_t>(Fdata).subspan(start, end - start);
}

TkwByteArray TkwCFFIndex::GetBytes(int i) const {
  const auto object = GetObject(i);
  return TkwByteArray(object.begin(), object.end());
}

TkwSubrList TkwCFFIndex::GetObjects() const {
  TkwSubrList objects;
  objects.reserve(std::size_t(Fcount));
  for (int i = 0; i < Fcount; ++i) objects.push_back(GetBytes(i));
  return objects;
}

const TkwCFFCommands* TkwCFFCommands::GetOperator(int key) noexcept {
  for (const TkwCFFCommands& command : kRegistry) {
    if (command.GetCommandValue() == key) return &command;
  }
  return nullptr;
}

const TkwCFFCommands* TkwCFFCommands::GetOperator(std::string_view name) noexcept {
  for (const TkwCFFCommands& command : kRegistry) {
    if (command.GetCommandName() == name) return &command;
  }
  return nullptr;
}

double TkwCFFDictEntry::GetOperand(int i) const {
  if (i < 0 || std::size_t(i) >= FOperands.size()) throw EArgumentOutOfRangeException();
  return FOperands[std::size_t(i)];
}

const TkwCFFDictEntry* TkwCFFData::GetEntry(std::string_view name) const noexcept {
  const TkwCFFCommands* command = TkwCFFCommands::GetOperator(name);
  return command == nullptr ? nullptr : GetEntry(command->GetCommandValue());
}

const TkwCFFDictEntry* TkwCFFData::GetEntry(int valueKey) const noexcept {
  for (auto it = FDictEntries.rbegin(); it != FDictEntries.rend(); ++it) {
    if (it->GetOperator() != nullptr && it->GetOperator()->GetCommandValue() == valueKey) return &*it;
  }
  return nullptr;
}

TkwCFFHeader TkwCFFHeaderAndIndexReader::ReadHeader(TkwByteArrayReader& input) {
  TkwCFFHeader header;
  header.FMajor = input.ReadCard8();
  header.FMinor = input.ReadCard8();
  header.FHdrsize = input.ReadCard8();
  header.FOffsize = input.ReadOffSize();
  return header;
}

TkwCFFIndex TkwCFFHeaderAndIndexReader::ReadIndexData(TkwByteArrayReader& input) {
  TkwCFFIndex index;
  if (Remaining(input) < 2) throw EArgumentOutOfRangeException();
  const int count = input.ReadCard16();
  if (count == 0) return index;
  const int offSize = input.ReadOffSize();
  if (offSize < 1 || offSize > 4) throw EArgumentOutOfRangeException();
  if ((std::int64_t(count) + 1) * offSize > Remaining(input)) throw EArgumentOutOfRangeException();

  index.Fcount = count;
  index.FOffsize = offSize;
  index.Foffset.resize(std::size_t(count) + 1);
  for (std::uint32_t& offset : index.Foffset) offset = input.ReadOffset(offSize);
  for (std::size_t i = 1; i < index.Foffset.size(); ++i) {
    if (index.Foffset[i] < index.Foffset[i - 1]) throw EArgumentOutOfRangeException();
  }
  if (index.Foffset[0] < 1) throw EArgumentOutOfRangeException();
  const std::int64_t size = std::int64_t(index.Foffset.back()) - index.Foffset[0];
  if (size > Remaining(input)) throw EArgumentOutOfRangeException();
  index.Fdata = input.ReadBytes(static_cast<int>(size));
  return index;
}

TkwCFFData TkwCFFHeaderAndIndexReader::ReadDictData(std::span<const std::uint8_t> dict) {
  TkwCFFData data;
  TkwByteArrayReader input(dict);
  while (input.HasRemaining()) {
    std::optional<TkwCFFDictEntry> entry = ReadEntry(input);
    if (!entry) break;
    data.FDictEntries.push_back(std::move(*entry));
  }
  return data;
}

std::optional<TkwCFFDictEntry> TkwCFFHeaderAndIndexReader::ReadEntry(TkwByteArrayReader& input) {
  TkwCFFDictEntry entry;
  for (;;) {
    const int b0 = input.ReadUnsignedByte();
    if (b0 < 0) return std::nullopt;
    if (b0 <= kLastOperator) {
      if (b0 == kOperatorEscape && !input.HasRemaining()) return std::nullopt;
      entry.FOperators = ReadOperator(input, b0);
      return entry;
    }
    entry.FOperands.push_back(b0 == 30 ? ReadRealNumber(input, b0) : ReadIntegerNumber(input, b0));
  }
}

double TkwCFFHeaderAndIndexReader::ReadIntegerNumber(TkwByteArrayReader& input, int b0) {
  if (b0 == 28) {
    if (Remaining(input) < 2) return SkipToEnd(input);
    return input.ReadShort();
  }
  if (b0 == 29) {
    if (Remaining(input) < 4) return SkipToEnd(input);
    return input.ReadInt();
  }
  if (b0 >= 32 && b0 <= 246) return b0 - 139;
  if (b0 >= 247 && b0 <= 254) {
    const int b1 = input.ReadUnsignedByte();
    if (b1 < 0) return 0;
    return b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
  }
  return 0;  // reserved bytes
}

double TkwCFFHeaderAndIndexReader::ReadRealNumber(TkwByteArrayReader& input, int) {
  std::string text;
  for (;;) {
    const int b = input.ReadUnsignedByte();
    if (b < 0 || !AppendNibble(text, b >> 4) || !AppendNibble(text, b & 0xF)) break;
  }
  // A malformed number keeps its longest valid beginning; none at all reads as 0.
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

const TkwCFFCommands* TkwCFFHeaderAndIndexReader::ReadOperator(TkwByteArrayReader& input, int b0) {
  return TkwCFFCommands::GetOperator(ReadOperatorKey(input, b0));
}

int TkwCFFHeaderAndIndexReader::ReadOperatorKey(TkwByteArrayReader& input, int b0) {
  if (b0 != kOperatorEscape) return b0;
  return TkwCFFCommands::TwoByteKey(input.ReadUnsignedByte());
}

void TkwCFFDataLayout::AddValueToTopDict(const std::string& name, TkwCFFValue value) {
  if (const auto* text = std::get_if<std::string>(&value); text && text->empty()) return;
  if (const auto* flag = std::get_if<bool>(&value); flag && !*flag) return;
  FTopDict.emplace(name, std::move(value));
}

void TkwCFFDataLayout::AddValueToPrivateDict(const std::string& name, TkwCFFValue value) {
  if (const auto* text = std::get_if<std::string>(&value); text && text->empty()) return;
  if (const auto* flag = std::get_if<bool>(&value); flag && !*flag) return;
  FPrivateDict.emplace(name, std::move(value));
}

const TkwSubrList* TkwCFFDataLayout::LocalSubrsFor(std::string_view glyphName) const {
  if (!FIsCID) return &localsubrindex;
  const auto it = FGlyphFontDict.find(glyphName);
  if (it == FGlyphFontDict.end() || it->second < 0 || std::size_t(it->second) >= FFontDictSubrs.size()) {
    return nullptr;
  }
  return &FFontDictSubrs[std::size_t(it->second)];
}

}  // namespace kw
