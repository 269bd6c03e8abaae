// The writer over arbitrary file bytes: a document the store opens with the empty password is saved in
// full, saved again (the store must stay usable after a save), saved as an update of the bytes read, and
// the full save is read back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Streams.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBaseExceptions.h"

namespace {

bool Save(kw::TkwPDBaseDoc& doc, bool incremental, kw::MemoryStream& out) {
  kw::TkwPDSaveOptions options;
  options.Incremental = incremental;
  doc.SetSaveOptions(options);
  try {
    doc.SaveDocument(&out);
    return true;
  } catch (const kw::EPDFKiln&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::MemoryStream file(std::span<const std::uint8_t>(data, size));
  kw::TkwPDBaseDoc doc;
  try {
    doc.LoadDocument(&file, "");
  } catch (const kw::EPDFKiln&) {
    return 0;
  }
  kw::MemoryStream first, second, update;
  if (!Save(doc, false, first)) return 0;
  (void)Save(doc, false, second);
  if (first.GetBytes().size() != second.GetBytes().size()) __builtin_trap();
  (void)Save(doc, true, update);
  kw::TkwPDBaseDoc readBack;
  try {
    readBack.LoadDocument(&first, "");
    (void)readBack.GetDocRoot();
  } catch (const kw::EPDFKiln&) {
  }
  return 0;
}
