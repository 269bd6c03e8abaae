// The compound-file reader and the FIB over arbitrary bytes: the container's streams, then the FIB of its
// WordDocument stream; the bytes are also read as a WordDocument stream directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Exceptions.h"
#include "kwDOCHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    kw::readers::TkwBinaryReader reader(bytes);
    kw::readers::TkwOLESSRoot root;
    root.CreateDocumentpart(reader);
    kw::readers::TkwBinaryReader fibReader(root.GetWordDocumentStream().GetBytes());
    const kw::readers::TkwFIBBase fib(fibReader);
  } catch (const kw::Exception&) {
    // Refusals and reads past the data are the only outcomes malformed input may have.
  }
  try {
    kw::readers::TkwBinaryReader reader(bytes);
    const kw::readers::TkwFIBBase fib(reader);
  } catch (const kw::Exception&) {
  }
  return 0;
}
