#pragma once

// The Unicode bidirectional algorithm: embedding levels of a paragraph's text.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kw {

// The resolved embedding level of each UTF-16 unit of text (even: left to right, odd: right to left), the
// paragraph's base direction given; the second half of a surrogate pair takes the level of the first.
// Empty text gives no levels.
std::vector<std::uint8_t> BidiLevels(std::u16string_view text, bool rightToLeft);

}  // namespace kw
