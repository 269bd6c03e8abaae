// The compound file (structured storage) container: the byte reader and the root storage's streams.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Streams.h"
#include "Strings.h"

namespace kw::readers {

enum class TkwSeekOrigin : std::uint8_t { soBegin, soCurrent, soEnd };

// A cursor over its own copy of a stream's bytes: little-endian unsigned integers, byte strings and byte
// blocks. Every read that would pass the end of the data (or start before it) raises ExInvalidBuffer with
// the position of the read and moves nothing. Not thread-safe: one reader serves one load.
class TkwBinaryReader {
 public:
  // Copies the whole stream, read from its start whatever its position.
  explicit TkwBinaryReader(Stream& stream);
  explicit TkwBinaryReader(std::span<const std::uint8_t> buffer);
  explicit TkwBinaryReader(std::vector<std::uint8_t>&& buffer);
  TkwBinaryReader(const TkwBinaryReader&) = delete;
  TkwBinaryReader& operator=(const TkwBinaryReader&) = delete;

  // Positions may be set past the end; only reads check them. A position below 0 raises ExInvalidBuffer.
  void Seek(std::int64_t value, TkwSeekOrigin seekOrigin);
  // The unsigned little-endian integer of the next `size` bytes (0 to 8).
  std::int64_t GetDecimalValue(std::int64_t size);
  // The next `size` bytes, each non-zero byte one character of that code, zero bytes left out.
  UnicodeString GetStringValue(std::int64_t size);
  // Copies the next `length` bytes to the start of `buffer`, which must hold them.
  void CopyBytes(std::span<std::uint8_t> buffer, std::int64_t length);

  std::int64_t GetLength() const noexcept { return FLength; }
  // True when [offset, offset + length) lies inside the data.
  bool Holds(std::int64_t offset, std::int64_t length) const noexcept {
    return offset >= 0 && length >= 0 && offset <= FLength && length <= FLength - offset;
  }
  std::int64_t GetOffset() const noexcept { return FOffset; }
  std::span<const std::uint8_t> GetBuffer() const noexcept { return FBuffer; }

 private:
  // The next `count` bytes, after checking that they lie inside the data; the position is not moved.
  std::span<const std::uint8_t> Peek(std::int64_t count) const;

  std::vector<std::uint8_t> FBuffer;
  std::int64_t FLength = 0;
  std::int64_t FOffset = 0;
};

// One stream kept from the root storage of a compound file.
class TkwDirectoryEntries {
 public:
  TkwDirectoryEntries(UnicodeString directoryName, std::int64_t startSector, std::int64_t length)
      : FDirectoryname(std::move(directoryName)), FStartSector(startSector), FLength(length) {}

  const UnicodeString& GetDirectoryname() const noexcept { return FDirectoryname; }
  std::int64_t GetStartSector() const noexcept { return FStartSector; }
  std::int64_t GetLength() const noexcept { return FLength; }

 private:
  UnicodeString FDirectoryname;
  std::int64_t FStartSector;
  std::int64_t FLength;
};

// The container of a compound file: header, sector tables, directory and mini stream, read once on
// construction. Bytes that are no compound file raise EDOCXExceptions("not a Word document"); damaged tables
// end chains early, never read outside the data. Keeps a reference to the reader.
class TkwCompoundFile {
 public:
  explicit TkwCompoundFile(TkwBinaryReader& reader);
  TkwCompoundFile(const TkwCompoundFile&) = delete;
  TkwCompoundFile& operator=(const TkwCompoundFile&) = delete;
  ~TkwCompoundFile();

  // The streams directly in the root storage, in directory order.
  const std::vector<TkwDirectoryEntries>& GetRootStreams() const noexcept { return FRootStreams; }
  // The stream of that name, compared without regard to case; an exact match wins.
  const TkwDirectoryEntries* FindStream(std::u16string_view name) const;
  // Some damaged files lose the directory tree's link to a stream while its entry is still there: looks for
  // the name, as UTF-16 and in any case, at every 16th byte of the file.
  std::optional<TkwDirectoryEntries> ScanForEntry(std::u16string_view name) const;

  // The stream's bytes: from the mini stream when it is smaller than the cutoff, else from the file; cut to
  // its length when the chain is longer.
  std::vector<std::uint8_t> CopyStream(const TkwDirectoryEntries& entry) const;
  // Where the stream's first sector lies: in the file, or in the mini stream for small streams.
  std::int64_t StreamOffset(const TkwDirectoryEntries& entry) const;

  const std::vector<std::uint32_t>& GetFat() const noexcept { return FFat; }
  const std::vector<std::uint32_t>& GetMiniFat() const noexcept { return FMiniFat; }

 private:
  struct TRawEntry;

  void ReadHeader();
  void ReadFat();
  std::vector<TRawEntry> ReadDirectory();
  void ReadMiniFatAndStream(const TRawEntry& root);
  bool KeepsFullSizes() const noexcept { return FSectorShift != 9; }
  std::uint64_t SectorOffset(std::uint32_t sector) const { return (std::uint64_t{sector} + 1) << FSectorShift; }
  std::vector<std::uint8_t> ChainBytes(std::uint32_t start, std::uint8_t fill) const;
  void AppendFatSector(std::uint32_t sector);
  std::vector<std::uint32_t> FatSectorList(std::uint32_t fatSectorCount);

  TkwBinaryReader& FReader;
  std::span<const std::uint8_t> FData;
  std::vector<std::uint32_t> FFat;
  std::vector<std::uint32_t> FMiniFat;
  int FSectorShift = 9;
  int FMiniShift = 6;
  std::uint64_t FSectorSize = 512;
  std::uint64_t FSectorCount = 0;
  std::uint64_t FMiniCutoff = 4096;
  std::uint32_t FFirstDirectorySector = 0xFFFFFFFF;
  std::uint32_t FFirstMiniFatSector = 0xFFFFFFFF;
  std::vector<std::uint8_t> FMiniStream;
  std::vector<TkwDirectoryEntries> FRootStreams;
};

}  // namespace kw::readers
