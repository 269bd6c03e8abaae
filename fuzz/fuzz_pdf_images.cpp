// Images and forms as a device reads them. An input starting with "D" is an image XObject: the text up to
// the first line end goes into its dictionary, the rest is its data; it is drawn directly and through a
// form, and every row is read through the sample reader and the colour map. Any other input is the
// content stream of a page whose resources hold images with masks and a form, so inline images are read
// the same way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/pdf/content/ImageTestUtil.h"
#include "../tests/pdf/interpreter/InterpreterTestUtil.h"

namespace {

const char* const kResources =
    "/ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <000000FFFFFF>] /CS1 [/Separation /Spot /DeviceCMYK "
    "<< /FunctionType 2 /Domain [0 1] /C1 [0 1 0 0] /N 1 >>] >> /XObject << /Im0 5 0 R /Fm0 6 0 R /Im1 7 0 R >>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string content = input;
  std::string imageEntries = "/Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /SMask 7 0 R";
  std::string imageData(24, '\x7f');
  if (!input.empty() && input[0] == 'D') {
    const std::size_t end = input.find('\n');
    imageEntries = input.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    imageData = end == std::string::npos ? std::string() : input.substr(end + 1);
    content = "/Im0 Do q 2 0 0 2 0 0 cm /Fm0 Do Q /Im0 Do";
  }
  const std::string bytes = kw::test::OnePage(
      {content}, kResources, {},
      {kw::test::StreamObject("/Subtype /Image " + imageEntries, imageData),
       kw::test::StreamObject("/Subtype /Form /BBox [0 0 1 1] /Matrix [1 0 0 1 2 2] /Resources << /XObject << "
                              "/Im0 5 0 R /Fm0 6 0 R >> >>",
                              "/Im0 Do /Fm0 Do"),
       kw::test::StreamObject("/Subtype /Image /Width 4 /Height 2 /BitsPerComponent 4 /ColorSpace /DeviceGray "
                              "/Mask [0 3]",
                              "\x01\x23\x45\x67")});
  kw::test::TModelDoc m(bytes);
  kw::test::TImageDevice device(std::int64_t{1} << 16);
  if (kw::TkwPDPage* page = m.Doc.GetPage(1)) page->Display(device, 72, 72, 0, false, false, false, false);
  return 0;
}
