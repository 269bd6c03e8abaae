#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "Streams.h"
#include "Strings.h"
#include "kwvPDCMap.h"
#include "kwvPDElement.h"
#include "kwvPDTypes.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDCMapParser;
class TkwPDDictionary;
class TkwPDFDocumentHandler;
class TkwPDMatrix;
class TkwPDRect;
class TkwPDResource;
namespace pdf {
class TkwFont;
}

enum class TkwPDFontType : std::uint8_t {
  UnknowType,
  Type1,
  Type1C,
  Type1COT,
  Type3,
  TrueType,
  TrueTypeOT,
  CIDType0,
  CIDType0C,
  CIDType0COT,
  CIDType2,
  CIDType2OT
};

// A font of a resource: tag and names, the kind of font program, the descriptor's values, the embedded
// program, the ToUnicode map and a Type 3 font's resources. The font dictionary and the program reference
// belong to the object store; the font owns everything it makes from them. Made by MakeFont; the kinds
// decode shown strings through GetNextChar. Raises nothing for malformed dictionaries. Not thread-safe.
class TkwPDFont : public TkwPDElement {
 public:
  TkwPDFont(AnsiString tag, AnsiString name);
  ~TkwPDFont() override;

  // The font of a font dictionary, or nullptr without a dictionary or /Subtype. The caller owns it.
  [[nodiscard]] static std::unique_ptr<TkwPDFont> MakeFont(TkwObject* parentDoc, TkwPDElement* resource,
                                                           const AnsiString& tag, TkwPDBaseObject* fontDict);

  // Builds the dictionary of a font made from a plain description.
  virtual void CreateFontDict() = 0;
  virtual bool IsCIDFont() const { return false; }
  virtual TkwWritingMode WritingMode() const { return TkwWritingMode::wmHorizontal; }
  // Decodes the code at the 1-based index of str (one unit per byte of a literal string, or one code of a
  // hexadecimal string). Dx and Dy are displacements per unit of font size. Answers 1 when a code was decoded,
  // 0 when the font cannot decode at all.
  virtual int GetNextChar(std::u16string_view str, int index, int& processed, std::uint16_t& code,
                          AnsiString& charName, double& dx, double& dy, double& ox, double& oy) = 0;
  virtual double GetCharWidth(std::uint16_t charCode) const { return 0.0; }

  bool Matches(std::string_view tag) const noexcept { return FTag == tag; }
  bool IsBold() const noexcept;
  bool IsItalic() const noexcept;
  bool IsFixedWidth() const noexcept { return (FFlags & 1) != 0; }
  bool IsSerif() const noexcept { return (FFlags & 2) != 0; }
  bool IsSymbolic() const noexcept { return (FFlags & 4) != 0; }

  // The decoded program, made on the first call; nullptr when the font has none.
  Stream* GetEmbeddedFontStream();
  // Replaces the program by a copy of value, positioned at 0.
  void SetEmbeddedFontStream(Stream* value);
  // The file ExtFontName names, opened read-only on the first call; nullptr when there is none.
  Stream* GetExtFontStream();
  // The font's /Resources, made once with this font as owner; nullptr without the entry.
  TkwPDResource* GetResources();
  TkwPDCMapParser* GetToUnicode() const noexcept { return FToUnicode.get(); }

  const AnsiString& GetTag() const noexcept { return FTag; }
  void SetTag(AnsiString value) { FTag = std::move(value); }
  TkwPDFontType GetFontType() const noexcept { return FFontType; }
  // nullptr when the font has no matrix of its own.
  const TkwPDMatrix* GetFontMatrix() const noexcept { return FFontMatrix.get(); }
  const TkwPDRect& GetFontBox() const noexcept { return *FFontBox; }
  double GetAscent() const noexcept { return FAscent; }
  double GetDescent() const noexcept { return FDescent; }
  int GetFlags() const noexcept { return FFlags; }
  int GetMissingWidth() const noexcept { return FMissingWidth; }
  const AnsiString& GetName() const noexcept { return FName; }
  const AnsiString& GetOrginalName() const noexcept { return FOrginalName; }
  const AnsiString& GetBaseFont() const noexcept { return FBaseFont; }
  const AnsiString& GetEncodingName() const noexcept { return FEncodingName; }
  const AnsiString& GetEmbeddedFontName() const noexcept { return FEmbeddedFontName; }
  const AnsiString& GetExtFontName() const noexcept { return FExtFontName; }
  void SetExtFontName(AnsiString value) { FExtFontName = std::move(value); }
  const AnsiString& GetBaseEncoding() const noexcept { return FBaseEncoding; }
  void SetBaseEncoding(AnsiString value) { FBaseEncoding = std::move(value); }
  TkwPDFFontEmbeddingType GetEmbeddingType() const noexcept { return FEmbeddingType; }

