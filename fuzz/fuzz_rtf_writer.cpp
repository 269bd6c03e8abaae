// The RTF writer's header and text conversion over arbitrary text: the input's UTF-16 units are cut into a
// font name, a style name, a list symbol and the text of a paragraph; the document written must keep its
// groups balanced as the RTF reader's tokenizer sees them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RTFGroupBalance.h"
#include "kwRTFHeader.h"
#include "kwRTFUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  const std::size_t quarter = units.size() / 4;
  kw::Font font;
  font.SetName(units.substr(0, quarter));
  font.SetCharset(size > 0 ? data[0] : 0);
  kw::rtf::TkwRTFHeader header;
  header.SetRandomSeed(1);
  const int index = header.AddFontInfoToFontTable(font);
  const std::u16string styleName = units.substr(quarter, quarter);
  header.AddStyleToStyleTable(font, kw::clBlack, kw::UnicodeToUTF8(styleName));
  header.AddListToListTable(font, quarter > 0 ? units[0] : u'x', kw::rtf::TkwHAlignment::haLeft,
                            kw::rtf::TkwListSpace::lsTab, 1);
  const std::string rtf = header.Encode() + "{\\f" + std::to_string(index) + " " +
                          kw::rtf::TextToRTF(std::u16string_view(units).substr(2 * quarter)) + "}\\par}";
  std::string why;
  if (!kw::rtf::testing::GroupsBalanced(rtf, why)) std::abort();
  return 0;
}
