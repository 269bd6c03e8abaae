#pragma once

// The Type 1 font-program reader: PFB or plain font text (binary or hexadecimal eexec section), read into
// font information, encoding, Private dictionary, subroutines and charstrings; glyphs are drawn by the
// charstring interpreter.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kwvTavuCore.h"
#include "kwvType1Glyphs.h"

namespace kw {

// Character code to glyph name.
using TkwType1Encoding = std::map<int, std::string>;

inline constexpr std::uint16_t kEexecKey = 55665;
inline constexpr std::uint16_t kCharstringKey = 4330;

// The published Type 1 decryption, r starting at key.
TkwByteArray Type1Decrypt(std::span<const std::uint8_t> cipher, std::uint16_t key);

// Reads one Type 1 font program. Check() copies the stream's bytes and reads everything from the copy; the
// stream is not read again. Malformed fonts raise EConvertError (a subroutine or charstring entry whose
// index or length is not a number) or EArgumentOutOfRangeException (a subroutine index outside the Subrs
// array); a font cut short ends its reading where the data ends. Outline requests raise what the
// charstring interpreter raises. Not thread-safe.
class TkwType1pfbHandler : public TkwBaseFont {
 public:
  TkwType1pfbHandler() = default;

  std::unique_ptr<TkwRecList> GetOutlineForGlyphName(const UnicodeString& glyphName, float fontsize, int dpi,
                                                     EncodingType encoding) override;
  std::unique_ptr<TkwRecList> GetOutlineForCharCode(int charCode, float fontsize, int dpi,
                                                    EncodingType encoding) override;
  // A glyph identifier is read as a character code.
  std::unique_ptr<TkwRecList> GetOutlineForGlyphID(int glyphId, float fontsize, int dpi,
                                                   EncodingType encoding) override;
  // Accepts a stream that begins with the PFB segment marker or whose first line holds the Type 1 header
  // comment, and reads it. Leaves the stream at position 0.
  bool Check(Stream& stream) override;
  // Whether the code names a glyph that has a charstring.
  bool IsCharCodeAvailable(int charCode, EncodingType encoding) override;
  FontType GetFontType() const override { return FontType::Type1; }
  // Drops the subroutines and the copy of the font bytes.
  void Close() override;

  // Reads a whole font (PFB or plain text) into this handler.
  void ReadPFBData(std::span<const std::uint8_t> data);

  // The glyph name of a character code through the font's own encoding or StandardEncoding; empty when
  // the code has none.
  std::string GetGlyphName(int glyphId) const;
  // The code that names glyphName, or -1. The smallest such code of the font's own encoding.
  int GetGlyphID(std::string_view glyphName) const;
  // Every code of 0..255 that has a glyph name, with its name.
  TkwType1Encoding GetGlyphIdNameDict() const;
  int GetNumGlyph() const { return static_cast<int>(GetGlyphIdNameDict().size()); }

  // Runs the charstring of glyph `character` into the two lists (see TkwType1Glyphs::GetTwoArrLists).
  int GetTwoArrLists(std::vector<float>& arrListCoordinates, std::vector<std::string>& arrListCommands,
                     std::string_view character);

  std::vector<EncodingType> GetSupportedEncodings() const;
  // The fourth value of the font matrix, 1000 without a matrix; also stored.
  double Units_per_em();

  // True when s converts to a 32-bit integer.
  static bool IsDigit(std::string_view s);
  // The parts of str between delimiters; empty parts are not counted.
  static void Split(char delimiter, std::string_view str, std::vector<std::string>& listOfStrings);

  const TkwCharStringsDict& GetCharStringsDict() const noexcept { return FCharStringsDict; }
  const TkwSubrList& GetSubrs() const noexcept { return Fsubr; }
  const TkwPrivateDict& GetPrivatedict() const noexcept { return FPrivatedict; }
  const std::map<std::string, std::string, std::less<>>& GetFontinfo() const noexcept { return FFontinfo; }
  const std::array<double, 6>& GetFontMatrix() const noexcept { return FontMatrix; }
  // The font's own encoding array, or null when it has none.
  const TkwType1Encoding* GetEncodings() const;
  // The encoding the font names instead of its own array ("StandardEncoding"), or empty.
  std::string GetEncodingName() const;

  std::string GetFontFullNameVa() const { return Info("FullName", "Key not found!"); }
  std::string GetFontTypeVa() const { return Info("FontType", "Key not Found"); }
  std::string GetFontVersionVa() const { return Info("version", "Key not Found"); }
  std::string GetFontWeightVa() const { return Info("Weight", "Key not Found"); }
  std::string GetFontisFixedVa() const { return Info("FixedPitch", "Key not Found"); }
  std::string GetFontItalicAngleVa() const { return Info("ItalicAngle", "key not found"); }
  std::string GetFontUnderlinePositionVa() const { return Info("UnderlinePosition", "Key not Found"); }
  std::string GetUnderLineThickness() const { return Info("UnderlineThicknessVal", "Key not Found"); }
  std::string GetFontPaintTypeVa() const { return Info("PaintType", "Key not Found"); }
  std::string GetFontEncodingTypeVa() const { return Info("Encoding", "Key not Found"); }
  std::string GetFontUniqueIDVa() const { return Info("UniqueID", "Key not Found"); }
  std::string GetFontBBoxVa() const;
  std::string GetFontnameVa() const;
  std::string GetFontascender() const { return BBoxValue(3); }
  std::string GetFontdescender() const { return BBoxValue(1); }

 private:
  class TLineReader;

  std::string Info(std::string_view key, std::string_view absent) const;
  std::string BBoxValue(std::size_t index) const;
  void ReadClearLine(TLineReader& reader, std::string_view line);
  void ReadEncodingArray(TLineReader& reader, std::string_view firstLine);
  void ReadEncryptedPart(TLineReader& reader);
  void ReadPrivatePart(std::span<const std::uint8_t> plain);
  void ReadSubrs(TLineReader& reader, std::string_view subrsLine);
  void ReadCharStrings(TLineReader& reader);
  TkwByteArray DecryptCharstring(std::span<const std::uint8_t> cipher) const;

  double unit_per_em = 0;  // never set by reading
  std::map<std::string, std::string, std::less<>> FFontinfo;
  std::map<std::string, std::vector<std::string>, std::less<>> FFontdictt;  // FontMatrix, FontBBox as text
  std::map<std::string, TkwType1Encoding, std::less<>> FFontdictionary;    // "Encoding": the own array
  std::map<std::string, std::string, std::less<>> FFontdict;                // "Encoding": a named encoding
  TkwPrivateDict FPrivatedict;
  TkwSubrList Fsubr;
  TkwCharStringsDict FCharStringsDict;
  std::array<double, 6> FontMatrix{};
  // The font bytes while reading: PFB segments joined into plain text with a binary eexec section.
  TkwByteArray FByteArray;
  // Where the first binary PFB segment begins and the binary run ends in FByteArray; npos for plain text.
  std::size_t FBinaryStart = std::string_view::npos;
  std::size_t FBinaryEnd = std::string_view::npos;
};

}  // namespace kw
