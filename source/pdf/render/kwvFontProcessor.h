#pragma once

// The front over FreeType: one font program (embedded bytes, a font file or an installed font), its glyphs
// as flat outline lists, and its names and metrics in the terms of a PDF font descriptor.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Geometry.h"
#include "Streams.h"
#include "kwvTavuCore.h"
#include "kwvUtils.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FTC_ManagerRec_* FTC_Manager;

namespace kw {

class Font;

// Outline records one after another, each starting with its command number:
// 1 x y (move), 2 x y (line), 3 cx cy x y (quadratic), 4 c1x c1y c2x c2y x y (cubic).
// Pixels at the requested size and 72 dpi, y growing downward.
using TkwPointsList = std::vector<double>;
// A font program's bytes.
using TShortIntArray = std::vector<std::uint8_t>;

inline constexpr double kPointsMoveTo = 1;
inline constexpr double kPointsLineTo = 2;
inline constexpr double kPointsConicTo = 3;
inline constexpr double kPointsCubicTo = 4;

// Result codes besides 0 (success) and FreeType's own error codes, which pass through unchanged.
inline constexpr std::uint8_t kFontProcessorNoFontData = 24;   // the installed font has no data
inline constexpr std::uint8_t kFontProcessorNoGlyph = 25;      // no character map gives a glyph
inline constexpr std::uint8_t kFontProcessorNotOutline = 26;   // the glyph is not an outline
inline constexpr std::uint8_t kFontProcessorNoFace = 27;       // the face cannot be opened
inline constexpr std::uint8_t kFontProcessorNoFreeType = 33;   // FreeType cannot be started

// FreeType character-map tags (four characters, big-endian).
inline constexpr std::uint32_t kEncodingUnicode = 0x756E6963;     // "unic"
inline constexpr std::uint32_t kEncodingAppleRoman = 0x61726D6E;  // "armn"
inline constexpr std::uint32_t kEncodingMsSymbol = 0x73796D62;    // "symb"

// One decomposed glyph.
struct TkwGlyphOutline {
  TkwPointsList Points;
  bool EvenOdd = false;
  bool ReverseFill = false;
  double AdvanceX = 0;  // pixels
  double AdvanceY = 0;
  TPointF Pen;  // the position added to the points
};

class TkwFontProcessor;
using TkwGlyphCallback = std::function<void(TkwFontProcessor& sender, const TkwGlyphOutline& glyph)>;

struct TkwFreeTypeDeleter {
  void operator()(FT_Library library) const noexcept;
};
using TkwFreeTypePtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, TkwFreeTypeDeleter>;

// One font program behind its own FreeType library. The face is opened on first use and kept for the
// processor's life; the bytes it reads stay in FFontStreamArray. Operations report result codes and never
// raise for FreeType errors. Not thread-safe; decompositions on different processors and threads do not
// interfere (the outline under construction is per thread).
class TkwFontProcessor {
 public:
  // Opens face 0 of the file and reads its metrics.
  TkwFontProcessor(const std::string& fileName, int fontSize, int horzRes, int vertRes, std::uint8_t& error);
  // Copies the whole stream; the program is opened by the first glyph operation.
  TkwFontProcessor(Stream& stream, int fontSize, int horzRes, int vertRes, std::uint8_t& error);
  // An installed font: the whole collection or file its face comes from, opened at the face's index.
  TkwFontProcessor(const Font& font, std::uint8_t& error);
  ~TkwFontProcessor();
  TkwFontProcessor(const TkwFontProcessor&) = delete;
  TkwFontProcessor& operator=(const TkwFontProcessor&) = delete;

  // One glyph by character code, glyph index or glyph name (`glyphName`, for TGlyphType::GlyphName).
  std::uint8_t DecomposeOutlineGlyph(TGlyphType glyphType, std::uint32_t code, std::string_view glyphName,
                                     unsigned size, TkwGlyphOutline& glyph);
  // The first code unit of the text (the whole text as a name for glyph names), placed at the pen; the pen
  // moves on by the advance. Kerning restarts for this glyph.
  std::uint8_t DecomposeOutlineGlyph(std::u16string_view text, TGlyphType glyphType, unsigned size,
                                     bool useKerning, TPointF& pen, const TkwGlyphCallback& callback);
  // Every code unit in turn, placed along the running line position, which carries over between calls.
  std::uint8_t DecomposeOutlineGlyph(std::u16string_view text, TGlyphType glyphType, unsigned size,
                                     bool useKerning, const TkwGlyphCallback& callback);
  // Every code unit by character code, from the pen, which ends after the last advance.
  std::uint8_t DecomposeOutlineGlyph(std::u16string_view text, unsigned size, TPointF& pen,
                                     const TkwGlyphCallback& callback);

