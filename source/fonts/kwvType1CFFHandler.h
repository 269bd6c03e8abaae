#pragma once

// The font-program reader of CFF data, bare or inside a PostScript FontSet resource: parses the whole font
// set at probe time and draws the glyphs of its first font through the charstring interpreter.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kwvTavuCore.h"
#include "kwvType1CFFCharsets.h"
#include "kwvType1CFFDict.h"

namespace kw {

inline constexpr const char* kMsgUnableToReadEncoding = "Unable to read font encoding";
// Raised for an encoding format other than 0 or 1.
KW_DECLARE_EXCEPTION(ECFFEncodingError, Exception, kMsgUnableToReadEncoding);

using TkwCFFFontList = std::vector<std::unique_ptr<TkwCFFDataLayout>>;

// The font-information getters shared by the CFF and CID-keyed readers: values of the first parsed font,
// the stored DICT value or the empty string, False, 0 or an empty list. Without a parsed font they raise
// EArgumentOutOfRangeException.
class TkwCFFFontInfo {
 public:
  virtual ~TkwCFFFontInfo() = default;

  int NumGlyphs() const;
  UnicodeString FontName() const;
  int Ascender() const;   // FontBBox item 3, rounded
  int Descender() const;  // FontBBox item 1, rounded
  std::vector<int> Bbox() const;  // FontBBox truncated

  UnicodeString Version() const { return Text("version"); }
  UnicodeString Notice() const { return Text("Notice"); }
  UnicodeString Copyright() const { return Text("Copyright"); }
  UnicodeString FullName() const { return Text("FullName"); }
  UnicodeString FamilyName() const { return Text("FamilyName"); }
  UnicodeString Weight() const { return Text("Weight"); }
  bool IsFixedPitch() const { return Flag(FirstFont().GetTopDict(), "isFixedPitch"); }
  float ItalicAngle() const { return Number(FirstFont().GetTopDict(), "ItalicAngle"); }
  float UnderLinePosition() const { return Number(FirstFont().GetTopDict(), "UnderLinePosition"); }
  float UnderLineThickness() const { return Number(FirstFont().GetTopDict(), "UnderLineThickness"); }
  float PaintType() const { return Number(FirstFont().GetTopDict(), "PaintType"); }
  float CharStringType() const { return Number(FirstFont().GetTopDict(), "CharstringType"); }
  float UniqueID() const { return Number(FirstFont().GetTopDict(), "UniqueID"); }
  float StrokeWidth() const { return Number(FirstFont().GetTopDict(), "StrokeWidth"); }
  std::vector<float> FontMatrix() const { return List(FirstFont().GetTopDict(), "FontMatrix"); }
  std::vector<float> FontBBox() const { return List(FirstFont().GetTopDict(), "FontBBox"); }
  std::vector<float> XUID() const { return List(FirstFont().GetTopDict(), "XUID"); }
  std::vector<float> BlueValues() const { return List(FirstFont().GetPrivateDict(), "BlueValues"); }
  std::vector<float> OtherBlues() const { return List(FirstFont().GetPrivateDict(), "OtherBlues"); }
  std::vector<float> FamilyBlues() const { return List(FirstFont().GetPrivateDict(), "FamilyBlues"); }
  std::vector<float> FamilyOtherBlues() const { return List(FirstFont().GetPrivateDict(), "FamilyOtherBlues"); }
  std::vector<float> StemSnapH() const { return List(FirstFont().GetPrivateDict(), "StemSnapH"); }
  std::vector<float> StemSnapV() const { return List(FirstFont().GetPrivateDict(), "StemSnapV"); }
  float BlueScale() const { return Number(FirstFont().GetPrivateDict(), "BlueScale"); }
  float BlueShift() const { return Number(FirstFont().GetPrivateDict(), "BlueShift"); }
  float BlueFuzz() const { return Number(FirstFont().GetPrivateDict(), "BlueFuzz"); }
  float StdHW() const { return Number(FirstFont().GetPrivateDict(), "StdHW"); }
  float StdVW() const { return Number(FirstFont().GetPrivateDict(), "StdVW"); }
  float LanguageGroup() const { return Number(FirstFont().GetPrivateDict(), "LanguageGroup"); }
  bool ForceBold() const { return Flag(FirstFont().GetPrivateDict(), "ForceBold"); }

