/*
 * Compiles a PostScript calculator program into a flat list of instructions and runs it on a small
 * typed stack. Compile splits the text into tokens, and CompileProcedure turns them into
 * operations, replacing nested braces with forward jumps, so Transform needs neither recursion nor
 * parsing. Both constructors set up domain and range before compiling, and FOk records whether the
 * program parsed; Transform leaves the output untouched without it. A run that breaks a stack rule
 * gives the lower range limits instead of a partial result.
 */
#include "kwvPDPostScriptFunction.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "kwvPDStream.h"

namespace kw {

// Push, Jump and JumpIfFalse have no name in the program text: CompileProcedure emits them for
// numbers and for if and ifelse. The others need an entry in kOperators and a case in Transform.
enum class TkwPDPostScriptFunction::TOp : std::uint8_t {
  Push, Jump, JumpIfFalse,
  Abs, Add, And, Atan, Bitshift, Ceiling, Copy, Cos, Cvi, Cvr, Div, Dup, Eq, Exch, Exp, False, Floor, Ge, Gt, Idiv,
  Index, Le, Ln, Log, Lt, Mod, Mul, Ne, Neg, Not, Or, Pop, Roll, Round, Sin, Sqrt, Sub, True, Truncate, Xor
};

namespace {

using TOp = TkwPDPostScriptFunction::TOp;
using TInstruction = TkwPDPostScriptFunction::TInstruction;

// Programs longer than this are not read.
constexpr std::size_t kMaxProgramBytes = 1 << 20;

struct TOperatorName {
  const char* Name;
  TOp Op;
};

// Names match exactly, including case. The words if and ifelse are absent because they are
// accepted just after a braced block; anywhere else they make the program fail to compile.
constexpr TOperatorName kOperators[] = {
    {"abs", TOp::Abs},       {"add", TOp::Add},     {"and", TOp::And},         {"atan", TOp::Atan},
    {"bitshift", TOp::Bitshift}, {"ceiling", TOp::Ceiling}, {"copy", TOp::Copy}, {"cos", TOp::Cos},
    {"cvi", TOp::Cvi},       {"cvr", TOp::Cvr},     {"div", TOp::Div},         {"dup", TOp::Dup},
    {"eq", TOp::Eq},         {"exch", TOp::Exch},   {"exp", TOp::Exp},         {"false", TOp::False},
    {"floor", TOp::Floor},   {"ge", TOp::Ge},       {"gt", TOp::Gt},           {"idiv", TOp::Idiv},
    {"index", TOp::Index},   {"le", TOp::Le},       {"ln", TOp::Ln},           {"log", TOp::Log},
    {"lt", TOp::Lt},         {"mod", TOp::Mod},     {"mul", TOp::Mul},         {"ne", TOp::Ne},
    {"neg", TOp::Neg},       {"not", TOp::Not},     {"or", TOp::Or},           {"pop", TOp::Pop},
    {"roll", TOp::Roll},     {"round", TOp::Round}, {"sin", TOp::Sin},         {"sqrt", TOp::Sqrt},
    {"sub", TOp::Sub},       {"true", TOp::True},   {"truncate", TOp::Truncate}, {"xor", TOp::Xor},
};

bool IsWhite(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
// The strchr function also finds the terminating zero of its string, so a zero character has to be
// ruled out separately.
bool IsDelimiter(char c) noexcept { return std::strchr("{}()<>[]/%", c) != nullptr && c != '\0'; }

// The tokens are views into text, which must outlive them and stay unchanged.
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsWhite(c)) {
      ++i;
    } else if (c == '%') {
      while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    } else if (c == '{' || c == '}') {
      // Braces are tokens even without spaces around them: {2 mul} gives four tokens.
      tokens.push_back(text.substr(i++, 1));
    } else {
      const std::size_t start = i;
      while (i < text.size() && !IsWhite(text[i]) && !IsDelimiter(text[i])) ++i;
      if (i == start) ++i;  // a delimiter the calculator has no use for: kept as a token that fails
      tokens.push_back(text.substr(start, i - start));
    }
  }
  return tokens;
}

