#include "kwvMemoryStream.h"

#include <algorithm>

namespace kw {

TkwMemoryStream::TkwMemoryStream(MemoryStream* memStream, std::int64_t start, std::int64_t length, bool limited,
                                 bool isOwned)
    : FMemStream(memStream),
      FOwnedStream(isOwned ? memStream : nullptr),
      FStart(ClampedAdd(start, 0)),
      FLength(ClampedAdd(FStart, std::max<std::int64_t>(length, 0)) - FStart),
      FLimited(limited) {
  FMemStream->SetPosition(FStart);
}

TkwMemoryStream::TkwMemoryStream(std::unique_ptr<MemoryStream> memStream, std::int64_t start, std::int64_t length,
                                 bool limited)
    : TkwMemoryStream(memStream.get(), start, length, limited, false) {
  FOwnedStream = std::move(memStream);
}

TkwMemoryStream::~TkwMemoryStream() { Close(); }

std::size_t TkwMemoryStream::Write(std::span<const std::uint8_t> buffer, std::size_t count) {
  return FMemStream->Write(buffer.data(), std::min(count, buffer.size()));
}

std::size_t TkwMemoryStream::Write(std::uint8_t byte) { return FMemStream->Write(&byte, 1); }

int TkwMemoryStream::GetChar() {
  if (FLimited && FMemStream->GetPosition() >= FStart + FLength) return -1;
  std::uint8_t byte = 0;
  return FMemStream->Read(&byte, 1) == 1 ? byte : -1;
}

int TkwMemoryStream::LookChar() {
  const int c = GetChar();
  if (c >= 0) FMemStream->Seek(-1, SeekOrigin::Current);
  return c;
}

std::int64_t TkwMemoryStream::GetPosition() { return FMemStream->GetPosition(); }

std::int64_t TkwMemoryStream::GetSize() { return FMemStream->GetSize(); }

void TkwMemoryStream::Reset() {
  FSavedPos = FMemStream->GetPosition();
  FMemStream->SetPosition(FStart);
  FisSaved = true;
}

void TkwMemoryStream::SetPosition(std::int64_t position, SeekOrigin direction) {
  // An offset taken from a damaged file must not throw from the platform stream.
  const std::int64_t base = direction == SeekOrigin::Begin     ? 0
                            : direction == SeekOrigin::Current ? FMemStream->GetPosition()
                                                               : FMemStream->GetSize();
  FMemStream->SetPosition(ClampedAdd(base, position));
}

void TkwMemoryStream::Close() {
  if (!FisSaved) return;
  FMemStream->SetPosition(FStart);
  FisSaved = false;
}

TkwStream* TkwMemoryStream::MakeSubStream(std::int64_t start, std::int64_t length, bool limited) {
  return new TkwMemoryStream(FMemStream, start, length, limited, false);
}

void TkwMemoryStream::MoveStart(std::int64_t delta) {
  FStart = ClampedAdd(FStart, delta);
  FLength = ClampedAdd(FStart, FLength) - FStart;
  FMemStream->SetPosition(FStart);
}

}  // namespace kw
