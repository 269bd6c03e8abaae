#pragma once
// Names of the 14 standard fonts: the aliases by which fonts often call them, and the names of the installed
// fonts that replace them. Constant tables; the routines keep no state and may be called from any thread.

#include <span>
#include <string_view>

namespace kw {

struct TkwStdFontMapEntry {
  std::string_view AlternateName;
  std::string_view ProperName;  // the standard font
};

// 49 entries, tried in order: the first whose either half equals a name wins.
[[nodiscard]] std::span<const TkwStdFontMapEntry> StdFontMap() noexcept;
// The first entry whose either half equals name, nullptr when none does.
[[nodiscard]] const TkwStdFontMapEntry* FindStdFontMapEntry(std::string_view name) noexcept;
// One of the 14 standard font names (exact, case-sensitive).
[[nodiscard]] bool IsStandardFontName(std::string_view name) noexcept;
// The installed font that stands for a standard font, empty for any other name.
[[nodiscard]] std::string_view InstalledFontName(std::string_view standardName) noexcept;

}  // namespace kw