// A number token: integer when it has neither point nor exponent.
bool ParseNumber(std::string_view token, double& value, bool& integer) {
  if (token.empty()) return false;
  const char first = token.front();
  // Bare words such as inf and nan, which from_chars would accept, are turned away here.
  if (!(first == '+' || first == '-' || first == '.' || (first >= '0' && first <= '9'))) return false;
  // The from_chars function does not take a leading plus sign.
  if (first == '+') token.remove_prefix(1);
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The whole token has to be used up, so 12abc and 1.2.3 are not numbers.
  if (error != std::errc() || end != token.data() + token.size()) return false;
  // 3 is an integer, while 3.0 and 3e2 are reals, as is a value of larger magnitude than the
  // limit.
  integer = token.find_first_of(".eE") == std::string_view::npos && std::abs(value) <= 2147483647.0;
  return true;
}

// The procedure starting at tokens[pos] == "{", through its closing brace; false when it does not parse.
bool CompileProcedure(const std::vector<std::string_view>& tokens, std::size_t& pos, std::vector<TInstruction>& out,
                      int depth) {
  // The depth limit bounds the recursion, and so the call stack, for deeply nested input.
  if (depth > 100 || pos >= tokens.size() || tokens[pos] != "{") return false;
  ++pos;
  while (pos < tokens.size()) {
    const std::string_view token = tokens[pos];
    // Checked before each token, the closing brace included. A nested block is inserted whole and
    // may pass the limit for a moment, but the procedure cannot then end successfully.
    if (out.size() > TkwPDPostScriptFunction::kMaxOperations) return false;
    if (token == "}") {
      ++pos;
      return true;
    }
    if (token == "{") {
      // The branches are compiled into lists of their own because their lengths must be known
      // before the jump ahead of them is written.
      std::vector<TInstruction> first, second;
      if (!CompileProcedure(tokens, pos, first, depth + 1)) return false;
      const bool twoBranches = pos < tokens.size() && tokens[pos] == "{";
      if (twoBranches && !CompileProcedure(tokens, pos, second, depth + 1)) return false;
      if (pos >= tokens.size() || tokens[pos] != (twoBranches ? "ifelse" : "if")) return false;
      // An ifelse becomes JumpIfFalse, first branch, Jump, second branch. With 2 operations in the
      // first and 3 in the second, JumpIfFalse carries 3, for the first branch and the Jump, and
      // Jump carries 3 for the second branch.
      ++pos;
      // Jumps count the operations they skip.
      out.push_back({TOp::JumpIfFalse, false, double(first.size() + (twoBranches ? 1 : 0))});
      out.insert(out.end(), first.begin(), first.end());
      if (twoBranches) {
        out.push_back({TOp::Jump, false, double(second.size())});
        out.insert(out.end(), second.begin(), second.end());
      }
      continue;
    }
    double value = 0;
    bool integer = false;
    if (ParseNumber(token, value, integer)) {
      out.push_back({TOp::Push, integer, value});
    } else {
      const TOperatorName* found = nullptr;
      for (const TOperatorName& op : kOperators) {
        if (token == op.Name) found = &op;
      }
      if (found == nullptr) return false;
      out.push_back({found->Op, false, 0});
    }
    ++pos;
  }
  // The tokens ran out before the closing brace.
  return false;
}

// The type decides whether arithmetic keeps an integer result and whether the logical operators
// work on truth values or on bits.
enum class TType : std::uint8_t { Real, Int, Bool };

struct TOperand {
  double Value = 0;
  TType Type = TType::Real;
};

double Degrees(double radians) noexcept { return radians * 180.0 / std::numbers::pi; }
double Radians(double degrees) noexcept { return degrees * std::numbers::pi / 180.0; }

// An integer result stays one while it fits 32 bits, as in PostScript.
TOperand Number(double value, bool integer) noexcept {
  // 2147483647 + 1 therefore becomes the real 2147483648 instead of wrapping round.
  const bool fits = integer && value >= -2147483648.0 && value <= 2147483647.0;
  return {value, fits ? TType::Int : TType::Real};
}

std::int64_t AsInt(const TOperand& operand) noexcept {
  if (!std::isfinite(operand.Value)) return 0;
  // Clamped first because casting a double outside the 64-bit range is undefined. The fraction is
  // cut towards zero: -3.7 gives -3.
  return static_cast<std::int64_t>(std::trunc(std::clamp(operand.Value, -9.0e18, 9.0e18)));
}

}  // namespace

