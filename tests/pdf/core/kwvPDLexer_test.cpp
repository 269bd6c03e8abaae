#include "kwvPDLexer.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorpusTestUtil.h"
#include "Numbers.h"
#include "kwvMemoryStream.h"
#include "kwvPDBaseObject.h"
#include "kwvPDBoolean.h"
#include "kwvPDCommand.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDReal.h"
#include "kwvPDString.h"

// Counts allocations made while a test asks for it, to hold the lexer's no-allocation-per-token promise.
namespace {
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};
}  // namespace

namespace {
void* CountedAlloc(std::size_t size) noexcept {
  if (gCountAllocations.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* CountedAllocOrThrow(std::size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every unaligned form is replaced, so that no allocation made by the sanitizer's operator new is freed here.
void* operator new(std::size_t size) { return CountedAllocOrThrow(size); }
void* operator new[](std::size_t size) { return CountedAllocOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kw {
namespace {

TkwStream* MemoryOf(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  auto mem = std::make_unique<MemoryStream>(std::span<const std::uint8_t>(data, bytes.size()));
  const auto size = static_cast<std::int64_t>(bytes.size());
  return new TkwMemoryStream(std::move(mem), 0, size, true);
}

// One token as text: "int:12", "real:1.5", "str:ab", "hex:4142", "name:A", "cmd:<<", "bool:true", "null",
// "error", "eof".
std::string Describe(const TkwPDBaseObject& obj) {
  if (obj.IsInteger()) return "int:" + std::to_string(static_cast<const TkwPDInteger&>(obj).GetValue());
  if (obj.IsReal()) return "real:" + FloatToStr(static_cast<double>(static_cast<const TkwPDReal&>(obj).GetValue()));
  if (obj.IsString()) {
    const auto& s = static_cast<const TkwPDString&>(obj);
    return (s.IsHexString() ? "hex:" : "str:") + s.GetValue();
  }
  if (obj.IsName()) return "name:" + static_cast<const TkwPDName&>(obj).GetValue();
  if (obj.IsCommand()) return "cmd:" + static_cast<const TkwPDCommand&>(obj).GetValue();
  if (obj.IsBoolean()) return static_cast<const TkwPDBoolean&>(obj).GetValue() ? "bool:true" : "bool:false";
  if (obj.IsNull()) return "null";
  if (obj.IsError()) return "error";
  if (obj.IsEOF()) return "eof";
  return "?";
}

// Every token up to and including the first end of file.
std::vector<std::string> Tokens(std::string_view input) {
  TkwPDLexer lexer(MemoryOf(input), true);
  std::vector<std::string> out;
  for (int i = 0; i < 1000; ++i) {
    out.push_back(Describe(*lexer.GetObject()));
    if (out.back() == "eof") break;
  }
  return out;
}

struct TCase {
  std::string input;
  std::vector<std::string> tokens;  // without the final eof
};

void Check(const std::vector<TCase>& cases) {
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    auto expected = c.tokens;
    expected.push_back("eof");
    EXPECT_EQ(Tokens(c.input), expected);
  }
}

TEST(TkwPDLexerTest, Numbers) {
  Check({
      {"12", {"int:12"}},
      {"-5 +5", {"int:-5", "cmd:+5"}},
      {"-1", {"int:-1"}},
      {"0042", {"int:42"}},
      {"-", {"int:0"}},
      {"--5", {"int:0", "int:-5"}},
      // Integers are 32-bit: a larger one is a real of its value, never wrapped, and no number is larger
      // than the format's largest real.
      {"2147483647 -2147483648", {"int:2147483647", "int:-2147483648"}},
      {"2147483648 -2147483649", {"real:2147483648", "real:-2147483649"}},
      {"4294967295", {"real:4294967295"}},
      {"3000000000", {"real:3000000000"}},
      {"-4294967297", {"real:-4294967297"}},
      {"18446744073709551617", {"real:1.84467440737096E19"}},
      {"99999999999999999999999999999999999999", {"real:1E38"}},
      {"6" + std::string(399, '1') + " 792", {"real:3.403E38", "int:792"}},
      {"-" + std::string(400, '9') + ".5", {"real:-3.403E38"}},
      {"1" + std::string(30, '0') + ".25", {"real:1E30"}},
      {"-.5 .25 1.-5 1.", {"real:-0.5", "real:0.25", "real:1.5", "real:1"}},
      {".", {"real:0"}},
      {"0.1 3.14159 -12.75", {"real:0.1", "real:3.14159", "real:-12.75"}},
      {"1.5-3", {"real:1.53"}},
      {"1.2.3", {"real:1.2", "real:0.3"}},
      {"0.12345678901234567890123456789", {"real:0.123456789012346"}},
      {"3000000000.5 -3000000000.5", {"real:3000000000.5", "real:-3000000000.5"}},
      {"12abc", {"int:12", "cmd:abc"}},
      {"1e5", {"int:1", "cmd:e5"}},
      {"5(a)", {"int:5", "str:a"}},
  });
}

TEST(TkwPDLexerTest, NamesAndKeywords) {
  const std::string long127(127, 'n');
  const std::string slash130 = "/" + std::string(128, 'x') + "yz";
  const std::string keyword129 = std::string(127, 'k') + "Xab";
  Check({
      {"/Type/Page", {"name:Type", "name:Page"}},
      {"/A#20B", {"name:A B"}},
      {"/ /", {"name:", "name:"}},
      {"/[", {"name:", "cmd:["}},
      {"/a%x\n1", {"name:a", "int:1"}},
      {"/\x80\xff", {"name:\x80\xff"}},
      {"/1.5", {"name:1.5"}},
      {slash130, {"name:" + std::string(128, 'x') + "yz"}},
      {"/" + long127, {"name:" + long127}},
      {keyword129, {"cmd:" + std::string(127, 'k'), "cmd:ab"}},
      {"true false null True nulls", {"bool:true", "bool:false", "null", "cmd:True", "cmd:nulls"}},
      {"BT/F1 12 Tf ET", {"cmd:BT", "name:F1", "int:12", "cmd:Tf", "cmd:ET"}},
      {"'\"*", {"cmd:'\"*"}},
  });
}

TEST(TkwPDLexerTest, DelimitersAndErrors) {
  Check({
      {"[1]<</A 2>>", {"cmd:[", "int:1", "cmd:]", "cmd:<<", "name:A", "int:2", "cmd:>>"}},
      {") { }", {"error", "error", "error"}},
      {"> >", {"error", "error"}},
      {">>>", {"cmd:>>", "error"}},
      {"", {}},
      {" \t\r\n\f", {}},
      {std::string("\0 7", 3), {"int:7"}},
      {"%comment\r12", {"int:12"}},
      {"%comment to the end", {}},
      {"1%a\n%b\r\n2", {"int:1", "int:2"}},
  });
}

TEST(TkwPDLexerTest, Strings) {
  const std::string longString(1000, 's');
  Check({
      {"<48 65 6C>", {"hex:48656C"}},
      {"<>", {"hex:"}},
      {"<4\n8zz>", {"hex:48zz"}},
      {"<4142", {"hex:4142"}},
      {"(a\\053b)", {"str:a+b"}},
      {"(a(b)c)", {"str:a(b)c"}},
      {"(a\\\nb)", {"str:ab"}},
      {"(a\\\r\nb\\\rc)", {"str:abc"}},
      {"(\\q)", {"str:q"}},
      {"(\\(\\)\\\\)", {"str:()\\"}},
      {"(\\n\\r\\t\\b\\f)", {"str:\n\r\t\b\f"}},
      {"(\\0053)", {"str:\x05" "3"}},
      {"(\\400\\7)", {"str:" + std::string(1, '\0') + "\x07"}},
      {"(\\8)", {"str:8"}},
      {"(a\nb)", {"str:a\nb"}},
      // Unescaped line ends keep their bytes, as encrypted strings need: readers of text take each as a line end.
      {"(a\rb\r\nc)", {"str:a\rb\r\nc"}},
      {"(unterminated (", {"str:unterminated ("}},
      {"(ends\\", {"str:ends"}},
      {"(" + longString + ")", {"str:" + longString}},
  });
}

TEST(TkwPDLexerTest, EndOfFileRepeatsAndNullStreamIsEmpty) {
  TkwPDLexer lexer(MemoryOf("x"), true);
  EXPECT_TRUE(lexer.GetObject()->IsCommand("x"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(lexer.GetObject()->IsEOF());

  TkwPDLexer empty(nullptr, false);
  EXPECT_TRUE(empty.GetObject()->IsEOF());
  EXPECT_EQ(empty.GetPosition(), 0);
}

TEST(TkwPDLexerTest, TokensAreDirectObjects) {
  TkwPDLexer lexer(MemoryOf("1 2.5 (s) <41> /N true null"), true);
  for (auto obj = lexer.GetObject(); !obj->IsEOF(); obj = lexer.GetObject()) {
    SCOPED_TRACE(Describe(*obj));
    EXPECT_FALSE(obj->IsIndirect());
  }
}

TEST(TkwPDLexerTest, LeavesTheStreamRightAfterEachToken) {
  // A lone ">" leaves the byte after it unread; numbers and names stop before the delimiter.
  TkwStreamRef stream(MemoryOf("> x 12/A stream\r\nDATA\nrest"));
  TkwPDLexer lexer(stream.get(), false);
  EXPECT_TRUE(lexer.GetObject()->IsError());
  EXPECT_EQ(lexer.GetPosition(), 1);
  EXPECT_EQ(stream->LookChar(), ' ');
  EXPECT_TRUE(lexer.GetObject()->IsCommand("x"));
  EXPECT_TRUE(lexer.GetObject()->IsInteger());
  EXPECT_EQ(stream->LookChar(), '/');
  EXPECT_TRUE(lexer.GetObject()->IsName("A"));
  EXPECT_TRUE(lexer.GetObject()->IsCommand("stream"));
  lexer.SkiptoNextLine();
  EXPECT_EQ(lexer.GetPosition(), 17);
  lexer.SkipChar();
  EXPECT_TRUE(lexer.GetObject()->IsCommand("ATA"));
  lexer.SetPosition(2);
  EXPECT_TRUE(lexer.GetObject()->IsCommand("x"));
}

TEST(TkwPDLexerTest, SkiptoNextLineEndings) {
  struct TLine {
    std::string_view input;
    std::int64_t after;
  };
  const TLine cases[] = {{"ab\ncd", 3}, {"ab\rcd", 3}, {"ab\r\ncd", 4}, {"ab\n\ncd", 3}, {"abc", 3}, {"", 0}};
  for (const TLine& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    TkwPDLexer lexer(MemoryOf(c.input), true);
    lexer.SkiptoNextLine();
    EXPECT_EQ(lexer.GetPosition(), c.after);
  }
}

TEST(TkwPDLexerTest, OwnershipOfTheStream) {
  TkwStreamRef shared(MemoryOf("1"));
  shared->IncRef();
  { TkwPDLexer owning(shared.get(), true); }
  EXPECT_EQ(shared->GetRefCount(), 1);
  { TkwPDLexer borrowing(shared.get(), false); }
  EXPECT_EQ(shared->GetRefCount(), 1);
}

TEST(TkwPDLexerTest, NextTokenAllocatesNothingPerToken) {
  std::string content;
  for (int i = 0; i < 200; ++i)
    content += "BT /F1 12.5 Tf 100 -700 Td (Hello, world) Tj <48656C6C6F> Tj [1 2] true null ET % note\n";
  TkwPDLexer lexer(MemoryOf(content), true);
  TkwPDToken token;
  lexer.NextToken(token);  // the first token may size the scratch buffer
  int count = 0;
  gAllocations = 0;
  gCountAllocations = true;
  for (lexer.NextToken(token); token.Kind != TkwPDTokenKind::tkEOF; lexer.NextToken(token)) ++count;
  gCountAllocations = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(count, 200 * 18 - 1);
}

TEST(TkwPDLexerTest, NextTokenFillsValues) {
  TkwPDLexer lexer(MemoryOf("-7 2.5 false (x) /N#41"), true);
  TkwPDToken token;
  lexer.NextToken(token);
  EXPECT_EQ(token.Kind, TkwPDTokenKind::tkInteger);
  EXPECT_EQ(token.IntValue, -7);
  lexer.NextToken(token);
  EXPECT_EQ(token.Kind, TkwPDTokenKind::tkReal);
  EXPECT_EQ(token.RealValue, 2.5);
  lexer.NextToken(token);
  EXPECT_EQ(token.Kind, TkwPDTokenKind::tkBoolean);
  EXPECT_FALSE(token.BoolValue);
  lexer.NextToken(token);
  EXPECT_EQ(token.Kind, TkwPDTokenKind::tkString);
  EXPECT_EQ(token.Text, "x");
  lexer.NextToken(token);
  EXPECT_EQ(token.Kind, TkwPDTokenKind::tkName);
  EXPECT_EQ(token.Text, "N#41");  // raw: TkwPDName decodes the escape
}

TEST(TkwPDLexerTest, LexesEveryCorpusFileToTheEnd) {
  const std::filesystem::path dir = std::filesystem::path(KW_CORPUS_DIR) / "pdf";
  KW_SKIP_WITHOUT_CORPUS();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".pdf") continue;
    SCOPED_TRACE(entry.path().string());
    const auto bytes = ReadFileBytes(entry.path().string());
    TkwPDLexer lexer(new TkwMemoryStream(std::make_unique<MemoryStream>(bytes), 0,
                                         static_cast<std::int64_t>(bytes.size()), true),
                     true);
    TkwPDToken token;
    std::size_t count = 0;
    int objs = 0;
    // Every token consumes at least one byte.
    for (lexer.NextToken(token); token.Kind != TkwPDTokenKind::tkEOF && count <= bytes.size(); lexer.NextToken(token)) {
      ++count;
      objs += token.Kind == TkwPDTokenKind::tkCommand && token.Text == "obj";
    }
    EXPECT_EQ(token.Kind, TkwPDTokenKind::tkEOF);
    EXPECT_EQ(lexer.GetPosition(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_GT(objs, 0);
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(TkwPDLexerTest, CharClasses) {
  int white = 0, delimiters = 0;
  for (int c = 0; c < 256; ++c) {
    const TkwPDCharClass cls = PDCharClass(static_cast<std::uint8_t>(c));
    white += cls == TkwPDCharClass::ccWhiteSpace;
    delimiters += cls == TkwPDCharClass::ccDelimiter;
  }
  EXPECT_EQ(white, 6);
  EXPECT_EQ(delimiters, 10);
  EXPECT_EQ(PDCharClass(0x80), TkwPDCharClass::ccRegular);
  EXPECT_EQ(PDCharClass('#'), TkwPDCharClass::ccRegular);
}

}  // namespace
}  // namespace kw
