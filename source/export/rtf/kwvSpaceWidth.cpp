#include "kwvSpaceWidth.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "Canvas.h"
#include "Fonts.h"

namespace kw {

namespace {

constexpr std::uint8_t kBold = 1;
constexpr std::uint8_t kItalic = 2;

}  // namespace

std::size_t TkwSpaceWidths::TKeyHash::operator()(const TKey& key) const noexcept {
  const std::size_t h = std::hash<std::u16string>{}(key.Name);
  return h ^ (static_cast<std::size_t>(key.Size) * 0x9E3779B97F4A7C15ULL) ^ (std::size_t{key.Style} << 29);
}

TkwSpaceWidths::TkwSpaceWidths() = default;

TkwSpaceWidths::~TkwSpaceWidths() = default;

double TkwSpaceWidths::Measure(const TkwFont* font) {
  std::u16string_view name = u"Arial";
  int size = 10;
  std::uint8_t style = 0;
  if (font != nullptr) {
    name = font->Name;
    size = std::clamp(font->Size, 1, kMaxSpaceFontSize);
    if (font->Style.Contains(TkwFontStyle::fsBold)) style |= kBold;
    if (font->Style.Contains(TkwFontStyle::fsItalic)) style |= kItalic;
  }
  // The last font again, without copying its name into a key.
  if (FLastWidth >= 0 && size == FLastKey.Size && style == FLastKey.Style && name == FLastKey.Name)
    return FLastWidth;
  TKey key{UnicodeString(name), size, style};
  auto it = FCache.find(key);
  if (it == FCache.end()) {
    ++FMeasureCount;
    const int width = MeasureSpace(key.Name, key.Size, (key.Style & kBold) != 0, (key.Style & kItalic) != 0);
    it = FCache.emplace(key, width).first;
  }
  FLastKey = key;
  FLastWidth = it->second;
  return it->second;
}

int TkwSpaceWidths::MeasureSpace(const UnicodeString& name, int size, bool bold, bool italic) {
  if (FCanvas == nullptr) FCanvas = std::make_unique<Canvas>();
  Font font;
  font.SetName(name);
  font.SetSize(size);
  FontStyles style;
  if (bold) style.Include(FontStyle::Bold);
  if (italic) style.Include(FontStyle::Italic);
  font.SetStyle(style);
  FCanvas->SetFont(font);
  return FCanvas->TextWidth(u" ");
}

}  // namespace kw
