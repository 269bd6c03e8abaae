/*
 * Answers the two alphas and the blend mode from the dictionary held as the element's base object.
 * The alpha getters share ReadAlpha and each keep a found value in a field of their own, where -1
 * stands for not found so far; the blend mode is looked up afresh at each call. A base object that
 * is no dictionary behaves like a dictionary without these entries.
 */
#include "kwvPDGState.h"

#include <algorithm>
#include <string_view>

#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDReal.h"

namespace kw {
namespace {

// Writes mode only on a match, so a caller's default survives a false result. A null value fails
// the cast and ends as false too.
bool BlendModeNamed(const TkwPDBaseObject* value, BlendMode& mode) {
  const auto* name = dynamic_cast<const TkwPDName*>(value);
  if (name == nullptr) return false;
  if (name->IsName("Compatible")) {
    mode = BlendMode::Normal;
    return true;
  }
  for (unsigned i = 0; i < kBlendModeCount; ++i)
    if (name->GetValue() == BlendModeName(static_cast<BlendMode>(i))) {
      mode = static_cast<BlendMode>(i);
      return true;
    }
  return false;
}

}  // namespace

TkwPDGState::TkwPDGState(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject,
                         std::string_view tag)
    : TkwPDElement(baseObject, parentDoc, parentElement), FTag(tag) {}

// Files carry alphas such as 1.5 or -0.2; outside 0..1 they would make devices blend wrongly.
double TkwPDGState::ReadAlpha(std::string_view key) const {
  auto* dict = dynamic_cast<TkwPDDictionary*>(GetBaseObject());
  const TkwPDBaseObject* value = dict != nullptr ? dict->LookUp(key) : nullptr;
  double alpha = -1;
  if (value != nullptr && value->IsInteger())
    alpha = static_cast<const TkwPDInteger*>(value)->GetValue();
  else if (value != nullptr && value->IsReal())
    alpha = static_cast<double>(static_cast<const TkwPDReal*>(value)->GetValue());
  else
    return -1;
  // A negative number becomes 0 because -1 is taken to mean absent: 1.5 gives 1 and -0.2 gives 0.
  return alpha >= 0 ? std::min(alpha, 1.0) : 0.0;
}

double TkwPDGState::GetStrokeAlpha() {
  // An absent entry leaves the field at -1, so the next call searches the dictionary again.
  if (FStrokeAlpha == -1) FStrokeAlpha = ReadAlpha("CA");
  return FStrokeAlpha;
}

double TkwPDGState::GetNonStrokeAlpha() {
  if (FNonStrokeAlpha == -1) FNonStrokeAlpha = ReadAlpha("ca");
  return FNonStrokeAlpha;
}

bool TkwPDGState::GetBlendMode(BlendMode& mode) const {
  auto* dict = dynamic_cast<TkwPDDictionary*>(GetBaseObject());
  const TkwPDBaseObject* value = dict != nullptr ? dict->LookUp("BM") : nullptr;
  if (const auto* array = dynamic_cast<const TkwPDArray*>(value)) {
    for (int i = 0; i < array->GetLength(); ++i)
      if (BlendModeNamed(array->Get(i), mode)) return true;
    return false;
  }
  return BlendModeNamed(value, mode);
}

}  // namespace kw
