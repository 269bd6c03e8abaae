/*
 * Reads a CMap program in one pass and answers what a code maps to and how many bytes it takes.
 * The tokenizer cuts the stream into tokens; the parser's constructor picks out the keys and
 * sections it knows, stores their entries in read order and then builds sorted indexes in which a
 * later entry wins. Lookups ask this program's single codes first, then its ranges, then the used
 * programs from nearest to farthest. Used programs are handed over after construction, and lookups
 * cannot reach them before that.
 */
#include "kwvPDCMapParser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <queue>

#include "Streams.h"

namespace kw {

namespace {

bool IsWhite(int c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool IsDelimiter(int c) {
  switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Outcome for a number token in a mapping section: Bad ends the reading of the whole program,
// while Skip leaves the number unused and lets reading go on.
enum class TNumber : std::uint8_t { Ok, Bad, Skip };

// The digits of a "<..>" token without the brackets.
std::string_view HexBody(std::string_view token) {
  std::string_view body = token.substr(1);
  if (!body.empty() && body.back() == '>') body.remove_suffix(1);
  return body;
}

// A hexadecimal token ("<..>") or a decimal one. With firstFour only the first four hexadecimal digits count;
// otherwise a hexadecimal token of more than eight digits does not fit and is skipped. Names and strings
// (valid destinations this reader does not keep) are skipped; anything else is malformed.
TNumber ParseNumber(std::string_view token, bool firstFour, std::uint32_t& value) {
  // The value counts only after Ok: the decimal token "12x" has already stored 12 by the time it
  // is found Bad.
  if (token.empty()) return TNumber::Bad;
  if (token[0] == '/' || token[0] == '(') return TNumber::Skip;
  if (token[0] == '<') {
    std::string_view digits = HexBody(token);
    if (digits.empty()) return TNumber::Bad;
    // "<D83DDE00>" counts as 0xD83D here; MapText still gets the whole destination, since AddText
    // reads the same token in full.
    if (firstFour) digits = digits.substr(0, 4);
    if (digits.size() > 8) return TNumber::Skip;
    std::uint32_t result = 0;
    for (const char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) return TNumber::Bad;
      result = result << 4 | static_cast<std::uint32_t>(d);
    }
    value = result;
    return TNumber::Ok;
  }
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value);
  return ec == std::errc() && ptr == end ? TNumber::Ok : TNumber::Bad;
}

// A code space bound: two to eight hexadecimal digits, an even count.
bool ParseCodeSpaceBound(std::string_view token, std::uint8_t (&bytes)[4], int& length) {
  // On false, bytes may be partly written and length is untouched, so the caller has to drop the
  // range.
  if (token.size() < 2 || token[0] != '<') return false;
  const std::string_view digits = HexBody(token);
  if (digits.empty() || digits.size() > 8 || digits.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int hi = HexDigit(digits[i]);
    const int lo = HexDigit(digits[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i / 2] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  length = static_cast<int>(digits.size() / 2);
  return true;
}

void RemoveParentheses(AnsiString& text) {
  std::erase_if(text, [](char c) { return c == '(' || c == ')'; });
}

}  // namespace

// ---- TkwPSTokenizer ----

TkwPSTokenizer::TkwPSTokenizer(Stream& stream) : FStream(stream), FBuffer(kBufferSize) {}

int TkwPSTokenizer::PeekByte() {
  if (FCurrentIndex >= FBufferCount) {
    FBufferIndex += FBufferCount;
    FBufferCount = static_cast<int>(FStream.Read(FBuffer.data(), FBuffer.size()));
    FCurrentIndex = 0;
    if (FBufferCount <= 0) {
      FBufferCount = 0;
      return -1;
    }
  }
  return FBuffer[static_cast<std::size_t>(FCurrentIndex)];
}

int TkwPSTokenizer::ReadByte() {
  const int c = PeekByte();
  if (c >= 0) ++FCurrentIndex;
  return c;
}

// Callers keep taking bytes from the stream past the cap, so an overlong token cannot leave its
// tail behind to be read as further tokens.
void TkwPSTokenizer::Append(AnsiString& token, int byte) const {
  if (token.size() < kMaxTokenLength) token.push_back(static_cast<char>(byte));
}

// A true result means at least one byte in token, which lets the parser test the first byte
// without a size check.
bool TkwPSTokenizer::GetNextToken(AnsiString& token) {
  token.clear();
  for (;;) {
    const int c = PeekByte();
    if (c < 0) return false;
    if (IsWhite(c)) {
      ReadByte();
    } else if (c == '%') {
      int skipped = ReadByte();
      while (skipped >= 0 && skipped != 10 && skipped != 13) skipped = ReadByte();
    } else {
      break;
    }
  }
  const int first = ReadByte();
  Append(token, first);
  if (first == '(') {
    int previous = first;
    for (int c = ReadByte(); c >= 0; c = ReadByte()) {
      Append(token, c);
      if (c == ')' && previous != '\\') break;
      previous = c;
    }
  } else if (first == '<') {
    for (int c = ReadByte(); c >= 0; c = ReadByte()) {
      // Digit counts decide lengths later on, so a bound written "<81 40>" has to come out as
      // "<8140>".
      if (IsWhite(c)) continue;
      Append(token, c);
      if (c == '>') break;
    }
  } else if (first != '[' && first != ']') {
    // Peeks before taking, so the byte that ends the token is left for the next call; the first
    // byte was taken untested, which is how a name keeps its "/".
    for (int c = PeekByte(); c >= 0 && !IsWhite(c) && !IsDelimiter(c); c = PeekByte()) Append(token, ReadByte());
  }
  return true;
}

// ---- TkwPDCMapParser ----

TkwPDCMapParser::TkwPDCMapParser(Stream& stream) {
  TkwPSTokenizer tokenizer(stream);
  AnsiString token;
  // Needed for usecmap, whose operand stands before it: "/H usecmap" leaves "H".
  AnsiString previous;
  bool more = true;
  while (more && tokenizer.GetNextToken(token) && token != "endcmap") {
    if (token == "/Registry" || token == "/Ordering" || token == "/Supplement") {
      AnsiString value;
      if (!tokenizer.GetNextToken(value)) break;
      (token == "/Registry" ? FRegistry : token == "/Ordering" ? FOrdering : FSupplement) = value;
    } else if (token == "/WMode") {
      AnsiString value;
      std::uint32_t mode = 0;
      // ParseNumber would accept a hexadecimal mode, so the first byte rules it out; the upper
      // bound keeps the cast to int from turning negative. A refused value ends the reading and
      // leaves FWMode as it was.
      more = tokenizer.GetNextToken(value) && value[0] != '<' &&
             ParseNumber(value, false, mode) == TNumber::Ok && mode <= 0x7FFFFFFF;
      if (more) FWMode = static_cast<int>(mode);
    } else if (token == "begincidrange" || token == "beginbfrange") {
      more = ReadRanges(tokenizer, token == "begincidrange" ? "endcidrange" : "endbfrange");
    } else if (token == "begincidchar" || token == "beginbfchar") {
      more = ReadCodes(tokenizer, token == "begincidchar" ? "endcidchar" : "endbfchar");
    } else if (token == "begincodespacerange") {
      more = ReadCodeSpace(tokenizer);
    } else if (token == "usecmap" && previous.size() > 1 && previous[0] == '/') {
      FUseCMap = previous.substr(1);
    }
    previous = token;
  }
  RemoveParentheses(FRegistry);
  RemoveParentheses(FOrdering);
  // Runs even when reading stopped early, so the entries read before a malformed number can be
  // looked up.
  BuildIndex();
}

// Entries "lo hi dst" and "lo hi [d0 d1 ..]". False when reading must stop (end of data or a malformed
// number).
bool TkwPDCMapParser::ReadRanges(TkwPSTokenizer& tokenizer, const char* endToken) {
  AnsiString lo;
  AnsiString hi;
  AnsiString dst;
  for (;;) {
    if (!tokenizer.GetNextToken(lo)) return false;
    if (lo == endToken) return true;
    if (!tokenizer.GetNextToken(hi) || !tokenizer.GetNextToken(dst)) return false;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    const TNumber loKind = ParseNumber(lo, false, start);
    const TNumber hiKind = ParseNumber(hi, false, end);
    if (loKind == TNumber::Bad || hiKind == TNumber::Bad) return false;
    // An entry whose bounds do not fit is still read to its end, so that the next one starts at
    // the right token.
    const bool keep = loKind == TNumber::Ok && hiKind == TNumber::Ok;
    if (dst == "[") {
      // Each element serves one code, counted up from lo: "<10> <12> [<0041> <0061> <0391>]"
      // stores 0x10 to 0x41, 0x11 to 0x61 and 0x12 to 0x391. Skipped elements count too, or those
      // behind them would move to the wrong codes.
      std::uint32_t code = start;
      for (;;) {
        if (!tokenizer.GetNextToken(dst)) return false;
        if (dst == "]") break;
        std::uint32_t value = 0;
        const TNumber kind = ParseNumber(dst, false, value);
        if (kind == TNumber::Bad) return false;
        const std::uint32_t text = keep ? AddText(dst) : kCMapNoText;
        if (keep && (kind == TNumber::Ok || text != kCMapNoText))
          FCIDList.emplace_back(code, code, kind == TNumber::Ok ? value : kCMapNoCode, text);
        ++code;
      }
    } else {
      std::uint32_t value = 0;
      const TNumber kind = ParseNumber(dst, false, value);
      if (kind == TNumber::Bad) return false;
      // A destination of more than eight digits comes back as Skip, yet its text can make the
      // entry worth keeping, with kCMapNoCode as its number.
      const std::uint32_t text = keep ? AddText(dst) : kCMapNoText;
      if (keep && (kind == TNumber::Ok || text != kCMapNoText))
        FCIDList.emplace_back(start, end, kind == TNumber::Ok ? value : kCMapNoCode, text);
    }
  }
}

// Entries "src dst"; a hexadecimal destination keeps its first four digits.
bool TkwPDCMapParser::ReadCodes(TkwPSTokenizer& tokenizer, const char* endToken) {
  AnsiString src;
  AnsiString dst;
  for (;;) {
    if (!tokenizer.GetNextToken(src)) return false;
    if (src == endToken) return true;
    if (!tokenizer.GetNextToken(dst)) return false;
    std::uint32_t code = 0;
    std::uint32_t value = 0;
    const TNumber srcKind = ParseNumber(src, false, code);
    const TNumber dstKind = ParseNumber(dst, true, value);
    if (srcKind == TNumber::Bad || dstKind == TNumber::Bad) return false;
    if (srcKind == TNumber::Ok && dstKind == TNumber::Ok) FCodeList.emplace_back(code, value, AddText(dst));
  }
}

// Entries "<lo> <hi>" of one to four bytes each; unusable entries are passed over.
bool TkwPDCMapParser::ReadCodeSpace(TkwPSTokenizer& tokenizer) {
  AnsiString lo;
  AnsiString hi;
  for (;;) {
    if (!tokenizer.GetNextToken(lo)) return false;
    if (lo == "endcodespacerange") return true;
    if (!tokenizer.GetNextToken(hi)) return false;
    TkwCodeSpaceRange range;
    int hiLength = 0;
    // Both bounds need the same length, as they are compared byte by byte. A bad entry does not
    // stop the reading, unlike a bad number in the mapping sections.
    if (ParseCodeSpaceBound(lo, range.Low, range.Length) && ParseCodeSpaceBound(hi, range.High, hiLength) &&
        hiLength == range.Length)
      FCodeSpace.push_back(range);
  }
}

void TkwPDCMapParser::BuildIndex() {
  FCodeIndex = FCodeList;
  std::stable_sort(FCodeIndex.begin(), FCodeIndex.end(),
                   [](const TkwCIDCode& a, const TkwCIDCode& b) { return a.GetCID() < b.GetCID(); });
  // Of equal sources keep the last, which stable sorting left last in its run.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < FCodeIndex.size(); ++i) {
    if (i + 1 < FCodeIndex.size() && FCodeIndex[i + 1].GetCID() == FCodeIndex[i].GetCID()) continue;
    // Compacts in place; kept never passes i, so no entry is overwritten before it is read.
    // Sources 5, 3, 5 sort to 3, 5, 5 and leave 3 and the later 5.
    FCodeIndex[kept++] = FCodeIndex[i];
  }
  FCodeIndex.erase(FCodeIndex.begin() + static_cast<std::ptrdiff_t>(kept), FCodeIndex.end());

  // Sweep over the range bounds; between two neighbouring bounds the set of holding ranges is fixed and the
  // one read last (the highest index) wins.
  std::vector<std::uint32_t> order;
  // 64 bits wide because a bound may be one past a range's end, which for 0xFFFFFFFF does not fit
  // in 32.
  std::vector<std::uint64_t> bounds;
  for (std::uint32_t i = 0; i < FCIDList.size(); ++i) {
    const TkwCIDRange& range = FCIDList[i];
    if (range.GetCIDStart() > range.GetCIDEnd()) continue;
    order.push_back(i);
    bounds.push_back(range.GetCIDStart());
    bounds.push_back(std::uint64_t{range.GetCIDEnd()} + 1);
  }
  std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
    return FCIDList[a].GetCIDStart() < FCIDList[b].GetCIDStart();
  });
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  std::priority_queue<std::uint32_t> active;
  std::size_t next = 0;
  FRangeIndex.clear();
  // With range 0 holding 10..30 and range 1 holding 15..20 the bounds are 10, 15, 21 and 31, and
  // the runs are 10..14 for range 0, 15..20 for range 1 and 21..30 for range 0 again. Ended ranges
  // are popped only once they reach the top; below it they cannot win.
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    const std::uint64_t at = bounds[k];
    while (next < order.size() && FCIDList[order[next]].GetCIDStart() <= at) active.push(order[next++]);
    while (!active.empty() && FCIDList[active.top()].GetCIDEnd() < at) active.pop();
    if (active.empty()) continue;
    const auto start = static_cast<std::uint32_t>(at);
    const auto end = static_cast<std::uint32_t>(bounds[k + 1] - 1);
    // Joins neighbouring pieces with the same winner: a range 0 of 15..20 inside a range 1 of
    // 10..30 adds bounds but never wins, so one run 10..30 remains.
    if (!FRangeIndex.empty() && FRangeIndex.back().Range == active.top() &&
        std::uint64_t{FRangeIndex.back().End} + 1 == at)
      FRangeIndex.back().End = end;
    else
      FRangeIndex.push_back({start, end, active.top()});
  }
}

