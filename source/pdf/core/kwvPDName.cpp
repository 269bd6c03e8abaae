#include "kwvPDName.h"

#include "kwvPDSaveContext.h"

namespace kw {

namespace {

int HexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

AnsiString DecodeNameEscapes(std::string_view text) {
  AnsiString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '#') {
      out.push_back(text[i]);
      continue;
    }
    if (text.size() - i < 3) continue;  // a "#" too close to the end is dropped alone
    const int high = HexDigitValue(text[i + 1]);
    const int low = HexDigitValue(text[i + 2]);
    if (high >= 0 && low >= 0) out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

}  // namespace

TkwPDName::TkwPDName(std::string_view value, std::uint32_t objNumber, std::uint32_t genNumber)
    : TkwPDBaseObject(objNumber, genNumber), FValue(DecodeNameEscapes(value)) {}

TkwPDName::TkwPDName(std::string_view value) : FValue(DecodeNameEscapes(value)) {}

bool TkwPDName::IsName(std::string_view name) const {
  // Most names carry no escape; skip the decoding copy for them.
  if (name.find('#') == std::string_view::npos) return FValue == name;
  return FValue == DecodeNameEscapes(name);
}

std::unique_ptr<TkwPDBaseObject> TkwPDName::Clone() const {
  // Decoding the value a second time would turn a stored "#41" (written #2341) into "A".
  auto copy = std::make_unique<TkwPDName>(std::string_view(), GetObjNumber(), GetGenNumber());
  copy->FValue = FValue;
  copy->SetIsChanged(GetIsChanged());
  return copy;
}

void TkwPDName::Assign(const TkwPDBaseObject& sourceObj) {
  FValue = SameClass<TkwPDName>(sourceObj).FValue;
  CopyNumbers(sourceObj);
}

std::uint32_t TkwPDName::SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  return SaveScalar(*this, stream, onlyChanged, xRef,
                    [this](TkwStream& out, TkwPDSaveContext&, std::uint32_t) { out.Write(EscapeName(FValue)); });
}

}  // namespace kw
