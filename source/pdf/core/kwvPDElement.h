#pragma once

#include "kwvObject.h"

namespace kw {

class TkwPDBaseObject;

// Base of the document-level wrappers of PDF objects. The wrapper never frees the object it wraps (the
// object store owns it), nor its parent document or parent element, all of which outlive it.
class TkwPDElement : public TkwObject {
 public:
  TkwPDElement() = default;
  TkwPDElement(TkwPDBaseObject* baseObject, TkwObject* parentDoc, TkwPDElement* parentElement)
      : FBaseObject(baseObject), FParentDoc(parentDoc), FParentElement(parentElement) {}

  // Writes the wrapper's changed properties back into the wrapped object.
  virtual void Update() {}

  TkwPDBaseObject* GetBaseObject() const noexcept { return FBaseObject; }
  void SetBaseObject(TkwPDBaseObject* value) noexcept { FBaseObject = value; }
  TkwObject* GetParentDoc() const noexcept { return FParentDoc; }
  void SetParentDoc(TkwObject* value) noexcept { FParentDoc = value; }
  TkwPDElement* GetParentElement() const noexcept { return FParentElement; }
  void SetParentElement(TkwPDElement* value) noexcept { FParentElement = value; }
  bool GetChanged() const noexcept { return FIsChanged; }
  void SetChanged(bool value) noexcept { FIsChanged = value; }

 private:
  TkwPDBaseObject* FBaseObject = nullptr;
  TkwObject* FParentDoc = nullptr;
  TkwPDElement* FParentElement = nullptr;
  bool FIsChanged = false;
};

}  // namespace kw
