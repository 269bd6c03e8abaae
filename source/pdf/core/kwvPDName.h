#pragma once

#include "kwvPDBaseObject.h"

namespace kw {

// A name, kept without the slash. Both constructors decode #xx escapes: "#" and two hexadecimal digits
// become that byte; "#" with fewer than two characters after it is dropped, and so is "#" with two
// characters that are not both hexadecimal digits, together with them. A decoded "#" is not rescanned.
class TkwPDName : public TkwPDBaseObject {
 public:
  TkwPDName(std::string_view value, std::uint32_t objNumber, std::uint32_t genNumber);
  explicit TkwPDName(std::string_view value);

  bool IsName() const override { return true; }
  // Compares with name after decoding its escapes, case-sensitive.
  bool IsName(std::string_view name) const override;
  // An equal name: same value (not decoded again), numbers and changed flag.
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;
  std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) override;

  const AnsiString& GetValue() const noexcept { return FValue; }
  // Stores value as it stands, without decoding.
  void SetName(std::string_view value) { FValue = value; }
  void SetValue(std::string_view value) { FValue = value; }

 private:
  AnsiString FValue;
};

}  // namespace kw
