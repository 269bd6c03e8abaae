#pragma once

#include "kwvPDBaseObject.h"

namespace kw {

// A string. A literal string holds its bytes (escapes resolved by the lexer); a hex string holds the
// hexadecimal digit text as it stood between "<" and ">", white space removed, digits not decoded.
class TkwPDString : public TkwPDBaseObject {
 public:
  TkwPDString(AnsiString value, std::uint32_t objNumber, std::uint32_t genNumber, bool isHex)
      : TkwPDBaseObject(objNumber, genNumber), FValue(std::move(value)), FIsHex(isHex) {}
  TkwPDString(AnsiString value, bool isHex) : FValue(std::move(value)), FIsHex(isHex) {}
  // A hex string in the UTF-16BE text form: "FEFF" and four upper-case digits per byte of stringForHex.
  explicit TkwPDString(std::string_view stringForHex);

  bool IsString() const override { return true; }
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;
  std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) override;

  const AnsiString& GetString() const noexcept { return FValue; }
  void SetString(AnsiString value) { FValue = std::move(value); }
  const AnsiString& GetValue() const noexcept { return FValue; }
  void SetValue(AnsiString value) { FValue = std::move(value); }
  bool IsHexString() const noexcept { return FIsHex; }
  // A hex string decoded to its bytes (the "FEFF" text form narrowed to the ANSI code page); a literal
  // string as it is.
  AnsiString GetHexToString() const;
  // A hex string stores text in the "FEFF" form; a literal string stores it unchanged.
  void SetHexToString(std::string_view text);

 private:
  AnsiString FValue;
  bool FIsHex;
};

}  // namespace kw
