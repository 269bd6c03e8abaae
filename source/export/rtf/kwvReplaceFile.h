#pragma once

// Replacing a file as a whole, so that a failure on the way leaves the old file as it was.

#include <string>
#include <string_view>

namespace kw {

// A new file beside the target (same folder, hidden name) that Commit renames over the target. Until then
// the target is untouched; a replacement that is not committed is removed when the object goes. A link is
// followed: the file it names is replaced and the link stays. The new file keeps the old one's permissions;
// a new name gets those the process's mask allows. A pipe, device or socket (IsSpecialFile) is written
// straight into instead, with no new file and no rename. Not thread-safe.
class TkwReplacementFile {
 public:
  // Raises EFCreateError, reported under fileName, for an empty name, a folder, or a folder that takes no
  // new file.
  explicit TkwReplacementFile(const std::string& fileName);
  TkwReplacementFile(const TkwReplacementFile&) = delete;
  TkwReplacementFile& operator=(const TkwReplacementFile&) = delete;
  ~TkwReplacementFile();

  // Raises EWriteError.
  void Write(std::string_view bytes);
  // Flushes, closes and renames over the target; raises EWriteError or EFCreateError.
  void Commit();

  // The temporary file's path; empty once committed, and for a special file.
  const std::string& GetTemporaryPath() const noexcept { return FTemporary; }

 private:
  std::string FFileName;
  std::string FTarget;
  std::string FTemporary;
  int FHandle = -1;
  bool FWriteThrough = false;
};

// The file at fileName replaced by bytes through a TkwReplacementFile.
void ReplaceFile(const std::string& fileName, std::string_view bytes);

}  // namespace kw
