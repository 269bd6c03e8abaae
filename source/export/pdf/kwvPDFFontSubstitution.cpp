#include "kwvPDFFontSubstitution.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "FontLinking.h"
#include "Numbers.h"
#include "SymbolFonts.h"
#include "kwvPDAdobeGlyphList.h"
#include "kwvPDEncoding.h"

namespace kw::writer {
namespace {

constexpr std::size_t kMaxCachedTexts = 4096;

// The glyph list files some of Symbol's glyphs under the private-use area, which no replacement face
// draws: the characters they show instead (the sans and serif signs alike, the pieces of tall brackets, the
// radical's extender as an overline, the arrows' extenders as the box-drawing lines the broad face has).
struct TPrivateUseCharacter {
  char16_t PrivateUse, Unicode;
};
constexpr TPrivateUseCharacter kSymbolPrivateUse[] = {
    {0xF6D9, 0x00A9}, {0xF6DA, 0x00AE}, {0xF6DB, 0x2122}, {0xF8E5, 0x203E}, {0xF8E6, 0x2502}, {0xF8E7, 0x2500},
    {0xF8E8, 0x00AE}, {0xF8E9, 0x00A9}, {0xF8EA, 0x2122}, {0xF8EB, 0x239B}, {0xF8EC, 0x239C}, {0xF8ED, 0x239D},
    {0xF8EE, 0x23A1}, {0xF8EF, 0x23A2}, {0xF8F0, 0x23A3}, {0xF8F1, 0x23A7}, {0xF8F2, 0x23A8}, {0xF8F3, 0x23A9},
    {0xF8F4, 0x23AA}, {0xF8F5, 0x23AE}, {0xF8F6, 0x239E}, {0xF8F7, 0x239F}, {0xF8F8, 0x23A0}, {0xF8F9, 0x23A4},
    {0xF8FA, 0x23A5}, {0xF8FB, 0x23A6}, {0xF8FC, 0x23AB}, {0xF8FD, 0x23AC}, {0xF8FE, 0x23AD}};

char16_t WithoutPrivateUse(char16_t c) noexcept {
  for (const TPrivateUseCharacter& entry : kSymbolPrivateUse)
    if (entry.PrivateUse == c) return entry.Unicode;
  return c;
}

std::u16string_view WithoutAt(std::u16string_view name) noexcept {
  return !name.empty() && name.front() == u'@' ? name.substr(1) : name;
}

std::u16string Key(std::u16string_view name) { return LowerCaseAscii(WithoutAt(name)); }

bool Contains(std::u16string_view text, std::u16string_view part) noexcept {
  return text.find(part) != std::u16string_view::npos;
}

bool StartsWith(std::u16string_view text, std::u16string_view part) noexcept {
  return text.substr(0, part.size()) == part;
}

// Words of a name's style part; fragments matched in the lower-cased name.
constexpr std::u16string_view kBoldWords[] = {u"bold", u"black", u"heavy", u"demi", u"semibd", u"ultra"};
constexpr std::u16string_view kItalicWords[] = {u"italic", u"oblique", u"slanted", u"inclined", u"kursiv", u"ital"};
constexpr std::u16string_view kMonoWords[] = {u"courier", u"mono", u"typewriter", u"consol", u"lucidaconsole",
                                              u"andale", u"fixed", u"letter gothic", u"lettergothic", u"ocr"};
constexpr std::u16string_view kSansWords[] = {u"sans", u"gothic", u"helvet", u"arial", u"verdana", u"tahoma",
                                              u"calibri", u"candara", u"segoe", u"frutiger", u"univers",
                                              u"futura", u"myriad", u"optima", u"gill", u"franklin", u"trebuchet",
                                              u"lucida", u"avant", u"grotesk", u"swiss", u"dejavusans", u"roboto",
                                              u"opensans", u"source sans", u"sourcesans", u"noto sans", u"notosans"};
constexpr std::u16string_view kSerifWords[] = {
    u"times",    u"serif",   u"georgia", u"garamond", u"palatino", u"palladio",
    u"minion",   u"cambria",   u"century", u"bodoni",  u"caslon",   u"baskerville", u"utopia", u"charter",
    u"mincho",   u"song",      u"ming",    u"dutch",   u"tiro",     u"stix",     u"didot",   u"sabon",
    u"goudy",    u"constantia", u"termes", u"pagella", u"bembo",    u"perpetua", u"plantin", u"janson",
    u"warnock",  u"cochin",    u"antiqua", u"elzevir", u"schoolbook", u"bookman", u"nimbusrom", u"nimbus rom",
    u"lmroman",  u"cmu serif", u"libertine", u"linux libertine", u"charis", u"gentium", u"cheltenham"};
// Style words that serif families use more often than others ("Roman", "Book"), yet sans families too
// ("Avenir-Book"): they tell the kind only where the font's descriptor does not.
constexpr std::u16string_view kSerifStyleWords[] = {u"roman", u"book"};

bool HasAny(std::u16string_view text, std::span<const std::u16string_view> words) noexcept {
  return std::any_of(words.begin(), words.end(), [&](std::u16string_view w) { return Contains(text, w); });
}

// TeX's Computer Modern and Latin Modern names ("CMBX12", "CMTI10", "LMRoman10-Bold") carry their kind and
// style in short letter groups.
bool ParseTeXName(std::u16string_view lower, TkwFontNameParts& parts) {
  if (StartsWith(lower, u"lmroman") || StartsWith(lower, u"lmmono") || StartsWith(lower, u"lmsans")) {
    parts.Class = StartsWith(lower, u"lmmono") ? TkwFontClass::fcMono
                  : StartsWith(lower, u"lmsans") ? TkwFontClass::fcSans
                                                 : TkwFontClass::fcSerif;
    parts.Bold = Contains(lower, u"bold") || Contains(lower, u"demi");
    parts.Italic = Contains(lower, u"italic") || Contains(lower, u"slant") || Contains(lower, u"oblique");
    return true;
  }
  if (lower.size() < 3 || !StartsWith(lower, u"cm") || lower[2] < u'a' || lower[2] > u'z') return false;
  std::u16string_view letters = lower.substr(2);
  while (!letters.empty() && (letters.back() < u'a' || letters.back() > u'z')) letters.remove_suffix(1);
  if (letters.empty() || letters.size() > 6) return false;
  parts.Class = StartsWith(letters, u"tt") || StartsWith(letters, u"vtt") || StartsWith(letters, u"itt") ||
                        StartsWith(letters, u"sltt")
                    ? TkwFontClass::fcMono
                : StartsWith(letters, u"ss") ? TkwFontClass::fcSans
                                             : TkwFontClass::fcSerif;
  parts.Bold = StartsWith(letters, u"b") || Contains(letters, u"bx") || Contains(letters, u"ssbx");
  parts.Italic = Contains(letters, u"ti") || Contains(letters, u"sl") || Contains(letters, u"mi") ||
                 Contains(letters, u"itt") || Contains(letters, u"ssi");
  return true;
}

}  // namespace

TkwFontNameParts ParseFontName(std::u16string_view name) {
  TkwFontNameParts parts;
  name = WithoutAt(name);
  // A subset's tag ("ABCDEF+") is no part of the name.
  if (name.size() > 7 && name[6] == u'+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char16_t c) { return c >= u'A' && c <= u'Z'; }))
    name.remove_prefix(7);
  const UnicodeString lower = LowerCaseAscii(name);
  // The family is what comes before the style part: after a comma or hyphen, or the style words that end
  // a name written in one piece ("ArialBold").
  std::size_t end = name.find_first_of(u",-");
  if (end == std::u16string_view::npos) {
    end = name.size();
    for (const auto words : {std::span<const std::u16string_view>(kBoldWords),
                             std::span<const std::u16string_view>(kItalicWords)})
      for (const std::u16string_view w : words)
        if (const std::size_t at = lower.find(w); at != UnicodeString::npos && at > 0) end = std::min(end, at);
  }
  UnicodeString family(name.substr(0, end));
  for (const std::u16string_view suffix : {u"PSMT", u"MT", u"PS"}) {
    if (family.size() > suffix.size() && family.ends_with(suffix)) {
      family.resize(family.size() - suffix.size());
      break;
    }
  }
  parts.Family = family;
  const std::u16string_view style = std::u16string_view(lower).substr(std::min(end, lower.size()));
  parts.Bold = HasAny(style, kBoldWords);
  parts.Italic = HasAny(style, kItalicWords);
  parts.ClassKnown = true;
  if (ParseTeXName(lower, parts)) return parts;
  // The kind: fixed pitch first ("Courier"), then sans ("Sans Serif" is sans), then serif.
  if (HasAny(lower, kMonoWords)) {
    parts.Class = TkwFontClass::fcMono;
  } else if (HasAny(lower, kSansWords)) {
    parts.Class = TkwFontClass::fcSans;
  } else if (HasAny(lower, kSerifWords)) {
    parts.Class = TkwFontClass::fcSerif;
  } else if (HasAny(lower, kSerifStyleWords)) {
    parts.Class = TkwFontClass::fcSerif;
    parts.ClassByStyleWord = true;
  } else {
    parts.ClassKnown = false;
  }
  return parts;
}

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
    // A face chosen by the name's family takes the weight and slant the name gives, each time.
    if (!SameTextAscii(mapped->second, font.GetName()) && !IsInstalled(font.GetName())) {
      const TkwFontNameParts parts = ParseFontName(font.GetName());
      FontStyles style = font.GetStyle();
      if (parts.Bold) style.Include(FontStyle::Bold);
      if (parts.Italic) style.Include(FontStyle::Italic);
      font.SetStyle(style);
    }
    font.SetName(mapped->second);
    return font;
  }
  // Not remembered: the face depends on the text.
  if (SymbolTextToUnicode(font.GetName(), {})) {
    if (const std::u16string_view face = SymbolTextFace(font.GetName(), text); IsInstalled(face)) {
      font.SetName(UnicodeString(face));
      return font;
    }
  }
  if (IsInstalled(font.GetName()) && IsTrueTypeFamily(font)) {
    SetMapping(font.GetName(), font.GetName());
    return font;
  }
  const UnicodeString requested = font.GetName();
  const FontStyles style = font.GetStyle();
  if (UnicodeString substitute = SubstituteByName(font); !substitute.empty()) {
    // A substitute without the text's characters gives way to fontconfig's face for them.
    Font chosen = font;
    chosen.SetName(substitute);
    if (!ShowsText(chosen, text)) {
      Font plain = font;
      plain.SetStyle(style);
      const std::unique_ptr<Font> proposed = GetMappedFont(text, plain);
      if (FLastMappedFound) substitute = proposed->GetName();
    }
    SetMapping(requested, substitute);
    font.SetName(std::move(substitute));
    return font;
  }
  const std::unique_ptr<Font> proposed = GetMappedFont(text, font);
  SetMapping(font.GetName(), proposed->GetName());
  font.SetName(proposed->GetName());
  return font;
}

