#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kwvObject.h"

namespace kw {

class TkwStream;
class TkwPDBaseObject;

// The three byte classes that decide where tokens end.
enum class TkwPDCharClass : std::uint8_t { ccRegular, ccWhiteSpace, ccDelimiter };

namespace pdlexer_detail {
constexpr std::array<TkwPDCharClass, 256> MakeCharClasses() {
  std::array<TkwPDCharClass, 256> table{};
  for (const int c : {0, 9, 10, 12, 13, 32}) table[static_cast<std::size_t>(c)] = TkwPDCharClass::ccWhiteSpace;
  for (const char c : std::string_view("%()/<>[]{}"))
    table[static_cast<unsigned char>(c)] = TkwPDCharClass::ccDelimiter;
  return table;
}
inline constexpr std::array<TkwPDCharClass, 256> kCharClasses = MakeCharClasses();
}  // namespace pdlexer_detail

constexpr TkwPDCharClass PDCharClass(std::uint8_t c) noexcept { return pdlexer_detail::kCharClasses[c]; }

enum class TkwPDTokenKind : std::uint8_t {
  tkInteger, tkReal, tkString, tkHexString, tkName, tkCommand, tkBoolean, tkNull, tkError, tkEOF
};

// One token as the lexer found it, without allocating. Text points into the lexer's scratch buffer (or a
// literal for the delimiter commands) and stays valid until the lexer's next read:
//   tkString     the resolved bytes of a literal string;
//   tkHexString  the digit text between "<" and ">", white space removed, not decoded;
//   tkName       the name without "/", #xx escapes not yet decoded;
//   tkCommand    the keyword, or "[", "]", "<<", ">>".
struct TkwPDToken {
  TkwPDTokenKind Kind = TkwPDTokenKind::tkEOF;
  bool BoolValue = false;
  int IntValue = 0;
  double RealValue = 0;
  std::string_view Text;
};

// Cuts the bytes of a TkwStream into tokens. It reads only with GetChar and peeks with LookChar, so the
// stream's position is always just after the last token and others (the parser reading inline image
// data, the cross-reference reader) may read the stream between tokens. Malformed input never raises:
// stray ")", "{", "}" and a lone ">" are tkError, an unterminated string ends at the end of the data, and
// the end of the data is tkEOF on every later call. Numbers never wrap: an integer beyond 32 bits is a tkReal
// of its value, and no number is larger than the format's largest real. A null stream reads as empty.
// Owns the stream (one reference, released on destruction) only when created owning. Not thread-safe.
class TkwPDLexer : public TkwObject {
 public:
  TkwPDLexer(TkwStream* stream, bool owned);
  ~TkwPDLexer() override;

  // The next token as a new object the caller owns; never null.
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> GetObject();
  // The next token in place; token.Text is valid until the next read. The hot path of content streams.
  void NextToken(TkwPDToken& token);

  TkwStream* GetStream() const noexcept { return FStream; }
  std::int64_t GetPosition();
  // Absolute position from the beginning of the stream.
  void SetPosition(std::int64_t position);
  void SkipChar();
  // Consumes up to and including the next LF, CR or CR LF, or to the end.
  void SkiptoNextLine();

 private:
  // Keywords keep at most this many bytes; names and strings have no limit.
  static constexpr std::size_t kMaxKeywordLength = 127;

  void ReadNumber(int first, TkwPDToken& token);
  void ReadNameText(std::size_t limit);
  void ReadKeyword(int first, TkwPDToken& token);
  void ReadHexString(TkwPDToken& token);
  void ReadLiteralString(TkwPDToken& token);

  TkwStream* FStream;
  std::string FTokenBuf;  // scratch: cleared per token, capacity kept
  bool FOwned;
};

}  // namespace kw
