#include "ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <string>

namespace kw {
namespace {

struct ZipFileCloser {
  void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Deflate cannot expand data by more than about 1032 to 1; used only to bound the up-front reservation.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

}  // namespace

ZipArchive::ZipArchive(std::vector<std::uint8_t> bytes, ZipLimits limits)
    : FBytes(std::move(bytes)), FLimits(limits) {
  // The zip library takes empty input for a new, empty archive.
  if (FBytes.empty()) throw EZipError(kMsgZipNotArchive);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(FBytes.data(), FBytes.size(), 0, &error);
  if (source != nullptr) {
    FArchive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (FArchive == nullptr) zip_source_free(source);
  }
  zip_error_fini(&error);
  if (FArchive == nullptr) throw EZipError(kMsgZipNotArchive);
}

ZipArchive::~ZipArchive() { zip_discard(FArchive); }

std::int64_t ZipArchive::Locate(std::string_view name) const {
  // A name with a NUL (a decoded "%00") cannot match any entry and must not be cut short.
  if (name.empty() || name.find('\0') != std::string_view::npos) return -1;
  return zip_name_locate(FArchive, std::string(name).c_str(), ZIP_FL_NOCASE);
}

bool ZipArchive::HasEntry(std::string_view name) const { return Locate(name) >= 0; }

bool ZipArchive::Extract(std::string_view name, std::vector<std::uint8_t>& out) {
  out.clear();
  const std::int64_t index = Locate(name);
  if (index < 0) return false;

  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(FArchive, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
      (stat.valid & ZIP_STAT_SIZE) && (stat.valid & ZIP_STAT_COMP_SIZE)) {
    const std::uint64_t plausible = std::min<std::uint64_t>(stat.comp_size, FLimits.MaxEntrySize) * kMaxDeflateRatio;
    out.reserve(static_cast<std::size_t>(std::min({stat.size, plausible, FLimits.MaxEntrySize})));
  }

  const ZipFilePtr file(zip_fopen_index(FArchive, static_cast<zip_uint64_t>(index), 0));
  if (!file) throw EZipError(kMsgZipDamagedEntry);
  std::uint8_t chunk[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
    if (n < 0) {
      out.clear();
      throw EZipError(kMsgZipDamagedEntry);
    }
    if (n == 0) break;
    const auto count = static_cast<std::uint64_t>(n);
    FInflatedTotal += count;
    if (count > FLimits.MaxEntrySize - out.size()) {
      out = {};
      throw EZipLimitError(kMsgZipEntryTooLarge);
    }
    if (FInflatedTotal > FLimits.MaxTotalSize) {
      out = {};
      throw EZipLimitError(kMsgZipArchiveTooLarge);
    }
    out.insert(out.end(), chunk, chunk + count);
  }
  return true;
}

}  // namespace kw
