#include "kwvCIDHandler.h"

#include <cmath>

#include "Numbers.h"

namespace kw {

TkwCIDFontHandler::~TkwCIDFontHandler() = default;

bool TkwCIDFontHandler::Check(Stream& stream) {
  struct TRewind {
    Stream& S;
    ~TRewind() { S.SetPosition(0); }
  } rewind{stream};
  stream.SetPosition(0);
  const std::vector<std::uint8_t> bytes = stream.ReadRemaining();
  if (bytes.empty()) return false;
  bool isCID = false;
  return Check(bytes, isCID);
}

bool TkwCIDFontHandler::Check(std::span<const std::uint8_t> byteArr, bool& isCID) {
  const std::optional<std::int64_t> base = TkwType1CFFHandler::FindDataStart(byteArr);
  if (!base || !TkwType1CFFHandler::HeaderAccepted(byteArr, *base)) return false;
  FPointerAfterDSC = *base;
  ReadCIDData(byteArr);
  isCID = true;
  return true;
}

const TkwCFFFontList& TkwCIDFontHandler::ReadCIDData(std::span<const std::uint8_t> byteArr) {
  TkwType1CFFHandler reader;
  reader.SetIsCID(true);
  (void)reader.Check(byteArr);  // an empty font set is kept as such
  FListCIDKeyedDataLayout = reader.TakeFonts();
  return FListCIDKeyedDataLayout;
}

const TkwCFFDataLayout& TkwCIDFontHandler::FirstFont() const {
  if (FListCIDKeyedDataLayout.empty()) throw EArgumentOutOfRangeException();
  return *FListCIDKeyedDataLayout.front();
}

int TkwCIDFontHandler::GetTwoArrLists(std::vector<float>& coordinates, std::vector<std::string>& commands,
                                      std::string_view character) const {
  const TkwCFFDataLayout& font = FirstFont();
  TkwType1Glyphs glyphs;
  return glyphs.GetTwoArrLists(coordinates, commands, character, font.GetCharStringsDict(),
                               font.LocalSubrsFor(character), true, nullptr, font.GetGlobalSubrs());
}

std::unique_ptr<TkwRecList> TkwCIDFontHandler::GetOutlineForGlyphName(const UnicodeString& glyphName,
                                                                      float fontsize, int dpi, EncodingType) {
  return TkwType1CFFHandler::Outline(FirstFont(), UnicodeToAnsi(glyphName), fontsize, dpi);
}

std::unique_ptr<TkwRecList> TkwCIDFontHandler::GetOutlineForGlyphID(int glyphId, float fontsize, int dpi,
                                                                    EncodingType) {
  const TkwCFFDataLayout& font = FirstFont();
  return TkwType1CFFHandler::Outline(font, font.GetCharset()->GetName(glyphId), fontsize, dpi);
}

std::unique_ptr<TkwRecList> TkwCIDFontHandler::GetOutlineForCharCode(int charCode, float fontsize, int dpi,
                                                                     EncodingType) {
  const TkwCFFDataLayout& font = FirstFont();
  const std::string name = font.GetCharset()->GetName(font.GetEncoding()->GetSID(charCode));
  return TkwType1CFFHandler::Outline(font, name, fontsize, dpi);
}

bool TkwCIDFontHandler::IsCharCodeAvailable(int charCode, EncodingType) {
  if (FListCIDKeyedDataLayout.empty()) return false;
  const TkwCFFDataLayout& font = FirstFont();
  const std::string name = font.GetCharset()->GetName(font.GetEncoding()->GetSID(charCode));
  return !name.empty() && font.GetCharStringsDict().contains(name);
}

UnicodeString TkwCIDFontHandler::GetGlyphName(int glyphId) const {
  const TkwCFFDataLayout& font = FirstFont();
  const std::string name = font.GetCharset()->GetName(glyphId);
  return font.GetCharStringsDict().contains(name) ? AnsiToUnicode(name) : UnicodeString();
}

std::map<int, UnicodeString> TkwCIDFontHandler::GetGlyphIdNameDict() const {
  const TkwCFFDataLayout& font = FirstFont();
  std::map<int, UnicodeString> names;
  if (font.GetGlyphCount() > 0) names.emplace(0, u".notdef");
  for (const TkwCFFSIDNameCharsetPair& pair : font.GetCharset()->GetSIDNamePairs()) {
    names.emplace(pair.FCharsetSID, AnsiToUnicode(pair.FCharsetName));
  }
  return names;
}

int TkwCIDFontHandler::Units_per_em() const {
  const std::vector<float> matrix = FontMatrix();
  if (matrix.size() < 4 || matrix[3] == 0 || !std::isfinite(1 / matrix[3])) return 1000;
  return RoundInt(1 / matrix[3]);
}

}  // namespace kw
