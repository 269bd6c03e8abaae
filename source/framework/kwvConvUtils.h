#pragma once

// Small routines of the RTF and text exporters: case-insensitive replacing, hex output of binary data and
// the screen pixels per export-engine unit. Releasing a stream is std::unique_ptr::reset, which clears the
// holder before the stream is freed.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Strings.h"
#include "kwvConvConsts.h"

namespace kw {

// Every occurrence of oldPattern, compared case-insensitively (Unicode upper case of both), replaced by
// newPattern, left to right and not overlapping. An empty oldPattern leaves s unchanged.
WideString ReplaceAllTextNoCase(std::u16string_view s, std::u16string_view oldPattern,
                                std::u16string_view newPattern);
// Two upper-case hex digits per byte.
std::string BytesToHex(std::span<const std::uint8_t> data);
// Screen pixels per unit. Millimetres use 2.83464 points per millimetre, the rounded quotient, as the
// exporters always have.
double UnitToPixelFactor(TkwUnitType unit) noexcept;

}  // namespace kw
