#include "kwvFileStream.h"

#include <algorithm>

namespace kw {

TkwFileStream::TkwFileStream(Stream* fileStream, std::int64_t start, std::int64_t length, bool limited)
    : FFile(fileStream),
      FStart(ClampedAdd(start, 0)),
      FLength(ClampedAdd(FStart, std::max<std::int64_t>(length, 0)) - FStart),
      FLimited(limited),
      FPosition(FStart),
      FAbsPos(FStart) {
  FFile->SetPosition(FStart);
}

TkwFileStream::~TkwFileStream() { Close(); }

bool TkwFileStream::FillBuffer() {
  std::size_t amount = kBufferSize;
  if (FLimited) {
    const std::int64_t end = FStart + FLength;
    if (end <= FAbsPos || end <= GetPosition()) return false;
    amount = static_cast<std::size_t>(std::min<std::int64_t>(end - FAbsPos, kBufferSize));
  }
  FFile->SetPosition(FAbsPos);
  const std::size_t got = FFile->Read(FBuffer.data(), amount);
  FPosition += static_cast<std::int64_t>(FBufferIndex);
  FAbsPos += static_cast<std::int64_t>(got);
  FBufferIndex = 0;
  FBufferCount = got;
  return got > 0;
}

void TkwFileStream::EmptyBuffer(std::int64_t position) {
  FBufferIndex = 0;
  FBufferCount = 0;
  FPosition = position;
  FAbsPos = position;
}

int TkwFileStream::GetChar() {
  if (FBufferIndex >= FBufferCount && !FillBuffer()) return -1;
  return FBuffer[FBufferIndex++];
}

int TkwFileStream::LookChar() {
  if (FBufferIndex >= FBufferCount && !FillBuffer()) return -1;
  return FBuffer[FBufferIndex];
}

std::size_t TkwFileStream::Write(std::span<const std::uint8_t> buffer, std::size_t count) {
  return FFile->Write(buffer.data(), std::min(count, buffer.size()));
}

std::size_t TkwFileStream::Write(std::uint8_t byte) { return FFile->Write(&byte, 1); }

std::int64_t TkwFileStream::GetSize() { return FFile->GetSize(); }

void TkwFileStream::Reset() {
  FSavedPos = FFile->GetPosition();
  FFile->SetPosition(FStart);
  EmptyBuffer(FStart);
  FIsSaved = true;
}

void TkwFileStream::SetPosition(std::int64_t position, SeekOrigin direction) {
  const std::int64_t base = direction == SeekOrigin::Begin     ? 0
                            : direction == SeekOrigin::Current ? GetPosition()
                                                               : FFile->GetSize();
  const std::int64_t target = ClampedAdd(base, position);
  FFile->SetPosition(target);
  EmptyBuffer(target);
}

void TkwFileStream::Close() {
  if (!FIsSaved) return;
  FFile->SetPosition(FStart);
  FIsSaved = false;
}

TkwStream* TkwFileStream::MakeSubStream(std::int64_t start, std::int64_t length, bool limited) {
  return new TkwFileStream(FFile, start, length, limited);
}

void TkwFileStream::MoveStart(std::int64_t delta) {
  FStart = ClampedAdd(FStart, delta);
  FLength = ClampedAdd(FStart, FLength) - FStart;
  EmptyBuffer(FStart);
}

}  // namespace kw
