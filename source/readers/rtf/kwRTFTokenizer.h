#pragma once

// Cuts RTF input into tokens: control words and symbols, text runs, whole groups and the raw bytes that
// "\binN" announces. The top-level tokenizer reads its input once into memory; a group token is a view of
// the group's text, from its "{" to its matching "}", and a group tokenizer built over that view yields the
// group's own tokens. Tokens are views into the input, valid as long as the tokenizer that owns the input
// (the top-level one) lives. Raises only when the input cannot be read or is larger than kMaxInputSize.
// Not thread-safe: one tokenizer serves one parse.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kw {
class Stream;
}

namespace kw::readers {

enum class TkwRTFElementType : std::uint8_t {
  rtfetNull,
  rtfetControlString,
  rtfetGroup,
  rtfetText,
  rtfetHexData,
  rtfetBinaryData  // the N raw bytes after "\binN"
};

// One token. End of input: RTFString empty, kind rtfetNull.
struct TkwRTFElement {
  TkwRTFElementType ReturnElementType = TkwRTFElementType::rtfetNull;
  // Control word: backslash and letters ("\fs"); control symbol: backslash and the symbol ("\~", "\'",
  // "\*"); text: the bytes as written, code-page text undecoded; group: "{" to the matching "}"; binary data:
  // the bytes.
  std::string_view RTFString;
  // Control word: "-" and digits ("24", "-108"); "\'": its hexadecimal digits ("e9"); empty otherwise.
  std::string_view Arguement;
};

class TkwRTFTokenizer {
 public:
  static constexpr std::size_t kMaxInputSize = std::size_t{512} << 20;

  // Reads the whole file; raises EFileError when it cannot be opened.
  explicit TkwRTFTokenizer(const std::string& fileName);
  // Reads the stream from its position to its end; the stream is not kept.
  explicit TkwRTFTokenizer(Stream& stream);
  // Over bytes the caller keeps alive (a whole document or, with isGroup, one group's text "{...}").
  TkwRTFTokenizer(std::string_view text, bool isGroup);
  TkwRTFTokenizer(const TkwRTFTokenizer&) = delete;
  TkwRTFTokenizer& operator=(const TkwRTFTokenizer&) = delete;

  [[nodiscard]] TkwRTFElement Get();
  // data followed by the bytes from the position up to, not including, the next "}" (or the end); the
  // position is left at that "}".
  [[nodiscard]] std::string GetPicData(std::string_view data);

  bool IsGroup() const noexcept { return FIsGroup; }

 private:
  void Start();
  TkwRTFElement ReadText(std::size_t start, std::size_t from);
  TkwRTFElement ReadBackslash();
  TkwRTFElement ReadGroup();

  std::string FOwnedInput;       // the input of a file or stream tokenizer
  std::string_view FReadBuffer;  // FOwnedInput or the caller's text
  std::size_t FCounter = 0;      // 0-based position of the next byte
  std::size_t FPendingBinary = 0;
  bool FIsGroup = false;
};

}  // namespace kw::readers
