// Field-code parsing, the field factory, viewer updates and date pictures over arbitrary UTF-8 codes; the
// first byte picks whether the code is a form field's.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kwWordDOMDocument.h"
#include "kwvWordHelperFunctions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const kw::UnicodeString code = kw::UTF8ToUnicode(bytes);

  kw::TkwBaseDocumentHandler document;
  auto info = std::make_unique<kw::TkwWordDocumentInfo>();
  info->SetCreated(code);
  info->SetAuthor(code);
  document.SetDocumentInfo(std::move(info));

  auto fieldCode = std::make_unique<kw::TkwFieldCode>();
  fieldCode->SetCode(code);
  (void)kw::FormatDateTimePicture(fieldCode->GetDateTimeFormat(), kw::DateTimeParts{2000, 2, 29, 13, 5, 9, 0});
  auto field = kw::TkwWordHelperFunctions::GetField(&document, std::move(fieldCode), {}, (data[0] & 1) != 0);
  if (!field) return 0;
  field->SetClock([] { return kw::DateTimeParts{2000, 2, 29, 13, 5, 9, 0}; });
  field->UpdateFieldForViewer();
  field->ApplySwitchProperties();
  (void)field->Clone();
  return 0;
}
