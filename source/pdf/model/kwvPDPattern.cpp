/*
 * Decides from /PatternType which kind of pattern to make and answers questions about it from the
 * pattern stream's dictionary. MakePattern builds the object; the getters then read their entries
 * through StreamEntry, which gives nothing for a pattern that is no stream. Values are read on
 * request and kept in the object, so getters change its state, and a later edit of the dictionary
 * goes unseen once a value is held.
 */
#include "kwvPDPattern.h"

#include "kwvPDArray.h"
#include "kwvPDContentStream.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDReal.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"
#include "kwvPDXObject.h"

namespace kw {

TkwPDPattern::TkwPDPattern(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {}

TkwPDPattern::~TkwPDPattern() = default;

std::unique_ptr<TkwPDPattern> TkwPDPattern::MakePattern(TkwObject* parentDoc, TkwPDElement* parentElement,
                                                        std::string_view tag, TkwPDBaseObject* baseObject) {
  if (baseObject == nullptr) return nullptr;
  TkwPDDictionary* dict = XObjectDictionary(baseObject);
  const TkwPDBaseObject* type = dict != nullptr ? dict->LookUp("PatternType") : nullptr;
  std::unique_ptr<TkwPDPattern> pattern;
  // The type is tested before the cast. An integer 1 gives a tiling pattern; 2, a missing entry or
  // a value that is no integer gives a shading pattern.
  if (type != nullptr && type->IsInteger() && static_cast<const TkwPDInteger*>(type)->GetValue() == 1)
    pattern = std::make_unique<TkwPDTilingPattern>(parentDoc, parentElement, baseObject);
  else
    pattern = std::make_unique<TkwPDShaddingPattern>(parentDoc, parentElement, baseObject);
  // The constructors do not take the tag, yet TkwPDResource finds a pattern by it: it is the
  // pattern's key in the /Pattern sub-dictionary.
  pattern->SetTag(tag);
  return pattern;
}

// Stricter than MakePattern, which also accepts a plain dictionary: a tiling pattern made from one
// has no box, steps of -1, the default matrix and paint type 1.
TkwPDBaseObject* TkwPDPattern::StreamEntry(std::string_view key) const {
  TkwPDBaseObject* object = GetBaseObject();
  if (object == nullptr || !object->IsStream()) return nullptr;
  TkwPDDictionary* dict = XObjectDictionary(object);
  return dict != nullptr ? dict->LookUp(key) : nullptr;
}

TkwPDContentStream* TkwPDPattern::GetContent() {
  if (FContent == nullptr) {
    TkwPDBaseObject* object = GetBaseObject();
    if (object == nullptr || !object->IsStream()) return nullptr;
    FContent = std::make_unique<TkwPDContentStream>(GetParentDoc(), this, object);
  }
  FContent->SetIsPatternStream(true);
  return FContent.get();
}

TkwPDResource* TkwPDPattern::GetResources() {
  if (!FResourcesRead) {
    // Set before the look-up, so that absent /Resources are searched for once; a null FResources
    // alone could not tell "absent" from "not read".
    FResourcesRead = true;
    TkwPDBaseObject* resources = StreamEntry("Resources");
    if (resources != nullptr && !resources->IsNull())
      FResources = std::make_unique<TkwPDResource>(GetParentDoc(), this, resources);
  }
  return FResources.get();
}

TkwPDTilingPattern::TkwPDTilingPattern(TkwObject* parentDoc, TkwPDElement* parentElement,
                                       TkwPDBaseObject* baseObject)
    : TkwPDPattern(parentDoc, parentElement, baseObject) {}

TkwPDTilingPattern::~TkwPDTilingPattern() = default;

TkwPDRect* TkwPDTilingPattern::GetBBox() {
  if (!FBBoxRead) {
    FBBoxRead = true;
    TkwPDBaseObject* box = StreamEntry("BBox");
    if (box != nullptr && box->IsArray()) FBBox = std::make_unique<TkwPDRect>(static_cast<TkwPDArray*>(box));
  }
  return FBBox.get();
}

// Integers and reals both come back as double; a missing entry and one of another type both give
// -1.
double TkwPDTilingPattern::ReadSpacing(std::string_view key) {
  const TkwPDBaseObject* value = StreamEntry(key);
  if (value == nullptr) return -1;
  if (value->IsInteger()) return static_cast<const TkwPDInteger*>(value)->GetValue();
  if (value->IsReal()) return static_cast<double>(static_cast<const TkwPDReal*>(value)->GetValue());
  return -1;
}

double TkwPDTilingPattern::GetCellXSpacing() {
  // Here -1 also stands for "not read yet", so an absent /XStep is looked up on each call, while a
  // step of 20 is read once and kept.
  if (FCellXSpacing == -1) FCellXSpacing = ReadSpacing("XStep");
  return FCellXSpacing;
}

double TkwPDTilingPattern::GetCellYSpacing() {
  if (FCellYSpacing == -1) FCellYSpacing = ReadSpacing("YStep");
  return FCellYSpacing;
}

const TkwPDMatrix& TkwPDTilingPattern::GetMatrix() {
  if (!FMatrixRead) {
    // The flag is needed because the default matrix is a valid answer too and cannot mark an
    // unread entry.
    FMatrixRead = true;
    const TkwPDBaseObject* matrix = StreamEntry("Matrix");
    if (matrix != nullptr && matrix->IsArray()) FMatrix = TkwPDMatrix(static_cast<const TkwPDArray*>(matrix));
  }
  return FMatrix;
}

// Every pattern must have the entry; one that lacks it is painted with the colours of its cell.
int TkwPDTilingPattern::GetPaintType() {
  // The fallback 1 is stored as well, so a missing entry is looked up once.
  if (!FPaintType.has_value()) {
    const TkwPDBaseObject* value = StreamEntry("PaintType");
    FPaintType = value != nullptr && value->IsInteger() ? static_cast<const TkwPDInteger*>(value)->GetValue() : 1;
  }
  return *FPaintType;
}

}  // namespace kw
