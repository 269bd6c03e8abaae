// Cross-reference reading and object fetching over arbitrary file bytes: the table is built, every object
// it lists is fetched (streams read to their end) and references are followed through the store.
#include <cstddef>
#include <cstdint>
#include <span>

#include "../tests/pdf/parser/ParserTestStore.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::test::ParserTestStore store(std::span<const std::uint8_t>(data, size));
  try {
    store.Load();
  } catch (const kw::EPDFKiln&) {
    return 0;
  }
  kw::TkwPDXRef& xRef = store.GetXRef();
  const std::uint32_t count = std::min<std::uint32_t>(xRef.GetSize(), 2000);
  for (std::uint32_t n = 0; n < count; ++n) {
    kw::TkwPDBaseObject* object = store.GetObject(n);
    if (object == nullptr || !object->IsStream()) continue;
    auto& stream = static_cast<kw::TkwPDStream&>(*object);
    try {
      stream.Reset();
    } catch (const kw::EPDFKiln&) {
      continue;
    }
    kw::TBytes buffer;
    std::size_t total = 0;
    while (const std::size_t got = stream.GetStream()->Read(buffer, 4096)) {
      total += got;
      if (total > (std::size_t{1} << 24)) break;
    }
  }
  return 0;
}
