// The CFF and CID-keyed readers over arbitrary bytes: probe, then draw a few glyphs by code, CID and name.
#include <cstddef>
#include <cstdint>

#include "kwvCIDHandler.h"
#include "kwvType1CFFHandler.h"

namespace {

void Draw(kw::TkwBaseFont& font) {
  for (int i = 0; i < 8; ++i) {
    try {
      (void)font.GetOutlineForCharCode(32 + i, 12, 96, kw::EncodingType::None);
      (void)font.GetOutlineForGlyphID(i, 10.5f, 72, kw::EncodingType::None);
      (void)font.IsCharCodeAvailable(65 + i, kw::EncodingType::None);
    } catch (const kw::Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    kw::TkwType1CFFHandler cff;
    if (cff.Check(bytes)) {
      Draw(cff);
      (void)cff.GetGlyphIdNameDict();
      (void)cff.Bbox();
    }
  } catch (const kw::Exception&) {
  }
  try {
    kw::TkwCIDFontHandler cid;
    bool isCID = false;
    if (cid.Check(bytes, isCID)) Draw(cid);
  } catch (const kw::Exception&) {
  }
  return 0;
}