// Up to four digits fit the entry's number and need no text. A longer token yields at least two
// units, which is why MapOwnText may call back() on it: "<00660069>" becomes 0x0066, 0x0069.
std::uint32_t TkwPDCMapParser::AddText(std::string_view token) {
  if (token.size() < 2 || token[0] != '<' || token.back() != '>') return kCMapNoText;
  const std::string_view digits = HexBody(token);
  if (digits.size() <= 4 || digits.size() % 2 != 0) return kCMapNoText;
  std::u16string units;
  for (std::size_t i = 0; i < digits.size(); i += 4) {
    std::uint32_t unit = 0;
    for (std::size_t k = i; k < std::min(i + 4, digits.size()); ++k) {
      const int d = HexDigit(digits[k]);
      if (d < 0) return kCMapNoText;
      unit = unit << 4 | static_cast<std::uint32_t>(d);
    }
    units.push_back(static_cast<char16_t>(unit));
  }
  FTexts.push_back(std::move(units));
  return static_cast<std::uint32_t>(FTexts.size() - 1);
}

const TkwCIDCode* TkwPDCMapParser::FindCode(std::uint32_t code) const {
  const auto it = std::lower_bound(FCodeIndex.begin(), FCodeIndex.end(), code,
                                   [](const TkwCIDCode& entry, std::uint32_t c) { return entry.GetCID() < c; });
  return it != FCodeIndex.end() && it->GetCID() == code ? &*it : nullptr;
}

