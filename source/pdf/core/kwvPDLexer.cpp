#include "kwvPDLexer.h"

#include <algorithm>
#include <cstdint>

#include "kwvPDBoolean.h"
#include "kwvPDCommand.h"
#include "kwvPDEOF.h"
#include "kwvPDError.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDNull.h"
#include "kwvPDReal.h"
#include "kwvPDString.h"
#include "kwvStream.h"

namespace kw {

namespace {

constexpr bool IsDigit(int c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool IsOctalDigit(int c) noexcept { return c >= '0' && c <= '7'; }

// c is -1 at the end of the data, which ends every token.
bool IsRegular(int c) noexcept {
  return c >= 0 && PDCharClass(static_cast<std::uint8_t>(c)) == TkwPDCharClass::ccRegular;
}

// Fraction digits past this many cannot change a double; 10^19 still fits in 64 bits.
constexpr int kMaxFractionDigits = 19;
// Integer digits are exact up to here; one more digit could overflow 64 bits.
constexpr std::uint64_t kMaxExactInteger = (UINT64_MAX - 9) / 10;
// The largest number the format holds (its reals are single precision): longer digit runs are clamped to it,
// so that no number read is infinite.
constexpr double kMaxReal = 3.403e38;

constexpr std::array<double, kMaxFractionDigits + 1> MakePowersOfTen() {
  std::array<double, kMaxFractionDigits + 1> powers{};
  double p = 1;
  for (double& v : powers) {
    v = p;
    p *= 10;
  }
  return powers;
}
constexpr std::array<double, kMaxFractionDigits + 1> kPowersOfTen = MakePowersOfTen();

void SetSimple(TkwPDToken& token, TkwPDTokenKind kind, std::string_view text = {}) {
  token.Kind = kind;
  token.Text = text;
}

}  // namespace

TkwPDLexer::TkwPDLexer(TkwStream* stream, bool owned) : FStream(stream), FOwned(owned) {
  FTokenBuf.reserve(kMaxKeywordLength + 1);
}

TkwPDLexer::~TkwPDLexer() {
  if (FOwned) TkwStream::Release(FStream);
}

std::int64_t TkwPDLexer::GetPosition() { return FStream != nullptr ? FStream->GetPosition() : 0; }

void TkwPDLexer::SetPosition(std::int64_t position) {
  if (FStream != nullptr) FStream->SetPosition(position, SeekOrigin::Begin);
}

void TkwPDLexer::SkipChar() {
  if (FStream != nullptr) FStream->GetChar();
}

void TkwPDLexer::SkiptoNextLine() {
  if (FStream == nullptr) return;
  for (;;) {
    const int c = FStream->GetChar();
    if (c < 0 || c == '\n') return;
    if (c == '\r') {
      if (FStream->LookChar() == '\n') FStream->GetChar();
      return;
    }
  }
}

void TkwPDLexer::NextToken(TkwPDToken& token) {
  if (FStream == nullptr) return SetSimple(token, TkwPDTokenKind::tkEOF);
  TkwStream& s = *FStream;
  for (;;) {
    const int c = s.GetChar();
    switch (c) {
      case -1:
        return SetSimple(token, TkwPDTokenKind::tkEOF);
      case 0: case '\t': case '\n': case '\f': case '\r': case ' ':
        continue;
      case '%':
        for (int d = s.GetChar(); d != '\r' && d != '\n'; d = s.GetChar())
          if (d < 0) return SetSimple(token, TkwPDTokenKind::tkEOF);
        continue;
      case '(':
        return ReadLiteralString(token);
      case ')': case '{': case '}':
        return SetSimple(token, TkwPDTokenKind::tkError);
      case '-': case '.':
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        return ReadNumber(c, token);
      case '/':
        FTokenBuf.clear();
        // Names keep every byte: writers use resource names longer than any fixed limit.
        ReadNameText(std::string::npos);
        return SetSimple(token, TkwPDTokenKind::tkName, FTokenBuf);
      case '<':
        if (s.LookChar() != '<') return ReadHexString(token);
        s.GetChar();
        return SetSimple(token, TkwPDTokenKind::tkCommand, "<<");
      case '>':
        if (s.LookChar() != '>') return SetSimple(token, TkwPDTokenKind::tkError);
        s.GetChar();
        return SetSimple(token, TkwPDTokenKind::tkCommand, ">>");
      case '[':
        return SetSimple(token, TkwPDTokenKind::tkCommand, "[");
      case ']':
        return SetSimple(token, TkwPDTokenKind::tkCommand, "]");
      default:
        return ReadKeyword(c, token);
    }
  }
}

void TkwPDLexer::ReadNumber(int first, TkwPDToken& token) {
  TkwStream& s = *FStream;
  const bool negative = first == '-';
  std::uint64_t value = IsDigit(first) ? static_cast<std::uint64_t>(first - '0') : 0;
  // The integer part once it no longer fits in 64 bits, at most kMaxReal; negative until then.
  double large = -1;
  bool fraction = first == '.';
  if (!fraction) {
    int c = s.LookChar();
    for (; IsDigit(c); c = s.LookChar()) {
      s.GetChar();
      const int digit = c - '0';
      if (large < 0 && value <= kMaxExactInteger) {
        value = value * 10 + static_cast<std::uint64_t>(digit);
      } else {
        if (large < 0) large = static_cast<double>(value);
        large = std::min(large * 10 + digit, kMaxReal);
      }
    }
    if (c == '.') {
      s.GetChar();
      fraction = true;
    }
  }
  // Integers are 32-bit values: a larger one is kept as a real of its value, never wrapped.
  const std::uint64_t intLimit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (!fraction && large < 0 && value <= intLimit) {
    token.Kind = TkwPDTokenKind::tkInteger;
    token.IntValue = negative ? static_cast<int>(-static_cast<std::int64_t>(value)) : static_cast<int>(value);
    return;
  }
  // "-" inside the fraction is skipped: some writers emit "1.-5" for 1.5.
  std::uint64_t digits = 0;
  int count = 0;
  if (fraction) {
    for (int c = s.LookChar(); IsDigit(c) || c == '-'; c = s.LookChar()) {
      s.GetChar();
      if (c == '-' || count == kMaxFractionDigits) continue;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      ++count;
    }
  }
  const double intPart = large < 0 ? static_cast<double>(value) : large;
  const double result =
      std::min(intPart + static_cast<double>(digits) / kPowersOfTen[static_cast<std::size_t>(count)], kMaxReal);
  token.Kind = TkwPDTokenKind::tkReal;
  token.RealValue = negative ? -result : result;
}

void TkwPDLexer::ReadNameText(std::size_t limit) {
  TkwStream& s = *FStream;
  while (IsRegular(s.LookChar())) {
    const int c = s.GetChar();
    // The byte past the limit is consumed and lost; the next regular byte starts a new token.
    if (FTokenBuf.size() >= limit) return;
    FTokenBuf.push_back(static_cast<char>(c));
  }
}

void TkwPDLexer::ReadKeyword(int first, TkwPDToken& token) {
  FTokenBuf.clear();
  FTokenBuf.push_back(static_cast<char>(first));
  ReadNameText(kMaxKeywordLength);
  const std::string_view text = FTokenBuf;
  if (text == "true" || text == "false") {
    token.Kind = TkwPDTokenKind::tkBoolean;
    token.BoolValue = text == "true";
    token.Text = {};
  } else if (text == "null") {
    SetSimple(token, TkwPDTokenKind::tkNull);
  } else {
    SetSimple(token, TkwPDTokenKind::tkCommand, text);
  }
}

void TkwPDLexer::ReadHexString(TkwPDToken& token) {
  TkwStream& s = *FStream;
  FTokenBuf.clear();
  for (int c = s.GetChar(); c >= 0 && c != '>'; c = s.GetChar())
    if (PDCharClass(static_cast<std::uint8_t>(c)) != TkwPDCharClass::ccWhiteSpace)
      FTokenBuf.push_back(static_cast<char>(c));
  SetSimple(token, TkwPDTokenKind::tkHexString, FTokenBuf);
}

void TkwPDLexer::ReadLiteralString(TkwPDToken& token) {
  TkwStream& s = *FStream;
  FTokenBuf.clear();
  int depth = 1;
  for (;;) {
    int c = s.GetChar();
    if (c < 0) break;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) break;
    } else if (c == '\\') {
      c = s.GetChar();
      switch (c) {
        case -1:
          return SetSimple(token, TkwPDTokenKind::tkString, FTokenBuf);
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case '\r':
          if (s.LookChar() == '\n') s.GetChar();
          continue;
        case '\n':
          continue;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
          int value = c - '0';
          for (int i = 0; i < 2 && IsOctalDigit(s.LookChar()); ++i) value = value * 8 + (s.GetChar() - '0');
          c = value & 0xFF;
          break;
        }
        default:
          break;
      }
    }
    FTokenBuf.push_back(static_cast<char>(c));
  }
  SetSimple(token, TkwPDTokenKind::tkString, FTokenBuf);
}

