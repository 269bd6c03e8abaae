#include "Fonts.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include <fontconfig/fontconfig.h>

#include "FreeTypeLibrary.h"

namespace kw {

int Font::GetSize() const noexcept { return -MulDiv(FHeight, 72, kScreenPixelsPerInch); }

void Font::SetSize(int points) noexcept { FHeight = -MulDiv(points, kScreenPixelsPerInch, 72); }

namespace {

// Names documents use, mapped to installed faces with the same advance widths. The broad Unicode family
// takes a CJK face for the characters its main face lacks. The symbol fonts whose codes mean other signs in
// the stand-in face draw their codes as the characters they show.
struct Alias {
  std::u16string_view Name;
  const char* Target;
  const char* Fallback;
  bool Symbolic;
  SymbolCodes Codes = SymbolCodes::None;
};
constexpr Alias kAliases[] = {
    {u"Arial", "Liberation Sans", nullptr, false},
    {u"Helvetica", "Liberation Sans", nullptr, false},
    {u"Times New Roman", "Liberation Serif", nullptr, false},
    {u"Times", "Liberation Serif", nullptr, false},
    {u"Courier New", "Liberation Mono", nullptr, false},
    {u"Courier", "Liberation Mono", nullptr, false},
    {u"Calibri", "Carlito", nullptr, false},
    {u"Cambria", "Caladea", nullptr, false},
    {u"Symbol", "Standard Symbols PS", nullptr, true},
    {u"ZapfDingbats", "D050000L", nullptr, true},
    {u"Monotype Sorts", "D050000L", nullptr, true},
    {u"Wingdings", "D050000L", nullptr, true, SymbolCodes::Wingdings},
    {u"Wingdings 2", "D050000L", nullptr, true, SymbolCodes::Wingdings2},
    {u"Wingdings 3", "D050000L", nullptr, true, SymbolCodes::Wingdings3},
    {u"Tahoma", "DejaVu Sans", nullptr, false},
    {u"MS Sans Serif", "DejaVu Sans", nullptr, false},
    {u"Arial Unicode MS", "DejaVu Sans", "Droid Sans Fallback", false},
};

constexpr std::size_t kMaxCachedFaces = 1024;
constexpr std::size_t kMaxCachedFallbacks = 16384;
// Marks the cache entries of fallback faces, which are made without a fallback of their own.
const std::string kFallbackTag = "fallback";

// The language whose faces fontconfig should prefer for a character of a script that several languages
// write differently; nullptr where the character alone decides.
const char* LanguageOf(char32_t ch) noexcept {
  if ((ch >= 0x3040 && ch <= 0x30FF) || (ch >= 0x31F0 && ch <= 0x31FF) || (ch >= 0xFF66 && ch <= 0xFF9F))
    return "ja";
  if ((ch >= 0x1100 && ch <= 0x11FF) || (ch >= 0x3130 && ch <= 0x318F) || (ch >= 0xAC00 && ch <= 0xD7AF))
    return "ko";
  return nullptr;
}

// Whether a face's languages include one written in East Asian scripts.
bool ServesEastAsian(FcPattern* font) {
  FcLangSet* languages = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch) return false;
  for (const char* language : {"zh-cn", "zh-tw", "zh-hk", "ja", "ko"})
    if (FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) != FcLangDifferentLang) return true;
  return false;
}

// Suffixes of the names documents give a family for one character set ("Times New Roman Cyr" for Cyrillic
// text): the same faces serve them.
constexpr std::u16string_view kCharsetSuffixes[] = {u" Cyr",    u" CE",       u" Greek",      u" Tur",
                                                    u" Baltic", u" (Hebrew)", u" (Arabic)", u" (Vietnamese)"};

std::u16string_view WithoutCharsetSuffix(std::u16string_view name) noexcept {
  for (const std::u16string_view suffix : kCharsetSuffixes)
    if (name.size() > suffix.size() && SameTextAscii(name.substr(name.size() - suffix.size()), suffix))
      return name.substr(0, name.size() - suffix.size());
  return name;
}

