#include "WriteThroughStream.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Exceptions.h"
#include "FileHandles.h"

namespace kw {

bool IsSpecialFile(const std::string& fileName) {
  struct stat info {};
  return ::stat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

int OpenWriteThrough(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) return -1;
  if (!S_ISSOCK(info.st_mode)) return ::open(fileName.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fileName.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, fileName.data(), fileName.size());
  const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (handle < 0) return -1;
  if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(handle);
    errno = error;
    return -1;
  }
  return handle;
}

WriteThroughStream::WriteThroughStream(const std::string& fileName) : FHandle(OpenWriteThrough(fileName)) {
  if (FHandle < 0) throw EFCreateError(fileName, std::strerror(errno));
}

WriteThroughStream::~WriteThroughStream() {
  if (FHandle >= 0) ::close(FHandle);
}

std::size_t WriteThroughStream::Read(void*, std::size_t) { return 0; }

std::size_t WriteThroughStream::Write(const void* buffer, std::size_t count) {
  const std::size_t done = WriteToHandle(FHandle, buffer, count);
  FWritten += static_cast<std::int64_t>(done);
  return done;
}

std::int64_t WriteThroughStream::Seek(std::int64_t offset, SeekOrigin origin) {
  // The writer asks where it stands and for the end; both are what was written.
  const bool here = origin == SeekOrigin::Begin ? offset == FWritten : offset == 0;
  if (!here) throw EStreamError(kMsgStreamSeek);
  return FWritten;
}

}  // namespace kw