const TkwCIDRange* TkwPDCMapParser::FindRange(std::uint32_t code) const {
  // Runs are disjoint, so only the last one starting at or before code can hold it. With runs
  // 10..14 and 21..30, code 17 steps back to the first and lies past its end.
  auto it = std::upper_bound(FRangeIndex.begin(), FRangeIndex.end(), code,
                             [](std::uint32_t c, const TRangeRun& run) { return c < run.Start; });
  if (it == FRangeIndex.begin()) return nullptr;
  --it;
  return code <= it->End ? &FCIDList[it->Range] : nullptr;
}

// The nearest program with an entry decides, even when that entry has no number; those behind it
// are then not asked. Only a used program's own entries count, because the list already holds the
// whole chain.
const TkwPDCMapParser* TkwPDCMapParser::Holder(std::uint32_t code) const {
  if (FindCode(code) != nullptr || FindRange(code) != nullptr) return this;
  for (const auto& used : FUsedCMaps)
    if (used->FindCode(code) != nullptr || used->FindRange(code) != nullptr) return used.get();
  return nullptr;
}

int TkwPDCMapParser::MapCode(std::uint32_t code) const {
  const TkwPDCMapParser* holder = Holder(code);
  return holder != nullptr ? holder->MapOwnCode(code) : -1;
}

