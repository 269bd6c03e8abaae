#pragma once

#include "kwvPDBaseObject.h"

namespace kw {

// The token the lexer answers for a byte that cannot start a token; numbers 0.
class TkwPDError : public TkwPDBaseObject {
 public:
  TkwPDError() : TkwPDBaseObject(0, 0) {}

  bool IsError() const override { return true; }
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;
};

}  // namespace kw
