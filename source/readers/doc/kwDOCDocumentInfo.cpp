// The document information of a Word 97-2003 file: the summary-information and document
// summary-information property sets of the compound file.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "CodePages.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "kwUtils.h"
#include "kwWordDOMDocument.h"
#include "kwvDOCParser.h"

namespace kw::readers {
namespace {

constexpr std::uint16_t kTypeCodePage = 2;  // a 2-byte integer
constexpr std::uint16_t kTypeString = 30;   // a byte string of the set's code page
constexpr std::uint16_t kTypeFileTime = 64;
constexpr std::uint32_t kCodePageId = 1;
constexpr int kCodePageUTF16 = 1200;
constexpr int kCodePageUTF8 = 65001;
constexpr int kCodePageAnsi = 1252;

using TSetter = void (TkwWordDocumentInfo::*)(UnicodeString);

struct TPropertyField {
  std::uint32_t Id;
  std::uint16_t Type;
  TSetter Setter;
};

// One property set: where it starts in its stream and its properties' offsets by id.
class TPropertySet {
 public:
  TPropertySet(std::span<const std::uint8_t> bytes, std::int64_t base) noexcept : FBytes(bytes), FBase(base) {}

  // Reads the id and offset pairs. False when the set claims more bytes than its stream has.
  bool ReadOffsets() {
    const auto length = static_cast<std::int64_t>(FBytes.size());
    if (!Has(FBase, 8)) return false;
    const std::int64_t size = U32(FBase);
    if (size > length) return false;
    // The pairs must lie inside the set and inside the stream, whatever the count claims.
    const std::int64_t room = std::min(size, length - FBase) - 8;
    const std::int64_t count = std::min<std::int64_t>(U32(FBase + 4), room > 0 ? room / 8 : 0);
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t at = FBase + 8 + i * 8;
      FOffsets.try_emplace(static_cast<std::uint32_t>(U32(at)), FBase + U32(at + 4));  // the first pair counts
    }
    const std::int64_t codePage = Value(kCodePageId, kTypeCodePage, 2);
    if (codePage >= 0) FCodePage = static_cast<int>(codePage);
    return true;
  }

  void Fill(std::span<const TPropertyField> fields, TkwWordDocumentInfo& info) const {
    for (const TPropertyField& field : fields) {
      std::optional<UnicodeString> text = field.Type == kTypeString ? String(field.Id) : FileTime(field.Id);
      if (text) (info.*field.Setter)(std::move(*text));
    }
  }

 private:
  bool Has(std::int64_t at, std::int64_t count) const noexcept {
    const auto length = static_cast<std::int64_t>(FBytes.size());
    return at >= 0 && count >= 0 && at <= length && count <= length - at;
  }
  std::int64_t U16(std::int64_t at) const noexcept {
    return static_cast<std::int64_t>(FBytes[at]) | static_cast<std::int64_t>(FBytes[at + 1]) << 8;
  }
  std::int64_t U32(std::int64_t at) const noexcept { return U16(at) | U16(at + 2) << 16; }

  // Where the value of property `id` begins when it has the type and `size` bytes of it lie in the
  // stream; -1 otherwise.
  std::int64_t ValueAt(std::uint32_t id, std::uint16_t type, std::int64_t size) const {
    const auto found = FOffsets.find(id);
    if (found == FOffsets.end() || !Has(found->second, 4 + size) || U16(found->second) != type) return -1;
    return found->second + 4;
  }
  std::int64_t Value(std::uint32_t id, std::uint16_t type, std::int64_t size) const {
    const std::int64_t at = ValueAt(id, type, size);
    return at < 0 ? -1 : (size == 2 ? U16(at) : U32(at));
  }

  std::optional<UnicodeString> String(std::uint32_t id) const {
    const std::int64_t at = ValueAt(id, kTypeString, 4);
    if (at < 0) return std::nullopt;
    const std::int64_t size = U32(at);
    if (!Has(at + 4, size)) return std::nullopt;
    const auto bytes = FBytes.subspan(static_cast<std::size_t>(at + 4), static_cast<std::size_t>(size));
    return Decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  // The text up to the first terminating zero.
  UnicodeString Decode(std::string_view bytes) const {
    if (FCodePage == kCodePageUTF16) {
      UnicodeString text;
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                static_cast<std::uint8_t>(bytes[i + 1]) << 8);
        if (unit == 0) break;
        text += unit;
      }
      return text;
    }
    bytes = bytes.substr(0, bytes.find('\0'));
    if (FCodePage == kCodePageUTF8) return UTF8ToUnicode(bytes);
    if (FCodePage == kCodePageAnsi) return AnsiToUnicode(bytes);
    return CodePageToUnicode(FCodePage, bytes);
  }

