#pragma once

#include "kwvPDBaseObject.h"

namespace kw {

// A lexer token: a keyword that is not a boolean or null, or one of the delimiters "[", "]", "<<", ">>".
// Never part of a file's object graph; its numbers are 0.
class TkwPDCommand : public TkwPDBaseObject {
 public:
  explicit TkwPDCommand(AnsiString value) : TkwPDBaseObject(0, 0), FValue(std::move(value)) {}

  bool IsCommand() const override { return true; }
  // Case-sensitive.
  bool IsCommand(std::string_view command) const override { return FValue == command; }
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;

  const AnsiString& GetValue() const noexcept { return FValue; }

 private:
  AnsiString FValue;
};

}  // namespace kw
