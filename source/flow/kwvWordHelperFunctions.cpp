#include "kwvWordHelperFunctions.h"

#include <string_view>

#include "Strings.h"

namespace kw {
namespace {

std::unique_ptr<TkwField> NewField(std::u16string_view instruction, TkwBaseDocumentHandler* document) {
  if (SameTextAscii(instruction, u"MERGEFIELD")) return std::make_unique<TkwMergeField>(document);
  if (SameTextAscii(instruction, u"DATE")) return std::make_unique<TkwDateField>(document);
  if (SameTextAscii(instruction, u"MERGEREC")) return std::make_unique<TkwMergeRecField>(document);
  if (SameTextAscii(instruction, u"MERGESEQ")) return std::make_unique<TkwMergeSeqField>(document);
  if (SameTextAscii(instruction, u"PAGE")) return std::make_unique<TkwPageField>(document);
  // The layout hands page counts to the field's text item, which this class keeps.
  if (SameTextAscii(instruction, u"NUMPAGES")) return std::make_unique<TkwNumPagesField>(document);
  return std::make_unique<TkwField>(document);
}

// The field types of Word 97-2003 files whose instructions the readers know. A bare bookmark name is a
// reference field too: that type (3) is left out, so that its name stays.
struct TFieldTypeName {
  int Type;
  std::u16string_view Name;
};
constexpr TFieldTypeName kFieldTypeNames[] = {
    {15, u"TITLE"},    {16, u"SUBJECT"},  {17, u"AUTHOR"},    {18, u"KEYWORDS"},   {21, u"CREATEDATE"},
    {22, u"SAVEDATE"}, {23, u"PRINTDATE"}, {25, u"EDITTIME"}, {26, u"NUMPAGES"},   {31, u"DATE"},
    {32, u"TIME"},     {33, u"PAGE"},     {37, u"PAGEREF"},   {44, u"MERGEREC"},   {59, u"MERGEFIELD"},
    {75, u"MERGESEQ"}, {85, u"DOCPROPERTY"}};

bool IsBlank(char16_t c) noexcept { return c <= u' '; }

}  // namespace

std::unique_ptr<TkwField> TkwWordHelperFunctions::GetField(TkwBaseDocumentHandler* document,
                                                           std::unique_ptr<TkwFieldCode> fieldCode,
                                                           ObjectList<TkwRun> result, bool isFormField) {
  if (!fieldCode) fieldCode = std::make_unique<TkwFieldCode>();
  const UnicodeString& instruction = fieldCode->GetInstruction();
  if (isFormField && (SameTextAscii(instruction, u"FORMCHECKBOX") || SameTextAscii(instruction, u"FORMDROPDOWN") ||
                      SameTextAscii(instruction, u"FORMTEXT")))
    return nullptr;
  std::unique_ptr<TkwField> field = NewField(instruction, document);
  const bool mergeRelated = field->GetFieldCode().GetIsMergeRelatedField();
  field->SetFieldCode(std::move(fieldCode));
  // MERGEREC and MERGESEQ stay merge related whatever their code says.
  if (mergeRelated) field->GetFieldCode().SetIsMergeRelatedField(true);
  if (auto* merge = dynamic_cast<TkwMergeField*>(field.get())) merge->ReadSwitchTexts();
  field->SetResult(std::move(result));
  return field;
}

bool TkwWordHelperFunctions::IsShapeField(const TkwFieldCode& fieldCode) {
  return SameTextAscii(fieldCode.GetInstruction(), u"SHAPE");
}

UnicodeString TkwWordHelperFunctions::CodeOfFieldType(const UnicodeString& code, int fieldType) {
  std::size_t start = 0;
  while (start < code.size() && IsBlank(code[start])) ++start;
  std::size_t end = start;
  while (end < code.size() && !IsBlank(code[end])) ++end;
  if (end == start) return code;
  const std::u16string_view word = std::u16string_view(code).substr(start, end - start);
  std::u16string_view name;
  for (const TFieldTypeName& entry : kFieldTypeNames) {
    if (SameTextAscii(word, entry.Name)) return code;
    if (entry.Type == fieldType) name = entry.Name;
  }
  if (name.empty()) return code;
  UnicodeString result = code;
  result.replace(start, end - start, name);
  return result;
}

}  // namespace kw
