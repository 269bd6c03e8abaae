// The object store over arbitrary file bytes: the document is loaded with the empty password, its
// catalog, document information and linearization dictionary are asked for, and every object the table
// lists is fetched and fetched again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Streams.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDReader.h"
#include "kwvPDXRef.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::MemoryStream file(std::span<const std::uint8_t>(data, size));
  kw::TkwPDBaseDoc doc;
  try {
    doc.LoadDocument(&file, "");
  } catch (const kw::EPDFKiln&) {
    return 0;
  }
  try {
    (void)doc.GetDocRoot();
  } catch (const kw::EPDFKiln&) {
  }
  (void)doc.GetDocInfo();
  (void)doc.GetLinearized();
  (void)doc.GetPermissions({});
  const std::uint32_t count = std::min<std::uint32_t>(doc.GetReader()->GetXRef()->GetSize(), 4000);
  for (std::uint32_t n = 0; n < count; ++n) {
    kw::TkwPDBaseObject* object = doc.GetObject(n);
    if (doc.GetObject(n) != object) __builtin_trap();
  }
  return 0;
}
