#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Exceptions.h"

struct zip;

namespace kw {

inline constexpr const char* kMsgZipNotArchive = "Not a zip archive";
inline constexpr const char* kMsgZipDamagedEntry = "Damaged or unreadable zip archive entry";
inline constexpr const char* kMsgZipEntryTooLarge = "Zip archive entry inflates to more than 256 MiB";
inline constexpr const char* kMsgZipArchiveTooLarge = "Zip archive inflates to more than 1 GiB";

// A zip archive that cannot be opened, or an entry that cannot be inflated.
KW_DECLARE_EXCEPTION(EZipError, Exception, kMsgZipNotArchive);
// Inflating went past one of the archive's size limits.
KW_DECLARE_EXCEPTION(EZipLimitError, EZipError, kMsgZipEntryTooLarge);

// Bounds on inflated bytes, counted while inflating (sizes in the archive's headers are not trusted).
struct ZipLimits {
  std::uint64_t MaxEntrySize = std::uint64_t{256} << 20;
  std::uint64_t MaxTotalSize = std::uint64_t{1} << 30;  // over every extraction from one archive
};

// Read-only zip archive held in memory. Entry names are looked up without regard to ASCII case.
// Owns its bytes; not thread-safe (one archive serves one document). Raises EZipError when the bytes are not
// a zip archive, and from Extract as documented there.
class ZipArchive {
 public:
  explicit ZipArchive(std::vector<std::uint8_t> bytes, ZipLimits limits = {});
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();

  bool HasEntry(std::string_view name) const;
  // Inflates the entry into `out` (replacing its contents); false, with `out` empty, when there is no such
  // entry. Raises EZipLimitError past a limit and EZipError for a damaged, encrypted or unsupported entry.
  bool Extract(std::string_view name, std::vector<std::uint8_t>& out);

  std::uint64_t GetInflatedTotal() const noexcept { return FInflatedTotal; }

 private:
  std::int64_t Locate(std::string_view name) const;

  std::vector<std::uint8_t> FBytes;  // the archive reads from this buffer
  ZipLimits FLimits;
  zip* FArchive = nullptr;
  std::uint64_t FInflatedTotal = 0;
};

}  // namespace kw
