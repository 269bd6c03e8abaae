/*
 * Finds the dictionary behind an XObject and makes the matching model object, image or form, from
 * its /Subtype.
 */
#include "kwvPDXObject.h"

#include "kwvPDDictionary.h"
#include "kwvPDForm.h"
#include "kwvPDImage.h"
#include "kwvPDName.h"
#include "kwvPDStream.h"

namespace kw {

// Accepts a stream, whose dictionary is answered, or a bare dictionary; nullptr for null or
// anything else.
TkwPDDictionary* XObjectDictionary(TkwPDBaseObject* object) noexcept {
  if (object == nullptr) return nullptr;
  if (object->IsStream()) object = static_cast<TkwPDStream*>(object)->GetDict();
  return object != nullptr && object->IsDict() ? static_cast<TkwPDDictionary*>(object) : nullptr;
}

// Answers nullptr when /Subtype is missing, no name, or neither Image nor Form. The new object
// receives xObject itself, not the dictionary looked at here.
std::unique_ptr<TkwPDXObject> TkwPDXObject::MakeXObject(TkwObject* parentDoc, TkwPDElement* resourceElement,
                                                        TkwPDBaseObject* xObject, std::string_view tagName) {
  TkwPDDictionary* dict = XObjectDictionary(xObject);
  TkwPDBaseObject* subType = dict != nullptr ? dict->LookUp("Subtype") : nullptr;
  if (subType == nullptr || !subType->IsName()) return nullptr;
  std::unique_ptr<TkwPDXObject> made;
  if (subType->IsName("Image")) {
    made = std::make_unique<TkwPDImage>(parentDoc, xObject, resourceElement);
    made->SetSubType(TkwXObjectType::xtImage);
  } else if (subType->IsName("Form")) {
    made = std::make_unique<TkwPDForm>(parentDoc, resourceElement, xObject);
    made->SetSubType(TkwXObjectType::xtForm);
  } else {
    return nullptr;
  }
  made->SetTagName(tagName);
  return made;
}

}  // namespace kw
