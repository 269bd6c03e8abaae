#include "Bidi.h"

#include <algorithm>

#include <fribidi.h>

namespace kw {

std::vector<std::uint8_t> BidiLevels(std::u16string_view text, bool rightToLeft) {
  std::vector<std::uint8_t> levels(text.size(), rightToLeft ? 1 : 0);
  if (text.empty()) return levels;
  // Below U+0590 no character is right-to-left, an Arabic number or an embedding control: left-to-right
  // text of those stays at level 0 throughout.
  if (!rightToLeft && std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x0590; })) return levels;
  // Code points, and for each the unit it starts at.
  std::vector<FriBidiChar> chars;
  std::vector<std::size_t> starts;
  chars.reserve(text.size());
  starts.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    starts.push_back(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    chars.push_back(c);
  }
  const auto length = static_cast<FriBidiStrIndex>(chars.size());
  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  std::vector<FriBidiLevel> resolved(chars.size());
  fribidi_get_bidi_types(chars.data(), length, types.data());
  fribidi_get_bracket_types(chars.data(), length, types.data(), brackets.data());
  FriBidiParType direction = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, resolved.data()) == 0)
    return levels;  // out of memory: the base direction throughout
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const std::size_t end = k + 1 < chars.size() ? starts[k + 1] : text.size();
    for (std::size_t i = starts[k]; i < end; ++i) levels[i] = std::uint8_t(resolved[k]);
  }
  return levels;
}

}  // namespace kw
