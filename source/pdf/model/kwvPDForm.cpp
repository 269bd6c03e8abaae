/*
 * Reads the dictionary entries of a form XObject on demand and keeps the results for later calls.
 * The getters share StreamEntry, which looks a key up only when the object is a stream. Box,
 * matrix, resources and form type each have a flag that is set at the first call, so a missing or
 * malformed entry is not looked up again; the group test reads the dictionary every time.
 */
#include "kwvPDForm.h"

#include "kwvPDArray.h"
#include "kwvPDBoolean.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDMatrix.h"
#include "kwvPDName.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"

namespace kw {
namespace {

// The entry of a stream object's dictionary; nullptr for anything that is no stream.
TkwPDBaseObject* StreamEntry(TkwPDBaseObject* object, std::string_view key) {
  if (object == nullptr || !object->IsStream()) return nullptr;
  TkwPDDictionary* dict = XObjectDictionary(object);
  return dict != nullptr ? dict->LookUp(key) : nullptr;
}

}  // namespace

TkwPDForm::TkwPDForm(TkwObject* parentDoc, TkwPDElement* resourceElement, TkwPDBaseObject* baseObject)
    : TkwPDXObject(parentDoc, resourceElement, baseObject) {
  // Set here because the base constructor receives no subtype.
  SetSubType(TkwXObjectType::xtForm);
}

TkwPDForm::~TkwPDForm() = default;

TkwPDRect* TkwPDForm::GetBBox() {
  if (!FBBoxRead) {
    // Set before the lookup, so that a null result also counts as read.
    FBBoxRead = true;
    TkwPDBaseObject* box = StreamEntry(GetBaseObject(), "BBox");
    if (box != nullptr && box->IsArray()) FBBox = std::make_unique<TkwPDRect>(static_cast<TkwPDArray*>(box));
  }
  return FBBox.get();
}

TkwPDMatrix* TkwPDForm::GetMatrix() {
  if (!FMatrixRead) {
    FMatrixRead = true;
    TkwPDBaseObject* matrix = StreamEntry(GetBaseObject(), "Matrix");
    if (matrix != nullptr && matrix->IsArray())
      FMatrix = std::make_unique<TkwPDMatrix>(static_cast<const TkwPDArray*>(matrix));
  }
  return FMatrix.get();
}

TkwPDResource* TkwPDForm::GetResources() {
  if (!FResourcesRead) {
    FResourcesRead = true;
    TkwPDBaseObject* resources = StreamEntry(GetBaseObject(), "Resources");
    if (resources != nullptr) {
      FResources = std::make_unique<TkwPDResource>(GetParentDoc(), this, resources);
      // The form's own resources pass on font lookups; a form without any answers with the
      // fallback itself, which it does not own.
      FResources->SetFontFallback(FFontFallback);
    }
  }
  return FResources != nullptr ? FResources.get() : FFontFallback;
}

int TkwPDForm::GetFormType() {
  if (!FFormTypeRead) {
    FFormTypeRead = true;
    TkwPDBaseObject* type = StreamEntry(GetBaseObject(), "FormType");
    if (type != nullptr && type->IsInteger()) FFormType = static_cast<TkwPDInteger*>(type)->GetValue();
  }
  return FFormType;
}

bool TkwPDForm::IsIsolatedGroup() {
  // Both /S /Transparency and /I true are required; a missing or mistyped entry makes the group
  // not isolated.
  auto* group = dynamic_cast<TkwPDDictionary*>(StreamEntry(GetBaseObject(), "Group"));
  if (group == nullptr) return false;
  const auto* kind = dynamic_cast<const TkwPDName*>(group->LookUp("S"));
  const auto* isolated = dynamic_cast<const TkwPDBoolean*>(group->LookUp("I"));
  return kind != nullptr && kind->IsName("Transparency") && isolated != nullptr && isolated->GetValue();
}

}  // namespace kw
