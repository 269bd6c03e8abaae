#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kwvPDFunction.h"

namespace kw {

// A type 4 (PostScript calculator) function: the program of its stream compiled once into a flat list of
// operations, conditionals as forward jumps, so that evaluation runs each operation at most once. Not OK
// without /Domain and /Range or when the program does not parse (an unknown operator, unbalanced braces,
// a procedure not followed by if or ifelse, more than kMaxOperations operations).
class TkwPDPostScriptFunction : public TkwPDFunction {
 public:
  static constexpr std::size_t kMaxOperations = 65536;
  // The operand stack's depth, as PostScript interpreters have it.
  static constexpr int kStackSize = 100;

  TkwPDPostScriptFunction(TkwPDBaseObject* funcObj, TkwPDBaseObject* dict);
  // Compiles program text ("{ ... }"), with the domain and range given; for tests and copies.
  TkwPDPostScriptFunction(std::string_view program, std::vector<std::pair<double, double>> domain,
                          std::vector<std::pair<double, double>> range);

  [[nodiscard]] std::unique_ptr<TkwPDFunction> Copy() const override;
  TkwFunctionType GetType() const override { return TkwFunctionType::ftPostScript; }
  // A program that fails on the way (too few operands, a stack overflow, an operand of the wrong type)
  // gives the range minimum for every output; so does an output that is not finite.
  void Transform(TkwDoubleArray input, TkwDoubleArray& output) const override;
  bool IsOk() const override { return FOk; }
  const std::string& GetCodeString() const noexcept { return FCode; }

  enum class TOp : std::uint8_t;
  struct TInstruction {
    TOp Op;
    bool Integer = false;  // for a pushed number
    double Value = 0;      // the number pushed, or the jump target
  };

 private:
  bool Compile(std::string_view program);

  std::string FCode;
  std::vector<TInstruction> FProgram;
  bool FOk = false;
};

}  // namespace kw