 protected:
  // Subset prefix and descriptor values of a font dictionary.
  void ReadFontDescriptor(TkwPDBaseObject* fontDict);
  // Parses /ToUnicode when it is a stream; a usecmap in it names a file of the CMap folder.
  void ReadToUnicode(TkwPDDictionary& fontDict);
  // The CMap folder of the document, or the default one outside a document.
  AnsiString GetCMapPath() const;
  // The program reference recorded by ReadFontDescriptor, nullptr when none.
  const TkwPDBaseObject* GetEmbededFontIndRef() const noexcept { return FEmbededFontIndRef; }

  void SetFontType(TkwPDFontType value) noexcept { FFontType = value; }
  void SetFontMatrix(std::unique_ptr<TkwPDMatrix> value);
  void SetFontBox(const TkwPDRect& value);
  void SetAscent(double value) noexcept { FAscent = value; }
  void SetDescent(double value) noexcept { FDescent = value; }
  void SetFlags(int value) noexcept { FFlags = value; }
  void SetName(AnsiString value) { FName = std::move(value); }
  void SetBaseFont(AnsiString value) { FBaseFont = std::move(value); }
  void SetEncodingName(AnsiString value) { FEncodingName = std::move(value); }
  void SetEmbeddedFontName(AnsiString value) { FEmbeddedFontName = std::move(value); }
  void SetStyle(bool bold, bool italic) noexcept { FIsBold = bold, FIsItalic = italic; }
  int GetItalicAngle() const noexcept { return FItalicAngle; }

  // ---- New fonts
  // The description's font file, loaded, or else its stream becomes the embedded program. Raises what
  // loading the file raises.
  void TakeFontProgram(const pdf::TkwFont& description);
  // A new descriptor: name, flags, box, italic angle, ascent, descent, stemV and missing width, and the
  // embedded program, when there is one, as /FontFile2 (a new stream object of doc's store).
  [[nodiscard]] std::unique_ptr<TkwPDDictionary> NewFontDescriptor(TkwPDFDocumentHandler& doc, double stemV);
  // Adds a TrueType program as a new stream object and refers to it from the descriptor as /FontFile2.
  void AddFontFile2(TkwPDDictionary& fdDict, Stream& program);
  // Hands value to doc's store under the next object number and answers that number.
  static std::uint32_t AddNewObject(TkwPDFDocumentHandler& doc, std::unique_ptr<TkwPDBaseObject> value);

 private:
  AnsiString FBaseEncoding;
  std::unique_ptr<TkwPDResource> FResources;
  AnsiString FTag;
  TkwPDFontType FFontType = TkwPDFontType::UnknowType;
  std::unique_ptr<TkwPDMatrix> FFontMatrix;
  double FDescent = 0.0;
  std::unique_ptr<TkwPDRect> FFontBox;
  AnsiString FExtFontName;
  AnsiString FEmbeddedFontName;
  std::unique_ptr<Stream> FExtFontStream;
  std::unique_ptr<MemoryStream> FEmbeddedFontStream;
  double FAscent = 0.0;
  AnsiString FOrginalName;
  int FFlags = 2;
  AnsiString FName;
  int FMissingWidth = 0;
  const TkwPDBaseObject* FEmbededFontIndRef = nullptr;
  bool FIsBold = false;
  bool FIsItalic = false;
  int FItalicAngle = 0;
  AnsiString FEncodingName;
  AnsiString FBaseFont;
  TkwPDFFontEmbeddingType FEmbeddingType = TkwPDFFontEmbeddingType::etNone;
  std::unique_ptr<TkwPDCMapParser> FToUnicode;
};

}  // namespace kw
