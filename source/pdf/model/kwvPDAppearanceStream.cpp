/*
 * Finds the stream that draws an annotation in its normal state and wraps it as an XObject, and
 * wraps the annotation's /Rect as a rectangle. Both start from the annotation's dictionary, are
 * built on demand and then kept, so a later change of /AP or /AS goes unnoticed. When the XObject
 * is a form, the AcroForm's default resources are attached to it as a font fallback.
 */
#include "kwvPDAppearanceStream.h"

#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDForm.h"
#include "kwvPDName.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"
#include "kwvPDStream.h"

namespace kw {
namespace {

// The AcroForm's /DR of the document; nullptr without one.
TkwPDBaseObject* FormResources(TkwObject* parentDoc) {
  auto* document = dynamic_cast<TkwPDFDocumentHandler*>(parentDoc);
  TkwPDBaseDoc* store = document != nullptr ? document->GetBaseDoc() : nullptr;
  TkwPDDictionary* root = store != nullptr ? store->GetDocRoot() : nullptr;
  auto* acroForm = root != nullptr ? dynamic_cast<TkwPDDictionary*>(root->LookUp("AcroForm")) : nullptr;
  auto* resources = acroForm != nullptr ? dynamic_cast<TkwPDDictionary*>(acroForm->LookUp("DR")) : nullptr;
  return resources;
}

}  // namespace

TkwPDAppearanceStream::TkwPDAppearanceStream(TkwObject* parentDoc, TkwPDBaseObject* annotBaseObject,
                                             std::string_view value)
    : TkwPDElement(annotBaseObject, parentDoc, nullptr), FValue(value) {}

TkwPDAppearanceStream::~TkwPDAppearanceStream() = default;

TkwPDDictionary* TkwPDAppearanceStream::GetDictionary() const noexcept {
  return dynamic_cast<TkwPDDictionary*>(GetBaseObject());
}

TkwPDRect* TkwPDAppearanceStream::GetDestRect() {
  if (FDestRect != nullptr) return FDestRect.get();
  TkwPDDictionary* dict = GetDictionary();
  auto* rect = dynamic_cast<TkwPDArray*>(dict != nullptr ? dict->LookUp("Rect") : nullptr);
  // Nothing is remembered here, so a later call looks /Rect up again.
  if (rect == nullptr) return nullptr;
  FDestRect = std::make_unique<TkwPDRect>(rect);
  return FDestRect.get();
}

TkwPDXObject* TkwPDAppearanceStream::GetFormXObject() {
  if (FXObjectRead) return FXObject.get();
  // Set before the lookups, so a failed attempt counts too: later calls return nullptr without
  // searching again.
  FXObjectRead = true;
  TkwPDDictionary* dict = GetDictionary();
  auto* ap = dynamic_cast<TkwPDDictionary*>(dict != nullptr ? dict->LookUp("AP") : nullptr);
  TkwPDBaseObject* normal = ap != nullptr ? ap->LookUp("N") : nullptr;
  if (normal == nullptr) return nullptr;
  if (normal->IsDict()) {
    auto* states = static_cast<TkwPDDictionary*>(normal);
    // A state read from /AS is stored in FValue, so GetValue returns it from then on.
    if (FValue.empty())
      if (const auto* state = dynamic_cast<const TkwPDName*>(dict->LookUp("AS"))) FValue = state->GetValue();
    TkwPDBaseObject* chosen = FValue.empty() ? nullptr : states->LookUp(FValue);
    // With FValue "On" and the states /Yes and /Off, the first lookup finds nothing and /Off is
    // used, while FValue stays "On".
    normal = chosen != nullptr ? chosen : states->LookUp("Off");
  }
  if (normal == nullptr || !normal->IsStream()) return nullptr;
  TkwPDDictionary* streamDict = XObjectDictionary(normal);
  if (streamDict != nullptr && streamDict->LookUp("Subtype") == nullptr)
    FXObject = std::make_unique<TkwPDForm>(GetParentDoc(), this, normal);
  else
    FXObject = TkwPDXObject::MakeXObject(GetParentDoc(), this, normal, "");
  if (auto* form = dynamic_cast<TkwPDForm*>(FXObject.get()))
    if (TkwPDBaseObject* defaults = FormResources(GetParentDoc())) {
      // The form gets a plain pointer, so the wrapper has to be kept in a member as long as the
      // form lives.
      FFormResources = std::make_unique<TkwPDResource>(GetParentDoc(), this, defaults);
      form->SetFontFallback(FFormResources.get());
    }
  return FXObject.get();
}

}  // namespace kw
