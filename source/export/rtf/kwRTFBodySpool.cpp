/*
 * Keeps appended text in order, first as strings in memory and, once their total passes the limit,
 * in a temporary file. Append either writes to the open file or lets Keep store the text and Spill
 * move everything out; a failed write brings the file's text back through TakeBack. WriteTo then
 * hands out the file's bytes before the pieces in memory. An FHandle of 0 or more means that the
 * file is in use, and FFileSize counts only its completely written texts.
 */
#include "kwRTFBodySpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <system_error>

#include "Exceptions.h"

namespace kw::rtf {

namespace {

constexpr std::size_t kPiece = std::size_t(1) << 18;
// What WriteTo reads from the file at a time.
constexpr std::size_t kReadBlock = std::size_t(1) << 20;

// Loops because write may take only part of the bytes; a call interrupted by a signal is repeated.
// On false, some bytes may already be in the file.
bool WriteAll(int handle, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(handle, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Reads count bytes at offset into buffer; false on an error or a file shorter than that.
bool ReadAt(int handle, char* buffer, std::size_t count, std::size_t offset) noexcept {
  while (count > 0) {
    // pread leaves the file position alone, so text appended after a WriteTo still lands at the
    // file's end.
    const ssize_t got = ::pread(handle, buffer, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    count -= static_cast<std::size_t>(got);
    offset += static_cast<std::size_t>(got);
  }
  return true;
}

// A new file without a name in the temporary folder, -1 when none can be made.
int OpenTemporaryFile() noexcept try {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return -1;
  const std::string name = folder.string();
  int handle = ::open(name.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (handle >= 0) return handle;
  // File systems without unnamed files: a named one, removed at once.
  std::string pattern = (folder / "kw_rtf_body_XXXXXX").string();
  handle = ::mkostemp(pattern.data(), O_CLOEXEC);
  // The file's storage lasts until the handle is closed, so removing the name here leaves no file
  // behind.
  if (handle >= 0) ::unlink(pattern.c_str());
  return handle;
} catch (const std::exception&) {
  return -1;
}

}  // namespace

TkwRTFBodySpool::~TkwRTFBodySpool() { CloseFile(); }

void TkwRTFBodySpool::CloseFile() noexcept {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
  FFileSize = 0;
}

void TkwRTFBodySpool::Append(std::string text) {
  if (text.empty()) return;
  FSize += text.size();
  if (FHandle >= 0) {
    if (WriteAll(FHandle, text)) {
      // Counted only after the whole text is written, so TakeBack never reads the part that a
      // failed write left behind.
      FFileSize += text.size();
      return;
    }
    // A full disk: the rest of the document stays in memory.
    TakeBack();
    // With the largest possible limit, Append does not try to spill again.
    FMemoryLimit = std::numeric_limits<std::size_t>::max();
  }
  Keep(std::move(text));
  if (FMemorySize > FMemoryLimit && !Spill()) FMemoryLimit = std::numeric_limits<std::size_t>::max();
}

void TkwRTFBodySpool::Keep(std::string text) {
  FMemorySize += text.size();
  if (text.size() >= kPiece) {
    text.shrink_to_fit();
    FPieces.push_back(std::move(text));
    return;
  }
  // Small texts share a piece reserved at full size, so appending to it does not reallocate. With
  // 262,000 bytes held, a text of 200 exceeds 262,144 and starts a new piece.
  if (FPieces.empty() || FPieces.back().size() + text.size() > kPiece) {
    FPieces.emplace_back();
    FPieces.back().reserve(kPiece);
  }
  FPieces.back() += text;
}

bool TkwRTFBodySpool::Spill() noexcept {
  FHandle = OpenTemporaryFile();
  if (FHandle < 0) return false;
  for (const std::string& piece : FPieces) {
    if (!WriteAll(FHandle, piece)) {
      CloseFile();
      return false;
    }
  }
  // The pieces are dropped only after all of them are written; an earlier failure leaves them and
  // FMemorySize untouched.
  FFileSize = FMemorySize;
  FPieces.clear();
  FPieces.shrink_to_fit();
  FMemorySize = 0;
  return true;
}

void TkwRTFBodySpool::TakeBack() {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < FFileSize; at += kPiece) {
    std::string piece(std::min(kPiece, FFileSize - at), '\0');
    if (!ReadAt(FHandle, piece.data(), piece.size(), at)) {
      CloseFile();
      FLost = true;
      throw EReadError();
    }
    pieces.push_back(std::move(piece));
  }
  CloseFile();
  // What came after the spill stays after it.
  for (std::string& piece : FPieces) pieces.push_back(std::move(piece));
  FPieces = std::move(pieces);
  FMemorySize = 0;
  for (const std::string& piece : FPieces) FMemorySize += piece.size();
}

void TkwRTFBodySpool::WriteTo(const std::function<void(std::string_view)>& write) const {
  if (FLost) throw EReadError();
  if (FHandle >= 0) {
    std::string block(std::min(kReadBlock, FFileSize), '\0');
    // A file of 2.5 MiB is handed over as blocks of 1, 1 and 0.5 MiB.
    for (std::size_t at = 0; at < FFileSize; at += block.size()) {
      const std::size_t count = std::min(block.size(), FFileSize - at);
      if (!ReadAt(FHandle, block.data(), count, at)) throw EReadError();
      write(std::string_view(block.data(), count));
    }
  }
  for (const std::string& piece : FPieces) write(piece);
}

}  // namespace kw::rtf
