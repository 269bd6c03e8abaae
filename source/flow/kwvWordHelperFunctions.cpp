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

}  // namespace kw