int TkwPDCMapParser::MapOwnCode(std::uint32_t code) const {
  if (const TkwCIDCode* entry = FindCode(code)) return static_cast<int>(entry->GetCode());
  return MapRange(code);
}

int TkwPDCMapParser::MapRange(std::uint32_t code) const {
  const TkwCIDRange* range = FindRange(code);
  if (range == nullptr || range->GetCode() == kCMapNoCode) return -1;
  // The range "<20> <7E> 1" maps 0x41 to 1 + (0x41 - 0x20) = 34.
  return static_cast<int>(range->GetCode() + (code - range->GetCIDStart()));
}

bool TkwPDCMapParser::MapText(std::uint32_t code, std::u16string& text) const {
  const TkwPDCMapParser* holder = Holder(code);
  return holder != nullptr && holder->MapOwnText(code, text);
}

bool TkwPDCMapParser::MapOwnText(std::uint32_t code, std::u16string& text) const {
  std::uint32_t value = 0;
  std::uint32_t index = kCMapNoText;
  std::uint32_t offset = 0;
  if (const TkwCIDCode* entry = FindCode(code)) {
    value = entry->GetCode();
    index = entry->GetText();
  } else if (const TkwCIDRange* range = FindRange(code)) {
    value = range->GetCode();
    index = range->GetText();
    offset = code - range->GetCIDStart();
  } else {
    return false;
  }
  if (index != kCMapNoText) {
    text = FTexts[index];
    // Only the last unit steps, without a carry into the one before: for "<05> <07> <00660069>"
    // code 6 has offset 1 and gives 0x0066, 0x006A.
    text.back() = static_cast<char16_t>(text.back() + offset);
    return true;
  }
  if (value == kCMapNoCode) return false;
  value += offset;
  text.clear();
  if (value <= 0xFFFF) {
    text.push_back(static_cast<char16_t>(value));
  } else if (value <= 0x10FFFF) {
    // Surrogates carry the value less 0x10000 in two halves of ten bits: 0x1F600 leaves 0xF600,
    // whose halves 0x3D and 0x200 give 0xD83D and 0xDE00.
    text.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
  } else {
    return false;
  }
  return true;
}

