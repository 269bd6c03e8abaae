#pragma once

// The sRGB colour profile (ICC version 2) that PDF/A output names as its output intent.

#include <cstdint>
#include <span>

namespace kw::writer {

// The whole profile; static data.
std::span<const std::uint8_t> SRGBProfile() noexcept;

}  // namespace kw::writer
