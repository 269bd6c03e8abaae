// Functions and colour spaces from arbitrary objects: the input holds object texts separated by lines of
// "%%", written into a file with a table so that references resolve; every object goes through
// MakeFunction and MakeColorSpace, and what comes out is evaluated and converted.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/pdf/content/ContentTestUtil.h"
#include "fuzz_object_texts.h"
#include "kwvPDColorSpace.h"
#include "kwvPDFunction.h"
#include "kwvPDIndexedColorSpace.h"
#include "kwvPDPatternColorSpace.h"

namespace {

void Evaluate(const kw::TkwPDFunction& function) {
  const double inputs[] = {
      0.0, 0.5, 1.0, -1.0, 1e10, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  for (const double x : inputs) {
    kw::TkwDoubleArray input;
    input.fill(x);
    kw::TkwDoubleArray output{};
    function.Transform(input, output);
  }
}

void Convert(const kw::TkwPDColorSpace& space, const kw::TkwColorComp& color) {
  int gray = 0;
  kw::TkwRGB rgb;
  kw::TkwCMYK cmyk;
  space.GetGray(color, gray);
  space.GetRGB(color, rgb);
  space.GetCMYK(color, cmyk);
}

void Exercise(const kw::TkwPDColorSpace& space) {
  (void)space.GetNoOfComps();
  kw::TkwColorComp color;
  space.GetDefaultColor(color);
  Convert(space, color);
  for (const int value : {0, 32768, 65536, -65536, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    color.Comps.fill(value);
    Convert(space, color);
  }
  kw::TkwImageDecodeArray low{};
  kw::TkwImageDecodeArray range{};
  space.GetDefaultRanges(low, range, 255);
  if (space.GetMode() == kw::TkwColorSpaceMode::csIndexed)
    (void)static_cast<const kw::TkwPDIndexedColorSpace&>(space).MapColorToBase(color, {});
  if (space.GetMode() == kw::TkwColorSpaceMode::csPattern)
    if (const auto* under = static_cast<const kw::TkwPDPatternColorSpace&>(space).GetUnder()) Convert(*under, color);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> bodies = kw::fuzz::SplitObjects(std::string_view(reinterpret_cast<const char*>(data), size));
  kw::test::ObjectFile file(bodies);
  for (std::uint32_t n = 1; n <= bodies.size(); ++n) {
    kw::TkwPDBaseObject* object = file.Get(n);
    if (object == nullptr) continue;
    if (const auto function = kw::TkwPDFunction::MakeFunction(object)) Evaluate(*function);
    if (const auto space = kw::TkwPDColorSpace::MakeColorSpace(object, "CS")) {
      Exercise(*space);
      if (const auto copy = space->Copy()) Exercise(*copy);
    }
  }
  return 0;
}
