#include "kwvStream.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "kwvStreamExceptions.h"

namespace kw {

namespace {

// Counts come from callers that often pass a /Length from the file; the buffer grows with the bytes that
// actually arrive, so a lying count costs no memory.
constexpr std::size_t kMaxInitialBuffer = std::size_t{1} << 20;
constexpr std::size_t kCopyGrowth = 100;

}  // namespace

TkwStream::~TkwStream() {
  // Deleting a stream that others still hold is a bug in the holder.
  assert(FRef <= 1);
}

void TkwStream::Release(TkwStream* stream) noexcept {
  if (stream != nullptr && stream->DecRef() <= 0) delete stream;
}

std::size_t TkwStream::Read(std::string& buffer, std::size_t count) {
  if (count > buffer.size()) throw kiln::ExInvalidBuffer(static_cast<std::uint64_t>(buffer.size()));
  TBytes temp;
  std::size_t done = 0;
  try {
    temp.resize(std::min(count, kMaxInitialBuffer));
    done = Read(temp, count);
  } catch (const std::bad_alloc&) {
    throw kiln::ExOutofMemory();
  }
  temp.resize(count < temp.size() ? temp.size() : count);
  std::copy_n(temp.begin(), count, buffer.begin());
  return done;
}

std::size_t TkwStream::Read(TkwStream& outStream, std::size_t count) {
  TBytes temp;
  std::size_t done = 0;
  try {
    temp.resize(std::min(count, kMaxInitialBuffer));
    done = Read(temp, count);
  } catch (const std::bad_alloc&) {
    throw kiln::ExOutofMemory();
  }
  outStream.Write(temp, done);
  return done;
}

std::size_t TkwStream::Read(TBytes& buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const int c = GetChar();
    if (c < 0) break;
    if (done < buffer.size())
      buffer[done] = static_cast<std::uint8_t>(c);
    else
      buffer.push_back(static_cast<std::uint8_t>(c));
    ++done;
  }
  return done;
}

std::size_t TkwStream::Write(std::string_view buffer) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
  return Write(std::span<const std::uint8_t>(bytes, buffer.size()), buffer.size());
}

std::size_t TkwStream::Write(std::uint8_t) { return 0; }

std::size_t TkwStream::Write(TkwStream&, std::size_t) { return 0; }

Stream* TkwStream::GetTStream() { return nullptr; }

void TkwStream::Close() {}

void TkwStream::ReadLine(TBytes& buffer, int count) {
  if (LookChar() < 0) return;
  std::size_t index = 0;
  for (int i = 0; i < count; ++i) {
    const int c = GetChar();
    if (c < 0 || c == '\n') break;
    if (c == '\r' && LookChar() == '\n') break;
    if (index < buffer.size())
      buffer[index] = static_cast<std::uint8_t>(c);
    else
      buffer.push_back(static_cast<std::uint8_t>(c));
    ++index;
  }
}

int TkwStream::ReadRawChar() { return -1; }

std::size_t TkwStream::CopyFrom(TkwStream& stream, std::size_t count) {
  TBytes buffer;
  try {
    std::size_t first = count;
    if (first == 0) {
      Stream* platform = stream.GetTStream();
      first = platform != nullptr ? static_cast<std::size_t>(std::max<std::int64_t>(platform->GetSize(), 0)) : 0;
    }
    buffer.reserve(std::max(std::min(first, kMaxInitialBuffer), kCopyGrowth));
    for (int c = stream.GetChar(); c >= 0; c = stream.GetChar()) {
      if (buffer.size() == buffer.capacity()) buffer.reserve(buffer.capacity() + std::max(kCopyGrowth, buffer.capacity() / 2));
      buffer.push_back(static_cast<std::uint8_t>(c));
    }
  } catch (const std::bad_alloc&) {
    throw kiln::ExOutofMemory();
  }
  return Write(buffer, buffer.size());
}

}  // namespace kw
