/*
 * Copies wrap settings between wraps, the extent version delegating the shared fields to the base
 * one, and works out the clearance a wrap asks on each side.
 */
#include "kwWordDOMWrap.h"

#include <algorithm>

namespace kw {

void TkwGraphicsWrap::Assign(const TkwGraphicsWrap& source, TkwGraphicsWrap& dest) noexcept {
  dest.FWrapText = source.FWrapText;
  dest.FBehindDoc = source.FBehindDoc;
  dest.FDistL = source.FDistL;
  dest.FDistR = source.FDistR;
  dest.FDistT = source.FDistT;
  dest.FDistB = source.FDistB;
}

void TkwEffectExtentWrap::Assign(const TkwEffectExtentWrap& source, TkwEffectExtentWrap& dest) noexcept {
  TkwGraphicsWrap::Assign(source, dest);
  dest.FEffectExtentRectangle = source.FEffectExtentRectangle;
}

// dynamic_cast gives null for a null wrap and for a polygon wrap alike, so both end as nullopt.
// Otherwise the larger value wins per side: distance 10 with extent 4 gives 10, not 14.
std::optional<TRect> WrapDistancesFromText(const TkwGraphicsWrap* wrap) noexcept {
  const auto* extentWrap = dynamic_cast<const TkwEffectExtentWrap*>(wrap);
  if (extentWrap == nullptr) return std::nullopt;
  const TRect& extent = extentWrap->GetEffectExtentRectangle();
  return TRect{std::max(wrap->GetDistL(), extent.Left), std::max(wrap->GetDistT(), extent.Top),
               std::max(wrap->GetDistR(), extent.Right), std::max(wrap->GetDistB(), extent.Bottom)};
}

}  // namespace kw
