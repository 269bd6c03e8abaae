#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Exceptions.h"
#include "Geometry.h"
#include "Strings.h"
#include "SymbolFonts.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_CharMapRec_* FT_CharMap;
typedef struct hb_font_t hb_font_t;
typedef struct hb_buffer_t hb_buffer_t;

namespace kw {

inline constexpr const char* kMsgFontError = "Cannot open font";

// Han ideographs, kana and Hangul: text of these scripts is drawn from a face made for them, never from one
// that only happens to hold a few of their characters.
inline constexpr bool IsEastAsianCharacter(char32_t ch) noexcept {
  return (ch >= 0x1100 && ch <= 0x11FF) || (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
         (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFF00 && ch <= 0xFFEF) || (ch >= 0x20000 && ch <= 0x3FFFF);
}
KW_DECLARE_EXCEPTION(EFontError, Exception, kMsgFontError);

// The pitch-and-family bits of TextMetrics::tmPitchAndFamily. TMPF_FIXED_PITCH set means variable pitch.
inline constexpr std::uint8_t TMPF_FIXED_PITCH = 0x01;
inline constexpr std::uint8_t TMPF_VECTOR = 0x02;
inline constexpr std::uint8_t TMPF_TRUETYPE = 0x04;
inline constexpr std::uint8_t FF_DONTCARE = 0x00;
inline constexpr std::uint8_t FF_ROMAN = 0x10;
inline constexpr std::uint8_t FF_SWISS = 0x20;
inline constexpr std::uint8_t FF_MODERN = 0x30;
inline constexpr std::uint8_t FF_SCRIPT = 0x40;
inline constexpr std::uint8_t FF_DECORATIVE = 0x50;

inline constexpr std::uint8_t ANSI_CHARSET = 0;
inline constexpr std::uint8_t DEFAULT_CHARSET = 1;
inline constexpr std::uint8_t SYMBOL_CHARSET = 2;

// Integer metrics of a sized face in pixels at 96 dpi, with the meanings the classic desktop text metrics
// give them: tmHeight = tmAscent + tmDescent, tmInternalLeading = tmHeight - em height.
struct TextMetrics {
  int tmHeight = 0;
  int tmAscent = 0;
  int tmDescent = 0;
  int tmInternalLeading = 0;
  int tmExternalLeading = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  int tmWeight = 0;
  int tmOverhang = 0;
  bool tmItalic = false;
  std::uint8_t tmPitchAndFamily = 0;
  std::uint8_t tmCharSet = 0;
};

// Further metrics of an outline face, in pixels unless noted; positions are above the baseline when positive.
struct OutlineMetrics {
  int otmEMSquare = 0;       // design units per em
  int otmItalicAngle = 0;    // tenths of a degree, negative for a forward slant
  int otmsUnderscoreSize = 0;
  int otmsUnderscorePosition = 0;
  int otmsStrikeoutSize = 0;
  int otmsStrikeoutPosition = 0;
  int otmsCapEmHeight = 0;
};

// Receives glyph outlines in pixels with y growing downwards.
class GlyphOutlineSink {
 public:
  virtual ~GlyphOutlineSink() = default;
  virtual void MoveTo(TPointF p) = 0;
  virtual void LineTo(TPointF p) = 0;
  virtual void QuadTo(TPointF c, TPointF p) = 0;
  virtual void CubicTo(TPointF c1, TPointF c2, TPointF p) = 0;
  virtual void Close() = 0;
};

// What a face is made from: the file, the face in a collection, the em height and the styles the face lacks
// and that are therefore simulated.
struct FontFaceKey {
  std::string FileName;
  int Index = 0;
  int Height = 0;  // as Font::GetHeight: < 0 em height, > 0 cell height, 0 default
  bool SyntheticBold = false;
  bool SyntheticItalic = false;
  // A symbol face: single-byte codes (and U+F020..U+F0FF) address its glyphs by the font's own encoding.
  bool Symbolic = false;
  // The symbol font the face stands in for: its codes are drawn as the characters they show, from this face
  // or another installed face that has them.
  SymbolCodes Codes = SymbolCodes::None;
  friend bool operator==(const FontFaceKey&, const FontFaceKey&) = default;
};

class FreeTypeLibrary;
class FontFace;
struct ScriptItem;

// Finds, for a character a face lacks, an installed face that has it, at the em height given in pixels and
// bold or italic as asked; null when no installed face has the character.
using FontFallback =
    std::function<std::shared_ptr<const FontFace>(char32_t ch, int emHeight, bool bold, bool italic)>;

// One face of a font file at one pixel size: metrics, hinted integer advances (no kerning; complex scripts
// shaped), glyph outlines and the file's bytes. A face is shared between canvases through shared_ptr<const>;
// its caches are guarded by its own mutex, so one face may be used from several threads. A character the
// face lacks is measured and drawn with the fallback face when that has it, else with a face the fallback
// lookup finds for it; a face found so far is tried first for the next such character, so a run of text
// keeps one face. Raises EFontError when the file cannot be opened as a font.
class FontFace {
 public:
  FontFace(std::shared_ptr<FreeTypeLibrary> library, FontFaceKey key, UnicodeString familyName,
           std::shared_ptr<const FontFace> fallback = nullptr, FontFallback fallbackLookup = {});
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const FontFaceKey& GetKey() const noexcept { return FKey; }
  const UnicodeString& GetFamilyName() const noexcept { return FFamilyName; }
  int GetEmHeight() const noexcept { return FEmHeight; }  // pixels
  const TextMetrics& GetTextMetrics() const noexcept { return FMetrics; }
  const OutlineMetrics& GetOutlineMetrics() const noexcept { return FOutline; }
  // The character sets the face covers, from its code-page bits, in ascending bit order.
  const std::vector<std::uint8_t>& GetCharsets() const noexcept { return FCharsets; }
  bool IsSymbolFont() const noexcept { return FKey.Symbolic || FSymbolMap != nullptr; }

  // Sum of the advances; words are cached.
  int GetTextWidth(std::u16string_view text) const;
  // cx: GetTextWidth; cy: tmHeight.
  TSize GetTextExtent(std::u16string_view text) const;
  // The extent that page layout measures with at an em of emPixels (the font's exact size, which the face's
  // whole-pixel em only approaches), which the screen's hinting does not narrow: cx the sum of the unhinted
  // advances (font units scaled to the em) rounded once; cy GetLayoutLineHeight rounded.
  TSize GetLayoutTextExtent(std::u16string_view text, double emPixels) const;
  // GetLayoutTextExtent's cx before rounding.
  double GetLayoutTextWidth(std::u16string_view text, double emPixels) const;
  // The advance of each UTF-16 unit of the text that places its glyphs where the layout measures them: the
  // unhinted pen positions rounded to pixels, so that the advances add up to GetLayoutTextExtent's cx; the
  // second half of a surrogate pair advances nothing. Empty for text that is shaped.
  std::vector<int> GetLayoutAdvances(std::u16string_view text, double emPixels) const;
  // The line height (pixels) at an em of emPixels: ascent, descent and line gap of the hhea table, of the
  // OS/2 typographic values where the face asks for those (USE_TYPO_METRICS), of the OS/2 Windows ones
  // where hhea has none.
  double GetLayoutLineHeight(double emPixels) const noexcept { return FLayoutLineHeight * emPixels; }
  int GetCharWidth(char32_t ch) const;
  bool HasGlyph(char32_t ch) const;
  // Whether text is measured and drawn shaped as one run (complex scripts: Arabic, Hebrew, Indic, ...).
  static bool IsShapedText(std::u16string_view text) noexcept;
  // Whether shaped text is laid out right to left as one run: the direction of its first letter's script.
  static bool IsRightToLeftShapedText(std::u16string_view text);
  // The glyphs of shaped text in drawing order (left to right), as indices in the face that shapes it: this
  // face, or the fallback face that has the script when this one lacks it.
  std::vector<unsigned> GetShapedGlyphs(std::u16string_view text) const;
  // The advances of shaped text per UTF-16 unit, in the text's order: the first unit of each cluster takes
  // its glyphs' advances, the cluster's other units none; they add up to GetTextWidth.
  std::vector<int> GetShapedAdvances(std::u16string_view text) const;
  // The outlines of the text's glyphs, placed from origin (on the baseline) by the same advances as the width.
  void DecomposeText(std::u16string_view text, TPointF origin, GlyphOutlineSink& sink) const;
  // A glyph named by its index in this face (never the fallback's), as text records with glyph indices give.
  void DecomposeGlyphIndex(unsigned index, TPointF origin, GlyphOutlineSink& sink) const;
  int GetGlyphAdvance(unsigned index) const;
  // Widen box by a box that holds every point DecomposeText (DecomposeGlyphIndex) would give, found from each
  // glyph's kept extent without decomposing it, and set any when a glyph has points. Curves stay inside
  // their points; the box is exact up to rounding. False for shaped text: no box is found.
  bool AddTextOutlineBox(std::u16string_view text, TPointF origin, TRectF& box, bool& any) const;
  void AddGlyphIndexOutlineBox(unsigned index, TPointF origin, TRectF& box, bool& any) const;

  // The font file's bytes; for a collection the whole collection, GetKey().Index naming the face.
  [[nodiscard]] std::vector<std::uint8_t> GetFontData() const;
  bool IsCollection() const noexcept { return FIsCollection; }
  // The character each glyph of the face's own character map stands for, the lowest where several map to
  // one glyph: the Unicode map, else the symbol map (its codes as U+F0xx). Glyphs no character reaches are
  // absent.
  [[nodiscard]] std::unordered_map<unsigned, char32_t> GetGlyphCharacters() const;

 private:
  struct Glyph {
    const FontFace* Face;
    unsigned Index;
    char32_t Char;  // the character Face draws: the one asked for, or the sign a symbol code shows
  };
  using AdvancePage = std::array<std::int32_t, 256>;
  using GlyphPage = std::array<std::uint32_t, 256>;
  static constexpr std::uint32_t kUnknownGlyph = 0xFFFFFFFF;

  void SelectCharmaps();
  void ReadMetrics();
  Glyph FindGlyph(char32_t ch) const;  // FMutex held
  const FontFace* FallbackFaceFor(char32_t ch) const;  // FMutex held; nullptr: none
  unsigned GlyphIndexOf(char32_t ch) const;  // the own face only; FMutex held
  int AdvanceOf(char32_t ch) const;  // FMutex held
  int LoadAdvance(char32_t ch) const;  // FMutex held
  double LayoutAdvanceOf(char32_t ch) const;  // unhinted, in ems; FMutex held
  double LayoutWidthInEms(std::u16string_view text) const;
  // Shapes into FShapeBuffer, in the script and direction of item when one is given (text is then the
  // item's text), else in those the text suggests; FMutex held.
  void Shape(std::u16string_view text, const ScriptItem* item = nullptr) const;
  // The face that shapes the text: this one unless it lacks the text's first complex-script character and a
  // fallback face has it. FMutex held.
  const FontFace& ShapingFace(std::u16string_view text) const;
  int ShapedWidth(std::u16string_view text) const;  // FMutex held
  void DecomposeGlyph(unsigned index, TPointF origin, GlyphOutlineSink& sink) const;  // FMutex held
  void AddGlyphBox(unsigned index, TPointF origin, TRectF& box, bool& any) const;      // FMutex held

  // A glyph's unhinted outline in 26.6 pixels, as its decomposition gives it: a kind per step
  // (0 move, 1 line, 2 conic, 3 cubic) and the step's points as x, y pairs.
  // Extent: the least and greatest x and y of the points (left, bottom, right, top), when there are any.
  struct GlyphOutline {
    std::vector<std::uint8_t> Steps;
    std::vector<std::int64_t> Coords;
    std::array<std::int64_t, 4> Extent{};
  };
  // The glyph's outline, loaded and kept on first use; nullptr when the glyph cannot be loaded. FMutex held;
  // valid until the next call.
  const GlyphOutline* KeptOutline(unsigned index) const;

  std::shared_ptr<FreeTypeLibrary> FLibrary;
  FontFaceKey FKey;
  UnicodeString FFamilyName;
  std::shared_ptr<const FontFace> FFallback;  // for characters this face lacks
  FontFallback FFallbackLookup;               // for characters neither has
  FT_Face FFace = nullptr;
  bool FIsCollection = false;
  FT_CharMap FUnicodeMap = nullptr;
  FT_CharMap FSymbolMap = nullptr;
  int FEmHeight = 0;
  TextMetrics FMetrics;
  OutlineMetrics FOutline;
  std::vector<std::uint8_t> FCharsets;

  mutable std::mutex FMutex;
  mutable std::array<std::unique_ptr<AdvancePage>, 256> FBmpAdvances;  // -1: not loaded
  mutable std::unordered_map<char32_t, int> FOtherAdvances;
  mutable std::array<std::unique_ptr<GlyphPage>, 256> FBmpGlyphs;  // GlyphIndexOf's answers; kUnknownGlyph: not asked
  struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>()(s); }
  };
  mutable std::unordered_map<std::u16string, int, WordHash, std::equal_to<>> FWordWidths;
  double FLayoutLineHeight = 0;  // in ems
  mutable std::unordered_map<char32_t, double> FLayoutAdvances;  // in ems
  mutable std::unordered_map<std::u16string, double, WordHash, std::equal_to<>> FLayoutWordWidths;  // in ems
  struct FallbackFace {
    std::shared_ptr<const FontFace> Face;
    bool EastAsian = false;  // found for an East Asian character
  };
  mutable std::vector<FallbackFace> FFallbackFaces;  // found by the lookup so far
  mutable std::unordered_map<char32_t, const FontFace*> FFallbackOf;    // nullptr: no face has it
  mutable std::unordered_map<unsigned, GlyphOutline> FGlyphOutlines;  // by glyph index
  mutable std::size_t FGlyphOutlineCoords = 0;                          // held by FGlyphOutlines
  mutable hb_buffer_t* FShapeBuffer = nullptr;
  mutable hb_font_t* FShaper = nullptr;  // created on the first complex-script text
};

}  // namespace kw