  // A count of 100-nanosecond units since 1601 as a time stamp; nothing for times past the year 9999.
  std::optional<UnicodeString> FileTime(std::uint32_t id) const {
    const std::int64_t at = ValueAt(id, kTypeFileTime, 8);
    if (at < 0) return std::nullopt;
    const auto units = static_cast<std::uint64_t>(U32(at)) | static_cast<std::uint64_t>(U32(at + 4)) << 32;
    const std::uint64_t milliseconds = units / 10000 + (units % 10000 >= 5000 ? 1 : 0);
    static const TDateTime origin = EncodeDateTime({1601, 1, 1});
    static const TDateTime last = EncodeDateTime({9999, 12, 31, 23, 59, 59, 999});
    constexpr double kMillisecondsPerDay = 86400000.0;
    const double days = static_cast<double>(milliseconds) / kMillisecondsPerDay;
    if (days > last - origin) return std::nullopt;
    try {
      return FormatDateTimeStamp(origin + days);
    } catch (const EConvertError&) {
      return std::nullopt;
    }
  }

  std::span<const std::uint8_t> FBytes;
  std::int64_t FBase;
  std::map<std::uint32_t, std::int64_t> FOffsets;  // where each property's type stands
  int FCodePage = kCodePageAnsi;
};

constexpr TPropertyField kSummaryFields[] = {
    {2, kTypeString, &TkwWordDocumentInfo::SetTitle},         {3, kTypeString, &TkwWordDocumentInfo::SetSubject},
    {4, kTypeString, &TkwWordDocumentInfo::SetAuthor},        {5, kTypeString, &TkwWordDocumentInfo::SetKeyWords},
    {6, kTypeString, &TkwWordDocumentInfo::SetComments},      {8, kTypeString, &TkwWordDocumentInfo::SetLastModifiedBy},
    {9, kTypeString, &TkwWordDocumentInfo::SetRevision},      {11, kTypeFileTime, &TkwWordDocumentInfo::SetLastPrinted},
    {12, kTypeFileTime, &TkwWordDocumentInfo::SetCreated},    {13, kTypeFileTime, &TkwWordDocumentInfo::SetModified}};

constexpr TPropertyField kDocumentSummaryFields[] = {{2, kTypeString, &TkwWordDocumentInfo::SetCategory},
                                                     {15, kTypeString, &TkwWordDocumentInfo::SetCreator},
                                                     {28, kTypeString, &TkwWordDocumentInfo::SetLanguage},
                                                     {29, kTypeString, &TkwWordDocumentInfo::SetVersion}};

// The stream header of one set is 48 bytes; a second set adds 20 to the header.
constexpr std::int64_t kFirstSetOffset = 48;
constexpr std::int64_t kSecondSetHeader = 20;
constexpr std::int64_t kSetCountOffset = 24;

}  // namespace

std::unique_ptr<TkwWordDocumentInfo> ReadDocDocumentInfo(std::span<const std::uint8_t> summaryInformation,
                                                        std::span<const std::uint8_t> documentSummaryInformation) {
  auto info = std::make_unique<TkwWordDocumentInfo>();
  if (!summaryInformation.empty()) {
    TPropertySet set(summaryInformation, kFirstSetOffset);
    if (!set.ReadOffsets()) return info;
    set.Fill(kSummaryFields, *info);
  }
  if (documentSummaryInformation.size() < kSetCountOffset + 4) return info;
  const auto* count = &documentSummaryInformation[kSetCountOffset];
  const std::uint32_t sets = count[0] | count[1] << 8 | count[2] << 16 | static_cast<std::uint32_t>(count[3]) << 24;
  if (sets != 1 && sets != 2) return info;
  TPropertySet set(documentSummaryInformation, kFirstSetOffset + (sets == 2 ? kSecondSetHeader : 0));
  if (set.ReadOffsets()) set.Fill(kDocumentSummaryFields, *info);
  return info;
}

std::unique_ptr<TkwWordDocumentInfo> TkwDOCMainDocumentParser::GetDocumentProperties() const {
  TkwOLESSRoot& root = FParser.GetPackage().GetOLESSRoot();
  return ReadDocDocumentInfo(root.GetSummaryInformationStream().GetBytes(),
                             root.GetDocumentSummaryInformationStream().GetBytes());
}

}  // namespace kw::readers
