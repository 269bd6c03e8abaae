#pragma once

#include <memory>

#include "kwvPDXObject.h"

namespace kw {

class TkwPDMatrix;
class TkwPDRect;
class TkwPDResource;

// A form XObject: a content stream with its own box, matrix and resources, drawn by a device through
// TkwPDContentStream::DispalyObject. Each entry is read once, and only from a stream object.
class TkwPDForm : public TkwPDXObject {
 public:
  TkwPDForm(TkwObject* parentDoc, TkwPDElement* resourceElement, TkwPDBaseObject* baseObject);
  ~TkwPDForm() override;

  // /BBox when it is an array, else nullptr.
  TkwPDRect* GetBBox();
  // /Matrix when it is an array (identity unless it has six elements), else nullptr: the identity.
  TkwPDMatrix* GetMatrix();
  // /Resources, else the font fallback (nullptr without one).
  TkwPDResource* GetResources();
  // Where fonts the form's resources lack are looked up; not owned, outlives the form. Set before the
  // first GetResources.
  void SetFontFallback(TkwPDResource* value) noexcept { FFontFallback = value; }
  // /FormType when an integer, else -1.
  int GetFormType();
  // Whether /Group is a transparency group with /I true: what is drawn inside blends only with the group's own
  // drawing, not with what lies beneath the form.
  bool IsIsolatedGroup();

 private:
  int FFormType = -1;
  std::unique_ptr<TkwPDRect> FBBox;
  std::unique_ptr<TkwPDMatrix> FMatrix;
  std::unique_ptr<TkwPDResource> FResources;
  TkwPDResource* FFontFallback = nullptr;
  bool FBBoxRead = false;
  bool FMatrixRead = false;
  bool FResourcesRead = false;
  bool FFormTypeRead = false;
};

}  // namespace kw