const Alias* FindAlias(std::u16string_view name) noexcept {
  for (const Alias& alias : kAliases)
    if (SameTextAscii(alias.Name, name)) return &alias;
  return nullptr;
}

struct PatternDeleter {
  void operator()(FcPattern* p) const noexcept { FcPatternDestroy(p); }
  void operator()(FcFontSet* s) const noexcept { FcFontSetDestroy(s); }
  void operator()(FcObjectSet* s) const noexcept { FcObjectSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, PatternDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, PatternDeleter>;

std::string StringOf(FcPattern* font, const char* object, int index = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, index, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

int IntOf(FcPattern* font, const char* object, int fallback) {
  int value = fallback;
  FcPatternGetInteger(font, object, 0, &value);
  return value;
}

bool HasFamily(FcPattern* font, std::string_view family) {
  for (int i = 0;; ++i) {
    const std::string name = StringOf(font, FC_FAMILY, i);
    if (name.empty()) return false;
    if (SameTextAscii(UTF8ToUnicode(name), UTF8ToUnicode(family))) return true;
  }
}

// The state behind Fonts: fontconfig's configuration, the FreeType library, the families and the caches.
// Released at exit, fontconfig's own caches included, so leak checks see nothing of it.
class FontSystem {
 public:
  static FontSystem& Get() {
    static FontSystem system;
    return system;
  }

  FontSystem() : FLibrary(std::make_shared<FreeTypeLibrary>()), FConfig(FcInitLoadConfigAndFonts()) {
    if (FConfig == nullptr) throw EFontError();
    BuildFamilies();
  }
  ~FontSystem() {
    ForgetRequests();
    FFaces.clear();
    FcConfigDestroy(FConfig);
    FcFini();
  }

  const std::vector<UnicodeString>& GetFamilies() const noexcept { return FFamilies; }

  bool IsInstalled(std::u16string_view name) const {
    return std::any_of(FFamilies.begin(), FFamilies.end(),
                       [&](const UnicodeString& family) { return SameTextAscii(family, name); });
  }

  // name, or the family it names for one character set when only that family is known.
  std::u16string_view FamilyOf(std::u16string_view name) const {
    const std::u16string_view base = WithoutCharsetSuffix(name);
    if (base.size() == name.size() || IsInstalled(name)) return name;
    return FindAlias(base) != nullptr || IsInstalled(base) ? base : name;
  }

  FontMatch Match(std::u16string_view requested, bool bold, bool italic) {
    const std::u16string_view name = FamilyOf(requested);
    const std::lock_guard lock(FMutex);
    std::string key = UnicodeToUTF8(LowerCaseAscii(name));
    key += bold ? "\nb" : "\nr";
    key += italic ? 'i' : 'r';
    const auto cached = FMatches.find(key);
    if (cached != FMatches.end()) return cached->second;
    const Alias* alias = FindAlias(name);
    FontMatch match = MatchFamily(alias != nullptr ? std::string(alias->Target) : UnicodeToUTF8(name), bold, italic);
    match.Symbolic = alias != nullptr && alias->Symbolic;
    match.Codes = alias != nullptr ? alias->Codes : SymbolCodes::None;
    if (alias != nullptr && alias->Fallback != nullptr) {
      const FontMatch fallback = MatchFamily(alias->Fallback, false, false);
      if (HasFamilyName(fallback, alias->Fallback)) {
        match.FallbackFileName = fallback.FileName;
        match.FallbackIndex = fallback.Index;
      }
    }
    FMatches.emplace(std::move(key), match);
    return match;
  }

  // The face last given for a request (the name as asked, styles and height), so that text drawn again and
  // again is not matched and looked up anew; nullptr when the request was not seen since the faces were
  // last let go.
  std::shared_ptr<const FontFace> Requested(std::u16string_view name, bool bold, bool italic, int height) {
    const std::lock_guard lock(FMutex);
    FRequestKey.assign(name);
    AppendRequestTail(FRequestKey, bold, italic, height);
    if (FLastFace != nullptr && FRequestKey == FLastKey) return FLastFace;  // the same request again
    const auto found = FRequests.find(FRequestKey);
    if (found == FRequests.end()) return nullptr;
    FLastKey = FRequestKey;
    FLastFace = found->second;
    return FLastFace;
  }
  void KeepRequested(std::u16string_view name, bool bold, bool italic, int height,
                     std::shared_ptr<const FontFace> face) {
    std::u16string key(name);
    AppendRequestTail(key, bold, italic, height);
    const std::lock_guard lock(FMutex);
    if (FRequests.size() >= kMaxCachedFaces) ForgetRequests();
    FRequests.emplace(std::move(key), std::move(face));
  }

  std::shared_ptr<const FontFace> Face(const FontMatch& match, int height) {
    FontFaceKey key{match.FileName,       match.Index,    height, match.SyntheticBold,
                    match.SyntheticItalic, match.Symbolic, match.Codes};
    const FontFallback lookup = [](char32_t ch, int emHeight, bool bold, bool italic) {
      return Get().FallbackFace(ch, emHeight, bold, italic);
    };
    if (match.FallbackFileName.empty()) return FaceFor(key, match.Family, nullptr, {}, lookup);
    const std::shared_ptr<const FontFace> plain = FaceFor(key, match.Family, nullptr, {}, lookup);
    const FontFaceKey fallbackKey{match.FallbackFileName, match.FallbackIndex, -plain->GetEmHeight()};
    const std::shared_ptr<const FontFace> fallback = FaceFor(fallbackKey, {}, nullptr, kFallbackTag);
    return FaceFor(key, match.Family, fallback, match.FallbackFileName, lookup);
  }

  // The first face of fontconfig's sort for the character (its language, bold and italic as asked) that has
  // it, at the em height; nullptr when no installed face has it. The faces found are plain faces: they have
  // no fallback of their own.
  std::shared_ptr<const FontFace> FallbackFace(char32_t ch, int emHeight, bool bold, bool italic) {
    FontFaceKey key;
    {
      const std::lock_guard lock(FMutex);
      const std::uint64_t id = std::uint64_t(ch) << 2 | (bold ? 2u : 0u) | (italic ? 1u : 0u);
      auto cached = FFallbacks.find(id);
      if (cached == FFallbacks.end()) {
        if (FFallbacks.size() >= kMaxCachedFallbacks) FFallbacks.clear();
        cached = FFallbacks.emplace(id, SortForCharacter(ch, bold, italic)).first;
      }
      key = cached->second;
    }
    if (key.FileName.empty()) return nullptr;
    key.Height = -emHeight;
    return FaceFor(key, {}, nullptr, kFallbackTag);
  }

  std::vector<std::uint8_t> FamilyCharsets(std::u16string_view requested) {
    const std::u16string_view name = FamilyOf(requested);
    const Alias* alias = FindAlias(name);
    const std::string family = alias != nullptr ? std::string(alias->Target) : UnicodeToUTF8(name);
    std::vector<std::pair<std::string, int>> files;
    {
      const std::lock_guard lock(FMutex);
      PatternPtr pattern(FcPatternCreate());
      FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
      ObjectSetPtr objects(FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr));
      FontSetPtr set(FcFontList(FConfig, pattern.get(), objects.get()));
      for (int i = 0; set != nullptr && i < set->nfont; ++i)
        files.emplace_back(StringOf(set->fonts[i], FC_FILE), IntOf(set->fonts[i], FC_INDEX, 0));
    }
    std::vector<std::uint8_t> charsets;
    for (const auto& [file, index] : files) {
      try {
        FontFaceKey key{file, index, 0};
        key.Symbolic = alias != nullptr && alias->Symbolic;
        const auto face = FaceFor(key, {}, nullptr, {});
        charsets.insert(charsets.end(), face->GetCharsets().begin(), face->GetCharsets().end());
      } catch (const EFontError&) {
        // a file fontconfig lists but FreeType cannot open contributes nothing
      }
    }
    std::sort(charsets.begin(), charsets.end());
    charsets.erase(std::unique(charsets.begin(), charsets.end()), charsets.end());
    return charsets;
  }

 private:
  // FMutex held.
  void ForgetRequests() noexcept {
    FRequests.clear();
    FLastFace.reset();
  }

  static void AppendRequestTail(std::u16string& key, bool bold, bool italic, int height) {
    key += u'\0';
    key += char16_t((bold ? 2 : 0) | (italic ? 1 : 0));
    key += char16_t(std::uint32_t(height) & 0xFFFF);
    key += char16_t(std::uint32_t(height) >> 16);
  }

  static bool HasFamilyName(const FontMatch& match, std::string_view family) {
    return SameTextAscii(match.Family, UTF8ToUnicode(family));
  }

  std::shared_ptr<const FontFace> FaceFor(const FontFaceKey& key, const UnicodeString& family,
                                          std::shared_ptr<const FontFace> fallback, const std::string& tag,
                                          const FontFallback& lookup = {}) {
    std::string id = key.FileName;
    id += '\n' + std::to_string(key.Index) + '\n' + std::to_string(key.Height) + (key.SyntheticBold ? "b" : "") +
          (key.SyntheticItalic ? "i" : "") + (key.Symbolic ? "s" : "") + char('0' + int(key.Codes)) + '\n' +
          tag;
    const std::lock_guard lock(FMutex);
    const auto cached = FFaces.find(id);
    if (cached != FFaces.end()) return cached->second;
    auto face = std::make_shared<const FontFace>(FLibrary, key, family, std::move(fallback), lookup);
    if (FFaces.size() >= kMaxCachedFaces) {
      FFaces.clear();  // faces in use live on in their holders
      ForgetRequests();
    }
    FFaces.emplace(std::move(id), face);
    return face;
  }

  // FMutex held.
  FontMatch MatchFamily(const std::string& family, bool bold, bool italic) {
    PatternPtr pattern(FcPatternCreate());
    if (!family.empty())
      FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(FConfig, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FontSetPtr set(FcFontSort(FConfig, pattern.get(), FcFalse, nullptr, &result));
    if (set == nullptr || set->nfont == 0) throw EFontError();
    // Sfnt files first: their bytes are what embedding and font data requests need; a Type 1 copy of the
    // same family only when nothing else has it.
    FcPattern* chosen = nullptr;
    for (int pass = 0; pass < 2 && chosen == nullptr; ++pass) {
      for (int i = 0; i < set->nfont && chosen == nullptr; ++i) {
        FcPattern* font = set->fonts[i];
        const std::string format = StringOf(font, FC_FONTFORMAT);
        const bool sfnt = format == "TrueType" || format == "CFF";
        if (HasFamily(font, family) && (sfnt || pass == 1)) chosen = font;
      }
    }
    if (chosen == nullptr) chosen = set->fonts[0];
    FontMatch match;
    match.FileName = StringOf(chosen, FC_FILE);
    match.Index = IntOf(chosen, FC_INDEX, 0);
    match.Family = UTF8ToUnicode(StringOf(chosen, FC_FAMILY));
    match.SyntheticBold = bold && IntOf(chosen, FC_WEIGHT, FC_WEIGHT_REGULAR) < FC_WEIGHT_DEMIBOLD;
    match.SyntheticItalic = italic && IntOf(chosen, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN;
    return match;
  }

  // FMutex held. The file and face of the best installed face with the character, and the styles it must
  // simulate; an empty file name when none has it.
  FontFaceKey SortForCharacter(char32_t ch, bool bold, bool italic) {
    PatternPtr pattern(FcPatternCreate());
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, ch);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, charset);
    FcCharSetDestroy(charset);
    if (const char* language = LanguageOf(ch))
      FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(FConfig, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FontSetPtr set(FcFontSort(FConfig, pattern.get(), FcFalse, nullptr, &result));
    FontFaceKey key;
    // A face that only happens to hold a few ideographs (a symbol face) would mix faces within a line of
    // East Asian text: faces made for those scripts come first.
    const bool eastAsian = IsEastAsianCharacter(ch);
    int chosen = -1;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      FcCharSet* covered = nullptr;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &covered) != FcResultMatch || !FcCharSetHasChar(covered, ch))
        continue;
      if (chosen < 0) chosen = i;
      if (!eastAsian || ServesEastAsian(font)) {
        chosen = i;
        break;
      }
    }
    if (chosen >= 0) {
      FcPattern* font = set->fonts[chosen];
      key.FileName = StringOf(font, FC_FILE);
      key.Index = IntOf(font, FC_INDEX, 0);
      key.SyntheticBold = bold && IntOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR) < FC_WEIGHT_DEMIBOLD;
      key.SyntheticItalic = italic && IntOf(font, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN;
    }
    return key;
  }

