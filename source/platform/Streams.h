#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kw {

enum class SeekOrigin { Begin, Current, End };

// Byte stream with 64-bit positions. Read and Write answer how many bytes moved (a short count at the
// end is not an error); ReadBuffer and WriteBuffer raise EReadError/EWriteError when not all bytes move.
// Seeking before the start raises EStreamError; seeking past the end is allowed (reads there give 0 bytes).
// Not thread-safe.
class Stream {
 public:
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  virtual ~Stream() = default;

  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual std::int64_t GetSize();
  virtual void SetSize(std::int64_t size);

  std::int64_t GetPosition() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }

  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  void WriteBytes(std::span<const std::uint8_t> bytes) { WriteBuffer(bytes.data(), bytes.size()); }
  void WriteString(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
  // The bytes from the position to the end.
  std::vector<std::uint8_t> ReadRemaining();

  // Copies `count` bytes from the source's position; count 0 copies the whole source from its start.
  // Raises EReadError when the source runs out first. Answers the number of bytes copied.
  std::int64_t CopyFrom(Stream& source, std::int64_t count);
};

// Growable in-memory stream.
class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : FData(std::move(bytes)) {}
  explicit MemoryStream(std::span<const std::uint8_t> bytes) : FData(bytes.begin(), bytes.end()) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t GetSize() override { return static_cast<std::int64_t>(FData.size()); }
  void SetSize(std::int64_t size) override;

  void Clear();
  const std::uint8_t* GetMemory() const noexcept { return FData.data(); }
  std::span<const std::uint8_t> GetBytes() const noexcept { return FData; }
  std::vector<std::uint8_t>& GetData() noexcept { return FData; }
  // Takes the contents away, leaving an empty stream.
  std::vector<std::uint8_t> TakeData() noexcept;

  void LoadFromStream(Stream& source);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(Stream& target) const;
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<std::uint8_t> FData;
  std::int64_t FPosition = 0;
};

enum class FileMode {
  OpenRead,       // existing file, read only
  OpenReadWrite,  // existing file, read and write
  Create,         // new or truncated file, read and write
};

// Stream over a file. Opening failures raise EFOpenError or EFCreateError with the system's reason.
class FileStream : public Stream {
 public:
  FileStream(const std::string& fileName, FileMode mode);
  ~FileStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t GetSize() override;
  void SetSize(std::int64_t size) override;

  const std::string& GetFileName() const noexcept { return FFileName; }

 private:
  std::string FFileName;
  int FHandle = -1;
};

// A window [offset, offset + length) onto another stream, with a position of its own. Several windows can
// share one base stream: each seeks the base before every transfer. The base is not owned unless handed
// over; it must outlive the window otherwise.
class WindowStream : public Stream {
 public:
  WindowStream(Stream& base, std::int64_t offset, std::int64_t length);
  WindowStream(std::unique_ptr<Stream> base, std::int64_t offset, std::int64_t length);

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t GetSize() override { return FLength; }

 private:
  std::unique_ptr<Stream> FOwned;
  Stream& FBase;
  std::int64_t FOffset;
  std::int64_t FLength;
  std::int64_t FPosition = 0;
};

// Whole-file helpers.
bool FileExists(const std::string& fileName);
std::vector<std::uint8_t> ReadFileBytes(const std::string& fileName);
void WriteFileBytes(const std::string& fileName, std::span<const std::uint8_t> bytes);

}  // namespace kw
