#include "kwRTFTokenizer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>

#include "Exceptions.h"
#include "Streams.h"

namespace kw::readers {

namespace {

inline constexpr const char* kMsgRTFTooLarge = "RTF input too large";
constexpr std::string_view kParWord = "\\par";
constexpr std::string_view kTabWord = "\\tab";

bool IsLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) noexcept { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Printable ASCII other than "\", "{" and "}", and every byte above 0x7F: those are characters of the
// document's code page, kept for the decoder.
bool IsTextChar(char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0x80) return true;
  return b >= 0x20 && b <= 0x7E && c != '\\' && c != '{' && c != '}';
}

// A control word from the backslash at `start`: letters, then an optional "-" and digits; a space after it
// belongs to the word.
struct TWordScan {
  std::size_t NameEnd;
  std::size_t ArgEnd;
  std::size_t Next;
};

TWordScan ScanControlWord(std::string_view text, std::size_t start) noexcept {
  std::size_t i = start + 1;
  while (i < text.size() && IsLetter(text[i])) ++i;
  const std::size_t nameEnd = i;
  if (i < text.size() && text[i] == '-' && i + 1 < text.size() && IsDigit(text[i + 1])) ++i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::size_t argEnd = i;
  if (i < text.size() && text[i] == ' ') ++i;
  return {nameEnd, argEnd, i};
}

// The byte count of "\binN"; 0 for any other word or a count that is not positive.
std::size_t BinaryCount(std::string_view name, std::string_view argument) noexcept {
  if (name != "\\bin" || argument.empty() || argument[0] == '-') return 0;
  std::uint64_t value = 0;
  const auto result = std::from_chars(argument.data(), argument.data() + argument.size(), value);
  if (result.ec == std::errc::result_out_of_range) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(value);
}

std::string ReadAll(Stream& stream) {
  std::string input;
  char chunk[64 * 1024];
  for (;;) {
    const std::size_t count = stream.Read(chunk, sizeof chunk);
    if (count == 0) break;
    if (count > TkwRTFTokenizer::kMaxInputSize - input.size()) throw EReadError(kMsgRTFTooLarge);
    input.append(chunk, count);
  }
  return input;
}

}  // namespace

TkwRTFTokenizer::TkwRTFTokenizer(const std::string& fileName) {
  FileStream stream(fileName, FileMode::OpenRead);
  FOwnedInput = ReadAll(stream);
  Start();
}

TkwRTFTokenizer::TkwRTFTokenizer(Stream& stream) : FOwnedInput(ReadAll(stream)) { Start(); }

TkwRTFTokenizer::TkwRTFTokenizer(std::string_view text, bool isGroup) : FReadBuffer(text), FIsGroup(isGroup) {
  if (!FReadBuffer.empty() && FReadBuffer[0] == '{') FCounter = 1;
}

void TkwRTFTokenizer::Start() {
  FReadBuffer = FOwnedInput;
  // The document's opening "{" is dropped so that its content reads as the content of one outer group.
  if (!FReadBuffer.empty() && FReadBuffer[0] == '{') FCounter = 1;
}

TkwRTFElement TkwRTFTokenizer::Get() {
  if (FPendingBinary > 0) {
    const std::size_t count = std::min(FPendingBinary, FReadBuffer.size() - FCounter);
    FPendingBinary = 0;
    TkwRTFElement element{TkwRTFElementType::rtfetBinaryData, FReadBuffer.substr(FCounter, count), {}};
    FCounter += count;
    if (count > 0) return element;
  }
  while (FCounter < FReadBuffer.size()) {
    const char c = FReadBuffer[FCounter];
    if (IsTextChar(c)) return ReadText(FCounter, FCounter);
    if (c == '\\') return ReadBackslash();
    if (c == '{') return ReadGroup();
    ++FCounter;  // "}", line ends and other control characters
    if (c == '\t') return {TkwRTFElementType::rtfetControlString, kTabWord, {}};  // a tab byte is a tab
  }
  return {};
}

TkwRTFElement TkwRTFTokenizer::ReadText(std::size_t start, std::size_t from) {
  std::size_t i = from;
  while (i < FReadBuffer.size() && IsTextChar(FReadBuffer[i])) ++i;
  FCounter = i;
  return {TkwRTFElementType::rtfetText, FReadBuffer.substr(start, i - start), {}};
}

TkwRTFElement TkwRTFTokenizer::ReadBackslash() {
  const std::size_t start = FCounter;
  if (start + 1 >= FReadBuffer.size()) {
    FCounter = FReadBuffer.size();
    return {};
  }
  const char next = FReadBuffer[start + 1];
  if (next == '\\' || next == '{' || next == '}') {
    return ReadText(start + 1, start + 2);  // the escaped character starts a text token
  }
  if (IsLetter(next)) {
    const TWordScan scan = ScanControlWord(FReadBuffer, start);
    const std::string_view name = FReadBuffer.substr(start, scan.NameEnd - start);
    const std::string_view argument = FReadBuffer.substr(scan.NameEnd, scan.ArgEnd - scan.NameEnd);
    FCounter = scan.Next;
    FPendingBinary = BinaryCount(name, argument);
    return {TkwRTFElementType::rtfetControlString, name, argument};
  }
  if (next == '\r' || next == '\n') {
    // A backslash before a line end is a paragraph mark; CR LF counts as one line end.
    FCounter = start + 2;
    if (next == '\r' && FCounter < FReadBuffer.size() && FReadBuffer[FCounter] == '\n') ++FCounter;
    return {TkwRTFElementType::rtfetControlString, kParWord, {}};
  }
  FCounter = start + 2;
  std::string_view argument;
  if (next == '\'') {
    std::size_t i = FCounter;
    while (i < FReadBuffer.size() && i < FCounter + 2 && IsHexDigit(FReadBuffer[i])) ++i;
    argument = FReadBuffer.substr(FCounter, i - FCounter);
    FCounter = i;
  }
  return {TkwRTFElementType::rtfetControlString, FReadBuffer.substr(start, 2), argument};
}

TkwRTFElement TkwRTFTokenizer::ReadGroup() {
  const std::size_t start = FCounter;
  std::size_t depth = 1;
  std::size_t i = start + 1;
  while (i < FReadBuffer.size() && depth > 0) {
    const char c = FReadBuffer[i];
    if (c == '\\') {
      if (i + 1 < FReadBuffer.size() && IsLetter(FReadBuffer[i + 1])) {
        // Binary data may hold braces; it is stepped over whole.
        const TWordScan scan = ScanControlWord(FReadBuffer, i);
        const std::size_t count = BinaryCount(FReadBuffer.substr(i, scan.NameEnd - i),
                                              FReadBuffer.substr(scan.NameEnd, scan.ArgEnd - scan.NameEnd));
        i = scan.Next;
        i += std::min(count, FReadBuffer.size() - i);
      } else {
        i += 2;  // an escaped brace or backslash does not count
      }
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}') --depth;
    ++i;
  }
  i = std::min(i, FReadBuffer.size());
  FCounter = i;
  return {TkwRTFElementType::rtfetGroup, FReadBuffer.substr(start, i - start), {}};
}

std::string TkwRTFTokenizer::GetPicData(std::string_view data) {
  std::string result(data);
  const std::size_t end = std::min(FReadBuffer.find('}', FCounter), FReadBuffer.size());
  result.append(FReadBuffer.substr(FCounter, end - FCounter));
  FCounter = end;
  return result;
}

}  // namespace kw::readers
