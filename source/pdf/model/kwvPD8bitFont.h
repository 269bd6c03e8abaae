#pragma once

#include <array>
#include <bitset>
#include <memory>

#include "kwvPDEncoding.h"
#include "kwvPDFont.h"

namespace kw {

class TkwBuiltInFont;
class TkwPDDictionary;
namespace pdf {
class TkwFont;
}

using TkwCharWidthArray = std::array<double, 256>;

// A simple font (Type 1, multiple-master Type 1, CFF, Type 3, TrueType or an unknown subtype): one byte per
// code, 256 glyph names from the font's encoding and 256 widths. All tables are filled by the constructor.
// A font made from a plain description builds its dictionary in the object store on CreateFontDict.
// Raises nothing for malformed dictionaries. Not thread-safe.
class TkwPD8bitFont : public TkwPDFont {
 public:
  // Reads an existing font dictionary.
  TkwPD8bitFont(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject, AnsiString tag,
                AnsiString name, TkwPDFontType fontType);
  // Prepares a new font from a description; the dictionary is made by CreateFontDict.
  TkwPD8bitFont(TkwObject* parentDoc, TkwPDElement* parentElement, const pdf::TkwFont& description);
  ~TkwPD8bitFont() override;

  // Does nothing when the font has a dictionary or its parent document is no document facade.
  void CreateFontDict() override;
  int GetNextChar(std::u16string_view str, int index, int& processed, std::uint16_t& code, AnsiString& charName,
                  double& dx, double& dy, double& ox, double& oy) override;
  double GetCharWidth(std::uint16_t charCode) const override { return GetWidth(charCode); }

  // 0 for a code above 255.
  double GetWidth(std::uint32_t code) const noexcept { return code < 256 ? FWidths[code] : 0.0; }
  bool IsMacRomanEnc() const noexcept { return FUsesMacRomanEnc; }
  bool GetHasEncoding() const noexcept { return FHasEncoding; }
  bool GetHasDifferences() const noexcept { return FHasDifferences; }
  const TkwEncodingArray& GetEncoding() const noexcept { return FEncoding; }
  // Whether the byte selects no glyph: an embedded Type 1 or CFF program's own encoding was read and,
  // like the font's /Encoding, names the byte nothing.
  bool NamesNoGlyph(std::uint8_t b) const noexcept { return FBuiltInEncodingKnown && FEncoding[b].empty(); }
  // The glyph names of /Differences in a symbolic TrueType font, whose glyphs are found through the
  // program's own character map and not by these names; nullptr for other fonts.
  const TkwEncodingArray* GetUnappliedDifferences() const noexcept { return FUnappliedDifferences.get(); }
  // The standard font the name stands for (directly or through an alias), empty for any other font.
  const AnsiString& GetStandardName() const noexcept { return FStandardName; }
  double GetUnderscorePosition() const noexcept { return FUnderscorePosition; }
  void SetUnderscorePosition(double value) noexcept { FUnderscorePosition = value; }
  double GetUnderscoreSize() const noexcept { return FUnderscoreSize; }
  void SetUnderscoreSize(double value) noexcept { FUnderscoreSize = value; }
  // The font made again from the same dictionary; the caller owns it.
  [[nodiscard]] std::unique_ptr<TkwPD8bitFont> Clone() const;
  // Adds the TrueType program as a new stream object and refers to it from the descriptor as /FontFile2.
  void EmbedFontFile(TkwPDDictionary& fdDict, Stream& stream);

 private:
  void ApplyStandardName(const AnsiString& name);
  void SetInstalledFontName();
  void ReadEncoding(TkwPDDictionary& dict, const TkwBuiltInFont* metrics);
  void ApplyDifferences(TkwPDDictionary& dict);
  static void ReadDifferences(TkwPDDictionary& encodingDict, TkwEncodingArray& names);
  // Names the codes that have no glyph name after the program's own encoding, once: an embedded Type 1 or
  // CFF program whose /Encoding gives no base encoding.
  void ReadBuiltInEncoding();
  void ReadWidths(TkwPDDictionary& dict, const TkwBuiltInFont* metrics);
  void WidthsFromMetrics(const TkwBuiltInFont& metrics);
  // The character code GetNextChar gives for a byte, by its glyph name.
  std::uint16_t CodeOfByte(std::uint8_t b) const;

  // GetNextChar's codes by byte, good while the font's name and flags are those they were found under.
  struct TByteCodes {
    AnsiString Name;
    int Flags = 0;
    std::bitset<256> Known;
    std::array<std::uint16_t, 256> Code{};
  };

  TkwEncodingArray FEncoding{};
  std::unique_ptr<TkwEncodingArray> FUnappliedDifferences;
  bool FBuiltInEncodingRead = false;
  bool FBuiltInEncodingKnown = false;  // the program's encoding named some byte
  bool FHasEncoding = false;
  bool FHasDifferences = false;
  bool FUsesMacRomanEnc = false;
  TkwCharWidthArray FWidths{};
  TkwCharWidthArray FCharWidths{};
  double FStemV = 0.0;
  double FUnderscorePosition = 0.0;
  double FUnderscoreSize = 0.0;
  AnsiString FFontEncoding;
  int FFirstCharCode = 0;
  int FLastCharCode = 0;
  AnsiString FStandardName;
  TByteCodes FCodes;
};

}  // namespace kw
