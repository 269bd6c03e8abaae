#include "kwvType1pfbHandler.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "Exceptions.h"

namespace kw {
namespace {

// Names of the standard Latin character set that have no StandardEncoding code, under the keys -1 to -80.
constexpr std::array<std::string_view, 80> kLatinExtraNames = {
    "Aacute", "Acircumflex", "Adieresis", "Agrave", "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex",
    "Edieresis", "Egrave", "Eth", "Euro", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute",
    "Ocircumflex", "Odieresis", "Ograve", "Otilde", "Scaron", "Thorn", "Uacute", "Ucircumflex", "Udieresis",
    "Ugrave", "Yacute", "Ydieresis", "Zcaron", "aacute", "acircumflex", "adieresis", "agrave", "aring",
    "atilde", "brokenbar", "ccedilla", "copyright", "degree", "divide", "eacute", "ecircumflex", "edieresis",
    "egrave", "eth", "iacute", "icircumflex", "idieresis", "igrave", "logicalnot", "minus", "mu", "multiply",
    "ntilde", "oacute", "ocircumflex", "odieresis", "ograve", "onehalf", "onequarter", "onesuperior",
    "otilde", "plusminus", "registered", "scaron", "thorn", "threequarters", "threesuperior", "trademark",
    "twosuperior", "uacute", "ucircumflex", "udieresis", "ugrave", "yacute", "ydieresis", "zcaron"};

// Keys of the Private dictionary that are recorded, and the names they are recorded under.
struct TPrivateKey {
  std::string_view Key;
  std::string_view Name;
};
constexpr TPrivateKey kPrivateKeys[] = {
    {"/UniqueID", "UniqueID"},     {"/BlueValues", "BlueValues"},   {"/OtherBlues", "FamilyBlues"},
    {"/FamilyOtherBlues", "FamilyOtherBlues"}, {"/BlueScale", "BlueScale"}, {"/BlueShift", "BlueShift"},
    {"/BlueFuzz", "BlueFuzz"},     {"/StdHW", "StdHW"},             {"/stdVW", "stdVW"},
    {"/StemSnapH", "StemSnapH"},   {"/StemSnapV", "StemSnapV"},     {"/ForceBold", "ForceBold"},
    {"/LanguageGroup", "LanguageGroup"}, {"/password", "password"}, {"/lenIV", "lenIV"},
    {"/MinFeature", "MinFeature"}, {"/RndStemUp", "RndStemUp"}};

bool IsSpace(int c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }
bool IsHexDigit(int c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(int c) noexcept { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

bool Contains(std::string_view text, std::string_view part) noexcept {
  return text.find(part) != std::string_view::npos;
}

std::string_view TrimLineEnd(std::string_view line) noexcept {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

std::string_view Trim(std::string_view text) noexcept {
  while (!text.empty() && IsSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && IsSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Parts of text between any of the separators, without empty parts.
std::vector<std::string_view> Words(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Word n (1-based) or empty.
std::string_view Word(const std::vector<std::string_view>& words, std::size_t n) noexcept {
  return n >= 1 && n <= words.size() ? words[n - 1] : std::string_view();
}

std::optional<int> ToInt(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// An integer, also in radix notation (base#digits, base 2 to 36).
std::optional<int> ToCode(std::string_view text) noexcept {
  const std::size_t hash = text.find('#');
  if (hash == std::string_view::npos) return ToInt(text);
  const std::optional<int> base = ToInt(text.substr(0, hash));
  if (!base || *base < 2 || *base > 36) return std::nullopt;
  const std::string_view digits = text.substr(hash + 1);
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, *base);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return value;
}

std::optional<double> ToDouble(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The first of the given words that is a number, or empty.
std::string FirstNumber(const std::vector<std::string_view>& words, std::initializer_list<std::size_t> order) {
  for (const std::size_t n : order)
    if (TkwType1pfbHandler::IsDigit(Word(words, n))) return std::string(Word(words, n));
  return {};
}

std::string Between(std::string_view line, char open, char close) {
  const std::size_t start = line.find(open);
  if (start == std::string_view::npos) return {};
  const std::size_t end = line.find(close, start + 1);
  if (end == std::string_view::npos) return std::string(line.substr(start + 1));
  return std::string(line.substr(start + 1, end - start - 1));
}

// The values between brackets or braces.
std::vector<std::string_view> ArrayValues(std::string_view line) {
  std::size_t open = line.find_first_of("[{");
  if (open == std::string_view::npos) return {};
  const char close = line[open] == '[' ? ']' : '}';
  const std::size_t end = line.find(close, open + 1);
  return Words(line.substr(open + 1, end == std::string_view::npos ? std::string_view::npos : end - open - 1),
               " \t");
}

// The text after key, without a final " readonly def" or " def".
std::string ValueAfter(std::string_view line, std::string_view key) {
  std::string_view value = Trim(line.substr(line.find(key) + key.size()));
  for (const std::string_view tail : {std::string_view(" readonly def"), std::string_view(" def")}) {
    if (value.ends_with(tail)) {
      value.remove_suffix(tail.size());
      break;
    }
  }
  return std::string(Trim(value));
}

int ToIntOrRaise(std::string_view text) {
  const std::optional<int> value = ToInt(text);
  if (!value || *value < 0) throw EConvertError();
  return *value;
}

}  // namespace

TkwByteArray Type1Decrypt(std::span<const std::uint8_t> cipher, std::uint16_t key) {
  TkwByteArray plain(cipher.size());
  std::uint32_t r = key;
  for (std::size_t i = 0; i < cipher.size(); ++i) {
    const std::uint8_t c = cipher[i];
    plain[i] = static_cast<std::uint8_t>(c ^ (r >> 8));
    r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
  }
  return plain;
}

// Lines and tokens of font text. A line runs up to and including its CR or LF; the last line may lack
// one. Every read stays inside the data.
class TkwType1pfbHandler::TLineReader {
 public:
  explicit TLineReader(std::span<const std::uint8_t> data) noexcept : FData(data) {}

  std::size_t GetPos() const noexcept { return FPos; }
  void Seek(std::size_t pos) noexcept { FPos = std::min(pos, FData.size()); }
  bool AtEnd() const noexcept { return FPos >= FData.size(); }
  std::size_t GetRemaining() const noexcept { return FData.size() - FPos; }
  int Peek() const noexcept { return AtEnd() ? -1 : FData[FPos]; }
  void Skip() noexcept { if (!AtEnd()) ++FPos; }

  // Empty at the end of the data only.
  std::string_view ReadLine() noexcept {
    const std::size_t start = FPos;
    while (FPos < FData.size()) {
      const std::uint8_t c = FData[FPos++];
      if (c == '\r' || c == '\n') break;
    }
    return Text(start, FPos);
  }

  bool LookingAt(std::string_view text) const noexcept { return Text(FPos, FPos + text.size()) == text; }
  void SkipSpaces() noexcept { while (!AtEnd() && IsSpace(FData[FPos])) ++FPos; }

  // Skips white space, then reads up to the next white space.
  std::string_view ReadToken() noexcept {
    SkipSpaces();
    const std::size_t start = FPos;
    while (!AtEnd() && !IsSpace(FData[FPos])) ++FPos;
    return Text(start, FPos);
  }

  // count bytes, or nothing when fewer remain (the position then stays).
  std::optional<std::span<const std::uint8_t>> ReadBytes(std::size_t count) noexcept {
    if (count > GetRemaining()) return std::nullopt;
    const auto bytes = FData.subspan(FPos, count);
    FPos += count;
    return bytes;
  }

  std::size_t Find(std::string_view text) const noexcept {
    const std::size_t at = Text(FPos, FData.size()).find(text);
    return at == std::string_view::npos ? std::string_view::npos : FPos + at;
  }

  std::span<const std::uint8_t> Bytes(std::size_t start, std::size_t end) const noexcept {
    end = std::min(end, FData.size());
    return FData.subspan(std::min(start, end), end - std::min(start, end));
  }

 private:
  std::string_view Text(std::size_t start, std::size_t end) const noexcept {
    const auto bytes = Bytes(start, end);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }

  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
};

bool TkwType1pfbHandler::IsDigit(std::string_view s) { return ToInt(s).has_value(); }

void TkwType1pfbHandler::Split(char delimiter, std::string_view str, std::vector<std::string>& listOfStrings) {
  listOfStrings.clear();
  for (const std::string_view part : Words(str, std::string_view(&delimiter, 1)))
    listOfStrings.emplace_back(part);
}

bool TkwType1pfbHandler::Check(Stream& stream) {
  stream.SetPosition(0);
  const std::vector<std::uint8_t> bytes = stream.ReadRemaining();
  stream.SetPosition(0);
  if (bytes.empty()) return false;
  bool accepted = bytes.size() >= 2 && bytes[0] == 0x80 && bytes[1] == 0x01;
  if (!accepted) {
    const auto lineEnd = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t c) { return c == '\r' || c == '\n'; });
    const std::string_view firstLine(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<std::size_t>(lineEnd - bytes.begin()));
    accepted = Contains(firstLine, "%!PS-AdobeFont") || Contains(firstLine, "%!FontType");
  }
  if (accepted) ReadPFBData(bytes);
  return accepted;
}

void TkwType1pfbHandler::ReadPFBData(std::span<const std::uint8_t> data) {
  FByteArray.clear();
  FBinaryStart = FBinaryEnd = std::string_view::npos;
  if (data.size() >= 2 && data[0] == 0x80 && data[1] == 0x01) {
    // Join the segments, so the text reads as plain font text. A binary section may come in several
    // segments; its headers must not reach the decryption.
    std::size_t pos = 0;
    while (data.size() - pos >= 2 && data[pos] == 0x80 && (data[pos + 1] == 1 || data[pos + 1] == 2)) {
      const bool binary = data[pos + 1] == 2;
      if (data.size() - pos < 6) break;
      const std::size_t declared = data[pos + 2] | data[pos + 3] << 8 | data[pos + 4] << 16 |
                                   static_cast<std::size_t>(data[pos + 5]) << 24;
      pos += 6;
      const std::size_t length = std::min(declared, data.size() - pos);  // a short last segment is kept
      if (binary && FBinaryStart == std::string_view::npos) FBinaryStart = FByteArray.size();
      FByteArray.insert(FByteArray.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                        data.begin() + static_cast<std::ptrdiff_t>(pos + length));
      if (binary) FBinaryEnd = FByteArray.size();
      pos += length;
    }
  } else {
    FByteArray.assign(data.begin(), data.end());
  }

  TLineReader reader(FByteArray);
  for (std::string_view line = reader.ReadLine(); !line.empty(); line = reader.ReadLine()) {
    if (Contains(line, "cleartomark")) break;
    ReadClearLine(reader, line);
  }
}

void TkwType1pfbHandler::ReadClearLine(TLineReader& reader, std::string_view rawLine) {
  const std::string_view line = TrimLineEnd(rawLine);
  const std::vector<std::string_view> words = Words(line, " \t");
  if (Contains(line, "%!FontType") || Contains(line, "%!PS-AdobeFont")) {
  } else if (Contains(line, "/version")) {
    FFontinfo["version"] = Between(line, '(', ')');
  } else if (Contains(line, "/Notice")) {
    FFontinfo["Notice"] = ValueAfter(line, "/Notice");
  } else if (Contains(line, "/Copyright")) {
    FFontinfo["copyright"] = std::string(Word(Words(line, "/"), 2));
  } else if (Contains(line, "/FullName")) {
    FFontinfo["FullName"] = Between(line, '(', ')');
  } else if (Contains(line, "/FamilyName")) {
    FFontinfo["FamilyName"] = Between(line, '(', ')');
  } else if (Contains(line, "/Weight")) {
    FFontinfo["Weight"] = Between(line, '(', ')');
  } else if (Contains(line, "/isFixedPitch")) {
    std::string_view value = Word(words, 2);
    if (value.size() > 5) value = Word(words, 3);
    if (value.size() < 3 || value.size() > 5) value = Word(words, 4);
    if (value.size() < 3 || value.size() > 5) value = Word(words, 5);
    FFontinfo["FixedPitch"] = std::string(value);
  } else if (Contains(line, "/ItalicAngle")) {
    FFontinfo["ItalicAngle"] = ValueAfter(line, "/ItalicAngle");
  } else if (Contains(line, "/UnderlinePosition")) {
    FFontinfo["UnderlinePosition"] = FirstNumber(words, {2, 4, 3, 5});
  } else if (Contains(line, "/UnderlineThickness")) {
    FFontinfo["UnderlineThicknessVal"] = FirstNumber(words, {2, 4, 3, 5});
  } else if (Contains(line, "/FontName")) {
    FFontinfo["FontName"] = std::string(Word(words, 2) == "/FontName" ? Word(words, 3) : Word(words, 2));
  } else if (Contains(line, "/PaintType")) {
    FFontinfo["PaintType"] = FirstNumber(words, {2, 3, 4});
  } else if (Contains(line, "/FontType") && Contains(line, "def")) {
    FFontinfo["FontType"] = FirstNumber(words, {2, 4, 3});
  } else if (Contains(line, "/FontMatrix")) {
    const std::vector<std::string_view> values = ArrayValues(line);
    std::vector<std::string>& stored = FFontdictt["FontMatrix"];
    stored.assign(values.begin(), values.end());
    for (std::size_t i = 0; i < values.size() && i < FontMatrix.size(); ++i)
      if (const std::optional<double> value = ToDouble(values[i])) FontMatrix[i] = *value;
  } else if (Contains(line, "/FontBBox")) {
    const std::vector<std::string_view> values = ArrayValues(line);
    FFontdictt["FontBBox"].assign(values.begin(), values.end());
  } else if (Contains(line, "/UniqueID ") && Contains(line, "def")) {
    FFontinfo["UniqueID"] = std::string(IsDigit(Word(words, 2)) ? Word(words, 2) : Word(words, 3));
  } else if (Contains(line, "/StrokeWidth")) {
    FFontinfo["StrokeWidth"] = std::string(Word(words, 2));
  } else if (Contains(line, "/Encoding 256 array")) {
    ReadEncodingArray(reader, rawLine);
  } else if (Contains(line, "/Encoding")) {
    FFontdict["Encoding"] = std::string(Word(Words(line, " \t/"), 2));
  } else if (Contains(line, "currentfile eexec")) {
    ReadEncryptedPart(reader);
  }
}

void TkwType1pfbHandler::ReadEncodingArray(TLineReader& reader, std::string_view firstLine) {
  TkwType1Encoding& encoding = FFontdictionary["Encoding"];
  for (std::string_view raw = firstLine; !raw.empty(); raw = reader.ReadLine()) {
    const std::string_view line = TrimLineEnd(raw);
    // Several "dup code /name put" may share a line.
    const std::vector<std::string_view> tokens = Words(line, " \t");
    for (std::size_t i = 0; i + 3 < tokens.size(); ++i) {
      if (tokens[i] != "dup" || tokens[i + 3] != "put" || !tokens[i + 2].starts_with('/')) continue;
      const std::optional<int> code = ToCode(tokens[i + 1]);
      if (code && tokens[i + 2].size() > 1) encoding.emplace(*code, std::string(tokens[i + 2].substr(1)));
    }
    // Some fonts end the array with a bare "def"; reading on would swallow the eexec line.
    if (std::find(tokens.begin(), tokens.end(), "def") != tokens.end()) break;
  }
}

void TkwType1pfbHandler::ReadEncryptedPart(TLineReader& reader) {
  std::size_t start = reader.GetPos();
  std::size_t end = std::string_view::npos;
  if (FBinaryStart != std::string_view::npos && FBinaryStart >= start) {
    start = FBinaryStart;
    end = FBinaryEnd;
  } else {
    // The section begins after the white space that ends the eexec line (CR LF included); its first
    // byte is never white space.
    reader.SkipSpaces();
    start = reader.GetPos();
  }
  reader.Seek(start);
  if (end == std::string_view::npos) end = std::min(reader.Find("cleartomark"), start + reader.GetRemaining());

  const std::span<const std::uint8_t> section = reader.Bytes(start, end);
  TkwByteArray cipher;
  const bool hex = section.size() >= 4 && std::all_of(section.begin(), section.begin() + 4, IsHexDigit);
  if (hex) {
    // A hexadecimal section: pairs of digits with white space between them, up to the first other byte.
    cipher.reserve(section.size() / 2);
    int high = -1;
    for (const std::uint8_t c : section) {
      if (IsSpace(c)) continue;
      if (!IsHexDigit(c)) break;
      if (high < 0) {
        high = HexValue(c);
      } else {
        cipher.push_back(static_cast<std::uint8_t>(high << 4 | HexValue(c)));
        high = -1;
      }
    }
  } else {
    cipher.assign(section.begin(), section.end());
  }
  reader.Seek(end);
  ReadPrivatePart(Type1Decrypt(cipher, kEexecKey));
}

void TkwType1pfbHandler::ReadPrivatePart(std::span<const std::uint8_t> plain) {
  TLineReader reader(plain);
  for (std::string_view line = reader.ReadLine(); !line.empty(); line = reader.ReadLine()) {
    if (Contains(line, "mark currentfile closefile")) break;
    if (Contains(line, "/Subrs")) {
      ReadSubrs(reader, line);
      continue;
    }
    if (Contains(line, "/CharStrings") && Contains(line, "dict dup begin")) {
      ReadCharStrings(reader);
      continue;
    }
    for (const TPrivateKey& key : kPrivateKeys) {
      if (!Contains(line, key.Key)) continue;
      if (key.Key == "/ForceBold" && Contains(line, "ForceBoldThreshold")) continue;
      const std::string_view text = TrimLineEnd(line);
      FPrivatedict[std::string(key.Name)] =
          key.Key == "/lenIV" ? std::string(Word(Words(text, " "), 2)) : ValueAfter(text, key.Key);
      break;
    }
  }
}

TkwByteArray TkwType1pfbHandler::DecryptCharstring(std::span<const std::uint8_t> cipher) const {
  // lenIV -1 marks charstrings that are not encrypted.
  const auto it = FPrivatedict.find("lenIV");
  if (it != FPrivatedict.end()) {
    const std::optional<int> lenIV = ToInt(it->second);
    if (lenIV && *lenIV < 0) return TkwByteArray(cipher.begin(), cipher.end());
  }
  return Type1Decrypt(cipher, kCharstringKey);
}

void TkwType1pfbHandler::ReadSubrs(TLineReader& reader, std::string_view subrsLine) {
  // The declared size of the array bounds the indices, and so the list.
  const std::vector<std::string_view> words = Words(TrimLineEnd(subrsLine), " \t");
  const auto arrayWord = std::find(words.begin(), words.end(), "array");
  std::size_t declared = reader.GetRemaining();
  if (arrayWord != words.begin() && arrayWord != words.end())
    if (const std::optional<int> count = ToInt(*(arrayWord - 1)); count && *count >= 0)
      declared = std::min(declared, static_cast<std::size_t>(*count));

  while (!reader.AtEnd()) {
    const std::size_t entryStart = reader.GetPos();
    // Line ends of either kind may separate the entries.
    reader.SkipSpaces();
    if (reader.LookingAt("|-") || reader.LookingAt("ND")) {
      reader.Seek(reader.GetPos() + 2);
      return;
    }
    if (!reader.LookingAt("dup")) {
      reader.Seek(entryStart);
      const std::string_view line = reader.ReadLine();
      if (!Contains(line, "dup") || Contains(line, "/CharStrings")) {
        reader.Seek(entryStart);  // the main loop reads this line
        return;
      }
      continue;
    }
    reader.Seek(reader.GetPos() + 3);
    const int index = ToIntOrRaise(reader.ReadToken());
    const int length = ToIntOrRaise(reader.ReadToken());
    (void)reader.ReadToken();  // RD or -|
    reader.Skip();             // the one space before the binary bytes
    const auto cipher = reader.ReadBytes(static_cast<std::size_t>(length));
    if (!cipher) {
      reader.Seek(reader.GetPos() + reader.GetRemaining());
      return;
    }
    (void)reader.ReadLine();
    if (static_cast<std::size_t>(index) >= declared) throw EArgumentOutOfRangeException();
    if (static_cast<std::size_t>(index) >= Fsubr.size()) Fsubr.resize(static_cast<std::size_t>(index) + 1);
    Fsubr[static_cast<std::size_t>(index)] = DecryptCharstring(*cipher);
  }
}

void TkwType1pfbHandler::ReadCharStrings(TLineReader& reader) {
  while (!reader.AtEnd() && !reader.LookingAt("end")) {
    if (reader.Peek() != '/') {
      reader.Skip();
      continue;
    }
    reader.Skip();
    const std::string_view name = reader.ReadToken();
    const int length = ToIntOrRaise(reader.ReadToken());
    (void)reader.ReadToken();  // RD or -|
    reader.Skip();
    const auto cipher = reader.ReadBytes(static_cast<std::size_t>(length));
    if (!cipher) {
      reader.Seek(reader.GetPos() + reader.GetRemaining());
      return;
    }
    (void)reader.ReadLine();
    if (FCharStringsDict.find(name) == FCharStringsDict.end())
      FCharStringsDict.emplace(std::string(name), TkwBytes(DecryptCharstring(*cipher)));
  }
}

void TkwType1pfbHandler::Close() {
  Fsubr.clear();
  FByteArray.clear();
  FByteArray.shrink_to_fit();
}

const TkwType1Encoding* TkwType1pfbHandler::GetEncodings() const {
  const auto it = FFontdictionary.find("Encoding");
  return it == FFontdictionary.end() ? nullptr : &it->second;
}

std::string TkwType1pfbHandler::GetEncodingName() const {
  const auto it = FFontdict.find("Encoding");
  return it == FFontdict.end() ? std::string() : it->second;
}

std::string TkwType1pfbHandler::GetGlyphName(int glyphId) const {
  if (const TkwType1Encoding* encoding = GetEncodings()) {
    const auto it = encoding->find(glyphId);
    return it == encoding->end() ? std::string() : it->second;
  }
  if (FFontdict.find("Encoding") == FFontdict.end()) return {};
  if (glyphId < 0) {
    const std::size_t index = static_cast<std::size_t>(-static_cast<long long>(glyphId)) - 1;
    return index < kLatinExtraNames.size() ? std::string(kLatinExtraNames[index]) : std::string();
  }
  const std::optional<std::string_view> name = FindStandardCodeName(StandardCodeNameKey(glyphId));
  return name ? std::string(*name) : std::string();
}

int TkwType1pfbHandler::GetGlyphID(std::string_view glyphName) const {
  for (const auto& [code, name] : GetGlyphIdNameDict())
    if (name == glyphName) return code;
  return -1;
}

TkwType1Encoding TkwType1pfbHandler::GetGlyphIdNameDict() const {
  if (const TkwType1Encoding* encoding = GetEncodings()) return *encoding;
  TkwType1Encoding names;
  for (int code = 0; code < 256; ++code)
    if (std::string name = GetGlyphName(code); !name.empty()) names.emplace(code, std::move(name));
  return names;
}

int TkwType1pfbHandler::GetTwoArrLists(std::vector<float>& arrListCoordinates,
                                       std::vector<std::string>& arrListCommands, std::string_view character) {
  TkwType1Glyphs glyphs;
  return glyphs.GetTwoArrLists(arrListCoordinates, arrListCommands, character, FCharStringsDict, &Fsubr, false,
                               &FPrivatedict);
}

std::unique_ptr<TkwRecList> TkwType1pfbHandler::GetOutlineForGlyphName(const UnicodeString& glyphName,
                                                                       float fontsize, int dpi,
                                                                       EncodingType /*encoding*/) {
  if (glyphName.empty()) return nullptr;
  // Glyph names are 8-bit text; a name beyond Latin-1 names no glyph of the font.
  std::string name;
  name.reserve(glyphName.size());
  bool latin1 = true;
  for (const char16_t unit : glyphName) {
    latin1 = latin1 && unit <= 0xFF;
    name.push_back(static_cast<char>(unit & 0xFF));
  }
  std::vector<float> coordinates;
  std::vector<std::string> commands;
  if (latin1) GetTwoArrLists(coordinates, commands, name);
  TkwType1Glyphs glyphs;
  return glyphs.GetGraphicsPath(name, static_cast<float>(dpi) * fontsize / 72, coordinates, commands,
                                static_cast<float>(unit_per_em));
}

std::unique_ptr<TkwRecList> TkwType1pfbHandler::GetOutlineForCharCode(int charCode, float fontsize, int dpi,
                                                                      EncodingType encoding) {
  const std::string name = GetGlyphName(charCode);
  return GetOutlineForGlyphName(UnicodeString(name.begin(), name.end()), fontsize, dpi, encoding);
}

std::unique_ptr<TkwRecList> TkwType1pfbHandler::GetOutlineForGlyphID(int glyphId, float fontsize, int dpi,
                                                                     EncodingType encoding) {
  return GetOutlineForCharCode(glyphId, fontsize, dpi, encoding);
}

bool TkwType1pfbHandler::IsCharCodeAvailable(int charCode, EncodingType /*encoding*/) {
  const std::string name = GetGlyphName(charCode);
  return !name.empty() && FCharStringsDict.find(name) != FCharStringsDict.end();
}

std::vector<EncodingType> TkwType1pfbHandler::GetSupportedEncodings() const {
  const auto it = FFontdict.find("Encoding");
  if (it == FFontdict.end()) return {EncodingType::Standard};
  if (it->second == "Standard") return {};
  return {EncodingType::None};
}

double TkwType1pfbHandler::Units_per_em() {
  unit_per_em = 1000;
  const auto it = FFontdictt.find("FontMatrix");
  if (it != FFontdictt.end() && it->second.size() > 3)
    if (const std::optional<double> value = ToDouble(it->second[3])) unit_per_em = *value;
  return unit_per_em;
}

std::string TkwType1pfbHandler::Info(std::string_view key, std::string_view absent) const {
  const auto it = FFontinfo.find(key);
  return it == FFontinfo.end() ? std::string(absent) : it->second;
}

std::string TkwType1pfbHandler::BBoxValue(std::size_t index) const {
  const auto it = FFontdictt.find("FontBBox");
  return it != FFontdictt.end() && index < it->second.size() ? it->second[index] : std::string(" ");
}

std::string TkwType1pfbHandler::GetFontBBoxVa() const {
  const auto it = FFontdictt.find("FontBBox");
  if (it == FFontdictt.end()) return "Key not Found";
  std::string text;
  for (const std::string& value : it->second) text += (text.empty() ? "" : ", ") + value;
  return text;
}

std::string TkwType1pfbHandler::GetFontnameVa() const {
  const auto it = FFontinfo.find("FontName");
  if (it != FFontinfo.end()) return it->second;
  const auto full = FFontinfo.find("FullName");
  return "/" + (full == FFontinfo.end() ? std::string() : full->second);
}

}  // namespace kw
