/*
 * Answers questions about standard font names by linear search in two constant tables. The first
 * leads from an alias to the standard name, the second from a standard name to the installed font
 * that replaces it. A caller holding an alias goes through both: ArialMT gives Helvetica, and
 * Helvetica gives Arial.
 */
#include "kwvPDStdFontMap.h"

#include <array>

namespace kw {
namespace {

// The order decides which entry a standard name finds, since several entries share one. Styled
// Symbol names all lead to plain Symbol, and ZapfDingbats has no entry. The array size must follow
// the list: a larger one would leave entries with empty names, which an empty search name would
// match.
constexpr std::array<TkwStdFontMapEntry, 49> kStdFontMap = {{
    {"Arial", "Helvetica"},
    {"Arial,Bold", "Helvetica-Bold"},
    {"Arial,BoldItalic", "Helvetica-BoldOblique"},
    {"Arial,Italic", "Helvetica-Oblique"},
    {"Arial-Bold", "Helvetica-Bold"},
    {"Arial-BoldItalic", "Helvetica-BoldOblique"},
    {"Arial-BoldItalicMT", "Helvetica-BoldOblique"},
    {"Arial-BoldMT", "Helvetica-Bold"},
    {"Arial-Italic", "Helvetica-Oblique"},
    {"Arial-ItalicMT", "Helvetica-Oblique"},
    {"Helvetica-Compressed", "Helvetica"},
    {"ArialMT", "Helvetica"},
    {"CourierNew", "Courier"},
    {"CourierNew,Bold", "Courier-Bold"},
    {"CourierNew,BoldItalic", "Courier-BoldOblique"},
    {"CourierNew,Italic", "Courier-Oblique"},
    {"CourierNew-Bold", "Courier-Bold"},
    {"CourierNew-BoldItalic", "Courier-BoldOblique"},
    {"CourierNew-Italic", "Courier-Oblique"},
    {"CourierNewPS-BoldItalicMT", "Courier-BoldOblique"},
    {"CourierNewPS-BoldMT", "Courier-Bold"},
    {"CourierNewPS-ItalicMT", "Courier-Oblique"},
    {"CourierNewPSMT", "Courier"},
    {"Helvetica,Bold", "Helvetica-Bold"},
    {"Helvetica,BoldItalic", "Helvetica-BoldOblique"},
    {"Helvetica,Italic", "Helvetica-Oblique"},
    {"Helvetica-BoldItalic", "Helvetica-BoldOblique"},
    {"Helvetica-Italic", "Helvetica-Oblique"},
    {"Symbol,Bold", "Symbol"},
    {"Symbol,BoldItalic", "Symbol"},
    {"Symbol,Italic", "Symbol"},
    {"TimesNewRoman", "Times-Roman"},
    {"TimesNewRoman,Bold", "Times-Bold"},
    {"TimesNewRoman,BoldItalic", "Times-BoldItalic"},
    {"TimesNewRoman,Italic", "Times-Italic"},
    {"TimesNewRoman-Bold", "Times-Bold"},
    {"TimesNewRoman-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRoman-Italic", "Times-Italic"},
    {"TimesNewRomanPS", "Times-Roman"},
    {"TimesNewRomanPS-Bold", "Times-Bold"},
    {"TimesNewRomanPS-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRomanPS-BoldItalicMT", "Times-BoldItalic"},
    {"TimesNewRomanPS-BoldMT", "Times-Bold"},
    {"TimesNewRomanPS-Italic", "Times-Italic"},
    {"TimesNewRomanPS-ItalicMT", "Times-Italic"},
    {"TimesNewRomanPSMT", "Times-Roman"},
    {"TimesNewRomanPSMT,Bold", "Times-Bold"},
    {"TimesNewRomanPSMT,BoldItalic", "Times-BoldItalic"},
    {"TimesNewRomanPSMT,Italic", "Times-Italic"},
}};

struct TInstalledName {
  std::string_view Standard;
  std::string_view Installed;
};

// One entry for each standard font. No Installed name may be empty, because IsStandardFontName
// takes an empty answer to mean an unknown name.
constexpr std::array<TInstalledName, 14> kInstalledNames = {{
    {"Courier", "CourierNew"},
    {"Courier-Bold", "CourierNewBold"},
    {"Courier-BoldOblique", "CourierNewBoldItalic"},
    {"Courier-Oblique", "CourierNewItalic"},
    {"Helvetica", "Arial"},
    {"Helvetica-Bold", "ArialBold"},
    {"Helvetica-BoldOblique", "ArialBoldItalic"},
    {"Helvetica-Oblique", "ArialItalic"},
    {"Symbol", "Symbol"},
    {"Times-Bold", "TimesNewRomanBold"},
    {"Times-BoldItalic", "TimesNewRomanBoldItalic"},
    {"Times-Italic", "TimesNewRomanItalic"},
    {"Times-Roman", "TimesNewRoman"},
    {"ZapfDingbats", "ArialUnicodeMS"},
}};

}  // namespace

std::span<const TkwStdFontMapEntry> StdFontMap() noexcept { return kStdFontMap; }

// A standard name matches through ProperName, so Helvetica-Bold returns the entry of "Arial,Bold";
// use ProperName of the result, as AlternateName need not be the name asked for. The pointer leads
// into the constant table and is not to be freed.
const TkwStdFontMapEntry* FindStdFontMapEntry(std::string_view name) noexcept {
  for (const TkwStdFontMapEntry& entry : kStdFontMap)
    if (entry.AlternateName == name || entry.ProperName == name) return &entry;
  return nullptr;
}

// Aliases do not count: Helvetica is true, Arial is false.
bool IsStandardFontName(std::string_view name) noexcept { return !InstalledFontName(name).empty(); }

// The view refers to a string literal and so stays valid for the whole run of the program.
std::string_view InstalledFontName(std::string_view standardName) noexcept {
  for (const TInstalledName& entry : kInstalledNames)
    if (entry.Standard == standardName) return entry.Installed;
  return {};
}

}  // namespace kw
