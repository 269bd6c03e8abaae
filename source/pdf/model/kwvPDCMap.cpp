#include "kwvPDCMap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <map>
#include <mutex>
#include <string>

#include "Streams.h"
#include "kwvStream.h"

#ifndef KW_CMAP_DIR
#define KW_CMAP_DIR "CMap"
#endif

namespace kw {

namespace {

// The largest CMap program read, from a file or a PDF stream; the predefined files stay far below it.
constexpr std::size_t kMaxCMapSize = 32u << 20;
// How many CMaps a chain of usecmap may name.
constexpr int kMaxUseDepth = 8;

bool IsIdentityName(std::string_view name) {
  return name == "Identity-H" || name == "Identity-V" || name == "Identity";
}

// Names come from the PDF file: they must name a file inside the folder.
bool IsSafeName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

AnsiString JoinPath(const AnsiString& folder, const AnsiString& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

class TFileHandle {
 public:
  explicit TFileHandle(int fd) noexcept : FHandle(fd) {}
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  ~TFileHandle() {
    if (FHandle >= 0) ::close(FHandle);
  }
  int Get() const noexcept { return FHandle; }

 private:
  int FHandle;
};

// The whole of folder/name when name is safe and names a regular file of bounded size. Opening does not
// wait (a FIFO would block an ordinary open) and the file is closed before returning.
bool ReadCMapFile(const AnsiString& folder, const AnsiString& name, std::vector<std::uint8_t>& data) {
  if (!IsSafeName(name)) return false;
  const AnsiString path = JoinPath(folder, name);
  const TFileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) return false;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<std::uint64_t>(info.st_size) > kMaxCMapSize)
    return false;
  data.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t got = ::read(file.Get(), data.data() + done, data.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  data.resize(done);
  return true;
}

std::shared_ptr<const TkwPDCMapParser> ParseBytes(std::vector<std::uint8_t> data) {
  MemoryStream stream(std::move(data));
  return std::make_shared<const TkwPDCMapParser>(stream);
}

// Every document showing text in a predefined CMap would otherwise parse its files (tens of thousands of
// entries for a character collection's Unicode map) once per font, that is once per page. Parsed programs
// are immutable, so one copy per file serves all threads. A file is known by its path, size and time of
// change, so a file written anew is read anew; files that cannot be read are not remembered.
std::shared_ptr<const TkwPDCMapParser> ParseFile(const AnsiString& folder, const AnsiString& name) {
  static std::mutex lock;
  static std::map<AnsiString, std::shared_ptr<const TkwPDCMapParser>, std::less<>> parsed;
  if (!IsSafeName(name)) return nullptr;
  struct stat info {};
  if (::stat(JoinPath(folder, name).c_str(), &info) != 0) return nullptr;
  const AnsiString path = JoinPath(folder, name) + '\0' + std::to_string(info.st_size) + ':' +
                          std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec);
  {
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto it = parsed.find(path); it != parsed.end()) return it->second;
  }
  std::vector<std::uint8_t> data;
  if (!ReadCMapFile(folder, name, data)) return nullptr;
  std::shared_ptr<const TkwPDCMapParser> parser = ParseBytes(std::move(data));
  const std::lock_guard<std::mutex> guard(lock);
  return parsed.emplace(path, std::move(parser)).first->second;
}

TkwWritingMode ModeOf(const TkwPDCMapParser& parser) {
  return parser.GetWMode() == 1 ? TkwWritingMode::wmVertical : TkwWritingMode::wmHorizontal;
}

}  // namespace

TkwPDCMap::TkwPDCMap(AnsiString cMapName, AnsiString collection)
    : FcMapName(std::move(cMapName)), FCollection(std::move(collection)) {}

TkwPDCMap::~TkwPDCMap() = default;

AnsiString TkwPDCMap::DefaultCMapPath() { return AnsiString(KW_CMAP_DIR) + "/"; }

std::unique_ptr<TkwPDCMap> TkwPDCMap::MakeCMap(const AnsiString& aCollection, const AnsiString& acMapName,
                                               const AnsiString& acMapPath) {
  const AnsiString name = acMapName == "IdentityH" ? AnsiString("Identity-H") : acMapName;
  if (!IsIdentityName(name)) return CreateFromFile(acMapPath, aCollection, name);
  std::unique_ptr<TkwPDCMap> cMap(new TkwPDCMap(name, aCollection));
  if (name == "Identity-V") cMap->FWMode = TkwWritingMode::wmVertical;
  if (!aCollection.empty()) cMap->FUCSParser = ParseFile(acMapPath, aCollection);
  return cMap;
}

