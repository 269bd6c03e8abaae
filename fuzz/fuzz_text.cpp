// Text decoding and line splitting over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "kwvClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kw::UnicodeString text = kw::UTF8ToUnicode(bytes);
  (void)kw::UnicodeToUTF8(text);
  (void)kw::UnicodeToAnsi(kw::AnsiToUnicode(bytes));
  kw::MemoryStream stream(std::span<const std::uint8_t>(data, size));
  kw::TWideStrings lines;
  lines.LoadFromStream(stream);
  return 0;
}