  void BuildFamilies() {
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    FontSetPtr set(FcFontList(FConfig, pattern.get(), objects.get()));
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
      for (int j = 0;; ++j) {
        const std::string name = StringOf(set->fonts[i], FC_FAMILY, j);
        if (name.empty()) break;
        FFamilies.push_back(UTF8ToUnicode(name));
      }
    }
    for (const Alias& alias : kAliases)
      if (IsInstalled(UTF8ToUnicode(alias.Target))) FFamilies.emplace_back(alias.Name);
    const auto less = [](const UnicodeString& a, const UnicodeString& b) {
      return LowerCaseAscii(a) < LowerCaseAscii(b);
    };
    std::sort(FFamilies.begin(), FFamilies.end(), less);
    FFamilies.erase(std::unique(FFamilies.begin(), FFamilies.end(),
                                [](const UnicodeString& a, const UnicodeString& b) { return SameTextAscii(a, b); }),
                    FFamilies.end());
  }

  std::mutex FMutex;
  std::shared_ptr<FreeTypeLibrary> FLibrary;
  FcConfig* FConfig;
  std::vector<UnicodeString> FFamilies;  // fixed after construction
  std::unordered_map<std::string, FontMatch> FMatches;
  std::unordered_map<std::string, std::shared_ptr<const FontFace>> FFaces;
  std::unordered_map<std::uint64_t, FontFaceKey> FFallbacks;  // character and style -> face, no height
  std::unordered_map<std::u16string, std::shared_ptr<const FontFace>> FRequests;  // see Requested
  std::u16string FRequestKey;  // the key Requested looks up, kept so that a look-up allocates nothing
  std::u16string FLastKey;     // the request Requested found last, and its face
  std::shared_ptr<const FontFace> FLastFace;
};

}  // namespace

