#pragma once

// The font-program reader of CID-keyed CFF data: glyph numbers are CIDs, looked up through the charset.
// It serves data whose header passes but that the CFF reader refused, and answers for the first font of
// the set.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "kwvType1CFFHandler.h"

namespace kw {

// Accepts any data whose header passes, even with no font parsed; then every operation that needs the
// first font raises EArgumentOutOfRangeException. Parse errors leave Check; interpreter errors leave the
// outline operations. Not thread-safe.
class TkwCIDFontHandler : public TkwBaseFont, public TkwCFFFontInfo {
 public:
  TkwCIDFontHandler() = default;
  ~TkwCIDFontHandler() override;

  std::unique_ptr<TkwRecList> GetOutlineForGlyphName(const UnicodeString& glyphName, float fontsize, int dpi,
                                                     EncodingType encoding) override;
  std::unique_ptr<TkwRecList> GetOutlineForCharCode(int charCode, float fontsize, int dpi,
                                                    EncodingType encoding) override;
  // glyphId is a CID.
  std::unique_ptr<TkwRecList> GetOutlineForGlyphID(int glyphId, float fontsize, int dpi,
                                                   EncodingType encoding) override;
  bool Check(Stream& stream) override;
  bool IsCharCodeAvailable(int charCode, EncodingType encoding) override;
  // The data is CFF; there is no kind of its own for CID-keyed programs.
  FontType GetFontType() const override { return FontType::CFF; }
  void Close() override { FListCIDKeyedDataLayout.clear(); }

  bool Check(std::span<const std::uint8_t> byteArr, bool& isCID);
  const TkwCFFFontList& ReadCIDData(std::span<const std::uint8_t> byteArr);

  int GetTwoArrLists(std::vector<float>& coordinates, std::vector<std::string>& commands,
                     std::string_view character) const;
  std::vector<EncodingType> GetSupportedEncodings() const { return {EncodingType::None}; }
  const TkwCharStringsDict& GetCharstringsDict() const { return FirstFont().GetCharStringsDict(); }
  UnicodeString GetGlyphName(int glyphId) const;
  std::map<int, UnicodeString> GetGlyphIdNameDict() const;

  // 1 / FontMatrix item 3, rounded; 1000 without a usable matrix.
  int Units_per_em() const;
  float ExpansionFactor() const { return Number(FirstFont().GetPrivateDict(), "ExpansionFactor"); }
  float InitialRandomSeed() const { return Number(FirstFont().GetPrivateDict(), "initialRandomSeed"); }
  float DefaultWidthX() const { return Number(FirstFont().GetPrivateDict(), "defaultWidthX"); }
  // No DICT value holds it.
  float DefaultWidthY() const { return 0; }
  std::int64_t GetPointerAfterDSC() const noexcept { return FPointerAfterDSC; }

 protected:
  const TkwCFFDataLayout& FirstFont() const override;

 private:
  std::int64_t FPointerAfterDSC = 0;
  TkwCFFFontList FListCIDKeyedDataLayout;
};

}  // namespace kw
