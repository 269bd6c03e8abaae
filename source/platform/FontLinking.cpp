/*
 * Answers two questions through one process-wide fontconfig configuration: which TrueType face
 * best covers a text, and whether such a face has a given character. A text is first reduced to
 * the code points worth asking for, then fontconfig's sorted faces are scored by how many of these
 * they hold. Single characters are instead tested against merged character sets, built on first
 * use and kept. One mutex serializes both paths.
 */
#include "FontLinking.h"

#include <memory>
#include <mutex>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "Fonts.h"

namespace kw {
namespace {

bool IsAskedFor(char32_t ch) noexcept {
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || (ch >= 0xD800 && ch <= 0xDFFF)) return false;
  if ((ch >= 0x200B && ch <= 0x200F) || (ch >= 0x2028 && ch <= 0x202E) || (ch >= 0x2060 && ch <= 0x206F))
    return false;
  return ch != 0xFEFF;
}

// Repeated characters stay in the list, so Find weighs a character by how often it occurs.
std::vector<char32_t> CodePoints(std::u16string_view text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    // A valid pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. An unpaired half keeps its surrogate value, which IsAskedFor then drops.
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (IsAskedFor(ch)) points.push_back(ch);
  }
  return points;
}

std::string StringOf(FcPattern* font, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

// A configuration of our own, made after the one of Fonts so that it is released before fontconfig is
// shut down at exit.
class LinkConfig {
 public:
  static LinkConfig& Get() {
    static LinkConfig config;
    return config;
  }
  // GetFamilies completes the static object in Fonts.cpp first; statics are destroyed in reverse
  // order, so this destructor runs before the FcFini there.
  LinkConfig() {
    (void)Fonts::GetFamilies();
    FConfig = FcInitLoadConfigAndFonts();
  }
  ~LinkConfig() {
    for (FcCharSet* covered : FCovered)
      if (covered != nullptr) FcCharSetDestroy(covered);
    if (FConfig != nullptr) FcConfigDestroy(FConfig);
  }

  LinkedFont Find(const std::vector<char32_t>& points) {
    LinkedFont found;
    if (FConfig == nullptr || points.empty()) return found;
    const std::lock_guard lock(FMutex);
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* charset = FcCharSetCreate();
    for (const char32_t ch : points) FcCharSetAddChar(charset, ch);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    // The pattern holds its own reference to the set, so only ours is dropped here.
    FcCharSetDestroy(charset);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(FConfig, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Trimming stays off: it would drop faces that add no characters to those ranked before them,
    // among them a TrueType face behind one of another format.
    FcFontSet* set = FcFontSort(FConfig, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    std::size_t best = 0;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      if (StringOf(font, FC_FONTFORMAT) != "TrueType") continue;
      FcCharSet* covered = nullptr;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &covered) != FcResultMatch) continue;
      std::size_t count = 0;
      for (const char32_t ch : points) count += FcCharSetHasChar(covered, ch) ? 1 : 0;
      // Only a strictly higher count replaces the choice, so ties keep fontconfig's order: with
      // counts 2, 3, 3 the second face stays. Starting from 0 also rules out a face with none of
      // the characters.
      if (count <= best) continue;
      best = count;
      found.Family = UTF8ToUnicode(StringOf(font, FC_FAMILY));
      found.FileName = StringOf(font, FC_FILE);
      int index = 0;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      found.Index = index;
      if (count == points.size()) break;
    }
    if (set != nullptr) FcFontSetDestroy(set);
    return found;
  }

  bool Covers(char32_t ch, bool bold) {
    const std::lock_guard lock(FMutex);
    // A reference to the slot, so the set built below is kept for later calls and released by the
    // destructor.
    FcCharSet*& covered = FCovered[bold ? 1 : 0];
    if (covered == nullptr) covered = TrueTypeCharacters(bold);
    return covered != nullptr && FcCharSetHasChar(covered, ch);
  }

 private:
  // The union of the characters of the installed faces with TrueType outlines, of all weights or (bold)
  // of the bold and heavier ones.
  FcCharSet* TrueTypeCharacters(bool bold) {
    FcCharSet* all = FcCharSetCreate();
    if (FConfig == nullptr || all == nullptr) return all;
    FcPattern* pattern = FcPatternCreate();
    // The listed patterns carry only these properties; without FC_WEIGHT every face would read as
    // regular and the bold set would stay empty.
    FcObjectSet* objects = FcObjectSetBuild(FC_FONTFORMAT, FC_CHARSET, FC_WEIGHT, nullptr);
    FcFontSet* set = FcFontList(FConfig, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
      int weight = FC_WEIGHT_REGULAR;
      FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
      // Borrowed from the listed pattern, so it is merged before the font set is destroyed and
      // never freed here.
      FcCharSet* covered = nullptr;
      if (StringOf(set->fonts[i], FC_FONTFORMAT) == "TrueType" && (!bold || weight >= FC_WEIGHT_BOLD) &&
          FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &covered) == FcResultMatch)
        FcCharSetMerge(all, covered, nullptr);
    }
    if (set != nullptr) FcFontSetDestroy(set);
    return all;
  }

  std::mutex FMutex;
  FcConfig* FConfig = nullptr;
  FcCharSet* FCovered[2] = {};  // all weights, bold
};

}  // namespace

LinkedFont FindTrueTypeFaceFor(std::u16string_view text) { return LinkConfig::Get().Find(CodePoints(text)); }

bool TrueTypeFacesHave(char32_t ch, bool bold) { return LinkConfig::Get().Covers(ch, bold); }

}  // namespace kw