const std::vector<UnicodeString>& Fonts::GetFamilies() { return FontSystem::Get().GetFamilies(); }

bool Fonts::IsFamilyAvailable(std::u16string_view requested) {
  FontSystem& system = FontSystem::Get();
  const std::u16string_view name = system.FamilyOf(requested);
  const Alias* alias = FindAlias(name);
  return system.IsInstalled(name) || (alias != nullptr && system.IsInstalled(UTF8ToUnicode(alias->Target)));
}

FontMatch Fonts::Match(std::u16string_view name, bool bold, bool italic) {
  return FontSystem::Get().Match(name, bold, italic);
}

std::shared_ptr<const FontFace> Fonts::GetFace(std::u16string_view name, FontStyles style, int height) {
  FontSystem& system = FontSystem::Get();
  const bool bold = style.Contains(FontStyle::Bold), italic = style.Contains(FontStyle::Italic);
  if (auto face = system.Requested(name, bold, italic, height)) return face;
  auto face = system.Face(system.Match(name, bold, italic), height);
  system.KeepRequested(name, bold, italic, height, face);
  return face;
}

std::shared_ptr<const FontFace> Fonts::GetFace(const Font& font) {
  return GetFace(font.GetName(), font.GetStyle(), font.GetHeight());
}

std::vector<std::uint8_t> Fonts::GetFamilyCharsets(std::u16string_view name) {
  if (!IsFamilyAvailable(name)) return {};
  return FontSystem::Get().FamilyCharsets(name);
}

}  // namespace kw
