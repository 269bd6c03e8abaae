#include "kwvType1CFFHandler.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "Numbers.h"

namespace kw {
namespace {

constexpr std::string_view kFontSetMarker = "%!PS-Adobe-3.0 Resource-FontSet";
constexpr std::string_view kStartData = "StartData";
constexpr int kMinHeaderSize = 4;
// FDSelect stores a font dictionary number in one byte.
constexpr int kMaxFontDicts = 256;
// A parse may copy out of the program this many times its size (plus kBudgetSlack bytes): a font set
// whose fonts or font dictionaries all point at the same large INDEX stays bounded.
constexpr std::size_t kBudgetFactor = 4;
constexpr std::size_t kBudgetSlack = 1 << 16;
constexpr std::size_t kCostPerGlyph = 32;

double KeepFourDecimals(double value) { return static_cast<double>(Round(value * 10000)) / 10000; }

std::vector<float> ToFloats(const std::vector<double>& values) {
  return std::vector<float>(values.begin(), values.end());
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Clamped so that a huge operand cannot overflow a position computation.
std::int64_t WholeOperand(double value) {
  constexpr double kLimit = 1e15;
  return Round(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

// ---- font information -----------------------------------------------------------------------------------

int TkwCFFFontInfo::NumGlyphs() const { return static_cast<int>(FirstFont().GetCharStringsDict().size()); }

UnicodeString TkwCFFFontInfo::FontName() const { return AnsiToUnicode(FirstFont().GetFontName()); }

int TkwCFFFontInfo::Ascender() const {
  const std::vector<float> box = FontBBox();
  return box.size() > 3 ? RoundInt(box[3]) : 0;
}

int TkwCFFFontInfo::Descender() const {
  const std::vector<float> box = FontBBox();
  return box.size() > 1 ? RoundInt(box[1]) : 0;
}

std::vector<int> TkwCFFFontInfo::Bbox() const {
  std::vector<int> box;
  for (const float value : FontBBox()) box.push_back(static_cast<int>(std::clamp(std::trunc(value), -2e9f, 2e9f)));
  return box;
}

float TkwCFFFontInfo::Number(const TkwCFFValueDict& dict, std::string_view key) {
  const auto it = dict.find(key);
  if (it == dict.end()) return 0;
  const auto* value = std::get_if<double>(&it->second);
  return value ? static_cast<float>(*value) : 0;
}

bool TkwCFFFontInfo::Flag(const TkwCFFValueDict& dict, std::string_view key) {
  const auto it = dict.find(key);
  if (it == dict.end()) return false;
  const auto* value = std::get_if<bool>(&it->second);
  return value && *value;
}

std::vector<float> TkwCFFFontInfo::List(const TkwCFFValueDict& dict, std::string_view key) {
  const auto it = dict.find(key);
  if (it == dict.end()) return {};
  const auto* value = std::get_if<std::vector<float>>(&it->second);
  return value ? *value : std::vector<float>();
}

UnicodeString TkwCFFFontInfo::Text(std::string_view key) const {
  const TkwCFFValueDict& dict = FirstFont().GetTopDict();
  const auto it = dict.find(key);
  if (it == dict.end()) return {};
  const auto* value = std::get_if<std::string>(&it->second);
  return value ? AnsiToUnicode(*value) : UnicodeString();
}

// ---- probe and parse ------------------------------------------------------------------------------------

TkwType1CFFHandler::~TkwType1CFFHandler() = default;

std::optional<std::int64_t> TkwType1CFFHandler::FindDataStart(std::span<const std::uint8_t> byteArr) {
  const std::string_view text = AsText(byteArr);
  const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
  if (firstLine.find(kFontSetMarker) == std::string_view::npos) return 0;
  const std::size_t at = text.find(kStartData);
  // The keyword is followed by one blank, then the binary data.
  if (at == std::string_view::npos || at + kStartData.size() + 1 > text.size()) return std::nullopt;
  return static_cast<std::int64_t>(at + kStartData.size() + 1);
}

bool TkwType1CFFHandler::HeaderAccepted(std::span<const std::uint8_t> byteArr, std::int64_t base) {
  TkwByteArrayReader reader(byteArr);
  reader.Seek(base);
  const TkwCFFHeader header = TkwCFFHeaderAndIndexReader::ReadHeader(reader);
  return header.GetMajor() == 1 && header.GetHdrSize() >= kMinHeaderSize && header.GetOffSize() <= 4;
}

bool TkwType1CFFHandler::Check(Stream& stream) {
  struct TRewind {
    Stream& S;
    ~TRewind() { S.SetPosition(0); }
  } rewind{stream};
  stream.SetPosition(0);
  const std::vector<std::uint8_t> bytes = stream.ReadRemaining();
  if (bytes.empty()) return false;
  return Check(bytes);
}

bool TkwType1CFFHandler::Check(std::span<const std::uint8_t> byteArr) {
  const std::optional<std::int64_t> base = FindDataStart(byteArr);
  if (!base || !HeaderAccepted(byteArr, *base)) return false;
  FPointerAfterDSC = *base;
  FTypeOfFont1 = FontType::CFF;
  return !ReadCFFData(byteArr).empty();
}

const TkwCFFFontList& TkwType1CFFHandler::ReadCFFData(std::span<const std::uint8_t> byteArr) {
  FInput = byteArr;
  FBudget = kBudgetFactor * byteArr.size() + kBudgetSlack;
  FListCFFDataLayout.clear();
  TkwByteArrayReader input(byteArr);
  input.Seek(FPointerAfterDSC);
  FHeader = TkwCFFHeaderAndIndexReader::ReadHeader(input);
  // The Name INDEX follows the header, whose size the header gives.
  input.Seek(FPointerAfterDSC + std::max(FHeader.GetHdrSize(), kMinHeaderSize));
  FNameIndex = TkwCFFHeaderAndIndexReader::ReadIndexData(input);
  FTopDictIndex = TkwCFFHeaderAndIndexReader::ReadIndexData(input);
  FStringIndex = TkwCFFHeaderAndIndexReader::ReadIndexData(input);
  const TkwCFFIndex globals = TkwCFFHeaderAndIndexReader::ReadIndexData(input);
  Spend(globals.GetDataSize());
  FGlobalsubrIndex = std::make_shared<const TkwSubrList>(globals.GetObjects());

  TkwCFFFontList fonts;
  for (int i = 0; i < FNameIndex.GetCount(); ++i) {
    std::unique_ptr<TkwCFFDataLayout> layout = ParseFont(i);
    layout->SetGlobalSubrs(FGlobalsubrIndex);
    fonts.push_back(std::move(layout));
  }
  FListCFFDataLayout = std::move(fonts);
  FInput = {};
  return FListCFFDataLayout;
}

void TkwType1CFFHandler::Spend(std::size_t amount) {
  if (amount > FBudget) throw EArgumentOutOfRangeException();
  FBudget -= amount;
}

std::int64_t TkwType1CFFHandler::Position(double offset) const {
  const std::int64_t position = FPointerAfterDSC + WholeOperand(offset);
  if (position < 0 || position >= static_cast<std::int64_t>(FInput.size())) throw EArgumentOutOfRangeException();
  return position;
}

std::unique_ptr<TkwCFFDataLayout> TkwType1CFFHandler::ParseFont(int index) {
  auto layout = std::make_unique<TkwCFFDataLayout>();
  layout->SetFontName(std::string(AsText(FNameIndex.GetObject(index))));
  const TkwCFFData top = TkwCFFHeaderAndIndexReader::ReadDictData(FTopDictIndex.GetObject(index));
  const bool isCID = top.GetEntry("ROS") != nullptr;
  layout->SetIsCID(isCID);
  FMatrix = {0.001f, 0, 0, 0.001f, 0, 0};
  FBox = {0, 0, 0, 0};
  StoreTopValues(top, *layout);

  const TkwCFFDictEntry* charStringsEntry = top.GetEntry("Charstrings");
  if (charStringsEntry == nullptr) throw EArgumentOutOfRangeException();
  TkwByteArrayReader input(FInput);
  input.Seek(Position(charStringsEntry->GetOperand(0)));
  const TkwCFFIndex charStrings = TkwCFFHeaderAndIndexReader::ReadIndexData(input);
  const int nGlyphs = charStrings.GetCount();
  Spend(charStrings.GetDataSize() + kCostPerGlyph * static_cast<std::size_t>(nGlyphs) + 1024);

  const std::int64_t charsetOffset = WholeOperand(GetNumber(top, "charset", 0));
  std::unique_ptr<TkwCFFCharset> charset;
  switch (charsetOffset) {
    case 0: charset = std::make_unique<TkwCFFISOAdobeCharset>(); break;
    case 1: charset = std::make_unique<TkwCFFExpertCharset>(); break;
    case 2: charset = std::make_unique<TkwCFFExpertSubsetCharset>(); break;
    default:
      input.Seek(Position(static_cast<double>(charsetOffset)));
      charset = ReadCharset(input, nGlyphs);
  }

  const auto& pairs = charset->GetSIDNamePairs();
  if (nGlyphs > 0 && pairs.size() < static_cast<std::size_t>(nGlyphs - 1)) throw EArgumentOutOfRangeException();
  std::vector<std::string> names;
  std::vector<int> glyphSIDs;
  TkwCharStringsDict& dict = layout->CharStrings();
  for (int glyph = 0; glyph < nGlyphs; ++glyph) {
    std::string name = ".notdef";
    if (glyph > 0) {
      const TkwCFFSIDNameCharsetPair& pair = pairs[static_cast<std::size_t>(glyph - 1)];
      glyphSIDs.push_back(pair.FCharsetSID);
      name = pair.FCharsetName;
    }
    dict.try_emplace(name, TkwBytes(charStrings.GetBytes(glyph)));
    names.push_back(std::move(name));
  }
  layout->SetCharset(std::move(charset));
  layout->SetGlyphCount(nGlyphs);

  const std::int64_t encodingOffset = WholeOperand(GetNumber(top, "Encoding", 0));
  if (encodingOffset == 0) {
    layout->SetEncoding(std::make_unique<TkwCFFStandardEncoding>());
  } else if (encodingOffset == 1) {
    layout->SetEncoding(std::make_unique<TkwCFFExpertEncoding>());
  } else {
    input.Seek(Position(static_cast<double>(encodingOffset)));
    layout->SetEncoding(ReadEncoding(input, glyphSIDs));
  }

  if (isCID) {
    ReadFontDicts(top, *layout, names);
    return layout;
  }
  const TkwCFFDictEntry* privateEntry = top.GetEntry("Private");
  if (privateEntry == nullptr) throw EArgumentOutOfRangeException();
  const TkwCFFData priv = ReadDictAt(*privateEntry);
  StorePrivateValues(priv, *layout);
  const double subrs = GetNumber(priv, "Subrs", 0);
  if (WholeOperand(subrs) != 0) {
    layout->SetLocalSubrs(ReadSubrsAt(Position(privateEntry->GetOperand(1) + subrs)));
  }
  return layout;
}

TkwCFFData TkwType1CFFHandler::ReadDictAt(const TkwCFFDictEntry& privateEntry) const {
  const std::int64_t size = WholeOperand(privateEntry.GetOperand(0));
  const std::int64_t offset = WholeOperand(privateEntry.GetOperand(1));
  if (size <= 0) return {};
  const std::int64_t start = Position(static_cast<double>(offset));
  if (size > static_cast<std::int64_t>(FInput.size()) - start) throw EArgumentOutOfRangeException();
  return TkwCFFHeaderAndIndexReader::ReadDictData(
      FInput.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(size)));
}

TkwSubrList TkwType1CFFHandler::ReadSubrsAt(std::int64_t position) {
  TkwByteArrayReader input(FInput);
  input.Seek(position);
  const TkwCFFIndex subrs = TkwCFFHeaderAndIndexReader::ReadIndexData(input);
  Spend(subrs.GetDataSize() + kCostPerGlyph * static_cast<std::size_t>(subrs.GetCount()));
  return subrs.GetObjects();
}

// CID-keyed fonts take their local subroutines from the font dictionary that FDSelect gives each glyph.
void TkwType1CFFHandler::ReadFontDicts(const TkwCFFData& top, TkwCFFDataLayout& layout,
                                       const std::vector<std::string>& names) {
  const TkwCFFDictEntry* fdArrayEntry = top.GetEntry("FDArray");
  if (fdArrayEntry == nullptr) return;
  TkwByteArrayReader input(FInput);
  input.Seek(Position(fdArrayEntry->GetOperand(0)));
  const TkwCFFIndex fdArray = TkwCFFHeaderAndIndexReader::ReadIndexData(input);
  std::vector<TkwSubrList> fontDictSubrs;
  for (int fd = 0; fd < std::min(fdArray.GetCount(), kMaxFontDicts); ++fd) {
    const TkwCFFData fontDict = TkwCFFHeaderAndIndexReader::ReadDictData(fdArray.GetObject(fd));
    TkwSubrList subrs;
    if (const TkwCFFDictEntry* privateEntry = fontDict.GetEntry("Private")) {
      const TkwCFFData priv = ReadDictAt(*privateEntry);
      const double subrsOffset = GetNumber(priv, "Subrs", 0);
      if (WholeOperand(subrsOffset) != 0) subrs = ReadSubrsAt(Position(privateEntry->GetOperand(1) + subrsOffset));
    }
    fontDictSubrs.push_back(std::move(subrs));
  }
  layout.SetFontDictSubrs(std::move(fontDictSubrs));

  const int nGlyphs = static_cast<int>(names.size());
  std::vector<int> select(names.size(), 0);
  if (const TkwCFFDictEntry* fdSelectEntry = top.GetEntry("FDSelect")) {
    select = ReadFDSelect(Position(fdSelectEntry->GetOperand(0)), nGlyphs);
  }
  // The first glyph of a name wins, as in the charstring dictionary.
  for (std::size_t glyph = 0; glyph < names.size(); ++glyph) layout.SetGlyphFontDict(names[glyph], select[glyph]);
}

// Glyphs that no range covers keep font dictionary 0; an unknown format selects 0 for every glyph.
std::vector<int> TkwType1CFFHandler::ReadFDSelect(std::int64_t position, int nGlyphs) const {
  std::vector<int> select(static_cast<std::size_t>(nGlyphs), 0);
  TkwByteArrayReader input(FInput);
  input.Seek(position);
  const int format = input.ReadCard8();
  const std::int64_t remaining = input.ALength() - input.GetFilePointer();
  if (format == 0) {
    if (nGlyphs > remaining) throw EArgumentOutOfRangeException();
    for (int& fd : select) fd = input.ReadCard8();
  } else if (format == 3) {
    const int nRanges = input.ReadCard16();
    if (nRanges < 0 || std::int64_t(nRanges) * 3 + 2 > remaining - 2) throw EArgumentOutOfRangeException();
    int first = input.ReadCard16();
    for (int range = 0; range < nRanges; ++range) {
      const int fd = input.ReadCard8();
      const int next = input.ReadCard16();
      for (int glyph = std::max(first, 0); glyph < std::min(next, nGlyphs); ++glyph) {
        select[static_cast<std::size_t>(glyph)] = fd;
      }
      first = next;
    }
  }
  return select;
}

void TkwType1CFFHandler::StoreTopValues(const TkwCFFData& top, TkwCFFDataLayout& layout) const {
  for (const char* key : {"version", "Notice", "Copyright", "FullName", "FamilyName", "Weight"}) {
    layout.AddValueToTopDict(key, GetString(top, key));
  }
  layout.AddValueToTopDict("isFixedPitch", GetBoolean(top, "isFixedPitch", false));
  struct TNumber {
    const char* Stored;
    const char* Read;
    double Default;
  };
  static constexpr TNumber kNumbers[] = {
      {"ItalicAngle", "ItalicAngle", 0},         {"UnderLinePosition", "UnderlinePosition", -100},
      {"UnderLineThickness", "UnderlineThickness", 50}, {"PaintType", "PaintType", 0},
      {"CharstringType", "CharstringType", 2},   {"UniqueID", "UniqueID", 0},
      {"StrokeWidth", "StrokeWidth", 0},
  };
  for (const TNumber& number : kNumbers) {
    layout.AddValueToTopDict(number.Stored, KeepFourDecimals(GetNumber(top, number.Read, number.Default)));
  }
  layout.AddValueToTopDict("FontMatrix", GetArray(top, "FontMatrix", FMatrix));
  layout.AddValueToTopDict("FontBBox", GetArray(top, "FontBBox", FBox));
  if (top.GetEntry("XUID") != nullptr) layout.AddValueToTopDict("XUID", GetArray(top, "XUID", {}));
}

void TkwType1CFFHandler::StorePrivateValues(const TkwCFFData& priv, TkwCFFDataLayout& layout) const {
  for (const char* key : {"BlueValues", "OtherBlues", "FamilyBlues", "FamilyOtherBlues", "StemSnapH", "StemSnapV"}) {
    if (priv.GetEntry(key) != nullptr) layout.AddValueToPrivateDict(key, GetDelta(priv, key, {}));
  }
  struct TNumber {
    const char* Key;
    double Default;
  };
  static constexpr TNumber kNumbers[] = {
      {"BlueScale", 0.039625}, {"BlueShift", 7}, {"BlueFuzz", 1}, {"StdHW", 0}, {"StdVW", 0},
      {"LanguageGroup", 0}, {"ExpansionFactor", 0.06}, {"initialRandomSeed", 0}, {"defaultWidthX", 0},
      {"nominalWidthX", 0},
  };
  for (const TNumber& number : kNumbers) {
    layout.AddValueToPrivateDict(number.Key, KeepFourDecimals(GetNumber(priv, number.Key, number.Default)));
  }
  layout.AddValueToPrivateDict("ForceBold", GetBoolean(priv, "ForceBold", false));
}

std::string TkwType1CFFHandler::ReadString(int sid) const {
  if (sid >= 0 && sid < kCFFStandardStringCount) return std::string(TkwCFFStandardStrings::GetName(sid));
  const int entry = sid - kCFFStandardStringCount;
  if (entry < 0 || entry >= FStringIndex.GetCount()) throw EArgumentOutOfRangeException();
  return std::string(AsText(FStringIndex.GetObject(entry)));
}

std::string TkwType1CFFHandler::GetString(const TkwCFFData& dict, std::string_view name) const {
  const TkwCFFDictEntry* entry = dict.GetEntry(name);
  if (entry == nullptr) return {};
  return ReadString(static_cast<int>(std::clamp<std::int64_t>(WholeOperand(entry->GetOperand(0)), -1, 1 << 20)));
}

double TkwType1CFFHandler::GetNumber(const TkwCFFData& dict, std::string_view name, double defaultValue) {
  const TkwCFFDictEntry* entry = dict.GetEntry(name);
  return entry == nullptr ? defaultValue : entry->GetOperand(0);
}

bool TkwType1CFFHandler::GetBoolean(const TkwCFFData& dict, std::string_view name, bool defaultValue) {
  const TkwCFFDictEntry* entry = dict.GetEntry(name);
  return entry == nullptr ? defaultValue : entry->GetBooleanOperand(0);
}

std::vector<float> TkwType1CFFHandler::GetArray(const TkwCFFData& dict, std::string_view name,
                                                std::vector<float> defaultValue) {
  const TkwCFFDictEntry* entry = dict.GetEntry(name);
  return entry == nullptr ? std::move(defaultValue) : ToFloats(entry->GetOperands());
}

std::vector<float> TkwType1CFFHandler::GetDelta(const TkwCFFData& dict, std::string_view name,
                                                std::vector<float> defaultValue) {
  return GetArray(dict, name, std::move(defaultValue));
}

// ---- charsets and encodings -----------------------------------------------------------------------------

// Made-up names carry the SID, so that glyphs without a string of their own never share a name.
std::string TkwType1CFFHandler::GlyphNameOf(int sid) const {
  const bool named = sid < kCFFStandardStringCount + FStringIndex.GetCount();
  return named ? ReadString(sid) : "glyph" + IntToStr(sid);
}

std::unique_ptr<TkwCFFCharset> TkwType1CFFHandler::ReadCharset(TkwByteArrayReader& dataInput, int nGlyphs) const {
  const int format = dataInput.ReadCard8();
  switch (format) {
    case 0: return ReadFormat0Charset(dataInput, format, nGlyphs);
    case 1:
    case 2: return ReadRangeCharset(dataInput, format, nGlyphs);
    default: throw EArgumentOutOfRangeException();
  }
}

std::unique_ptr<TkwCFFCharset> TkwType1CFFHandler::ReadFormat0Charset(TkwByteArrayReader& dataInput, int format,
                                                                      int nGlyphs) const {
  auto charset = std::make_unique<TkwCFFEmbeddedCharset>(format);
  const std::int64_t count = std::max(nGlyphs - 1, 0);
  if (count * 2 > dataInput.ALength() - dataInput.GetFilePointer()) throw EArgumentOutOfRangeException();
  for (std::int64_t i = 0; i < count; ++i) {
    const int sid = dataInput.ReadSID();
    charset->Add(sid, GlyphNameOf(sid));
  }
  return charset;
}

// Formats 1 and 2: ranges of consecutive SIDs, nLeft a Card8 or a Card16.
std::unique_ptr<TkwCFFCharset> TkwType1CFFHandler::ReadRangeCharset(TkwByteArrayReader& dataInput, int format,
                                                                    int nGlyphs) const {
  auto charset = std::make_unique<TkwCFFEmbeddedCharset>(format);
  const int rangeSize = format == 1 ? 3 : 4;
  int covered = 0;
  while (covered < nGlyphs - 1) {
    if (dataInput.ALength() - dataInput.GetFilePointer() < rangeSize) throw EArgumentOutOfRangeException();
    const int first = dataInput.ReadSID();
    const int nLeft = format == 1 ? dataInput.ReadCard8() : dataInput.ReadCard16();
    for (int j = 0; j <= nLeft && covered < nGlyphs - 1; ++j, ++covered) charset->Add(first + j, GlyphNameOf(first + j));
  }
  return charset;
}

std::unique_ptr<TkwCFFEmbeddedEncoding> TkwType1CFFHandler::ReadEncoding(TkwByteArrayReader& dataInput,
                                                                         const std::vector<int>& glyphSIDs) const {
  const int format = dataInput.ReadUnsignedByte();
  auto encoding = std::make_unique<TkwCFFEmbeddedEncoding>(format);
  switch (format & 0x7F) {
    case 0: ReadFormat0Encoding(dataInput, *encoding, glyphSIDs); break;
    case 1: ReadFormat1Encoding(dataInput, *encoding, glyphSIDs); break;
    default: throw ECFFEncodingError();
  }
  if (format & 0x80) ReadSupplement(dataInput, *encoding);
  return encoding;
}

// Codes beyond the glyphs of the font have no SID and are left out.
void TkwType1CFFHandler::ReadFormat0Encoding(TkwByteArrayReader& dataInput, TkwCFFEmbeddedEncoding& encoding,
                                             const std::vector<int>& glyphSIDs) const {
  const int nCodes = dataInput.ReadUnsignedByte();
  if (nCodes < 0 || nCodes > dataInput.ALength() - dataInput.GetFilePointer()) throw ECFFEncodingError();
  for (std::size_t i = 0; i < static_cast<std::size_t>(nCodes); ++i) {
    const int code = dataInput.ReadUnsignedByte();
    if (i < glyphSIDs.size()) encoding.Add(code, glyphSIDs[i]);
  }
}

void TkwType1CFFHandler::ReadFormat1Encoding(TkwByteArrayReader& dataInput, TkwCFFEmbeddedEncoding& encoding,
                                             const std::vector<int>& glyphSIDs) const {
  const int nRanges = dataInput.ReadUnsignedByte();
  if (nRanges < 0 || nRanges * 2 > dataInput.ALength() - dataInput.GetFilePointer()) throw ECFFEncodingError();
  std::size_t glyph = 0;
  for (int range = 0; range < nRanges; ++range) {
    const int first = dataInput.ReadUnsignedByte();
    const int nLeft = dataInput.ReadUnsignedByte();
    for (int j = 0; j <= nLeft && glyph < glyphSIDs.size(); ++j) encoding.Add(first + j, glyphSIDs[glyph++]);
  }
}

void TkwType1CFFHandler::ReadSupplement(TkwByteArrayReader& dataInput, TkwCFFEmbeddedEncoding& encoding) const {
  const int nSups = dataInput.ReadUnsignedByte();
  if (nSups < 0 || nSups * 3 > dataInput.ALength() - dataInput.GetFilePointer()) throw ECFFEncodingError();
  for (int i = 0; i < nSups; ++i) {
    const int code = dataInput.ReadUnsignedByte();
    encoding.AddSupplement(code, dataInput.ReadSID());
  }
}

// ---- glyphs -------------------------------------------------------------------------------------------

const TkwCFFDataLayout& TkwType1CFFHandler::FirstFont() const {
  if (FListCFFDataLayout.empty()) throw EArgumentOutOfRangeException();
  return *FListCFFDataLayout.front();
}

void TkwType1CFFHandler::Close() { FListCFFDataLayout.clear(); }

std::unique_ptr<TkwRecList> TkwType1CFFHandler::Outline(const TkwCFFDataLayout& font, std::string_view glyphName,
                                                        float fontsize, int dpi) {
  std::vector<float> coordinates;
  std::vector<std::string> commands;
  TkwType1Glyphs glyphs;
  glyphs.GetTwoArrLists(coordinates, commands, glyphName, font.GetCharStringsDict(), font.LocalSubrsFor(glyphName),
                        true, nullptr, font.GetGlobalSubrs());
  const float size = fontsize * static_cast<float>(dpi) / 72.0f;
  TkwType1Glyphs path;
  return path.GetGraphicsPath(glyphName, size, coordinates, commands, 1000);
}

int TkwType1CFFHandler::GetTwoArrLists(std::vector<float>& coordinates, std::vector<std::string>& commands,
                                       std::string_view character) const {
  const TkwCFFDataLayout& font = FirstFont();
  TkwType1Glyphs glyphs;
  return glyphs.GetTwoArrLists(coordinates, commands, character, font.GetCharStringsDict(),
                               font.LocalSubrsFor(character), true, nullptr, font.GetGlobalSubrs());
}

std::unique_ptr<TkwRecList> TkwType1CFFHandler::GetOutlineForGlyphName(const UnicodeString& glyphName,
                                                                       float fontsize, int dpi, EncodingType) {
  return Outline(FirstFont(), UnicodeToAnsi(glyphName), fontsize, dpi);
}

std::unique_ptr<TkwRecList> TkwType1CFFHandler::GetOutlineForCharCode(int charCode, float fontsize, int dpi,
                                                                      EncodingType) {
  const TkwCFFDataLayout& font = FirstFont();
  const std::string name = font.GetCharset()->GetName(font.GetEncoding()->GetSID(charCode));
  return Outline(font, name, fontsize, dpi);
}

std::unique_ptr<TkwRecList> TkwType1CFFHandler::GetOutlineForGlyphID(int glyphId, float fontsize, int dpi,
                                                                     EncodingType) {
  const TkwCFFDataLayout& font = FirstFont();
  return Outline(font, font.GetCharset()->GetName(glyphId), fontsize, dpi);
}

bool TkwType1CFFHandler::IsCharCodeAvailable(int charCode, EncodingType) {
  if (FListCFFDataLayout.empty()) return false;
  const TkwCFFDataLayout& font = FirstFont();
  const std::string name = font.GetCharset()->GetName(font.GetEncoding()->GetSID(charCode));
  return !name.empty() && font.GetCharStringsDict().contains(name);
}

UnicodeString TkwType1CFFHandler::GetGlyphName(int glyphId) const {
  const TkwCFFDataLayout& font = FirstFont();
  const std::string name = font.GetCharset()->GetName(glyphId);
  return font.GetCharStringsDict().contains(name) ? AnsiToUnicode(name) : UnicodeString();
}

std::map<int, UnicodeString> TkwType1CFFHandler::GetGlyphIdNameDict() const {
  const TkwCFFDataLayout& font = FirstFont();
  std::map<int, UnicodeString> names;
  if (font.GetGlyphCount() == 0) return names;
  names.emplace(0, u".notdef");
  int glyph = 1;
  for (const TkwCFFSIDNameCharsetPair& pair : font.GetCharset()->GetSIDNamePairs()) {
    if (glyph >= font.GetGlyphCount()) break;
    names.emplace(glyph++, AnsiToUnicode(pair.FCharsetName));
  }
  return names;
}

}  // namespace kw
