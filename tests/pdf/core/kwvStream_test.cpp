#include "kwvStream.h"

#include <numeric>
#include <string>

#include <gtest/gtest.h>

#include "kwvEmbededStream.h"
#include "kwvFileStream.h"
#include "kwvMemoryStream.h"
#include "kwvStreamExceptions.h"

namespace kw {
namespace {

// Platform stream whose byte at position p is p mod 251, so every window can tell where it reads.
std::unique_ptr<MemoryStream> PatternStream(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return std::make_unique<MemoryStream>(std::move(bytes));
}

std::string Drain(TkwStream& s) {
  std::string out;
  for (int c = s.GetChar(); c >= 0; c = s.GetChar()) out.push_back(static_cast<char>(c));
  return out;
}

TEST(TkwFileStreamTest, LimitedWindowStopsAtItsEnd) {
  auto file = PatternStream(2000);
  TkwFileStream window(file.get(), 100, 300, true);
  int count = 0;
  for (int c = window.GetChar(); c >= 0; c = window.GetChar()) {
    ASSERT_EQ(c, (100 + count) % 251) << "byte " << count;
    ++count;
  }
  EXPECT_EQ(count, 300);
  EXPECT_EQ(window.GetChar(), -1);
  EXPECT_EQ(window.LookChar(), -1);
  EXPECT_EQ(window.GetPosition(), 400);
}

TEST(TkwFileStreamTest, WindowsOverOnePlatformStreamReadAlternately) {
  auto file = PatternStream(1000);
  TkwFileStream first(file.get(), 0, 0, false);
  TkwStreamRef second(first.MakeSubStream(500, 400, true));
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(first.GetChar(), i % 251);
    ASSERT_EQ(second->LookChar(), (500 + i) % 251);
    ASSERT_EQ(second->GetChar(), (500 + i) % 251);
  }
  EXPECT_EQ(second->GetChar(), -1);
  EXPECT_EQ(first.GetChar(), 400 % 251);
}

TEST(TkwFileStreamTest, PositionsAreAbsolute) {
  auto file = PatternStream(2000);
  TkwFileStream window(file.get(), 1000, 0, false);
  EXPECT_EQ(window.GetPosition(), 1000);
  EXPECT_EQ(window.GetChar(), 1000 % 251);
  EXPECT_EQ(window.GetPosition(), 1001);

  window.MoveStart(5);
  EXPECT_EQ(window.GetStart(), 1005);
  EXPECT_EQ(window.GetChar(), 1005 % 251);

  window.SetPosition(10, SeekOrigin::Current);  // from the read position 1006, not the platform's
  EXPECT_EQ(window.GetChar(), 1016 % 251);
  window.SetPosition(-5000, SeekOrigin::Current);  // a bad offset clamps instead of throwing
  EXPECT_EQ(window.GetPosition(), 0);

  window.GetChar();
  window.Reset();
  EXPECT_EQ(window.GetPosition(), 1005);
  EXPECT_EQ(window.GetChar(), 1005 % 251);
  EXPECT_EQ(window.GetSize(), 2000);
}

TEST(TkwFileStreamTest, HugeWindowLengthDoesNotOverflow) {
  auto file = PatternStream(10);
  TkwFileStream window(file.get(), 4, INT64_MAX, true);
  EXPECT_EQ(Drain(window).size(), 6u);
}

TEST(TkwMemoryStreamTest, WindowLookAheadAndSubStreams) {
  TkwMemoryStream stream((PatternStream(50)), 10, 5, true);
  EXPECT_EQ(stream.LookChar(), 10);
  EXPECT_EQ(stream.LookChar(), 10);
  EXPECT_EQ(Drain(stream), std::string({10, 11, 12, 13, 14}));
  EXPECT_EQ(stream.GetPosition(), 15);
  stream.Reset();
  EXPECT_EQ(stream.GetChar(), 10);

  // The window does not own the memory stream; the owning stream frees it after the window is gone.
  TkwStreamRef sub(stream.MakeSubStream(40, 0, false));
  EXPECT_EQ(Drain(*sub.get()).size(), 10u);
  EXPECT_EQ(sub->GetType(), TkwStreamType::stFile);
}

TEST(TkwEmbededStreamTest, CountsOnlyConsumedBytes) {
  TkwMemoryStream inner((PatternStream(50)), 0, 0, false);
  TkwEmbededStream window(&inner, 10, true);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(window.LookChar(), i);
    EXPECT_EQ(window.GetChar(), i);
  }
  EXPECT_EQ(window.GetChar(), -1);
  EXPECT_EQ(window.LookChar(), -1);
  EXPECT_EQ(window.GetSize(), 0);
  EXPECT_EQ(inner.GetChar(), 10);
  TBytes buffer;
  EXPECT_EQ(window.Read(buffer, 5), 0u);
  EXPECT_EQ(window.MakeSubStream(0, 1, true), nullptr);
}

TEST(TkwStreamTest, ReadLine) {
  struct TCase {
    std::string input;
    int count;
    std::string line;
    int next;  // the byte left to read
  };
  const TCase cases[] = {
      {"ab\rc\nd", 10, "ab\rc", 'd'},
      {"ab\r\nd", 10, "ab", '\n'},
      {"abc", 10, "abc", -1},
      {"abcdef", 3, "abc", 'd'},
      {"\nx", 10, "", 'x'},
      {"", 10, "", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.input);
    TkwMemoryStream stream(std::make_unique<MemoryStream>(std::span(
                               reinterpret_cast<const std::uint8_t*>(c.input.data()), c.input.size())),
                           0, 0, false);
    TBytes buffer;
    stream.ReadLine(buffer, c.count);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.line);
    EXPECT_EQ(stream.GetChar(), c.next);
  }
}

TEST(TkwStreamTest, BlockReadsAndCopies) {
  TkwMemoryStream source((PatternStream(300)), 0, 0, false);
  std::string text(8, 'x');
  EXPECT_THROW(source.Read(text, 9), kiln::ExInvalidBuffer);  // the caller's buffer is too short
  EXPECT_EQ(source.Read(text, 4), 4u);
  EXPECT_EQ(text, std::string({0, 1, 2, 3}) + "xxxx");

  // CopyFrom takes the whole rest whatever count says.
  TkwMemoryStream target(std::make_unique<MemoryStream>(), 0, 0, false);
  EXPECT_EQ(target.CopyFrom(source, 1), 296u);
  target.Reset();
  EXPECT_EQ(target.GetChar(), 4);
  EXPECT_EQ(target.GetSize(), 296);

  // Bytes that do not come are zero.
  source.Reset();
  source.SetPosition(298, SeekOrigin::Begin);
  EXPECT_EQ(source.Read(text, 8), 2u);
  EXPECT_EQ(text, std::string({static_cast<char>(298 % 251), static_cast<char>(299 % 251), 0, 0, 0, 0, 0, 0}));
}

TEST(TkwStreamTest, LastReleaseFrees) {
  auto* stream = new TkwMemoryStream((PatternStream(4)), 0, 0, false);
  EXPECT_EQ(stream->IncRef(), 2);
  TkwStream::Release(stream);
  EXPECT_EQ(stream->GetRefCount(), 1);
  EXPECT_EQ(stream->GetChar(), 0);
  TkwStream::Release(stream);  // LeakSanitizer reports the stream if this did not free it
  TkwStream::Release(nullptr);
}

}  // namespace
}  // namespace kw
