#include "kwvPDString.h"

#include "kwvPDUtils.h"

namespace kw {

TkwPDString::TkwPDString(std::string_view stringForHex) : FValue(TextToFEFFHex(stringForHex)), FIsHex(true) {}

std::unique_ptr<TkwPDBaseObject> TkwPDString::Clone() const {
  auto copy = std::make_unique<TkwPDString>(FValue, GetObjNumber(), GetGenNumber(), FIsHex);
  copy->SetIsChanged(GetIsChanged());
  copy->SetIsWritten(GetIsWritten());
  return copy;
}

void TkwPDString::Assign(const TkwPDBaseObject& sourceObj) {
  const auto& source = SameClass<TkwPDString>(sourceObj);
  FValue = source.FValue;
  FIsHex = source.FIsHex;
  CopyNumbers(source);
}

AnsiString TkwPDString::GetHexToString() const { return FIsHex ? HexPairsToDecimalText(FValue) : FValue; }

void TkwPDString::SetHexToString(std::string_view text) {
  FValue = FIsHex ? TextToFEFFHex(text) : AnsiString(text);
}

}  // namespace kw
