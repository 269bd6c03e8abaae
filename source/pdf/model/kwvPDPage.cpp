#include "kwvPDPage.h"

#include <cmath>

#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDInheritedProperty.h"
#include "kwvPDInteger.h"
#include "kwvPDRect.h"

namespace kw {

TkwPDPage::TkwPDPage(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {}

TkwPDPage::~TkwPDPage() { FreeResources(); }

void TkwPDPage::FreeResources() {
  FMediaBox.reset();
  FCropBox.reset();
  FBleedBox.reset();
  FTrimBox.reset();
  FInheritedProp.reset();
}

void TkwPDPage::SetInheritedProp(std::shared_ptr<TkwPDInheritedProperty> value) { FInheritedProp = std::move(value); }

TkwPDDictionary* TkwPDPage::GetDictionary() const noexcept { return dynamic_cast<TkwPDDictionary*>(GetBaseObject()); }

// The page's own box entry as a cached rectangle linked to its array; present tells whether the page has
// the entry at all.
TkwPDRect* TkwPDPage::OwnBox(const char* key, std::unique_ptr<TkwPDRect>& cache, bool& present) {
  present = true;
  if (cache != nullptr) return cache.get();
  TkwPDDictionary* dict = GetDictionary();
  TkwPDBaseObject* value = dict != nullptr ? dict->LookUp(key) : nullptr;
  if (value == nullptr) {
    present = false;
    return nullptr;
  }
  auto* array = dynamic_cast<TkwPDArray*>(value);
  if (array == nullptr) throw ExBadPDFPage();
  cache = std::make_unique<TkwPDRect>(array);
  return cache.get();
}

TkwPDRect* TkwPDPage::GetMediabox() {
  bool present = false;
  TkwPDRect* own = OwnBox("MediaBox", FMediaBox, present);
  if (present) return own;
  if (FInheritedProp == nullptr) return nullptr;
  FIsInheritedMediaBox = true;
  return FInheritedProp->GetMediaBox();
}

TkwPDRect* TkwPDPage::GetCropbox() {
  bool present = false;
  TkwPDRect* own = OwnBox("CropBox", FCropBox, present);
  if (present) return own;
  if (FInheritedProp == nullptr) return nullptr;
  FIsInheritedCropBox = true;
  return FInheritedProp->GetCropBox();
}

TkwPDRect* TkwPDPage::GetBleedbox() {
  bool present = false;
  TkwPDRect* own = OwnBox("BleedBox", FBleedBox, present);
  if (present) return own;
  FBleedBox = std::make_unique<TkwPDRect>();
  return FBleedBox.get();
}

TkwPDRect* TkwPDPage::GetTrimBox() {
  bool present = false;
  TkwPDRect* own = OwnBox("TrimBox", FTrimBox, present);
  if (present) return own;
  FTrimBox = std::make_unique<TkwPDRect>();
  return FTrimBox.get();
}

int TkwPDPage::GetRotate() {
  if (FRotate != nullptr) return FRotate->GetValue();
  TkwPDDictionary* dict = GetDictionary();
  if (TkwPDBaseObject* value = dict != nullptr ? dict->LookUp("Rotate") : nullptr) {
    FRotate = dynamic_cast<TkwPDInteger*>(value);
    return FRotate != nullptr ? FRotate->GetValue() : 0;
  }
  return FInheritedProp != nullptr ? FInheritedProp->GetRotate() : 0;
}

TkwPageSize TkwPDPage::GetPageSize() {
  const TkwPDRect* box = GetCropbox();
  if (box == nullptr) box = GetMediabox();
  if (box == nullptr) return {};
  const auto* doc = static_cast<const TkwPDFDocumentHandler*>(GetParentDoc());
  const TkwMeasurementUnit unit = doc != nullptr ? doc->GetMeasurementUnit() : TkwMeasurementUnit::muPixels;
  TkwPageSize size;
  size.Width = PointsToUnit(unit, std::fabs(box->GetRight() - box->GetLeft()));
  size.Height = PointsToUnit(unit, std::fabs(box->GetBottom() - box->GetTop()));
  return size;
}

}  // namespace kw