std::unique_ptr<TkwPDCMap> TkwPDCMap::CreateFromFile(const AnsiString& folder, const AnsiString& collection,
                                                     const AnsiString& cMapName) {
  std::shared_ptr<const TkwPDCMapParser> parser = ParseFile(folder, cMapName);
  if (!parser) return nullptr;
  std::unique_ptr<TkwPDCMap> cMap(new TkwPDCMap(cMapName, collection));
  cMap->FWMode = ModeOf(*parser);
  cMap->FCMapParser = std::move(parser);
  cMap->LoadUsedCMaps(folder);
  // A CMap that builds on another may leave its character collection to it.
  const TkwPDCMapParser* described = cMap->FCMapParser.get();
  for (std::size_t i = 0; described->GetRegistry().empty() && i < cMap->FUsedCMaps.size(); ++i)
    described = cMap->FUsedCMaps[i].get();
  if (!described->GetRegistry().empty() || !described->GetOrdering().empty())
    cMap->FUCSParser = ParseFile(folder, described->GetRegistry() + "-" + described->GetOrdering() + "-UCS2");
  return cMap;
}

std::vector<std::shared_ptr<const TkwPDCMapParser>> TkwPDCMap::LoadUseChain(const AnsiString& folder,
                                                                          AnsiString name) {
  std::vector<std::shared_ptr<const TkwPDCMapParser>> chain;
  std::vector<AnsiString> met;
  while (!name.empty() && chain.size() < static_cast<std::size_t>(kMaxUseDepth) &&
         std::find(met.begin(), met.end(), name) == met.end()) {
    std::shared_ptr<const TkwPDCMapParser> used = ParseFile(folder, name);
    if (!used) break;
    met.push_back(std::move(name));
    name = used->GetUseCMap();
    chain.push_back(std::move(used));
  }
  return chain;
}

void TkwPDCMap::LoadUsedCMaps(const AnsiString& folder) {
  FUsedCMaps = LoadUseChain(folder, FCMapParser->GetUseCMap());
}

std::unique_ptr<TkwPDCMap> TkwPDCMap::MakeCMapFromStream(TkwStream& aStream, const AnsiString& aCollection,
                                                         const AnsiString& acMapName, const AnsiString& acMapPath) {
  std::vector<std::uint8_t> data;
  try {
    aStream.Reset();
    TBytes chunk;
    for (;;) {
      const std::size_t got = aStream.Read(chunk, 4096);
      if (got == 0) break;
      if (got > kMaxCMapSize - data.size()) break;
      data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
  } catch (const std::exception&) {
    // A stream whose decoding fails gives the bytes that came before the failure.
  }
  return CreateFromStream(std::move(data), acMapName, aCollection, acMapPath);
}

std::unique_ptr<TkwPDCMap> TkwPDCMap::CreateFromStream(std::vector<std::uint8_t> data, const AnsiString& cMapName,
                                                       const AnsiString& collection, const AnsiString& folder) {
  std::unique_ptr<TkwPDCMap> cMap(new TkwPDCMap(cMapName, collection));
  cMap->FCMapParser = ParseBytes(std::move(data));
  cMap->FWMode = ModeOf(*cMap->FCMapParser);
  cMap->LoadUsedCMaps(folder);
  return cMap;
}

int TkwPDCMap::MapChain(std::uint32_t code) const {
  int result = FCMapParser->MapCode(code);
  for (std::size_t i = 0; result < 0 && i < FUsedCMaps.size(); ++i) result = FUsedCMaps[i]->MapCode(code);
  return result;
}

int TkwPDCMap::GetCodeLength(std::u16string_view str, int index) const {
  if (index < 1 || static_cast<std::size_t>(index) > str.size()) return 0;
  const std::size_t remaining = str.size() - static_cast<std::size_t>(index) + 1;
  if (!FCMapParser) return static_cast<int>(std::min<std::size_t>(remaining, 2));
  const std::u16string_view tail = str.substr(static_cast<std::size_t>(index) - 1, 4);
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size() && i < tail.size(); ++i) bytes[i] = static_cast<std::uint8_t>(tail[i]);
  const std::span<const std::uint8_t> code(bytes.data(), tail.size());
  int length = FCMapParser->GetCodeLength(code);
  for (std::size_t i = 0; length == 0 && i < FUsedCMaps.size(); ++i) length = FUsedCMaps[i]->GetCodeLength(code);
  if (length == 0) length = 2;
  return static_cast<int>(std::min<std::size_t>(remaining, static_cast<std::size_t>(length)));
}

std::uint16_t TkwPDCMap::GetCID(std::u16string_view str, int index, int& processed, bool isEmbeded) const {
  processed = GetCodeLength(str, index);
  if (processed == 0) {
    processed = 1;
    return 0xFFFF;
  }
  const std::size_t first = static_cast<std::size_t>(index) - 1;
  int result = 0;
  if (!FCMapParser) {
    result = processed == 2 ? (str[first] & 0xFF) << 8 | (str[first + 1] & 0xFF) : str[first];
  } else {
    std::uint32_t code = 0;
    for (int i = 0; i < processed; ++i) code = code << 8 | (str[first + static_cast<std::size_t>(i)] & 0xFFu);
    result = MapChain(code);
  }
  if (!isEmbeded && FUCSParser && result >= 0) result = FUCSParser->MapCode(static_cast<std::uint32_t>(result));
  return static_cast<std::uint16_t>(result);
}

}  // namespace kw
