#pragma once

// The fonts of a PDF the writer makes: metrics measured from the face's own tables at 1000 units per em,
// the characters and glyphs a document used, and the texts and programs of the font objects (simple
// WinAnsi fonts, and Type0 fonts over CIDFontType2 with Identity glyph codes and a ToUnicode map).

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Fonts.h"
#include "Strings.h"
#include "kwvPDFFontSubstitution.h"

namespace kw {
class TkwTrueTypeHandler;
class MemoryStream;
}  // namespace kw

namespace kw::writer {

enum class TkwFontType : std::uint8_t { ftTrueType, ftType1, ftStdType1 };
enum class TkwFontEncoding : std::uint8_t { feWinAnsi, feCID };

struct TkwPDFFontBBox {
  double Left = -250, Top = 900, Right = 1000, Bottom = -200;
};

// Metrics of a font in thousandths of the em, unless noted.
struct TkwPDFFontInfo {
  int FfiFontObjRef = 0;
  std::array<double, 224> FfiWidths{};  // codes 32 to 255 of WinAnsiEncoding
  int FfiFlags = 0;
  TkwPDFFontBBox FfiFontBBox;
  double FfiAscent = 800, FfiDescent = -200, FfiCapHeight = 700;
  double FfiAvgWidth = 576, FfiMaxWidth = 576;
  int FfiStemH = 0, FfiStemV = 0;
  int FfiItalicAngle = 0;  // degrees
  int FfiFontWeight = 400;
  // Points at the font's size.
  double FfiStrikeoutSize = 0, FfiStrikeoutPosition = 0, FfiUnderscoreSize = 0, FfiUnderscorePosition = -1;
  TkwFontType FfiType = TkwFontType::ftTrueType;
  bool FfiIsFixedPitch = false;
};

// One font of the document, created the first time text needs it and kept to the document's end, when its
// objects are written. Owns a copy of the face's program (the face alone when it lives in a collection).
// A face that cannot be read as TrueType outlines is ftType1 and gets no font objects. Not thread-safe.
class TkwPDFFont {
 public:
  // The face the font's name, bold and italic lead to.
  TkwPDFFont(const Font& font, int fontObjRef, bool isCID, bool subset, bool charset = true);
  // The face faceIndex of the font file's bytes (a single font or a collection).
  TkwPDFFont(const Font& font, int fontObjRef, bool isCID, bool subset, std::vector<std::uint8_t> fontData,
             int faceIndex);
  ~TkwPDFFont();
  TkwPDFFont(const TkwPDFFont&) = delete;
  TkwPDFFont& operator=(const TkwPDFFont&) = delete;

  // Same face name (case-sensitive), bold and italic.
  bool IsEqual(const Font& font) const;
  // And the same size, encoding and writing direction.
  bool IsEqual(const Font& font, TkwFontEncoding encoding, bool isIdentityH) const;

  // Simple fonts: records the characters, and for a subset the glyphs they show.
  void AddUsedCharacters(std::u16string_view text);
  // Composite fonts: records a shaped run's glyphs with the characters of their clusters (logClust as the
  // analyser gives it: per character, the first glyph of its cluster) and their widths.
  void AddUsedGlyphs(std::u16string_view text, const TkwGlyphInfoList& glyphs,
                     const std::vector<std::uint16_t>& logClust);

