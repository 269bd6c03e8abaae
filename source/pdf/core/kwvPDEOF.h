#pragma once

#include "kwvPDBaseObject.h"

namespace kw {

// The end-of-file token the lexer answers at the end of its stream and on every later call; numbers 0.
class TkwPDEOF : public TkwPDBaseObject {
 public:
  TkwPDEOF() : TkwPDBaseObject(0, 0) {}

  bool IsEOF() const override { return true; }
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;
};

}  // namespace kw
