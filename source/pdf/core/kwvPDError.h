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
  // A value that could not be read is written as null: writing nothing would leave a key without its value
  // and make the whole container unreadable.
  std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) override;
};

}  // namespace kw
