#include "ScriptShaping.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include <fribidi.h>
#include <hb-ot.h>
#include <hb.h>

#include "Bidi.h"

namespace kw {
namespace {

constexpr std::size_t kMaxCachedFaces = 256;

bool IsHighSurrogate(char16_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

// Scripts whose characters take their script from the text around them.
bool HasNoScriptOfItsOwn(hb_script_t script) noexcept {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// The script of each UTF-16 unit; the second half of a pair takes the first's, a lone surrogate none.
std::vector<hb_script_t> UnitScripts(std::u16string_view text) {
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> scripts(text.size(), HB_SCRIPT_COMMON);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    const bool pair = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    if (pair) ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    scripts[i] = hb_unicode_script(funcs, ch);
    if (pair) {
      scripts[i + 1] = scripts[i];
      ++i;
    }
  }
  return scripts;
}

// Gives characters without a script of their own the script before them, or at the start the first one
// after them.
void ResolveScripts(std::vector<hb_script_t>& scripts) {
  const auto first = std::find_if(scripts.begin(), scripts.end(), [](hb_script_t s) { return !HasNoScriptOfItsOwn(s); });
  if (first == scripts.end()) return;
  hb_script_t current = *first;
  for (hb_script_t& script : scripts) {
    if (HasNoScriptOfItsOwn(script))
      script = current;
    else
      current = script;
  }
}

bool IsComplexScript(hb_script_t script) noexcept {
  switch (script) {
    case HB_SCRIPT_ARABIC:
    case HB_SCRIPT_HEBREW:
    case HB_SCRIPT_SYRIAC:
    case HB_SCRIPT_THAANA:
    case HB_SCRIPT_NKO:
    case HB_SCRIPT_DEVANAGARI:
    case HB_SCRIPT_BENGALI:
    case HB_SCRIPT_GURMUKHI:
    case HB_SCRIPT_GUJARATI:
    case HB_SCRIPT_ORIYA:
    case HB_SCRIPT_TAMIL:
    case HB_SCRIPT_TELUGU:
    case HB_SCRIPT_KANNADA:
    case HB_SCRIPT_MALAYALAM:
    case HB_SCRIPT_SINHALA:
    case HB_SCRIPT_THAI:
    case HB_SCRIPT_LAO:
    case HB_SCRIPT_TIBETAN:
    case HB_SCRIPT_MYANMAR:
    case HB_SCRIPT_KHMER:
    case HB_SCRIPT_MONGOLIAN: return true;
    default: return false;
  }
}

bool IsMark(hb_unicode_general_category_t category) noexcept {
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

struct BufferDeleter {
  void operator()(hb_buffer_t* b) const noexcept { hb_buffer_destroy(b); }
};

}  // namespace

std::vector<ScriptItem> ItemizeText(std::u16string_view text, bool rightToLeft) {
  std::vector<ScriptItem> items;
  if (text.empty()) return items;
  const std::vector<std::uint8_t> levels = BidiLevels(text, rightToLeft);
  std::vector<hb_script_t> scripts = UnitScripts(text);
  ResolveScripts(scripts);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (items.empty() || items.back().Level != levels[i] || items.back().Script != std::uint32_t(scripts[i]))
      items.push_back({int(i), int(i), levels[i], std::uint32_t(scripts[i])});
    items.back().End = int(i) + 1;
  }
  return items;
}

std::vector<int> LayoutItems(std::span<const std::uint8_t> levels) {
  const auto count = static_cast<FriBidiStrIndex>(levels.size());
  std::vector<int> order(levels.size());
  if (levels.empty()) return order;
  std::vector<FriBidiLevel> copy(levels.begin(), levels.end());
  // Items carry no whitespace rules of their own: typed strong left-to-right, the reordering only reverses.
  std::vector<FriBidiCharType> types(levels.size(), FRIBIDI_TYPE_LTR);
  std::vector<FriBidiStrIndex> map(levels.size());
  for (FriBidiStrIndex i = 0; i < count; ++i) map[i] = i;
  if (fribidi_reorder_line(0, types.data(), count, 0, FRIBIDI_PAR_LTR, copy.data(), nullptr, map.data()) == 0) {
    for (FriBidiStrIndex i = 0; i < count; ++i) order[i] = i;
    return order;
  }
  for (FriBidiStrIndex i = 0; i < count; ++i) order[i] = map[i];
  return order;
}

bool ScriptIsComplex(std::u16string_view text, std::uint32_t script) {
  if (IsComplexScript(hb_script_t(script))) return true;
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  return std::any_of(text.begin(), text.end(),
                     [&](char16_t c) { return IsMark(hb_unicode_general_category(funcs, c)); });
}

ShapingFace::ShapingFace(const std::string& fileName, int index) : FFileName(fileName), FIndex(index) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(fileName.c_str());
  if (blob == nullptr) throw EFontError();
  FFace = hb_face_create(blob, unsigned(std::max(index, 0)));
  hb_blob_destroy(blob);
  if (hb_face_get_glyph_count(FFace) == 0) {
    hb_face_destroy(FFace);
    throw EFontError();
  }
  hb_blob_t* glyf = hb_face_reference_table(FFace, HB_TAG('g', 'l', 'y', 'f'));
  FTrueType = hb_blob_get_length(glyf) > 0;
  hb_blob_destroy(glyf);
  FFont = hb_font_create(FFace);
  hb_font_set_scale(FFont, 1000, 1000);
  hb_font_make_immutable(FFont);
}

ShapingFace::~ShapingFace() {
  hb_font_destroy(FFont);
  hb_face_destroy(FFace);
}

std::shared_ptr<const ShapingFace> ShapingFace::Open(const std::string& fileName, int index) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::shared_ptr<const ShapingFace>> cache;
  const std::string key = fileName + '\n' + std::to_string(index);
  const std::lock_guard lock(mutex);
  const auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto face = std::make_shared<const ShapingFace>(fileName, index);
  if (cache.size() >= kMaxCachedFaces) cache.clear();  // faces in use live on in their holders
  cache.emplace(key, face);
  return face;
}

bool ShapingFace::HasCharacter(char32_t ch) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(FFont, ch, &glyph) && glyph != 0;
}

std::vector<ShapedGlyph> ShapingFace::Shape(std::u16string_view text, std::uint32_t script, bool rightToLeft) const {
  std::vector<ShapedGlyph> glyphs;
  if (text.empty()) return glyphs;
  const std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
  hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const std::uint16_t*>(text.data()), int(text.size()), 0,
                      int(text.size()));
  hb_buffer_set_direction(buffer.get(), rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer.get(), hb_script_t(script));
  hb_buffer_guess_segment_properties(buffer.get());  // the language
  hb_shape(FFont, buffer.get(), nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &count);
  glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    ShapedGlyph glyph;
    glyph.Id = info[i].codepoint;
    glyph.Cluster = info[i].cluster;
    glyph.Advance = pos[i].x_advance;
    glyph.XOffset = pos[i].x_offset;
    glyph.YOffset = pos[i].y_offset;
    hb_glyph_extents_t extents{};
    if (hb_font_get_glyph_extents(FFont, glyph.Id, &extents)) {
      glyph.XBearing = extents.x_bearing;
      glyph.Width = extents.width;
    }
    glyphs.push_back(glyph);
  }
  return glyphs;
}

}  // namespace kw
