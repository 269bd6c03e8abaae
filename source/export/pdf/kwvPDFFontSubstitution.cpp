#include "kwvPDFFontSubstitution.h"

#include <algorithm>
#include <cmath>

#include "FontLinking.h"
#include "Numbers.h"
#include "kwvPDAdobeGlyphList.h"
#include "kwvPDEncoding.h"

namespace kw::writer {
namespace {

constexpr std::size_t kMaxCachedTexts = 4096;

std::u16string_view WithoutAt(std::u16string_view name) noexcept {
  return !name.empty() && name.front() == u'@' ? name.substr(1) : name;
}

std::u16string Key(std::u16string_view name) { return LowerCaseAscii(WithoutAt(name)); }

}  // namespace

// --- TkwMapFont ---

TkwMapFont::TkwMapFont() : FSysFontList(Fonts::GetFamilies()) {
  const auto broad = std::find_if(FSysFontList.begin(), FSysFontList.end(),
                                  [](const UnicodeString& name) { return SameTextAscii(name, u"Arial Unicode MS"); });
  if (broad != FSysFontList.end()) {
    UnicodeString name = std::move(*broad);
    FSysFontList.erase(broad);
    FSysFontList.push_back(std::move(name));
  }
  if (IsInstalled(u"Courier New")) SetMapping(u"Courier", u"Courier New");
  if (IsInstalled(u"Arial")) SetMapping(u"MS Sans Serif", u"Arial");
}

bool TkwMapFont::IsInstalled(std::u16string_view name) const {
  const std::u16string_view plain = WithoutAt(name);
  return std::any_of(FSysFontList.begin(), FSysFontList.end(),
                     [&](const UnicodeString& family) { return SameTextAscii(family, plain); });
}

void TkwMapFont::SetMapping(std::u16string_view from, const UnicodeString& to) { FMappedFonts[Key(from)] = to; }

Font& TkwMapFont::GetTrueTypeFont(std::u16string_view text, Font& font) {
  const auto mapped = FMappedFonts.find(Key(font.GetName()));
  if (mapped != FMappedFonts.end()) {
    font.SetName(mapped->second);
    return font;
  }
  if (SymbolTextToUnicode(font.GetName(), {}) && IsInstalled(kSymbolTextFace)) {
    SetMapping(font.GetName(), UnicodeString(kSymbolTextFace));
    font.SetName(UnicodeString(kSymbolTextFace));
    return font;
  }
  if (IsInstalled(font.GetName()) && IsTrueTypeFamily(font)) {
    SetMapping(font.GetName(), font.GetName());
    return font;
  }
  const std::unique_ptr<Font> proposed = GetMappedFont(text, font);
  SetMapping(font.GetName(), proposed->GetName());
  font.SetName(proposed->GetName());
  return font;
}

std::unique_ptr<Font> TkwMapFont::GetMappedFont(std::u16string_view text, const Font& font) {
  auto result = std::make_unique<Font>(font);
  result->SetName(u"Arial");
  UnicodeString key(text);
  std::sort(key.begin(), key.end());
  key.erase(std::unique(key.begin(), key.end()), key.end());
  const auto cached = FHashCodePages.find(key);
  UnicodeString family;
  if (cached != FHashCodePages.end()) {
    family = cached->second;
  } else {
    family = FindTrueTypeFaceFor(text).Family;
    if (FHashCodePages.size() >= kMaxCachedTexts) FHashCodePages.clear();
    FHashCodePages.emplace(std::move(key), family);
  }
  FLastMappedFound = !family.empty();
  if (!FLastMappedFound) return NewDefaultFont();
  result->SetName(family);
  return result;
}

std::unique_ptr<Font> TkwMapFont::GetNextFontFromUsedList(const Font& font, int& usedFontIndex) const {
  auto result = std::make_unique<Font>();
  const int count = int(FAllUsedFonts.size());
  if (usedFontIndex < 0 || usedFontIndex >= count) return result;
  result->SetCharset(font.GetCharset());
  result->SetName(FAllUsedFonts[std::size_t(count - usedFontIndex - 1)]);
  if (result->GetName() == font.GetName()) {
    ++usedFontIndex;
    if (usedFontIndex < count) result->SetName(FAllUsedFonts[std::size_t(count - usedFontIndex - 1)]);
  }
  result->SetHeight(font.GetHeight());
  result->SetStyle(font.GetStyle());
  ++usedFontIndex;
  return result;
}

std::unique_ptr<Font> TkwMapFont::GetNextInstalledFont(const Font& font, int& index) const {
  const int count = int(FSysFontList.size());
  if (index < 0 || index >= count) return std::make_unique<Font>(font);
  while (index < count && std::any_of(FAllUsedFonts.begin(), FAllUsedFonts.end(), [&](const UnicodeString& used) {
           return used == FSysFontList[std::size_t(index)];
         }))
    ++index;
  if (index >= count) return nullptr;
  auto result = std::make_unique<Font>(font);
  result->SetName(FSysFontList[std::size_t(index)]);
  ++index;
  return result;
}

int TkwMapFont::GetFontSize(const Font& font) {
  for (const TkwFontSizeMapping& entry : FMappedFontSizeList)
    if (entry.Name == font.GetName() && entry.InputFontSize == font.GetHeight()) return entry.Size;
  const auto face = Fonts::GetFace(UnicodeString(WithoutAt(font.GetName())), font.GetStyle(), font.GetHeight());
  const int pixels = std::abs(font.GetHeight()) - face->GetTextMetrics().tmInternalLeading;
  const int size = int(std::nearbyint(double(pixels) * 72.0 / kScreenPixelsPerInch));
  FMappedFontSizeList.push_back({font.GetName(), font.GetHeight(), size});
  return size;
}

bool TkwMapFont::IsLatinUnicodeRangePresent(const Font& font) {
  const std::u16string key = Key(font.GetName());
  const auto cached = FUnicodeSubRangeInfo.find(key);
  if (cached != FUnicodeSubRangeInfo.end()) return cached->second;
  bool covered = false;
  if (const auto face = GetShapingFace(font)) {
    covered = true;
    for (char32_t ch = 0x20; ch <= 0x7E && covered; ++ch) covered = face->HasCharacter(ch);
  }
  FUnicodeSubRangeInfo.emplace(key, covered);
  return covered;
}

bool TkwMapFont::IsTrueTypeFamily(const Font& font) {
  std::u16string key = Key(font.GetName());
  key += font.GetStyle().Contains(FontStyle::Bold) ? u"\nb" : u"\nr";
  key += font.GetStyle().Contains(FontStyle::Italic) ? u'i' : u'r';
  const auto cached = FTrueTypeFamilies.find(key);
  if (cached != FTrueTypeFamilies.end()) return cached->second;
  bool trueType = false;
  if (Fonts::IsFamilyAvailable(WithoutAt(font.GetName()))) {
    const auto face = GetShapingFace(font);
    trueType = face != nullptr && face->IsTrueType();
  }
  FTrueTypeFamilies.emplace(std::move(key), trueType);
  return trueType;
}

std::unique_ptr<Font> TkwMapFont::NewDefaultFont() { return std::make_unique<Font>(); }

std::optional<UnicodeString> TkwMapFont::SymbolTextToUnicode(std::u16string_view fontName, std::u16string_view text) {
  const std::u16string_view name = WithoutAt(fontName);
  const bool zapfDingbats = SameTextAscii(name, u"ZapfDingbats");
  if (!zapfDingbats && !SameTextAscii(name, u"Symbol")) return std::nullopt;
  const TkwEncodingArray& encoding = zapfDingbats ? ZapfDingbatsEncoding() : SymbolEncoding();
  UnicodeString result(text);
  for (char16_t& c : result) {
    if (c > 0xFF && (c < 0xF020 || c > 0xF0FF)) continue;  // already Unicode
    const AnsiString& glyphName = encoding[c & 0xFF];
    if (glyphName.empty()) continue;
    if (const std::uint16_t unicode = GlyphNameToUnicode(glyphName, zapfDingbats)) c = char16_t(unicode);
  }
  return result;
}

std::shared_ptr<const ShapingFace> TkwMapFont::GetShapingFace(const Font& font) {
  try {
    const FontMatch match = Fonts::Match(WithoutAt(font.GetName()), font.GetStyle().Contains(FontStyle::Bold),
                                         font.GetStyle().Contains(FontStyle::Italic));
    return ShapingFace::Open(match.FileName, match.Index);
  } catch (const EFontError&) {
    return nullptr;
  }
}

void TkwMapFont::AddUsedFont(const UnicodeString& name) {
  if (std::find(FAllUsedFonts.begin(), FAllUsedFonts.end(), name) == FAllUsedFonts.end())
    FAllUsedFonts.push_back(name);
}

}  // namespace kw::writer
