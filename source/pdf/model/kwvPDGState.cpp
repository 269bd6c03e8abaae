#include "kwvPDGState.h"

#include <algorithm>

#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDReal.h"

namespace kw {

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
  return alpha >= 0 ? std::min(alpha, 1.0) : 0.0;
}

double TkwPDGState::GetStrokeAlpha() {
  if (FStrokeAlpha == -1) FStrokeAlpha = ReadAlpha("CA");
  return FStrokeAlpha;
}

double TkwPDGState::GetNonStrokeAlpha() {
  if (FNonStrokeAlpha == -1) FNonStrokeAlpha = ReadAlpha("ca");
  return FNonStrokeAlpha;
}

}  // namespace kw
