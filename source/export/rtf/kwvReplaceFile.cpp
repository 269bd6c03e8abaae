#include "kwvReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "WriteThroughStream.h"
#include "kwExceptions.h"

namespace kw {

namespace {

std::string Reason(int error) { return std::generic_category().message(error); }

}  // namespace

TkwReplacementFile::TkwReplacementFile(const std::string& fileName) : FFileName(fileName), FTarget(fileName) {
  if (fileName.empty()) throw EFCreateError(fileName, Reason(ENOENT));
  if (IsSpecialFile(fileName)) {
    FHandle = OpenWriteThrough(fileName);
    if (FHandle < 0) throw EFCreateError(fileName, Reason(errno));
    FWriteThrough = true;
    return;
  }
  struct stat info {};
  if (::lstat(FTarget.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = ::realpath(FTarget.c_str(), nullptr)) {
      FTarget = resolved;
      std::free(resolved);
    }
  }
  const bool exists = ::stat(FTarget.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) throw EFCreateError(fileName, Reason(EISDIR));
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = FTarget.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : FTarget.substr(0, std::max<std::size_t>(slash, 1));
  // A short stem keeps the temporary name within the file-name limit of the folder.
  const std::string stem = FTarget.substr(slash == std::string::npos ? 0 : slash + 1, 64);
  int error = 0;
  for (int attempt = 0; attempt < 100 && FHandle < 0; ++attempt) {
    std::string temporary = folder + "/." + stem + "." + std::to_string(::getpid()) + "." +
                            std::to_string(counter.fetch_add(1)) + ".tmp";
    FHandle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (FHandle >= 0) {
      FTemporary = std::move(temporary);
      break;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  if (FHandle < 0) throw EFCreateError(fileName, Reason(error));
  if (exists) static_cast<void>(::fchmod(FHandle, info.st_mode & 07777));
}

TkwReplacementFile::~TkwReplacementFile() {
  if (FHandle >= 0) ::close(FHandle);
  if (!FTemporary.empty()) ::unlink(FTemporary.c_str());
}

void TkwReplacementFile::Write(std::string_view bytes) {
  if (FHandle < 0) throw EWriteError();
  while (!bytes.empty()) {
    const ssize_t written = ::write(FHandle, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw EWriteError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TkwReplacementFile::Commit() {
  if (FHandle < 0) throw EWriteError();
  // A pipe or terminal takes no fsync; what was written is already on its way.
  if (!FWriteThrough && ::fsync(FHandle) != 0) throw EWriteError();
  const int closed = ::close(FHandle);
  FHandle = -1;
  if (closed != 0) throw EWriteError();
  if (FWriteThrough) return;
  if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) throw EFCreateError(FFileName, Reason(errno));
  FTemporary.clear();
}

void ReplaceFile(const std::string& fileName, std::string_view bytes) {
  TkwReplacementFile file(fileName);
  file.Write(bytes);
  file.Commit();
}

}  // namespace kw
