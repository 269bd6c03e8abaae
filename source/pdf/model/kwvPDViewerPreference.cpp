/*
 * Reads and writes viewer flags by index: the index selects both the dictionary key and the cache
 * slot, so a dictionary entry is looked up once at most.
 */
#include "kwvPDViewerPreference.h"

#include <string_view>

#include "kwvPDBoolean.h"
#include "kwvPDDictionary.h"
#include "kwvPDModelUtils.h"

namespace kw {
namespace {

// In the order of the index enumeration in the class; a key out of place would read and write
// another flag's entry.
constexpr std::array<std::string_view, 6> kKeys = {"HideToolbar", "HideMenubar",  "HideWindowUI",
                                                   "FitWindow",   "CenterWindow", "DisplayDocTitle"};

}  // namespace

TkwPDViewerPref::TkwPDViewerPref(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {}

TkwPDDictionary* TkwPDViewerPref::GetDictionary() const noexcept {
  return dynamic_cast<TkwPDDictionary*>(GetBaseObject());
}

bool TkwPDViewerPref::Read(int index) {
  int& cache = FValues[static_cast<std::size_t>(index)];
  if (cache == -1) {
    TkwPDDictionary* dict = GetDictionary();
    const auto* value = dict != nullptr ? dynamic_cast<const TkwPDBoolean*>(dict->LookUp(kKeys[index])) : nullptr;
    // A missing dictionary or entry and a value that is no Boolean are cached as false too.
    cache = value != nullptr && value->GetValue() ? 1 : 0;
  }
  return cache == 1;
}

void TkwPDViewerPref::Write(int index, bool value) {
  TkwPDDictionary* dict = GetDictionary();
  // Without a dictionary the cache stays untouched, so the value is not kept.
  if (dict == nullptr) return;
  if (auto* stored = dynamic_cast<TkwPDBoolean*>(dict->LookUp(kKeys[index]))) {
    stored->SetValue(value);
    stored->SetIsChanged(true);
    dict->SetIsChanged(true);
  } else {
    ReplaceEntry(*dict, kKeys[index], std::make_unique<TkwPDBoolean>(value));
  }
  FValues[static_cast<std::size_t>(index)] = value ? 1 : 0;
}

}  // namespace kw
