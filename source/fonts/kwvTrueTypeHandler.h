#pragma once

// The font-program reader of TrueType fonts: a single font with glyf outlines at the start of the stream
// (collections and CFF-flavoured fonts are not taken).

#include <cstdint>
#include <memory>
#include <vector>

#include "kwvTavuByteReaders.h"
#include "kwvTavuCore.h"
#include "kwvTrueTypeCmap.h"
#include "kwvTrueTypeGlyf.h"
#include "kwvTrueTypeTables.h"

namespace kw {

// Check() reads every table once; glyph outlines are read later, on request, from the same stream, which
// the caller keeps alive and unchanged. A table whose reading needs another table the font lacks (hmtx
// without hhea, loca without head, cmap, glyf, hdmx and vmtx without maxp, vmtx without vhea, glyf without
// loca) is skipped. Table and glyph reads past the end of the stream raise EReadError, which reaches the
// caller of Check() or of the outline request. Not thread-safe.
class TkwTrueTypeHandler : public TkwBaseFont {
 public:
  // Bounds on the work of one outline: nesting of composite glyphs, and points decoded in total (each
  // component counts at least one), which also stops composites that include themselves.
  static constexpr int kMaxComponentDepth = 16;
  static constexpr int kMaxOutlinePoints = 1 << 18;

  TkwTrueTypeHandler();
  ~TkwTrueTypeHandler() override;

  std::unique_ptr<TkwRecList> GetOutlineForGlyphName(const UnicodeString& glyphName, float fontsize, int dpi,
                                                     EncodingType encoding) override;
  std::unique_ptr<TkwRecList> GetOutlineForCharCode(int charCode, float fontsize, int dpi,
                                                    EncodingType encoding) override;
  std::unique_ptr<TkwRecList> GetOutlineForGlyphID(int glyphId, float fontsize, int dpi,
                                                   EncodingType encoding) override;
  bool Check(Stream& stream) override;
  // Face faceIndex of a collection, whose header gives the face's table directory (table offsets count
  // from the start of the stream); of a single font only face 0. False for a face the stream lacks.
  bool CheckFace(Stream& stream, int faceIndex);
  bool IsCharCodeAvailable(int charCode, EncodingType encoding) override;
  FontType GetFontType() const override { return FontType::TrueType; }
  void Close() override {}

  // The encodings of the cmap subtables, in file order; empty without a cmap table.
  const std::vector<EncodingType>& GetSupportedEncodings();
  // The glyph of a character code, 0 for none; None stands for the encoding of the first subtable.
  int GetGlyphID(int key, EncodingType encoding);
  // The first glyph carrying the name, 0 for none.
  int GetGlyphID(const UnicodeString& glyphName) const;
  // The outline of a glyph at size points and dpi: null for an empty glyph or one outside the font or the
  // stream. A top-level simple glyph ends each contour with "addshape"; each composite component is a
  // "transformmatrix" with its full placement in the glyph, the component's own untransformed contours
  // and one "addshape".
  std::unique_ptr<TkwRecList> GetShapeForGlyphIndex(int glyphIndex, int dpi, bool topLevel, float size);

  const TkwTrueTypeTableDirectory* GetTableDirectory() const noexcept { return TableDirectory.get(); }
  const TkwTrueTypeHeadTable* GetHeadTable() const noexcept { return headTable.get(); }
  const TkwTrueTypeHheaTable* GetHheaTable() const noexcept { return HheaTable.get(); }
  const TkwTrueTypeOS2Table* GetOS2Table() const noexcept { return os2Table.get(); }
  const TkwTrueTypeMaxpTable* GetMaxpTable() const noexcept { return maxpTable.get(); }
  const TkwTrueTypeHmtxTable* GetHmtxTable() const noexcept { return hmtxTable.get(); }
  const TkwTrueTypeLocaTable* GetLocaTable() const noexcept { return locaTable.get(); }
  const TkwTrueTypeNameTable* GetNameTable() const noexcept { return nameTable.get(); }
  const TkwTrueTypePostTable* GetPostTable() const noexcept { return postTable.get(); }
  const TkwTrueTypeCmapTable* GetCmapTable() const noexcept { return cmapTable.get(); }
  const TkwTrueTypeKernTable* GetKernTable() const noexcept { return kernTable.get(); }
  const std::vector<TkwTrueTypeKernPairValue>& GetKernPairValues() const noexcept { return KernPairValues; }
  // Null for an index outside the glyph records.
  const TkwTrueTypeGlyfInfo* GetGlyfInfo(int glyphIndex) const noexcept;

