#pragma once

// Font substitution and string analysis of the PDF writer: a text's font is replaced by an installed face
// with TrueType outlines that shows it, and a line is cut into script runs, each shaped into glyphs of a face
// that has them and handed to the writer in visual order.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Fonts.h"
#include "ScriptShaping.h"
#include "Set.h"
#include "Strings.h"
#include "kwvCustomWriterItems.h"
#include "kwvPDFEngineSettings.h"

namespace kw::writer {

using TkwGlyphTypes = TkwSet<TkwGlyphType>;
using TkwScriptVisAttrs = TkwSet<TkwScriptVisAttr>;

// text: the run's characters; glyphs may be moved from; logClust: per character of the run, the index of
// the first glyph (in list order) of its cluster.
using TkwScriptRunCallback =
    std::function<void(std::u16string_view text, int runIndex, int runCount, TkwGlyphInfoList& glyphs,
                       const TkwRunInfo& info, const std::vector<std::uint16_t>& logClust)>;

// The kind of face a font name suggests, for choosing an installed face of the same kind.
enum class TkwFontClass : std::uint8_t { fcSans, fcSerif, fcMono };

// A font's name as documents give it ("TimesNewRomanPS-BoldItalicMT", "Arial,Bold", "ABCDEF+CMBX12") taken
// apart: the family part, the weight and slant its style words (or a known family's naming) give, and its
// kind.
struct TkwFontNameParts {
  UnicodeString Family;
  bool Bold = false;
  bool Italic = false;
  TkwFontClass Class = TkwFontClass::fcSans;
  bool ClassKnown = false;  // the name told the kind; else Class is the default
  bool ClassByStyleWord = false;  // told only by a style word that families of other kinds use too
};
[[nodiscard]] TkwFontNameParts ParseFontName(std::u16string_view name);

// Replaces fonts by installed faces with TrueType outlines and remembers, for the whole document, what it
// learned: the replacements, the faces that shaped text (tried first for later text), sizes and coverage.
// One per PDF engine; not thread-safe.
class TkwMapFont {
 public:
  TkwMapFont();
  TkwMapFont(const TkwMapFont&) = delete;
  TkwMapFont& operator=(const TkwMapFont&) = delete;

  // Renames font to an installed TrueType face that can show the text, and returns it.
  Font& GetTrueTypeFont(std::u16string_view text, Font& font);
  // A copy of font named after the face fontconfig proposes for the text; the default font when none has it.
  [[nodiscard]] std::unique_ptr<Font> GetMappedFont(std::u16string_view text, const Font& font);
  // The next candidate among the faces used so far, the most recent first.
  [[nodiscard]] std::unique_ptr<Font> GetNextFontFromUsedList(const Font& font, int& usedFontIndex) const;
  // The next installed family from index on that no text has used yet; null past the end of the list.
  [[nodiscard]] std::unique_ptr<Font> GetNextInstalledFont(const Font& font, int& index) const;
  // The point size of a font given by a negative (em pixel) height.
  int GetFontSize(const Font& font);
  // The face has every character of U+0020..U+007E.
  bool IsLatinUnicodeRangePresent(const Font& font);
  // The face the family leads to has TrueType outlines.
  bool IsTrueTypeFamily(const Font& font);
  [[nodiscard]] static std::unique_ptr<Font> NewDefaultFont();

  // Text in Symbol, ZapfDingbats or Monotype Sorts (single-byte codes, or U+F020..U+F0FF for their low
  // byte) as Unicode, through the font's built-in encoding and glyph list (whose private-use entries become
  // the characters they show), text in Wingdings (2, 3) through their code tables; nothing for a font of
  // another name.
  [[nodiscard]] static std::optional<UnicodeString> SymbolTextToUnicode(std::u16string_view fontName,
                                                                        std::u16string_view text);
  // The face text is written with when its font's built-in encoding was mapped to Unicode.
  static constexpr std::u16string_view kSymbolTextFace = u"DejaVu Sans";
  // Symbol's letters and signs are of a serif design: the face they are written with where it has them all.
  static constexpr std::u16string_view kSymbolSerifFace = u"Liberation Serif";
  // The face for text of a symbol font, its characters mapped to Unicode already.
  std::u16string_view SymbolTextFace(std::u16string_view fontName, std::u16string_view text);

  // The face the font's name leads to (a leading "@" ignored), opened for shaping; null when it cannot be opened.
  std::shared_ptr<const ShapingFace> GetShapingFace(const Font& font);
  // Whether the last GetMappedFont found a face with some of the text.
  bool GetLastMappedFound() const noexcept { return FLastMappedFound; }
  void AddUsedFont(const UnicodeString& name);
  const std::vector<UnicodeString>& GetAllUsedFonts() const noexcept { return FAllUsedFonts; }
  const std::vector<UnicodeString>& GetSysFontList() const noexcept { return FSysFontList; }

 private:
  bool IsInstalled(std::u16string_view name) const;
  // An installed TrueType family for a font this system lacks, chosen by its name's family, weight, slant
  // and kind: the family itself when installed, else a face metric-compatible with the base fonts of its
  // kind; empty when none is installed. font takes the weight and slant.
  UnicodeString SubstituteByName(Font& font);
  // The face the font leads to has every character of the text (blanks and controls aside).
  bool ShowsText(const Font& font, std::u16string_view text);
  void SetMapping(std::u16string_view from, const UnicodeString& to);

  struct TkwFontSizeMapping {
    UnicodeString Name;
    int InputFontSize = 0;
    int Size = 0;
  };

  bool FLastMappedFound = false;
  std::unordered_map<std::u16string, UnicodeString> FHashCodePages;  // the text's characters -> face
  std::vector<TkwFontSizeMapping> FMappedFontSizeList;
  std::vector<UnicodeString> FSysFontList;
  std::vector<UnicodeString> FAllUsedFonts;
  std::unordered_map<std::u16string, UnicodeString> FMappedFonts;  // lower-cased requested name -> face
  std::unordered_map<std::u16string, bool> FUnicodeSubRangeInfo;   // lower-cased name -> Basic Latin covered
  std::unordered_map<std::u16string, bool> FTrueTypeFamilies;      // lower-cased name and style -> TrueType
};

// Cuts a line into script runs in visual order, shapes each with a face that has its glyphs (falling back
// through the faces used so far, fontconfig's proposal and the installed families) and reports each run.
class TkwStringAnalyzer {
 public:
  // font arrives at the size text is written with; glyph lengths come out in thousandths of the em.
  void StringAnalyze(std::u16string_view text, TBiDiMode biDiMode, const Font& font,
                     const TkwScriptRunCallback& callback, TkwMapFont& mapFont);

 private:
  TkwMapFont* FMapFont = nullptr;
};

}  // namespace kw::writer