 protected:
  virtual const TkwCFFDataLayout& FirstFont() const = 0;
  static float Number(const TkwCFFValueDict& dict, std::string_view key);
  static bool Flag(const TkwCFFValueDict& dict, std::string_view key);
  static std::vector<float> List(const TkwCFFValueDict& dict, std::string_view key);

 private:
  UnicodeString Text(std::string_view key) const;
};

// Every operation works on the first font of the set. Outlines are scaled by size x dpi / 72 at 1000 units
// per em. Parse errors leave Check (EArgumentOutOfRangeException, ECFFEncodingError); interpreter errors
// leave the outline operations. Not thread-safe.
class TkwType1CFFHandler : public TkwBaseFont, public TkwCFFFontInfo {
 public:
  TkwType1CFFHandler() = default;
  ~TkwType1CFFHandler() override;

  std::unique_ptr<TkwRecList> GetOutlineForGlyphName(const UnicodeString& glyphName, float fontsize, int dpi,
                                                     EncodingType encoding) override;
  std::unique_ptr<TkwRecList> GetOutlineForCharCode(int charCode, float fontsize, int dpi,
                                                    EncodingType encoding) override;
  // The glyph number is looked up as a charset SID (a CID in a CID-keyed font).
  std::unique_ptr<TkwRecList> GetOutlineForGlyphID(int glyphId, float fontsize, int dpi,
                                                   EncodingType encoding) override;
  bool Check(Stream& stream) override;
  // Whether the code names a glyph with a charstring through the encoding and charset.
  bool IsCharCodeAvailable(int charCode, EncodingType encoding) override;
  FontType GetFontType() const override { return FTypeOfFont1; }
  void Close() override;

  // Probes the bytes of a font program; they need not outline the handler (the charstrings are copied).
  bool Check(std::span<const std::uint8_t> byteArr);
  // Parses every font of the set at the base offset, keeps the fonts and answers them.
  const TkwCFFFontList& ReadCFFData(std::span<const std::uint8_t> byteArr);
  std::unique_ptr<TkwCFFDataLayout> ParseFont(int index);
  // A SID's text: standard strings, then the String INDEX; other SIDs raise EArgumentOutOfRangeException.
  std::string ReadString(int sid) const;

  // DICT values, each of the last entry of the operator.
  std::string GetString(const TkwCFFData& dict, std::string_view name) const;
  static double GetNumber(const TkwCFFData& dict, std::string_view name, double defaultValue);
  static bool GetBoolean(const TkwCFFData& dict, std::string_view name, bool defaultValue);
  static std::vector<float> GetArray(const TkwCFFData& dict, std::string_view name,
                                     std::vector<float> defaultValue);
  // Delta-encoded arrays (BlueValues and the like) are kept as read.
  static std::vector<float> GetDelta(const TkwCFFData& dict, std::string_view name,
                                     std::vector<float> defaultValue);

  // Charset and encoding readers, at the reader's position.
  std::unique_ptr<TkwCFFCharset> ReadCharset(TkwByteArrayReader& dataInput, int nGlyphs) const;
  std::unique_ptr<TkwCFFEmbeddedEncoding> ReadEncoding(TkwByteArrayReader& dataInput,
                                                       const std::vector<int>& glyphSIDs) const;