 private:
  struct TBuild;

  // The probe proper; collectionOffset is always 0.
  bool Check(Stream& stream, std::int64_t collectionOffset);
  bool ReadTableDirectory();
  void ReadTables();
  void ReadTable(std::u16string_view tag, std::int64_t offset, std::uint32_t length);
  void ReadGlyfTable(std::int64_t offset);
  TkwTrueTypeGlyfInfo LoadGlyfInfo(int glyphIndex);
  UnicodeString GlyphName(int glyphIndex) const;
  int GlyphCount() const noexcept { return maxpTable ? maxpTable->NumOfGlyphs : 0; }

  bool BuildGlyph(TBuild& build, int glyphIndex, const TkwComponentTransform& placement, int depth);
  void BuildSimple(TBuild& build, int numberOfContours);
  void BuildComposite(TBuild& build, std::int64_t glyphStart, const TkwComponentTransform& placement, int depth);

  std::int64_t ttcOffset = 0;
  std::int64_t FDirectoryOffset = 0;  // where the face's table directory starts
  Stream* FStream = nullptr;  // the caller's, set by Check
  std::unique_ptr<TkwBinaryReader> br;
  std::unique_ptr<TkwTrueTypeReader> FReader;
  FontType FFontType = FontType::TrueType;
  std::unique_ptr<TkwTrueTypeTableDirectory> TableDirectory;
  std::unique_ptr<TkwTrueTypeCmapTable> cmapTable;
  std::unique_ptr<TkwTrueTypeMaxpTable> maxpTable;
  std::unique_ptr<TkwTrueTypePostTable> postTable;
  std::unique_ptr<TkwTrueTypeHeadTable> headTable;
  std::unique_ptr<TkwTrueTypeHheaTable> HheaTable;
  std::unique_ptr<TkwTrueTypeNameTable> nameTable;
  std::unique_ptr<TkwTrueTypeOS2Table> os2Table;
  std::unique_ptr<TkwTrueTypeCvtTable> cvtTable;
  std::unique_ptr<TkwTrueTypeFpgmTable> fpgmTable;
  std::unique_ptr<TkwTrueTypeGaspTable> gaspTable;
  std::unique_ptr<TkwTrueTypeHdmxTable> hdmxTable;
  std::unique_ptr<TkwTrueTypeKernTable> kernTable;
  std::unique_ptr<TkwTrueTypeLtshTable> ltshTable;
  std::unique_ptr<TkwTrueTypePrepTable> prepTable;
  std::unique_ptr<TkwTrueTypePcltTable> pcltTable;
  std::unique_ptr<TkwTrueTypeVheaTable> vheaTable;
  std::unique_ptr<TkwTrueTypeVmtxTable> vmtxTable;
  std::unique_ptr<TkwTrueTypeHmtxTable> hmtxTable;
  std::unique_ptr<TkwTrueTypeLocaTable> locaTable;
  std::vector<TkwTrueTypeGlyfInfo> glyfInfoDictionary;  // by glyph index
  std::int64_t glyfTableOffset = -1;                    // -1: no glyf table read
  std::vector<TkwTrueTypeKernPairValue> KernPairValues;
  std::vector<EncodingType> encodingList;
};

}  // namespace kw