TkwPDPostScriptFunction::TkwPDPostScriptFunction(TkwPDBaseObject* funcObj, TkwPDBaseObject* dict) {
  // A range is required because Transform takes from it the number of outputs, their limits and
  // the values used on failure.
  if (!Init(dict) || !HasRange() || FM < 1 || FN < 1) return;
  if (funcObj == nullptr || !funcObj->IsStream()) return;
  auto& stream = *static_cast<TkwPDStream*>(funcObj);
  stream.Reset();
  std::string text;
  // Text beyond the limit is cut off, so a program whose last brace lies past it fails to compile.
  for (int c = stream.GetChar(); c >= 0 && text.size() < kMaxProgramBytes; c = stream.GetChar()) text += char(c);
  stream.Close();
  FOk = Compile(text);
}

TkwPDPostScriptFunction::TkwPDPostScriptFunction(std::string_view program,
                                                 std::vector<std::pair<double, double>> domain,
                                                 std::vector<std::pair<double, double>> range) {
  if (domain.empty() || range.empty() || domain.size() > 32 || range.size() > 32) return;
  FM = int(domain.size());
  FN = int(range.size());
  for (int i = 0; i < FM; ++i) FDomain[std::size_t(i)] = domain[std::size_t(i)];
  for (int i = 0; i < FN; ++i) FRange[std::size_t(i)] = range[std::size_t(i)];
  FHasRange = true;
  FOk = Compile(program);
}

bool TkwPDPostScriptFunction::Compile(std::string_view program) {
  // Stored before splitting because the tokens point into FCode, and kept because Copy compiles
  // from it again.
  FCode = std::string(program);
  FProgram.clear();
  const std::vector<std::string_view> tokens = Tokens(FCode);
  std::size_t pos = 0;
  // Anything after the program's closing brace is ignored.
  return CompileProcedure(tokens, pos, FProgram, 0);
}

// Works from the stored text, domain and range, so the copy does not need the stream.
std::unique_ptr<TkwPDFunction> TkwPDPostScriptFunction::Copy() const {
  std::vector<std::pair<double, double>> domain(FDomain.begin(), FDomain.begin() + FM);
  std::vector<std::pair<double, double>> range(FRange.begin(), FRange.begin() + FN);
  return std::make_unique<TkwPDPostScriptFunction>(FCode, std::move(domain), std::move(range));
}

