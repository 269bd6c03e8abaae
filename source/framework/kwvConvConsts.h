#pragma once

// Constants of the RTF and text exporters: the screen resolution, the export engine's measurement units,
// the paper sizes and the RTF control words that switch character styles.

#include <array>
#include <cstdint>
#include <string_view>

namespace kw {

// The screen is taken at the nominal 96 pixels per inch on every machine.
inline constexpr int ScreenPixelsPerInch = 96;
inline constexpr double PixelsPerPoint = ScreenPixelsPerInch / 72.0;

// The export engine's units; not in the order of TkwMeasurementUnit.
enum class TkwUnitType : std::uint8_t { muPixels, muInches, muMM, muPoints, muTwips };

enum class TkwPaperSize : std::uint8_t {
  Letter, LetterSmall, Tabloid, Ledger, Legal, Statement, Executive, A3, A4, A4Small, A5, B4, B5, Folio,
  Quarto, ps10X14, ps11X17, Note, Env10, Env11, Env12, Env14, CSheet, DSheet, ESheet, EnvDL, EnvC5, EnvC3,
  EnvC4, EnvC6, EnvC65, EnvB4, EnvB5, EnvB6, EnvItaly, EnvMonarch, EnvPersonal, FanfoldUS,
  FanfoldStdGerman, ISOB4, Custom
};

// RTF control words by font style (the first four values of TkwFontStyle: bold, italic, underline,
// strike-out), [0] switching the style off and [1] on. Every run states all four, so no style carries
// over from the run before.
inline constexpr std::array<std::array<std::string_view, 2>, 4> kRTFFontStyleControls = {{
    {"\\b0", " \\b"},
    {"\\i0", " \\i"},
    {"\\ulnone", " \\ul"},
    {"\\strike0", " \\strike"},
}};

}  // namespace kw
