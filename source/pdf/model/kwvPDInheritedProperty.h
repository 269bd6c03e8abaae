#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "kwvPDElement.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDDictionary;
class TkwPDRect;
class TkwPDResource;

// The attributes a page-tree node inherits, in the order of TkwPDInheritedProperty::GetSource.
enum class TkwPDInheritedKey : std::uint8_t { ikResources, ikMediaBox, ikCropBox, ikRotate };

// The attributes that page-tree nodes pass to their descendants (Resources, MediaBox, CropBox, Rotate)
// as they apply to one node, and the field-tree entries of that node. The base object is the node's
// dictionary (owned by the object store); the parent property is shared by reference count with the
// node's siblings, so the chain up to the root lives as long as its last page. Which node supplies each
// attribute is settled at creation, so no getter walks the chain. Not thread-safe.
class TkwPDInheritedProperty : public TkwPDElement {
 public:
  TkwPDInheritedProperty(TkwObject* parentDoc, std::shared_ptr<TkwPDInheritedProperty> parent,
                         TkwPDDictionary* node);
  ~TkwPDInheritedProperty() override;

  // The node's own box when its entry is an array (linked to it), else a copy of the nearest box above;
  // nullptr when no node has one. Owned by the property.
  TkwPDRect* GetMediaBox();
  TkwPDRect* GetCropBox();
  // The resources of the node that supplies them, wrapped once by that node's property; nullptr when no
  // node has any.
  TkwPDResource* GetResources();
  // The node's own /Rotate when it is an integer, else the nearest integer /Rotate above, else 0.
  int GetRotate();
  // The node that supplies the attribute: this node when it has its own entry (for Resources any entry
  // but null, for the boxes an array, for Rotate an integer), else the nearest node above; nullptr when
  // none.
  TkwPDDictionary* GetSource(TkwPDInheritedKey key) const noexcept {
    return FSources[static_cast<std::size_t>(key)];
  }
  TkwPDDictionary* GetNode() const noexcept;
  TkwPDInheritedProperty* GetParent() const noexcept { return FParent.get(); }

  // The node's own field-tree entries, nullptr when absent.
  TkwPDBaseObject* GetFormFieldType();
  TkwPDBaseObject* GetFormFieldFlag();
  TkwPDBaseObject* GetFormFieldValue();
  TkwPDBaseObject* GetFormFieldDefaultValue();
  TkwPDBaseObject* GetFormFiledName();

 private:
  TkwPDRect* BoxOf(TkwPDInheritedKey key, std::unique_ptr<TkwPDRect>& cache);

  std::shared_ptr<TkwPDInheritedProperty> FParent;
  std::array<TkwPDDictionary*, 4> FSources{};
  std::unique_ptr<TkwPDRect> FMediaBox;
  std::unique_ptr<TkwPDRect> FCropBox;
  std::unique_ptr<TkwPDResource> FResources;
  TkwPDBaseObject* FFormFieldValue = nullptr;
  TkwPDBaseObject* FFormFieldDefaultValu = nullptr;
  TkwPDBaseObject* FFormFieldName = nullptr;
};

}  // namespace kw
