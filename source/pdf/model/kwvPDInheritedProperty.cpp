/*
 * Settles which dictionary supplies the resources, boxes and rotation of a page tree node, its own
 * or one further up. The constructor records a source for each key, copying the parent's when the
 * node has no usable entry, so a parent must be built before its children. The getters read from
 * the recorded source and keep the boxes and resources they make. The form field getters look in
 * the node alone.
 */
#include "kwvPDInheritedProperty.h"

#include <string_view>

#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"

namespace kw {
namespace {

// Indexed by the value of TkwPDInheritedKey, as is FSources, so the order must match that
// enumeration.
constexpr std::array<std::string_view, 4> kKeys = {"Resources", "MediaBox", "CropBox", "Rotate"};

// A value of the wrong type counts as missing and lets the ancestor's through: with /Rotate 90.0,
// a real, the node takes the source of its parent.
bool HasOwn(TkwPDDictionary& node, std::size_t key) {
  const TkwPDBaseObject* stored = node.LookupRefObj(kKeys[key]);
  if (stored == nullptr || stored->IsNull()) return false;
  // Resources are taken as the node's own without fetching them: the walk stays clear of every page's
  // resource dictionary.
  if (static_cast<TkwPDInheritedKey>(key) == TkwPDInheritedKey::ikResources) return true;
  const TkwPDBaseObject* value = stored->IsIndirectRef() ? node.LookUp(kKeys[key]) : stored;
  if (value == nullptr) return false;
  return static_cast<TkwPDInheritedKey>(key) == TkwPDInheritedKey::ikRotate ? value->IsInteger() : value->IsArray();
}

}  // namespace

// The base class reads parent before FParent takes it over, since bases are initialised before
// members. A MediaBox set two levels up arrives through the parent's FSources, so no longer walk
// is needed.
TkwPDInheritedProperty::TkwPDInheritedProperty(TkwObject* parentDoc, std::shared_ptr<TkwPDInheritedProperty> parent,
                                               TkwPDDictionary* node)
    : TkwPDElement(node, parentDoc, parent.get()), FParent(std::move(parent)) {
  for (std::size_t key = 0; key < kKeys.size(); ++key) {
    if (node != nullptr && HasOwn(*node, key))
      FSources[key] = node;
    else if (FParent != nullptr)
      FSources[key] = FParent->FSources[key];
  }
}

TkwPDInheritedProperty::~TkwPDInheritedProperty() {
  // A chain of single-child nodes can be as deep as the file is long: free it without recursion.
  std::shared_ptr<TkwPDInheritedProperty> next = std::move(FParent);
  // A count of 1 means this loop holds the last reference. A node still shared with a sibling's
  // chain ends the loop and stays alive with all its ancestors.
  while (next != nullptr && next.use_count() == 1) {
    // The parent is moved out first, so the destructor run by the reset finds FParent empty and
    // does not descend further.
    std::shared_ptr<TkwPDInheritedProperty> above = std::move(next->FParent);
    next.reset();
    next = std::move(above);
  }
}

// The cast holds because the constructor accepts only a dictionary as the base object.
TkwPDDictionary* TkwPDInheritedProperty::GetNode() const noexcept {
  return static_cast<TkwPDDictionary*>(GetBaseObject());
}

TkwPDRect* TkwPDInheritedProperty::BoxOf(TkwPDInheritedKey key, std::unique_ptr<TkwPDRect>& cache) {
  if (cache != nullptr) return cache.get();
  TkwPDDictionary* source = GetSource(key);
  if (source == nullptr) return nullptr;
  // The cast relies on HasOwn having seen an array when the source was recorded; the entry must
  // not be replaced by another type before the first call.
  auto* array = static_cast<TkwPDArray*>(source->LookUp(kKeys[static_cast<std::size_t>(key)]));
  if (source == GetNode())
    cache = std::make_unique<TkwPDRect>(array);
  else
    cache = TkwPDRect(array).Clone();
  return cache.get();
}

TkwPDRect* TkwPDInheritedProperty::GetMediaBox() { return BoxOf(TkwPDInheritedKey::ikMediaBox, FMediaBox); }

TkwPDRect* TkwPDInheritedProperty::GetCropBox() { return BoxOf(TkwPDInheritedKey::ikCropBox, FCropBox); }

// Nodes that inherit share the one object held by the supplying ancestor, which FParent keeps
// alive. An own entry that resolves to null gives nullptr and does not fall back to the parent,
// since HasOwn took it unseen.
TkwPDResource* TkwPDInheritedProperty::GetResources() {
  if (FResources != nullptr) return FResources.get();
  TkwPDDictionary* source = GetSource(TkwPDInheritedKey::ikResources);
  if (source == nullptr) return nullptr;
  if (source != GetNode()) {
    // Some node above supplies them: the first property in the chain that has that node as its own wraps them.
    for (TkwPDInheritedProperty* above = FParent.get(); above != nullptr; above = above->FParent.get())
      if (above->GetNode() == source) return above->GetResources();
    return nullptr;
  }
  TkwPDBaseObject* value = source->LookUp(kKeys[static_cast<std::size_t>(TkwPDInheritedKey::ikResources)]);
  if (value == nullptr || value->IsNull()) return nullptr;
  FResources = std::make_unique<TkwPDResource>(GetParentDoc(), this, value);
  return FResources.get();
}

// The node is read afresh before the recorded source, so a /Rotate added after construction
// counts. The number is returned as stored: 450 or -90 is not brought into 0..359.
int TkwPDInheritedProperty::GetRotate() {
  TkwPDDictionary* node = GetNode();
  if (node != nullptr)
    if (const auto* own = dynamic_cast<const TkwPDInteger*>(node->LookUp("Rotate"))) return own->GetValue();
  TkwPDDictionary* source = GetSource(TkwPDInheritedKey::ikRotate);
  if (source == nullptr || source == node) return 0;
  const auto* value = dynamic_cast<const TkwPDInteger*>(source->LookUp("Rotate"));
  return value != nullptr ? value->GetValue() : 0;
}

TkwPDBaseObject* TkwPDInheritedProperty::GetFormFieldType() {
  return GetNode() != nullptr ? GetNode()->LookUp("FT") : nullptr;
}

TkwPDBaseObject* TkwPDInheritedProperty::GetFormFieldFlag() {
  return GetNode() != nullptr ? GetNode()->LookUp("Ff") : nullptr;
}

TkwPDBaseObject* TkwPDInheritedProperty::GetFormFieldValue() {
  // Once found, the value is kept, and a /V replaced in the dictionary later is not noticed.
  if (FFormFieldValue == nullptr && GetNode() != nullptr) FFormFieldValue = GetNode()->LookUp("V");
  return FFormFieldValue;
}

TkwPDBaseObject* TkwPDInheritedProperty::GetFormFieldDefaultValue() {
  if (GetNode() == nullptr) return FFormFieldDefaultValu;
  // Unlike /V this is read at every call; the last value found is still returned if the entry has
  // since gone.
  if (TkwPDBaseObject* value = GetNode()->LookUp("DV")) FFormFieldDefaultValu = value;
  return FFormFieldDefaultValu;
}

TkwPDBaseObject* TkwPDInheritedProperty::GetFormFiledName() {
  if (FFormFieldName == nullptr && GetNode() != nullptr) FFormFieldName = GetNode()->LookUp("T");
  return FFormFieldName;
}

}  // namespace kw
