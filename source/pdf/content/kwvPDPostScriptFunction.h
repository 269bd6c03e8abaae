#pragma once

#include <string>

#include "kwvPDFunction.h"

namespace kw {

// A type 4 (PostScript calculator) function: recognised, never evaluated and never OK, so MakeFunction
// answers nullptr for it.
class TkwPDPostScriptFunction : public TkwPDFunction {
 public:
  // Reads nothing.
  TkwPDPostScriptFunction(TkwPDBaseObject* funcObj, TkwPDBaseObject* dict);

  TkwFunctionType GetType() const override { return TkwFunctionType::ftPostScript; }
  bool IsOk() const override { return false; }
  std::string GetCodeString() const { return {}; }
};

}  // namespace kw
