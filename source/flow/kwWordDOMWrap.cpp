#include "kwWordDOMWrap.h"

#include "ItemCast.h"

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

std::unique_ptr<TkwGraphicsWrap> TkwWrapSquare::Clone() const { return CloneByAssign(*this); }

std::unique_ptr<TkwGraphicsWrap> TkwWrapTopAndBottom::Clone() const { return CloneByAssign(*this); }

std::unique_ptr<TkwGraphicsWrap> TkwWrapTight::Clone() const { return CloneByAssign(*this); }

std::unique_ptr<TkwGraphicsWrap> TkwWrapThrough::Clone() const { return CloneByAssign(*this); }

std::optional<TRect> WrapDistancesFromText(const TkwGraphicsWrap* wrap) noexcept {
  const auto* extentWrap = dynamic_cast<const TkwEffectExtentWrap*>(wrap);
  if (extentWrap == nullptr) return std::nullopt;
  const TRect& extent = extentWrap->GetEffectExtentRectangle();
  return TRect{std::max(wrap->GetDistL(), extent.Left), std::max(wrap->GetDistT(), extent.Top),
               std::max(wrap->GetDistR(), extent.Right), std::max(wrap->GetDistB(), extent.Bottom)};
}

}  // namespace kw
