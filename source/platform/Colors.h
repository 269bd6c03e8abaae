#pragma once

#include <cstdint>

namespace kw {

// A colour as the drawing interfaces pass it: 0x00BBGGRR, or a system colour 0xFF0000nn naming entry nn of
// the system colour table.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clSystemColor = 0xFF000000;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clHighlight = clSystemColor | 13;

// The RGB value 0x00BBGGRR of a colour. System colours come from a fixed table of the standard desktop
// scheme (there is no desktop theme to ask); an index past the table gives black.
TColor ColorToRGB(TColor color) noexcept;

}  // namespace kw
