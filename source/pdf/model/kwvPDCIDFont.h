#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kwvPDCMap.h"
#include "kwvPDFont.h"

namespace kw {

class TkwPDArray;
class TkwPDDictionary;
class TkwPDFDocumentHandler;
class TkwPDIndirectRef;

// One /W entry: the CIDs First..Last advance Width per unit of font size.
struct TCIDWidthExcep {
  std::uint16_t First = 0;
  std::uint16_t Last = 0;
  double Width = 0.0;
};

// One /W2 entry: the CIDs First..Last step down by Height (-w1y / 1000) and have the origin Vx, Vy.
struct TCIDWidthExcepV {
  std::uint16_t First = 0;
  std::uint16_t Last = 0;
  double Height = 0.0;
  double Vx = 0.0;
  double Vy = 0.0;
};

// Default and per-CID metrics of a CIDFont, entries in array order. DefHeight is the default downward step
// (-w1y / 1000 of /DW2).
struct TCIDWidths {
  double DefWidth = 1.0;
  double DefHeight = 1.0;
  double DefVY = 0.88;
  std::vector<TCIDWidthExcep> Exceps;
  std::vector<TCIDWidthExcepV> ExcepsV;
};

// A composite (Type0) font with its one descendant CIDFont: codes become CIDs through the font's CMap, CIDs
// become glyph indices through /CIDToGIDMap (CIDFontType2) and advances through /W, /DW (horizontal) or /W2,
// /DW2 (vertical). A font whose descendant or encoding cannot be read keeps no CMap and decodes nothing.
// A new font made from a plain description addresses the glyphs of its TrueType program directly (Identity-H,
// CID = glyph index): CreateFontDict builds its dictionaries, AddUsedGlyph records what its text uses, and
// Update writes the widths and the ToUnicode map of those glyphs.
// Raises nothing for malformed dictionaries. Not thread-safe.
class TkwPDCIDFont : public TkwPDFont {
 public:
  // Reads an existing Type0 font dictionary.
  TkwPDCIDFont(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject, AnsiString tag,
               AnsiString name);
  // Prepares a new font from a description, with its program embedded; the dictionaries are made by
  // CreateFontDict. Raises what loading the description's font file raises.
  TkwPDCIDFont(TkwObject* parentDoc, TkwPDElement* parentElement, const pdf::TkwFont& description);
  ~TkwPDCIDFont() override;

  // Builds the Type0 dictionary of a new font with its descendant, descriptor and an empty ToUnicode map.
  // Does nothing when the font has a dictionary or its parent document is no document facade.
  void CreateFontDict() override;
  // Writes the used glyphs of a new font (UpdateCIDFontDict).
  void Update() override;
  bool IsCIDFont() const override { return true; }
  // The writing mode of the CMap; horizontal without one.
  TkwWritingMode WritingMode() const override;
  int GetNextChar(std::u16string_view str, int index, int& processed, std::uint16_t& code, AnsiString& charName,
                  double& dx, double& dy, double& ox, double& oy) override;
  // The horizontal advance of a CID; 0 without a CMap or with a vertical one.
  double GetCharWidth(std::uint16_t charCode) const override;

  // The glyph index of each CID from CID 0, nullptr without a /CIDToGIDMap stream.
  const std::vector<int>* GetCIDToGID() const noexcept { return FCIDToGID.get(); }
  const TkwPDCMap* GetCMap() const noexcept { return FCMap.get(); }
  const TCIDWidths& GetWidths() const noexcept { return FWidths; }
  // The vertical advance of a CID as a downward displacement per unit of font size.
  double GetCharHeight(std::uint16_t cid) const;

  // ---- New fonts
  // Records a glyph the text of a new font uses, with its advance in thousandths of the em and the
  // character it shows. A glyph already recorded keeps its first values; fonts read from a file and glyph
  // indices outside 0..65535 are ignored.
  void AddUsedGlyph(int glyphIndex, double width, char32_t charCode);
  // Forgets the used glyphs; UpdateCIDFontDict then leaves the dictionaries as they are.
  void FreeUnicribeList();
  // The descendant CIDFontType2 dictionary and its descriptor as new objects; answers a reference to it,
  // nullptr when the parent document is no document facade. So does WriteFontDescriptor.
  [[nodiscard]] std::unique_ptr<TkwPDIndirectRef> WriteDescendentDict();
  // The descriptor, with the program as /FontFile2, as new objects; answers a reference to it.
  [[nodiscard]] std::unique_ptr<TkwPDIndirectRef> WriteFontDescriptor();
  // Rewrites the ToUnicode map and the descendant's /W from the used glyphs, in glyph order. Does nothing
  // without used glyphs or without the dictionaries CreateFontDict makes.
  void UpdateCIDFontDict();

 private:
  void ReadWidths(TkwPDDictionary& cidFont);
  void ReadVerticalMetrics(TkwPDDictionary& cidFont);
  void ReadCIDToGIDMap(TkwPDDictionary& cidFont);
  double HorizontalWidth(std::uint16_t cid) const;
  // The parent document when it is a facade with a store, else nullptr.
  TkwPDFDocumentHandler* Facade() const;

  // Disjoint CID ranges (first CID -> last CID, entry index) where the first entry holding a CID wins.
  struct TRangeIndex {
    std::map<std::uint32_t, std::pair<std::uint32_t, std::size_t>> Ranges;
    void Add(std::uint32_t first, std::uint32_t last, std::size_t entry);
    // The entry holding cid, or -1.
    long Find(std::uint32_t cid) const;
  };

  struct TUsedGlyph {
    double Width = 0.0;
    char32_t CharCode = 0;
  };

  std::unique_ptr<TkwPDCMap> FCMap;
  TCIDWidths FWidths;
  std::unique_ptr<std::vector<int>> FCIDToGID;
  TRangeIndex FWidthIndex;
  TRangeIndex FHeightIndex;
  // New fonts only.
  bool FIsNewFont = false;
  // The used glyphs by glyph index; nullptr when none are recorded.
  std::unique_ptr<std::map<std::uint16_t, TUsedGlyph>> FUsedGlyphs;
};

}  // namespace kw