std::unique_ptr<TkwPDBaseObject> TkwPDLexer::GetObject() {
  TkwPDToken token;
  NextToken(token);
  switch (token.Kind) {
    case TkwPDTokenKind::tkInteger: return std::make_unique<TkwPDInteger>(token.IntValue);
    case TkwPDTokenKind::tkReal: return std::make_unique<TkwPDReal>(token.RealValue);
    case TkwPDTokenKind::tkString: return std::make_unique<TkwPDString>(AnsiString(token.Text), false);
    case TkwPDTokenKind::tkHexString: return std::make_unique<TkwPDString>(AnsiString(token.Text), true);
    case TkwPDTokenKind::tkName: return std::make_unique<TkwPDName>(token.Text);
    case TkwPDTokenKind::tkCommand: return std::make_unique<TkwPDCommand>(AnsiString(token.Text));
    case TkwPDTokenKind::tkBoolean: return std::make_unique<TkwPDBoolean>(token.BoolValue);
    case TkwPDTokenKind::tkNull: return std::make_unique<TkwPDNull>();
    case TkwPDTokenKind::tkError: return std::make_unique<TkwPDError>();
    case TkwPDTokenKind::tkEOF: break;
  }
  return std::make_unique<TkwPDEOF>();
}

}  // namespace kw