  // The character maps of the program as (platform, encoding) pairs, in the program's order; empty when the
  // face cannot be opened.
  std::vector<std::pair<int, int>> GetCharMapIds();
  // The glyph index character map `map` (an index into GetCharMapIds) gives code; 0 for none.
  unsigned GetCharMapGlyph(int map, std::uint32_t code);
  // The glyph index of a glyph name through the program's own names; 0 for none.
  unsigned GetNameGlyph(std::string_view name);
  // The number of glyphs of the program; 0 when it cannot be opened.
  int GetGlyphCount();
  // The face the program says it is. Kind: fixed pitch by its own flag, else by the OS/2 family class or
  // PANOSE classification, else by the words of its family name (a Type 1 or CFF program's /FamilyName, a
  // TrueType program's name table); unknown where nothing tells. Bold by the style its OS/2 or head table
  // or name table gives, an OS/2 weight class of 600 and up, or a Type 1 or CFF /Weight naming a bold one;
  // italic by that style or a nonzero Type 1 or CFF /ItalicAngle. All unknown or false when the program
  // cannot be opened.
  enum class TFaceKind { Unknown, FixedPitch, Serif, Sans, Script };
  struct TFaceTraits {
    TFaceKind Kind = TFaceKind::Unknown;
    bool Bold = false;
    bool Italic = false;
  };
  TFaceTraits GetFaceTraits();
  // For a CID-keyed CFF program whose glyphs are addressed by index (one wrapped in OpenType): the glyph
  // index of each CID its charset lists. Empty for any other program, whose glyph indices are the CIDs.
  std::vector<int> GetCIDToGlyphMap();

  // Pixels at the processor's size.
  double GetTextWidth(std::u16string_view text);
  double GetTextHeight(std::string_view text);

  std::uint32_t GetEncodingType() const noexcept { return FEncodingType; }
  void SetEncodingType(std::uint32_t value) noexcept { FEncodingType = value; }

  double GetAscent() const noexcept { return FAscent; }
  double GetDescent() const noexcept { return FDescent; }
  int GetCharacterMapCount() const noexcept { return FCharMapCount; }
  int GetFaceCount() const noexcept { return FFaceCount; }
  const std::string& GetFamilyName() const noexcept { return FFamilyName; }
  const TkwRect& GetGlobalBBox() const noexcept { return FBBox; }
  double GetLeading() const noexcept { return FLeading; }
  const std::string& GetPostscriptName() const noexcept { return FpsName; }
  const std::string& GetStyleName() const noexcept { return FstyleName; }
  double GetUnderscorePosition() const noexcept { return FunderscorePosition; }
  double GetUnderscoreSize() const noexcept { return FunderscoreSize; }
  double GetUnitsPerEm() const noexcept { return FunitsPerEm; }
  // Made from the bytes on first use; its position is left at the end.
  MemoryStream& GetFontStream();
  int GetFlag() const noexcept { return FFlag; }
  const TkwPointsList& GetGlyphWidths() const noexcept { return FGlyphWidths; }
  int GetFirstCharCode() const noexcept { return FFirstCharCode; }
  int GetLastCharCode() const noexcept { return FLastCharCode; }
  double GetCapHeight() const noexcept { return FCapHeight; }
  double GetStemV() const noexcept { return FStemV; }
  int GetMaxWidth() const noexcept { return FMaxWidth; }
  int GetItalicAngle() const noexcept { return FItalicAngle; }
  int GetAvgWidth() const noexcept { return 0; }
  std::uint32_t GetHorzRes() const noexcept { return FHorzRes; }
  void SetHorzRes(std::uint32_t value) noexcept { FHorzRes = value; }
  std::uint32_t GetVertRes() const noexcept { return FVertRes; }
  void SetVertRes(std::uint32_t value) noexcept { FVertRes = value; }
  // Integer pixel box of the last decomposed glyph: xMin, yMin, xMax, yMax.
  const TkwRect& GetCBox() const noexcept { return FCBox; }

 private:
  std::uint8_t StartFreeType();
  // The kept face scaled to `size`; nullptr when it cannot be opened (`error` says why).
  FT_Face AcquireFace(unsigned size, int& error);
  FT_Face OpenFace(int& error);
  std::uint8_t ReadMetrics();
  void ReadScalableMetrics(FT_Face face);
  void ReadFlags(FT_Face face);
  void ReadGlyphWidths(FT_Face face);
  // Over every character map of the face; 25 when none maps the code.
  int GetCharIndex(FT_Face face, std::uint32_t code, unsigned& index);
  // Over the maps of FEncodingType (all when 0).
  int FindGlyphByCode(FT_Face face, std::uint32_t code, unsigned& index);
  int LoadOutline(FT_Face face, unsigned index, TkwGlyphOutline& glyph);
  // One glyph into FScratch, placed at the pen, handed to the callback.
  std::uint8_t DecomposeAt(TGlyphType glyphType, char16_t unit, std::string_view name, unsigned size,
                           TPointF pen, const TkwGlyphCallback& callback);

