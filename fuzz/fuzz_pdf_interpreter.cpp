// The content interpreter over arbitrary content bytes: the input is the content stream of a page whose
// resources hold colour spaces of several kinds and fonts (simple /F1, composite /F2 with an embedded CMap of
// one- and two-byte codes, Type 3 /F3 whose glyph shows text in its own font and in /F1), run on the
// recording device and then run again as a nested run over a state of the device's choosing, on a device
// that takes glyphs one by one and runs Type 3 glyph procedures.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../tests/pdf/interpreter/InterpreterTestUtil.h"
#include "kwvPDContentStream.h"
#include "kwvPDContents.h"
#include "kwvPDState.h"

namespace {

const char* const kResources =
    "/ColorSpace << /CS0 /DeviceRGB /CS1 [/ICCBased 5 0 R] /CS2 [/Indexed /DeviceRGB 1 <000000FFFFFF>] "
    "/CS3 [/Pattern /DeviceGray] /CS4 [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
    "/C1 [0 1 0 0] /N 1 >>] /CS5 [/Lab << /WhitePoint [0.95 1 1.09] >>] >> "
    "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
    "/F2 << /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding 6 0 R /DescendantFonts [<< /Type /Font "
    "/Subtype /CIDFontType2 /BaseFont /Cid /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
    ">> /W [1 [500 600] 200 300 250] /W2 [1 [-900 250 800]] >>] >> "
    "/F3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0.0002 0.001 0 0] "
    "/CharProcs << /a 7 0 R >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 "
    "/Widths [1000 500] >> >>";

const char* const kCMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Mixed def\n"
    "2 begincodespacerange <00> <7F> <8140> <9FFC> endcodespacerange\n"
    "2 begincidrange <00> <7F> 0 <8140> <817F> 200 endcidrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

class TGlyphDevice : public kw::test::TRecordingDevice {
 public:
  TGlyphDevice() : TRecordingDevice(true, true) { SetCIDToGIDNeeded(true); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const std::string bytes = kw::test::OnePage(
      {content}, kResources, "/Rotate 90",
      {kw::test::StreamObject("/N 3", ""), kw::test::StreamObject("/Type /CMap", kCMap),
       kw::test::StreamObject("", "1000 0 d0 0 0 750 750 re f BT /F3 1 Tf (ab) Tj /F1 1 Tf (x) Tj ET")});
  kw::test::TModelDoc m(bytes);
  kw::TkwPDPage* page = m.Doc.GetPage(1);
  kw::test::TRecordingDevice device(true);
  page->Display(device, 96, 72, 0, false, false, false, false);
  auto nested = page->GetContents()->GetStream(0)->Clone();
  nested->SetIsNestedCall(true);
  TGlyphDevice glyphs;
  try {
    nested->DispalyObject(glyphs, std::make_shared<kw::TkwPDState>(72, 72, 0, nullptr), page->GetResource());
  } catch (const std::exception&) {
    // Nested runs hand their failures to the caller.
  }
  return 0;
}