  std::string GetType0FontDictionary(int fontNo, std::string_view unicodeObjRef, std::string_view desFontObjRef) const;
  // cidToGidMapRef: the CIDToGIDMap stream of a compact subset; the identity without it.
  std::string GetCIDFontDictionary(std::string_view fontDescriptorRef, std::string_view registry,
                                   std::string_view ordering, std::string_view cidToGidMapRef = {}) const;
  static std::string GetCIDFontRegistryEntry() { return "Adobe"; }
  static std::string GetCIDFontOrderingEntry() { return "Identity"; }
  // The descriptor of a composite font; cidSetObj (a reference, PDF/A) when a subset is written.
  std::string GetFontDescriptor(std::string_view fontFile2Obj, std::string_view cidSetObj = {}) const;
  // The ToUnicode CMap of a composite font; empty when no glyph was recorded.
  std::string GetCMap() const;
  void GetCMap(MemoryStream& stream) const;
  // The face's whole program; empty for a face that is not ftTrueType.
  const std::vector<std::uint8_t>& GetFontFile2() const noexcept { return FFontData; }
  // The program reduced to the used glyphs; the whole program when reducing does not make it smaller or
  // cannot be done (a simple font whose face has no Unicode cmap).
  std::vector<std::uint8_t> GetFontFile2Subset() const;
  // A composite font's program reduced to the used glyphs numbered anew, with a cmap of their characters;
  // cidToGidMap receives the CIDToGIDMap stream's bytes (two per CID, the CIDs being the face's glyphs).
  // Empty (both) when that cannot be done.
  std::vector<std::uint8_t> GetCompactFontFile2(std::vector<std::uint8_t>& cidToGidMap) const;
  // The CIDSet stream's bytes: one bit per glyph identifier kept, the first bit glyph 0.
  std::vector<std::uint8_t> GetCIDSet() const;
  // The six capital letters that tag a subset's names, from the face and the glyphs it keeps.
  std::string GetSubsetTag() const;
  // The /BaseFont (and /FontName) value: tag and "+" for a subset, then the base font name.
  std::string GetPDFFontName() const;

  const Font& GetFont() const noexcept { return FFont; }
  const TkwPDFFontInfo& GetFontInfo() const noexcept { return FFontInfo; }
  const std::string& GetBaseFont() const noexcept { return FBaseFont; }
  TkwFontEncoding GetFontEncoding() const noexcept { return FFontEncoding; }
  void SetFontEncoding(TkwFontEncoding value) noexcept { FFontEncoding = value; }
  bool GetIsIdentityH() const noexcept { return FIsIdentityH; }
  void SetIsIdentityH(bool value) noexcept { FIsIdentityH = value; }
  bool GetSubset() const noexcept { return FSubset; }
  void SetSubset(bool value) noexcept { FSubset = value; }
  // Composite: glyphs in order of first use, each with its characters and its advance.
  const std::vector<std::uint16_t>& GetCID() const noexcept { return FCID; }
  const std::vector<UnicodeString>& GetCharCode() const noexcept { return FCharCode; }
  const std::vector<int>& GetWidths() const noexcept { return FWidths; }
  const std::set<std::uint16_t>& GetUsedGlyphs() const noexcept { return FUsedGlyphs; }
  int GetFaceIndex() const noexcept { return FFaceIndex; }

 private:
  void Load(std::vector<std::uint8_t> fontData, int faceIndex, bool charset);
  void Measure();
  double ToThousandths(double fontUnits) const noexcept { return fontUnits * 1000.0 / FUnitsPerEm; }
  int GlyphAdvance(std::uint16_t glyph) const;  // thousandths of the em, rounded
  int GlyphOfCharacter(char32_t ch) const;      // through the Unicode cmap; 0 for none

  Font FFont;
  TkwPDFFontInfo FFontInfo;
  std::string FBaseFont;
  TkwFontEncoding FFontEncoding = TkwFontEncoding::feWinAnsi;
  bool FIsIdentityH = true;
  bool FSubset = false;
  std::string FFileName;  // where the face came from; part of the subset tag
  int FFaceIndex = 0;
  std::vector<std::uint8_t> FFontData;  // the standalone face
  std::unique_ptr<MemoryStream> FFontStream;
  std::unique_ptr<TkwTrueTypeHandler> FHandler;  // reads FFontStream
  int FUnitsPerEm = 1000;
  bool FHasUnicodeCmap = false;
  std::vector<std::uint16_t> FCID;
  std::vector<UnicodeString> FCharCode;
  std::vector<int> FWidths;
  std::set<std::uint16_t> FUsedGlyphs;
  std::set<char16_t> FIncludedCharCode;
};

// The name with each of ( ) < > [ ] { } / % # and every byte outside ! to ~ written as #xx.
std::string EscapePDFName(std::string_view name);
// A string's bytes as the inside of a literal string: \ ( ) escaped, bytes below the blank in octal.
std::string EscapePDFLiteral(std::string_view bytes);

}  // namespace kw::writer