// The first program in the chain that declares a code space decides alone; ranges of several
// programs are not combined.
int TkwPDCMapParser::GetCodeLength(std::span<const std::uint8_t> bytes) const {
  int length = GetOwnCodeLength(bytes);
  for (std::size_t i = 0; length == 0 && i < FUsedCMaps.size(); ++i) length = FUsedCMaps[i]->GetOwnCodeLength(bytes);
  return length;
}

int TkwPDCMapParser::GetOwnCodeLength(std::span<const std::uint8_t> bytes) const {
  if (FCodeSpace.empty() || bytes.empty()) return 0;
  const int available = static_cast<int>(std::min<std::size_t>(bytes.size(), 4));
  for (int length = 1; length <= available; ++length) {
    for (const TkwCodeSpaceRange& range : FCodeSpace) {
      if (range.Length != length) continue;
      bool holds = true;
      // Each byte is held against its own bounds, not the code as one number: "<8140> <9FFC>" does
      // not hold 0x81 0x30, since 0x30 is below 0x40.
      for (int i = 0; i < length && holds; ++i) holds = bytes[i] >= range.Low[i] && bytes[i] <= range.High[i];
      if (holds) return length;
    }
  }
  // No range holds the code whole, so the first byte picks the length: 0x81 0x30 still takes two
  // bytes with the range "<8140> <9FFC>".
  int shortest = 0;
  for (const TkwCodeSpaceRange& range : FCodeSpace) {
    if (bytes[0] >= range.Low[0] && bytes[0] <= range.High[0] && (shortest == 0 || range.Length < shortest))
      shortest = range.Length;
  }
  // At least 1, so that a caller stepping through a string moves on, and no more than is there: a
  // lone 0x81 gives 1, not 2.
  return shortest == 0 ? 1 : std::min(shortest, available);
}

}  // namespace kw