bool TkwMapFont::ShowsText(const Font& font, std::u16string_view text) {
  const auto face = GetShapingFace(font);
  if (face == nullptr) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (ch > u' ' && !face->HasCharacter(ch)) return false;
  }
  return true;
}

UnicodeString TkwMapFont::SubstituteByName(Font& font) {
  TkwFontNameParts parts = ParseFontName(font.GetName());
  // A name that tells no kind, or only by a style word, leaves the kind to the font's pitch and family. A
  // name that tells it outweighs them: writers set descriptor flags carelessly ("Arial" of fixed pitch).
  if (!parts.ClassKnown || parts.ClassByStyleWord) {
    const std::uint8_t pitchAndFamily = font.GetPitchAndFamily();
    const std::uint8_t family = pitchAndFamily & 0xF0;
    if ((pitchAndFamily & 3) == TMPF_FIXED_PITCH || family == FF_MODERN) parts.Class = TkwFontClass::fcMono;
    else if (family == FF_ROMAN) parts.Class = TkwFontClass::fcSerif;
    else if (family == FF_SWISS) parts.Class = TkwFontClass::fcSans;
  }
  FontStyles style = font.GetStyle();
  if (parts.Bold) style.Include(FontStyle::Bold);
  if (parts.Italic) style.Include(FontStyle::Italic);
  // The base fonts' metric-compatible faces first, then a broad face of the same kind.
  static constexpr std::u16string_view kSerif[] = {u"Liberation Serif", u"Times New Roman", u"DejaVu Serif"};
  static constexpr std::u16string_view kSans[] = {u"Liberation Sans", u"Arial", u"DejaVu Sans"};
  static constexpr std::u16string_view kMono[] = {u"Liberation Mono", u"Courier New", u"DejaVu Sans Mono"};
  std::vector<std::u16string_view> candidates;
  if (!parts.Family.empty() && !SameTextAscii(parts.Family, font.GetName())) candidates.push_back(parts.Family);
  const std::span<const std::u16string_view> kind = parts.Class == TkwFontClass::fcSerif  ? std::span(kSerif)
                                                    : parts.Class == TkwFontClass::fcMono ? std::span(kMono)
                                                                                          : std::span(kSans);
  candidates.insert(candidates.end(), kind.begin(), kind.end());
  for (const std::u16string_view name : candidates) {
    if (!IsInstalled(name)) continue;
    Font probe = font;
    probe.SetName(UnicodeString(name));
    probe.SetStyle(style);
    if (!IsTrueTypeFamily(probe)) continue;
    font.SetStyle(style);
    for (const UnicodeString& family : FSysFontList)
      if (SameTextAscii(family, name)) return family;
    return UnicodeString(name);
  }
  return {};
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
  if (const SymbolCodes codes = SymbolCodesOf(name); codes != SymbolCodes::None) {
    UnicodeString result;
    result.reserve(text.size());
    for (const char16_t c : text) {
      const char32_t shown = SymbolCodeToUnicode(codes, c);
      if (shown == 0) {
        result += c;
      } else if (shown < 0x10000) {
        result += char16_t(shown);
      } else {
        result += char16_t(0xD800 + ((shown - 0x10000) >> 10));
        result += char16_t(0xDC00 + ((shown - 0x10000) & 0x3FF));
      }
    }
    return result;
  }
  // Monotype Sorts has the codes of ZapfDingbats.
  const bool zapfDingbats = SameTextAscii(name, u"ZapfDingbats") || SameTextAscii(name, u"Monotype Sorts");
  if (!zapfDingbats && !SameTextAscii(name, u"Symbol")) return std::nullopt;
  const TkwEncodingArray& encoding = zapfDingbats ? ZapfDingbatsEncoding() : SymbolEncoding();
  UnicodeString result(text);
  for (char16_t& c : result) {
    if (c > 0xFF && (c < 0xF020 || c > 0xF0FF)) continue;  // already Unicode
    const AnsiString& glyphName = encoding[c & 0xFF];
    if (glyphName.empty()) continue;
    if (const std::uint16_t unicode = GlyphNameToUnicode(glyphName, zapfDingbats))
      c = WithoutPrivateUse(char16_t(unicode));
  }
  return result;
}

std::u16string_view TkwMapFont::SymbolTextFace(std::u16string_view fontName, std::u16string_view text) {
  if (SameTextAscii(WithoutAt(fontName), u"Symbol") && IsInstalled(kSymbolSerifFace)) {
    Font serif;
    serif.SetName(UnicodeString(kSymbolSerifFace));
    if (ShowsText(serif, text)) return kSymbolSerifFace;
  }
  return kSymbolTextFace;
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
