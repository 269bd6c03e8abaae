// The compound-file reader and the FIB over arbitrary bytes: the container's streams, then the FIB of its
// WordDocument stream; the bytes are also read as a WordDocument stream directly. A container that opens is
// then read as a document package: the parser set, its style sheet and its font table.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Exceptions.h"
#include "Streams.h"
#include "kwDOCHelper.h"
#include "kwWordDOMMediator.h"
#include "kwvDOCParser.h"

namespace {

void ReadPackage(std::span<const std::uint8_t> bytes) {
  kw::MemoryStream stream(bytes);
  kw::readers::TkwDOCPackage package(stream, u"");
  kw::TkwDocumentMediator mediator(nullptr);
  kw::readers::TkwDOCParser parser(package, mediator);
  const auto styles = parser.GetStylesParser()->GetEnumerator();
  for (int index : {-1, 0, 1, 2, 100, 4095}) (void)parser.GetFontName(index);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  bool opened = false;
  try {
    kw::readers::TkwBinaryReader reader(bytes);
    kw::readers::TkwOLESSRoot root;
    root.CreateDocumentpart(reader);
    kw::readers::TkwBinaryReader fibReader(root.GetWordDocumentStream().GetBytes());
    const kw::readers::TkwFIBBase fib(fibReader);
    opened = true;
  } catch (const kw::Exception&) {
    // Refusals and reads past the data are the only outcomes malformed input may have.
  }
  try {
    kw::readers::TkwBinaryReader reader(bytes);
    const kw::readers::TkwFIBBase fib(reader);
  } catch (const kw::Exception&) {
  }
  if (opened) ReadPackage(bytes);  // the style sheet and font table raise nothing for damaged data
  return 0;
}