void TkwPDPostScriptFunction::Transform(TkwDoubleArray input, TkwDoubleArray& output) const {
  if (!FOk) return;
  std::array<TOperand, kStackSize> stack;
  int sp = 0;
  // Used for stack underflow, overflow and bad counts: each output gets the lower limit of its
  // range.
  const auto fail = [&] {
    for (int i = 0; i < FN; ++i) output[std::size_t(i)] = FRange[std::size_t(i)].first;
  };
  // The first input ends up deepest. Inputs are reals even when whole, so adding an integer
  // literal to one gives a real.
  for (int i = 0; i < FM; ++i) {
    stack[std::size_t(sp++)] = {Clip(input[std::size_t(i)], FDomain[std::size_t(i)].first, FDomain[std::size_t(i)].second),
                                TType::Real};
  }
  const auto push = [&](TOperand operand) {
    if (sp >= kStackSize) return false;
    stack[std::size_t(sp++)] = operand;
    return true;
  };

  const std::size_t count = FProgram.size();
  for (std::size_t pc = 0; pc < count; ++pc) {
    const TInstruction& ins = FProgram[pc];
    // Operands: a the deeper, b the top.
    TOperand a, b;
    // A failed pop1 or pop2 leaves the stack and the zero defaults of a and b as they were, so
    // cases may compute from them before ok is tested.
    const auto pop1 = [&] {
      if (sp < 1) return false;
      b = stack[std::size_t(--sp)];
      return true;
    };
    const auto pop2 = [&] {
      if (sp < 2) return false;
      b = stack[std::size_t(--sp)];
      a = stack[std::size_t(--sp)];
      return true;
    };
    const auto ints = [&] { return a.Type == TType::Int && b.Type == TType::Int; };
    bool ok = true;
    switch (ins.Op) {
      case TOp::Push: ok = push({ins.Value, ins.Integer ? TType::Int : TType::Real}); break;
      // The loop's own increment comes on top: a Jump of 3 at position 4 sets pc to 7 and
      // execution resumes at 8.
      case TOp::Jump: pc += std::size_t(ins.Value); break;
      case TOp::JumpIfFalse:
        ok = pop1();
        // The type is not looked at, so a numeric 0 counts as false too.
        if (ok && b.Value == 0) pc += std::size_t(ins.Value);
        break;
      case TOp::True: ok = push({1, TType::Bool}); break;
      case TOp::False: ok = push({0, TType::Bool}); break;
      case TOp::Abs: ok = pop1() && push(Number(std::abs(b.Value), b.Type == TType::Int)); break;
      case TOp::Neg: ok = pop1() && push(Number(-b.Value, b.Type == TType::Int)); break;
      case TOp::Ceiling: ok = pop1() && push({std::ceil(b.Value), b.Type}); break;
      case TOp::Floor: ok = pop1() && push({std::floor(b.Value), b.Type}); break;
      // Halves go up: 2.5 gives 3 and -2.5 gives -2.
      case TOp::Round: ok = pop1() && push({std::floor(b.Value + 0.5), b.Type}); break;
      case TOp::Truncate: ok = pop1() && push({std::trunc(b.Value), b.Type}); break;
      case TOp::Cvi: ok = pop1() && push(Number(double(AsInt(b)), true)); break;
      case TOp::Cvr: ok = pop1() && push({b.Value, TType::Real}); break;
      // A negative operand gives NaN, which is no failure: it stays on the stack and is dealt with
      // if it reaches an output. The same holds for the logarithms below.
      case TOp::Sqrt: ok = pop1() && push({std::sqrt(b.Value), TType::Real}); break;
      case TOp::Sin: ok = pop1() && push({std::sin(Radians(b.Value)), TType::Real}); break;
      case TOp::Cos: ok = pop1() && push({std::cos(Radians(b.Value)), TType::Real}); break;
      case TOp::Ln: ok = pop1() && push({std::log(b.Value), TType::Real}); break;
      case TOp::Log: ok = pop1() && push({std::log10(b.Value), TType::Real}); break;
      case TOp::Not:
        // Truth values are negated logically, numbers bit by bit: 5 gives -6.
        ok = pop1() && push(b.Type == TType::Bool
                                ? TOperand{b.Value == 0 ? 1.0 : 0.0, TType::Bool}
                                : TOperand{double(~static_cast<std::int32_t>(AsInt(b))), TType::Int});
        break;
      case TOp::Add: ok = pop2() && push(Number(a.Value + b.Value, ints())); break;
      case TOp::Sub: ok = pop2() && push(Number(a.Value - b.Value, ints())); break;
      case TOp::Mul: ok = pop2() && push(Number(a.Value * b.Value, ints())); break;
      // Division by zero gives 0, and the program carries on; idiv and mod do likewise.
      case TOp::Div: ok = pop2() && push({b.Value == 0 ? 0.0 : a.Value / b.Value, TType::Real}); break;
      case TOp::Idiv: {
        ok = pop2();
        const std::int64_t d = AsInt(b);
        // The quotient is cut towards zero: -7 and 2 give -3. Real operands are truncated by AsInt
        // beforehand.
        ok = ok && push(Number(d == 0 ? 0.0 : double(AsInt(a) / d), true));
        break;
      }
      case TOp::Mod: {
        ok = pop2();
        const std::int64_t d = AsInt(b);
        // The remainder takes the sign of the dividend: -7 and 3 give -1.
        ok = ok && push(Number(d == 0 ? 0.0 : double(AsInt(a) % d), true));
        break;
      }
      case TOp::Atan: {
        ok = pop2();
        double angle = Degrees(std::atan2(a.Value, b.Value));
        // Brings the angle from -180..180 to 0..360: operands -1 and 0 give -90, then 270.
        if (angle < 0) angle += 360;
        ok = ok && push({angle, TType::Real});
        break;
      }
      case TOp::Exp: ok = pop2() && push({std::pow(a.Value, b.Value), TType::Real}); break;
      case TOp::Eq: ok = pop2() && push({a.Value == b.Value ? 1.0 : 0.0, TType::Bool}); break;
      case TOp::Ne: ok = pop2() && push({a.Value != b.Value ? 1.0 : 0.0, TType::Bool}); break;
      case TOp::Gt: ok = pop2() && push({a.Value > b.Value ? 1.0 : 0.0, TType::Bool}); break;
      case TOp::Ge: ok = pop2() && push({a.Value >= b.Value ? 1.0 : 0.0, TType::Bool}); break;
      case TOp::Lt: ok = pop2() && push({a.Value < b.Value ? 1.0 : 0.0, TType::Bool}); break;
      case TOp::Le: ok = pop2() && push({a.Value <= b.Value ? 1.0 : 0.0, TType::Bool}); break;
      case TOp::And:
      case TOp::Or:
      case TOp::Xor: {
        ok = pop2();
        if (!ok) break;
        // Logic applies only when both operands are truth values; a mixed pair is combined as
        // bits, with true as 1.
        if (a.Type == TType::Bool && b.Type == TType::Bool) {
          const bool x = a.Value != 0, y = b.Value != 0;
          const bool r = ins.Op == TOp::And ? x && y : ins.Op == TOp::Or ? x || y : x != y;
          ok = push({r ? 1.0 : 0.0, TType::Bool});
        } else {
          const auto x = static_cast<std::int32_t>(AsInt(a)), y = static_cast<std::int32_t>(AsInt(b));
          // For 5 and 3, and gives 1, or gives 7 and xor gives 6.
          const std::int32_t r = ins.Op == TOp::And ? x & y : ins.Op == TOp::Or ? x | y : x ^ y;
          ok = push({double(r), TType::Int});
        }
        break;
      }
      case TOp::Bitshift: {
        ok = pop2();
        // Unsigned, so that a right shift fills with zeros: -1 shifted by -28 gives 15.
        const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(AsInt(a)));
        const std::int64_t shift = AsInt(b);
        // A positive shift goes left and a negative one right: 7 by 3 gives 56. Shifting a 32-bit
        // value by 32 or more is undefined in C++, so those counts give 0.
        const std::uint32_t r = shift >= 32 || shift <= -32 ? 0 : shift >= 0 ? x << shift : x >> -shift;
        ok = ok && push({double(static_cast<std::int32_t>(r)), TType::Int});
        break;
      }
      case TOp::Dup:
        ok = sp >= 1 && push(stack[std::size_t(sp - 1)]);
        break;
      case TOp::Pop: ok = pop1(); break;
      case TOp::Exch:
        ok = sp >= 2;
        if (ok) std::swap(stack[std::size_t(sp - 1)], stack[std::size_t(sp - 2)]);
        break;
      case TOp::Copy: {
        ok = pop1();
        const std::int64_t n = AsInt(b);
        // The n values must exist below the count just popped, and their copies must fit. With 1 2
        // 3 on the stack, a count of 2 leaves 1 2 3 2 3.
        ok = ok && n >= 0 && n <= sp && sp + n <= kStackSize;
        if (!ok) break;
        for (std::int64_t i = 0; i < n; ++i) stack[std::size_t(sp + i)] = stack[std::size_t(sp - n + i)];
        sp += int(n);
        break;
      }
      case TOp::Index: {
        ok = pop1();
        const std::int64_t n = AsInt(b);
        // Index 0 is the top: with 10 20 30 on the stack, 1 fetches 20. The bounds are tested
        // before the element is read.
        ok = ok && n >= 0 && n < sp && push(stack[std::size_t(sp - 1 - n)]);
        break;
      }
      case TOp::Roll: {
        ok = pop2();
        const std::int64_t n = AsInt(a);
        ok = ok && n >= 0 && n <= sp;
        // A count of 0 moves nothing and must leave here, before the remainder below divides by
        // it.
        if (!ok || n == 0) break;
        std::int64_t j = AsInt(b) % n;
        // Brings j into 0..n - 1, so a negative roll becomes the equal positive one: with n 3, -1
        // becomes 2 and 1 2 3 turns into 2 3 1.
        if (j < 0) j += n;
        // Rolling by j moves the top j elements of the n to the bottom of them.
        std::rotate(stack.begin() + (sp - n), stack.begin() + (sp - j), stack.begin() + sp);
        break;
      }
    }
    if (!ok) return fail();
  }
  // Too few results is a failure; surplus values deeper in the stack are ignored.
  if (sp < FN) return fail();
  for (int i = 0; i < FN; ++i) {
    // The outputs are the top FN values, the deepest of them first.
    double value = stack[std::size_t(sp - FN + i)].Value;
    // NaN and both infinities take the lower limit, so positive infinity does not become the upper
    // one.
    if (!std::isfinite(value)) value = FRange[std::size_t(i)].first;
    output[std::size_t(i)] = Clip(value, FRange[std::size_t(i)].first, FRange[std::size_t(i)].second);
  }
}

}  // namespace kw
