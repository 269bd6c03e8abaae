// The charstring interpreter driven by arbitrary bytes: the first byte picks the dialect and the split,
// the rest is cut into a glyph, an accent component, local and global subroutines.
#include <cstddef>
#include <cstdint>

#include "kwvType1Glyphs.h"

namespace {

kw::TkwByteArray Take(std::span<const std::uint8_t>& data, std::size_t count) {
  count = std::min(count, data.size());
  kw::TkwByteArray out(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(count));
  data = data.subspan(count);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t plan = bytes[0];
  std::span<const std::uint8_t> data(bytes + 1, size - 1);
  const bool type2 = (plan & 1) != 0;
  const std::size_t piece = data.size() / (2 + (plan >> 4) % 6) + 1;

  kw::TkwCharStringsDict charstrings;
  charstrings.emplace("g", kw::TkwBytes(Take(data, piece)));
  charstrings.emplace("A", kw::TkwBytes(Take(data, piece)));
  charstrings.emplace("acute", kw::TkwBytes(Take(data, piece)));
  kw::TkwSubrList local;
  kw::TkwSubrList global;
  for (int i = 0; !data.empty(); ++i) (i % 2 ? global : local).push_back(Take(data, piece));
  kw::TkwPrivateDict privateDict{{"lenIV", (plan & 2) ? "0" : "4"}};

  std::vector<float> coordinates;
  std::vector<std::string> commands;
  kw::TkwType1Glyphs glyphs;
  try {
    glyphs.GetTwoArrLists(coordinates, commands, "g", charstrings, &local, type2, &privateDict, &global);
  } catch (const kw::EArgumentOutOfRangeException&) {
  } catch (const kw::tavu::EListError&) {
  }
  kw::TkwType1Glyphs path;
  (void)path.GetGraphicsPath("g", 12, coordinates, commands, 1000);
  return 0;
}
