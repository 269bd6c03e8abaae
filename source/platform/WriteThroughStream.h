#pragma once
// Output straight into a pipe, a device or a socket, which a file renamed over it would take from its
// reader.

#include <cstdint>
#include <string>

#include "Streams.h"

namespace kw {

// True when fileName names, also through links, an existing file that is neither a regular file nor a
// folder: a pipe, a device, a socket.
bool IsSpecialFile(const std::string& fileName);

// A handle writing into such a file (a socket is connected to), or -1 with errno set. A pipe's opening
// waits for a reader.
[[nodiscard]] int OpenWriteThrough(const std::string& fileName);

// Such a file written in order through OpenWriteThrough. Its size is what was written so far; it seeks
// only to where it stands and reads nothing. Opening raises EFCreateError with the system's reason.
// Not thread-safe.
class WriteThroughStream : public Stream {
 public:
  explicit WriteThroughStream(const std::string& fileName);
  ~WriteThroughStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t GetSize() override { return FWritten; }

 private:
  int FHandle = -1;
  std::int64_t FWritten = 0;
};

}  // namespace kw
