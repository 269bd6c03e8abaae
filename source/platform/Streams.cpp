#include "Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "Exceptions.h"
#include "FileHandles.h"

namespace kw {
namespace {

std::int64_t ResolveSeek(std::int64_t offset, SeekOrigin origin, std::int64_t position, std::int64_t size) {
  std::int64_t base = 0;
  switch (origin) {
    case SeekOrigin::Begin: base = 0; break;
    case SeekOrigin::Current: base = position; break;
    case SeekOrigin::End: base = size; break;
  }
  if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0)
    throw EStreamError(kMsgStreamSeek);
  return base + offset;
}

std::string SystemReason() { return std::strerror(errno); }

}  // namespace

std::int64_t Stream::GetSize() {
  const std::int64_t position = GetPosition();
  const std::int64_t size = Seek(0, SeekOrigin::End);
  Seek(position, SeekOrigin::Begin);
  return size;
}

void Stream::SetSize(std::int64_t) { throw EStreamError(kMsgStreamWrite); }

void Stream::ReadBuffer(void* buffer, std::size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void Stream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

std::vector<std::uint8_t> Stream::ReadRemaining() {
  std::vector<std::uint8_t> out;
  const std::int64_t size = GetSize();
  const std::int64_t position = GetPosition();
  if (size > position) out.reserve(static_cast<std::size_t>(size - position));
  std::uint8_t chunk[65536];
  for (;;) {
    const std::size_t n = Read(chunk, sizeof chunk);
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

std::int64_t Stream::CopyFrom(Stream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 20)));
  std::int64_t left = count;
  while (left > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size())));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

// MemoryStream

std::size_t MemoryStream::Read(void* buffer, std::size_t count) {
  const auto size = static_cast<std::int64_t>(FData.size());
  if (FPosition >= size || count == 0) return 0;
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - FPosition, static_cast<std::int64_t>(count)));
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += static_cast<std::int64_t>(n);
  return n;
}

std::size_t MemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  const std::int64_t end = FPosition + static_cast<std::int64_t>(count);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  if (FPosition == static_cast<std::int64_t>(FData.size())) {
    // Appending: no zero fill before the copy.
    FData.insert(FData.end(), bytes, bytes + count);
    FPosition = end;
    return count;
  }
  if (end > static_cast<std::int64_t>(FData.size())) FData.resize(static_cast<std::size_t>(end));
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition = end;
  return count;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  FPosition = ResolveSeek(offset, origin, FPosition, static_cast<std::int64_t>(FData.size()));
  return FPosition;
}

void MemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError(kMsgStreamSeek);
  FData.resize(static_cast<std::size_t>(size));
  if (FPosition > size) FPosition = size;
}

void MemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

std::vector<std::uint8_t> MemoryStream::TakeData() noexcept {
  std::vector<std::uint8_t> out = std::move(FData);
  FData.clear();
  FPosition = 0;
  return out;
}

void MemoryStream::LoadFromStream(Stream& source) {
  source.SetPosition(0);
  FData = source.ReadRemaining();
  FPosition = 0;
}

void MemoryStream::LoadFromFile(const std::string& fileName) {
  FData = ReadFileBytes(fileName);
  FPosition = 0;
}

void MemoryStream::SaveToStream(Stream& target) const { target.WriteBuffer(FData.data(), FData.size()); }

void MemoryStream::SaveToFile(const std::string& fileName) const { WriteFileBytes(fileName, FData); }

// FileStream

FileStream::FileStream(const std::string& fileName, FileMode mode) : FFileName(fileName) {
  switch (mode) {
    case FileMode::OpenRead: FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC); break;
    case FileMode::OpenReadWrite: FHandle = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC); break;
    case FileMode::Create: FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); break;
  }
  if (FHandle < 0) {
    if (mode == FileMode::Create) throw EFCreateError(fileName, SystemReason());
    throw EFOpenError(fileName, SystemReason());
  }
  struct stat info {};
  if (::fstat(FHandle, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    throw EFOpenError(fileName, "Is a directory");
  }
}

FileStream::~FileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

std::size_t FileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(FHandle, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t WriteToHandle(int handle, const void* buffer, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(handle, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) { return WriteToHandle(FHandle, buffer, count); }

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const std::int64_t current = ::lseek(FHandle, 0, SEEK_CUR);
  const std::int64_t target = ResolveSeek(offset, origin, current, origin == SeekOrigin::End ? GetSize() : 0);
  const off_t result = ::lseek(FHandle, static_cast<off_t>(target), SEEK_SET);
  if (result < 0) throw EStreamError(kMsgStreamSeek);
  return result;
}

std::int64_t FileStream::GetSize() {
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) throw EStreamError(kMsgStreamRead);
  return info.st_size;
}

void FileStream::SetSize(std::int64_t size) {
  if (size < 0 || ::ftruncate(FHandle, static_cast<off_t>(size)) != 0) throw EStreamError(kMsgStreamWrite);
  if (GetPosition() > size) SetPosition(size);
}

// WindowStream

WindowStream::WindowStream(Stream& base, std::int64_t offset, std::int64_t length)
    : FBase(base), FOffset(std::max<std::int64_t>(offset, 0)), FLength(std::max<std::int64_t>(length, 0)) {}

WindowStream::WindowStream(std::unique_ptr<Stream> base, std::int64_t offset, std::int64_t length)
    : FOwned(std::move(base)),
      FBase(*FOwned),
      FOffset(std::max<std::int64_t>(offset, 0)),
      FLength(std::max<std::int64_t>(length, 0)) {}

std::size_t WindowStream::Read(void* buffer, std::size_t count) {
  if (FPosition >= FLength || count == 0) return 0;
  const auto want = static_cast<std::size_t>(std::min<std::int64_t>(FLength - FPosition, static_cast<std::int64_t>(count)));
  FBase.Seek(FOffset + FPosition, SeekOrigin::Begin);
  const std::size_t n = FBase.Read(buffer, want);
  FPosition += static_cast<std::int64_t>(n);
  return n;
}

std::size_t WindowStream::Write(const void* buffer, std::size_t count) {
  if (FPosition >= FLength || count == 0) return 0;
  const auto want = static_cast<std::size_t>(std::min<std::int64_t>(FLength - FPosition, static_cast<std::int64_t>(count)));
  FBase.Seek(FOffset + FPosition, SeekOrigin::Begin);
  const std::size_t n = FBase.Write(buffer, want);
  FPosition += static_cast<std::int64_t>(n);
  return n;
}

std::int64_t WindowStream::Seek(std::int64_t offset, SeekOrigin origin) {
  FPosition = ResolveSeek(offset, origin, FPosition, FLength);
  return FPosition;
}

// Whole files

bool FileExists(const std::string& fileName) {
  struct stat info {};
  return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& fileName) {
  FileStream file(fileName, FileMode::OpenRead);
  return file.ReadRemaining();
}

void WriteFileBytes(const std::string& fileName, std::span<const std::uint8_t> bytes) {
  FileStream file(fileName, FileMode::Create);
  file.WriteBuffer(bytes.data(), bytes.size());
}

}  // namespace kw