  TkwFreeTypePtr FlibPtr;
  FT_Face FFace = nullptr;
  int FFaceError = 0;  // why the face could not be opened; 0 while untried or open
  bool FFaceTried = false;
  unsigned FFaceSize = 0;  // the size the kept face is scaled to; 0: not yet
  int FFaceIndex = 0;

  double FAscent = 0;
  double FDescent = 0;
  int FCharMapCount = 0;
  int FFaceCount = 0;
  std::string FFontFileName;
  std::string FFamilyName;
  std::string FpsName;
  std::string FstyleName;
  TShortIntArray FFontStreamArray;  // FreeType reads the kept face from here: never changed while it is open
  std::unique_ptr<MemoryStream> FFontStream;
  TkwRect FBBox;
  int FGlyphCount = 0;
  double FLeading = 0;
  bool FUseKerning = false;
  double FunderscorePosition = 0;
  double FunderscoreSize = 0;
  double FunitsPerEm = 0;
  std::uint32_t FEncodingType = 0;
  unsigned FPreviousGlyphIndex = 0;
  TkwPointsList FGlyphWidths;
  int FFirstCharCode = 0;
  int FLastCharCode = 0;
  std::uint32_t FHorzRes = 0;
  std::uint32_t FVertRes = 0;
  double FCapHeight = 0;
  double FStemV = 0;
  int FMaxWidth = 0;
  int FItalicAngle = 0;
  int FFlag = 0;
  unsigned FFontSize = 0;
  TkwRect FCBox;
  double FNextXPos = 0;
  double FKerningValue = 0;
  TkwGlyphOutline FScratch;  // the glyph handed to callbacks; keeps its capacity between glyphs
};

class TFontProcessorCacheCollection;

// A face identifier of the cache: a font file, or a program's bytes when the name is empty.
class TFontProcessorCacheCollectionItem {
 public:
  explicit TFontProcessorCacheCollectionItem(std::string fileName) : FFileName(std::move(fileName)) {}
  explicit TFontProcessorCacheCollectionItem(std::span<const std::uint8_t> bytes)
      : FFontByteArray(bytes.begin(), bytes.end()) {}
  const std::string& GetFileName() const noexcept { return FFileName; }
  const TShortIntArray& GetFontByteArray() const noexcept { return FFontByteArray; }

 private:
  std::string FFileName;
  TShortIntArray FFontByteArray;
};

// A FreeType cache manager whose faces are opened from the collection's items (face 0 of each). The
// library is the caller's and must outlive the collection. Not thread-safe.
class TFontProcessorCacheCollection {
 public:
  // Limits of 0 take the cache manager's defaults. A failure leaves the manager unset.
  TFontProcessorCacheCollection(FT_Library library, int maxFaces, int maxSizes, int maxBytes);
  ~TFontProcessorCacheCollection();
  TFontProcessorCacheCollection(const TFontProcessorCacheCollection&) = delete;
  TFontProcessorCacheCollection& operator=(const TFontProcessorCacheCollection&) = delete;

  FTC_Manager GetManager() const noexcept { return FFTCacheManager; }
  FT_Library GetLibrary() const noexcept { return FFTLibrary; }
  int GetMaxFaces() const noexcept { return FMaxFaces; }
  int GetMaxSizes() const noexcept { return FMaxSizes; }
  int GetMaxBytes() const noexcept { return FMaxBytes; }
  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }

  // The item of that file name (exact comparison), added when missing.
  FT_Face GetFileFace(const std::string& fileName);
  FT_Face GetFileFaceSize(const std::string& fileName, int sizeX, int sizeY);
  // Always a new item holding a copy of the bytes.
  FT_Face GetFileFace(std::span<const std::uint8_t> bytes);
  FT_Face GetFileFaceSize(std::span<const std::uint8_t> bytes, int sizeX, int sizeY);
  // nullptr on error.
  FT_Face GetItemFace(TFontProcessorCacheCollectionItem* item);
  // Scaled to sizeX by sizeY points at 72 dpi; nullptr on error.
  FT_Face GetItemFaceSize(TFontProcessorCacheCollectionItem* item, int sizeX, int sizeY);

 private:
  TFontProcessorCacheCollectionItem* FindOrAdd(const std::string& fileName);

  std::vector<std::unique_ptr<TFontProcessorCacheCollectionItem>> FItems;
  FTC_Manager FFTCacheManager = nullptr;
  FT_Library FFTLibrary;  // not owned
  int FMaxFaces;
  int FMaxSizes;
  int FMaxBytes;
};

}  // namespace kw
