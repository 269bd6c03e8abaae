#pragma once

// The body of an RTF document being written: encoded text appended in order, held in memory up to a limit
// and beyond it in an unnamed temporary file, so that a long document costs disk space rather than memory.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kw::rtf {

// Past MemoryLimit bytes the text held so far moves to a temporary file without a name in the system's
// temporary folder (TMPDIR), removed by the system when the spool goes; later text is written there. A file
// that cannot be made or written is no error: the text stays in memory, as does what the file held. Not
// thread-safe.
class TkwRTFBodySpool {
 public:
  static constexpr std::size_t kDefaultMemoryLimit = std::size_t(1) << 20;

  explicit TkwRTFBodySpool(std::size_t memoryLimit = kDefaultMemoryLimit) noexcept : FMemoryLimit(memoryLimit) {}
  TkwRTFBodySpool(const TkwRTFBodySpool&) = delete;
  TkwRTFBodySpool& operator=(const TkwRTFBodySpool&) = delete;
  ~TkwRTFBodySpool();

  void Append(std::string text);
  // Hands the text over in order, in pieces. Raises EReadError when the temporary file cannot be read back
  // (now or when a failed write had it read back into memory).
  void WriteTo(const std::function<void(std::string_view)>& write) const;

  std::size_t GetSize() const noexcept { return FSize; }
  bool GetIsInFile() const noexcept { return FHandle >= 0; }

 private:
  void Keep(std::string text);
  // Moves the text in memory to a new temporary file; false (all kept in memory) when that fails.
  bool Spill() noexcept;
  // Reads the file's text back into memory and closes the file. Raises EReadError.
  void TakeBack();
  void CloseFile() noexcept;

  std::size_t FMemoryLimit;
  std::size_t FSize = 0;
  // In memory: pieces of up to kPiece bytes (a longer text is a piece of its own), so growing never copies
  // what is held.
  std::vector<std::string> FPieces;
  std::size_t FMemorySize = 0;
  int FHandle = -1;
  std::size_t FFileSize = 0;
  // The file could not be read back: the text is incomplete.
  bool FLost = false;
};

}  // namespace kw::rtf