  int GetTwoArrLists(std::vector<float>& coordinates, std::vector<std::string>& commands,
                     std::string_view character) const;
  std::vector<EncodingType> GetSupportedEncodings() const { return {EncodingType::None}; }
  const TkwCharStringsDict& GetCharStringsDict() const { return FirstFont().GetCharStringsDict(); }
  UnicodeString GetGlyphName(int glyphId) const;
  // Glyph number -> glyph name of the first font, in charset order.
  std::map<int, UnicodeString> GetGlyphIdNameDict() const;
  int Units_per_em() const { return 1000; }
  FontType TypeOfFont() const noexcept { return FTypeOfFont1; }

  bool IsCID() const noexcept { return FisCID1; }
  void SetIsCID(bool value) noexcept { FisCID1 = value; }
  int GetPointerAfterDSC() const noexcept { return FPointerAfterDSC; }
  const TkwCFFFontList& GetFonts() const noexcept { return FListCFFDataLayout; }
  // Hands the parsed fonts over; the global subroutines go with them.
  TkwCFFFontList TakeFonts() noexcept { return std::move(FListCFFDataLayout); }

  // Where the CFF data starts: 0 for bare data, after "StartData" in a FontSet resource, nothing when a
  // resource has no such keyword.
  static std::optional<std::int64_t> FindDataStart(std::span<const std::uint8_t> byteArr);
  // Whether the data at base passes the header test (major 1, hdrSize >= 4, offSize <= 4).
  static bool HeaderAccepted(std::span<const std::uint8_t> byteArr, std::int64_t base);

  // A glyph outline of a parsed font at size x dpi / 72.
  static std::unique_ptr<TkwRecList> Outline(const TkwCFFDataLayout& font, std::string_view glyphName,
                                             float fontsize, int dpi);

 protected:
  const TkwCFFDataLayout& FirstFont() const override;

 private:
  std::unique_ptr<TkwCFFCharset> ReadFormat0Charset(TkwByteArrayReader& dataInput, int format, int nGlyphs) const;
  std::unique_ptr<TkwCFFCharset> ReadRangeCharset(TkwByteArrayReader& dataInput, int format, int nGlyphs) const;
  void ReadFormat0Encoding(TkwByteArrayReader& dataInput, TkwCFFEmbeddedEncoding& encoding,
                           const std::vector<int>& glyphSIDs) const;
  void ReadFormat1Encoding(TkwByteArrayReader& dataInput, TkwCFFEmbeddedEncoding& encoding,
                           const std::vector<int>& glyphSIDs) const;
  void ReadSupplement(TkwByteArrayReader& dataInput, TkwCFFEmbeddedEncoding& encoding) const;
  std::string GlyphNameOf(int sid) const;

  void StoreTopValues(const TkwCFFData& top, TkwCFFDataLayout& layout) const;
  void StorePrivateValues(const TkwCFFData& priv, TkwCFFDataLayout& layout) const;
  TkwCFFData ReadDictAt(const TkwCFFDictEntry& privateEntry) const;
  TkwSubrList ReadSubrsAt(std::int64_t position);
  std::int64_t Position(double offset) const;
  void ReadFontDicts(const TkwCFFData& top, TkwCFFDataLayout& layout, const std::vector<std::string>& names);
  std::vector<int> ReadFDSelect(std::int64_t position, int nGlyphs) const;
  void Spend(std::size_t amount);

  std::vector<float> FMatrix;
  std::vector<float> FBox;
  FontType FTypeOfFont1 = FontType::CFF;
  std::int64_t FPointerAfterDSC = 0;
  TkwCFFFontList FListCFFDataLayout;
  bool FisCID1 = false;
  TkwCFFHeader FHeader;
  TkwCFFIndex FNameIndex;
  TkwCFFIndex FTopDictIndex;
  TkwCFFIndex FStringIndex;
  std::shared_ptr<const TkwSubrList> FGlobalsubrIndex;
  std::span<const std::uint8_t> FInput;  // the program while it is being parsed
  std::size_t FBudget = 0;               // what a parse may still copy out of the program
};

}  // namespace kw
