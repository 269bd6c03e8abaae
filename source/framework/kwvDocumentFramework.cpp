#include "kwvDocumentFramework.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace kw {
namespace {

const UnicodeString kAllSupportedDocuments = u"All Supported Documents |";

template <typename TClass>
bool InheritsFromChain(const TClass* self, const TClass& other) noexcept {
  for (const TClass* c = self; c != nullptr; c = c->Parent)
    if (c == &other) return true;
  return false;
}

bool StartsWith(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> signature) {
  return data.size() >= signature.size() && std::equal(signature.begin(), signature.end(), data.begin());
}

std::uint16_t U16LE(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

std::uint32_t U32LE(std::span<const std::uint8_t> d, std::size_t at) {
  return std::uint32_t{d[at]} | std::uint32_t{d[at + 1]} << 8 | std::uint32_t{d[at + 2]} << 16 |
         std::uint32_t{d[at + 3]} << 24;
}

std::vector<std::uint8_t> ReadAt(Stream& stream, std::int64_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  stream.Seek(offset, SeekOrigin::Begin);
  bytes.resize(stream.Read(bytes.data(), count));
  return bytes;
}

// What the entry names of a zip archive say about it being a WordprocessingML package.
struct TkwPackageNames {
  bool ContentTypes = false;
  bool WordDocument = false;
  void Note(std::span<const std::uint8_t> name) {
    const std::string text = LowerCaseAscii(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
    if (text == "[content_types].xml") ContentTypes = true;
    if (text == "word/document.xml") WordDocument = true;
  }
  bool IsWord() const noexcept { return ContentTypes && WordDocument; }
};

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxZipComment = 0xFFFF;
constexpr std::uint32_t kMaxCentralDirectory = 16u << 20;  // bounds what a hostile header makes us read
constexpr int kMaxLocalHeaders = 4096;

// Reads the names from the central directory; false when the archive has no readable one.
bool ScanCentralDirectory(Stream& stream, std::int64_t size, TkwPackageNames& names) {
  const std::size_t tailSize = static_cast<std::size_t>(
      std::min<std::int64_t>(size, static_cast<std::int64_t>(kEndRecordSize + kMaxZipComment)));
  const std::vector<std::uint8_t> tail = ReadAt(stream, size - static_cast<std::int64_t>(tailSize), tailSize);
  if (tail.size() < kEndRecordSize) return false;
  std::size_t end = tail.size() - kEndRecordSize + 1;
  while (end-- > 0) {
    if (tail[end] == 0x50 && tail[end + 1] == 0x4B && tail[end + 2] == 0x05 && tail[end + 3] == 0x06) break;
  }
  if (end == static_cast<std::size_t>(-1)) return false;
  const std::uint32_t directorySize = U32LE(tail, end + 12);
  const std::uint32_t directoryOffset = U32LE(tail, end + 16);
  if (directorySize > kMaxCentralDirectory || directoryOffset > size ||
      directorySize > size - static_cast<std::int64_t>(directoryOffset))
    return false;
  const std::vector<std::uint8_t> directory = ReadAt(stream, directoryOffset, directorySize);
  const std::span<const std::uint8_t> d(directory);
  std::size_t at = 0;
  while (d.size() - at >= 46 && U32LE(d, at) == 0x02014B50) {
    const std::size_t nameLength = U16LE(d, at + 28);
    const std::size_t rest = nameLength + U16LE(d, at + 30) + U16LE(d, at + 32);
    if (nameLength > d.size() - at - 46) break;
    names.Note(d.subspan(at + 46, nameLength));
    if (rest > d.size() - at - 46) break;
    at += 46 + rest;
  }
  return true;
}

// Walks the local headers from the start, for archives whose end was cut off.
void ScanLocalHeaders(Stream& stream, std::int64_t size, TkwPackageNames& names) {
  std::int64_t at = 0;
  for (int i = 0; i < kMaxLocalHeaders && size - at >= 30; ++i) {
    const std::vector<std::uint8_t> header = ReadAt(stream, at, 30);
    if (header.size() < 30 || U32LE(header, 0) != 0x04034B50) return;
    const std::uint16_t flags = U16LE(header, 6);
    const std::uint32_t dataSize = U32LE(header, 18);
    const std::uint16_t nameLength = U16LE(header, 26);
    names.Note(ReadAt(stream, at + 30, nameLength));
    // With a trailing data descriptor the size is not known here.
    if ((flags & 0x08) != 0 && dataSize == 0) return;
    at += 30 + std::int64_t{nameLength} + U16LE(header, 28) + dataSize;
  }
}

bool IsWordPackage(Stream& stream) {
  const std::int64_t size = stream.GetSize();
  TkwPackageNames names;
  if (!ScanCentralDirectory(stream, size, names)) ScanLocalHeaders(stream, size, names);
  return names.IsWord();
}

}  // namespace

bool TkwDocumentClass::InheritsFrom(const TkwDocumentClass& other) const noexcept {
  return InheritsFromChain(this, other);
}
bool TkwvViewerClass::InheritsFrom(const TkwvViewerClass& other) const noexcept {
  return InheritsFromChain(this, other);
}
bool TkwNavigationPanePageClass::InheritsFrom(const TkwNavigationPanePageClass& other) const noexcept {
  return InheritsFromChain(this, other);
}
bool TkwvViewerPluginClass::InheritsFrom(const TkwvViewerPluginClass& other) const noexcept {
  return InheritsFromChain(this, other);
}

UnicodeString LowerFileExtension(const UnicodeString& filePath) {
  const std::size_t dot = filePath.find_last_of(u'.');
  const std::size_t slash = filePath.find_last_of(u'/');
  if (dot == UnicodeString::npos || (slash != UnicodeString::npos && dot < slash)) return {};
  return LowerCaseAscii(std::u16string_view(filePath).substr(dot));
}

TkwBrevoFramework& BrevoFramework() {
  static TkwBrevoFramework instance;
  return instance;
}

// Registration

void TkwBrevoFramework::RegisterDocument(const TkwDocumentClass& documentClass, const UnicodeString& extention,
                                         const UnicodeString& description) {
  const UnicodeString key = LowerCaseAscii(extention);
  const auto it = std::find_if(FDocumentClassList.begin(), FDocumentClassList.end(),
                               [&](const auto& entry) { return entry.first == key; });
  if (it != FDocumentClassList.end())
    it->second = &documentClass;
  else
    FDocumentClassList.emplace_back(key, &documentClass);

  const TkwEngineCapabilities capabilities = documentClass.GetEngineCapabilities();
  const UnicodeString filterEntry = description + u"|*" + extention + u"|";
  const UnicodeString extEntry = u"*" + extention + u";";
  if (capabilities.Contains(TkwEngineCapability::ecOpen)) {
    FOpenDialogFilter += filterEntry;
    FOpenAllExt += extEntry;
  }
  if (capabilities.Contains(TkwEngineCapability::ecSave)) {
    FSaveDialogFilter += filterEntry;
    FSaveAllExt += extEntry;
  }
}

void TkwBrevoFramework::RegisterViewer(const UnicodeString& extention, const TkwvViewerClass& viewerClass) {
  if (ViewerForExtension(extention) != nullptr) throw EListError(kMsgDuplicateKey);
  FViewerControllerList.emplace_back(extention, &viewerClass);
}

template <typename TClass>
void TkwBrevoFramework::AppendClass(std::vector<TkwClassListEntry<TClass>>& list,
                                    const TkwDocumentClass& documentClass, const TClass& value) {
  for (auto& entry : list) {
    if (entry.DocumentClass == &documentClass) {
      entry.Classes.push_back(&value);
      return;
    }
  }
  list.push_back({&documentClass, {&value}});
}

void TkwBrevoFramework::RegisterNavPanePage(const TkwDocumentClass& documentClass,
                                            const TkwNavigationPanePageClass& pageClass) {
  AppendClass(FNavigationPanePageList, documentClass, pageClass);
}

void TkwBrevoFramework::RegisterViewerPlugin(const TkwDocumentClass& documentClass,
                                             const TkwvViewerPluginClass& pluginClass) {
  AppendClass(FViewerPluginList, documentClass, pluginClass);
}

// Look-ups

const TkwDocumentClass* TkwBrevoFramework::LookupDocument(const UnicodeString& filePath) const {
  const UnicodeString extension = LowerFileExtension(filePath);
  for (const auto& [key, documentClass] : FDocumentClassList)
    if (key == extension) return documentClass;
  return nullptr;
}

const TkwDocumentClass* TkwBrevoFramework::LookupDocument(Stream* stream) const {
  const UnicodeString extension = PredictFormat(stream);
  return extension.empty() ? nullptr : LookupDocument(extension);
}

const TkwvViewerClass* TkwBrevoFramework::ViewerForExtension(const UnicodeString& extension) const {
  for (const auto& [key, viewerClass] : FViewerControllerList)
    if (key == extension) return viewerClass;
  return nullptr;
}

const TkwvViewerClass* TkwBrevoFramework::LookupViewerController(const UnicodeString& filePath) const {
  const UnicodeString extension = LowerFileExtension(filePath);
  if (const TkwvViewerClass* viewer = ViewerForExtension(extension)) return viewer;
  if (LookupDocument(extension) == nullptr) return nullptr;
  const TkwvViewerClass* fallback = ViewerForExtension(u"*");
  if (fallback == nullptr) throw EListError(kMsgKeyNotFound);
  return fallback;
}

const TkwvViewerClass* TkwBrevoFramework::LookupViewerController(Stream* stream) const {
  const UnicodeString extension = PredictFormat(stream);
  return extension.empty() ? nullptr : LookupViewerController(extension);
}

template <typename TClass>
std::vector<const TClass*> TkwBrevoFramework::ClassesFor(const std::vector<TkwClassListEntry<TClass>>& list,
                                                         const TkwBaseDocument& document) {
  std::vector<const TClass*> result;
  const TkwDocumentClass& baseClass = DocumentClassOf<TkwBaseDocument>();
  for (const auto& entry : list)
    if (entry.DocumentClass->IsClassOf(document)) result = entry.Classes;
  for (const auto& entry : list)
    if (entry.DocumentClass == &baseClass)
      result.insert(result.end(), entry.Classes.begin(), entry.Classes.end());
  return result;
}

TkwNavigationPanePageClasses TkwBrevoFramework::LookupNavPanepage(const TkwBaseDocument& document) const {
  return ClassesFor(FNavigationPanePageList, document);
}

TkwvViewerPluginClasses TkwBrevoFramework::LookpViewerPlugins(const TkwBaseDocument& document) const {
  return ClassesFor(FViewerPluginList, document);
}

// Prediction

UnicodeString TkwBrevoFramework::PredictFormat(Stream* stream) {
  if (stream == nullptr || stream->GetSize() == 0) return {};
  const std::vector<std::uint8_t> head = ReadAt(*stream, 0, 12);
  const std::span<const std::uint8_t> h(head);

  if (StartsWith(h, {0xFF, 0xD8})) {
    // Only the third byte decides; no later signature starts FF D8.
    const std::vector<std::uint8_t> third = ReadAt(*stream, 2, 1);
    return !third.empty() && third[0] == 0xFF ? u".jpg" : u"";
  }
  if (StartsWith(h, {0x42, 0x4D})) return u".bmp";
  if (StartsWith(h, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return u".doc";
  if (StartsWith(h, {0x25, 0x50, 0x44, 0x46})) return u".pdf";
  if (StartsWith(h, {0x7B, 0x5C, 0x72, 0x74, 0x66, 0x31})) return u".rtf";
  if (StartsWith(h, {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x06, 0x00})) return u".docx";
  if (StartsWith(h, {0x50, 0x4B, 0x03, 0x04})) {
    // Word packages written by other tools start with other header bytes; their entry names tell.
    const bool word = IsWordPackage(*stream);
    stream->Seek(static_cast<std::int64_t>(head.size()), SeekOrigin::Begin);
    return word ? u".docx" : u".zip";
  }
  if (StartsWith(h, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})) return u".png";
  if (StartsWith(h, {0x49, 0x20, 0x31, 0x00}) || StartsWith(h, {0x49, 0x49, 0x2A, 0x00}) ||
      StartsWith(h, {0x4D, 0x4D, 0x00, 0x2A}))
    return u".tiff";
  if (StartsWith(h, {0x01, 0x00, 0x00, 0x00})) return u".emf";
  if (StartsWith(h, {0xD7, 0xCD, 0xC6, 0x9A})) return u".wmf";
  if (StartsWith(h, {0x00, 0x00, 0x01, 0x00})) return u".ico";
  if (StartsWith(h, {0x00, 0x00, 0x02, 0x00})) return u".cur";
  if (StartsWith(h, {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A})) return u".jpx";
  return {};
}

UnicodeString TkwBrevoFramework::GetOpenDialogFilterString() const {
  return kAllSupportedDocuments + FOpenAllExt + u"|" + FOpenDialogFilter;
}

UnicodeString TkwBrevoFramework::GetSaveDialogFilterString() const {
  return kAllSupportedDocuments + FSaveAllExt + u"|" + FSaveDialogFilter;
}

}  // namespace kw
