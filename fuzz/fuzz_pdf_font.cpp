// Fonts from arbitrary objects: the input holds object texts separated by lines of "%%", written into a file
// with a table so that references resolve (descriptors, programs, ToUnicode maps, widths). Every object goes
// through MakeFont, and every font made decodes all 256 codes, reads its program, its ToUnicode map and the
// fonts of its own resources. Type0 fonts take /W, /W2, /DW2, /CIDToGIDMap and embedded /Encoding CMaps from
// the fuzzed objects.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_object_document.h"
#include "fuzz_object_texts.h"
#include "kwvPDCIDFont.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFont.h"
#include "kwvPDResource.h"

namespace {

void Exercise(kw::TkwPDFont& font, int depth) {
  std::u16string codes;
  for (char16_t c = 0; c < 256; ++c) codes.push_back(c);
  codes.push_back(0xFFFF);
  for (int index = 0; index <= static_cast<int>(codes.size()) + 1; ++index) {
    int processed = 0;
    std::uint16_t code = 0;
    kw::AnsiString name;
    double dx = 0, dy = 0, ox = 0, oy = 0;
    (void)font.GetNextChar(codes, index, processed, code, name, dx, dy, ox, oy);
    (void)font.GetCharWidth(code);
  }
  if (auto* composite = dynamic_cast<kw::TkwPDCIDFont*>(&font)) {
    for (std::uint32_t cid = 0; cid < 65536; cid += 257) (void)composite->GetCharHeight(static_cast<std::uint16_t>(cid));
    (void)composite->WritingMode();
  }
  if (kw::Stream* program = font.GetEmbeddedFontStream()) (void)program->GetSize();
  (void)font.GetToUnicode();
  (void)font.IsBold();
  if (kw::TkwPDResource* resources = font.GetResources(); resources != nullptr && depth < 2)
    for (int i = 0; i < resources->GetFontCount(); ++i) Exercise(*resources->GetFont(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> bodies = kw::fuzz::SplitObjects(std::string_view(reinterpret_cast<const char*>(data), size));
  kw::fuzz::TObjectDocument objects(bodies);
  if (objects.Doc == nullptr) return 0;
  kw::TkwPDFDocumentHandler& doc = *objects.Doc;
  for (std::uint32_t n = 1; n <= bodies.size(); ++n)
    if (const auto font = kw::TkwPDFont::MakeFont(&doc, nullptr, "F", doc.GetBaseDoc()->GetObject(n)))
      Exercise(*font, 0);
  return 0;
}
