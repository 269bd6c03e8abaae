// The content interpreter over arbitrary content bytes: the input is the content stream of a page whose
// resources hold colour spaces of several kinds, run on the recording device and then run again as a
// nested run over a state of the device's choosing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../tests/pdf/content/InterpreterTestUtil.h"
#include "kwvPDContentStream.h"
#include "kwvPDContents.h"
#include "kwvPDState.h"

namespace {

const char* const kResources =
    "/ColorSpace << /CS0 /DeviceRGB /CS1 [/ICCBased 5 0 R] /CS2 [/Indexed /DeviceRGB 1 <000000FFFFFF>] "
    "/CS3 [/Pattern /DeviceGray] /CS4 [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
    "/C1 [0 1 0 0] /N 1 >>] /CS5 [/Lab << /WhitePoint [0.95 1 1.09] >>] >>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const std::string bytes =
      kw::test::OnePage({content}, kResources, "/Rotate 90", {kw::test::StreamObject("/N 3", "")});
  kw::test::TModelDoc m(bytes);
  kw::TkwPDPage* page = m.Doc.GetPage(1);
  kw::test::TRecordingDevice device;
  page->Display(device, 96, 72, 0, false, false, false, false);
  auto nested = page->GetContents()->GetStream(0)->Clone();
  nested->SetIsNestedCall(true);
  try {
    nested->DispalyObject(device, std::make_shared<kw::TkwPDState>(72, 72, 0, nullptr), page->GetResource());
  } catch (const std::exception&) {
    // Nested runs hand their failures to the caller.
  }
  return 0;
}
