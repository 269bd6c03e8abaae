#include "kwvPDXRef.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kwvBaseStream.h"
#include "kwvEmbededStream.h"
#include "kwvFilterStreams.h"
#include "kwvPDArray.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDDictionary.h"
#include "kwvPDError.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDLexer.h"
#include "kwvPDObjectStore.h"
#include "kwvPDParser.h"
#include "kwvPDReal.h"
#include "kwvPDStream.h"
#include "kwvPDUtils.h"

namespace kw {

namespace {

constexpr std::string_view kStartXref = "startxref";
constexpr std::int64_t kTailWindow = 1024;
constexpr std::int64_t kWindowStep = 994;  // consecutive windows overlap by 30 bytes
constexpr int kMaxWindows = 1024;
// Tables never grow past this many entries or the file size, whichever is larger: a /Size or a subsection
// count from a broken file must not allocate gigabytes.
constexpr std::int64_t kMinEntryBound = std::int64_t{1} << 20;
// Cross-reference stream fields are at most this wide; wider ones cannot hold a file offset.
constexpr int kMaxFieldWidth = 8;

bool IsWordChar(char c) noexcept { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Position of the last whole-word "startxref" in text, any case.
std::optional<std::size_t> FindLastStartXref(std::string_view text) {
  std::optional<std::size_t> found;
  if (text.size() < kStartXref.size()) return found;
  for (std::size_t i = 0; i + kStartXref.size() <= text.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < kStartXref.size() && match; ++k)
      match = std::tolower(static_cast<unsigned char>(text[i + k])) == kStartXref[k];
    if (!match) continue;
    const std::size_t end = i + kStartXref.size();
    if ((i > 0 && IsWordChar(text[i - 1])) || (end < text.size() && IsWordChar(text[end]))) continue;
    found = i;
  }
  return found;
}

bool IsLineBreakOrBlank(char c) noexcept { return c == 0 || c == '\t' || c == '\n' || c == '\r'; }

// The integer after the keyword: blanks and line ends skipped, then the rest of that line, trimmed.
int ParseStartXrefValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (IsLineBreakOrBlank(text[i]) || text[i] == ' ')) ++i;
  std::size_t end = i;
  while (end < text.size() && !IsLineBreakOrBlank(text[end])) ++end;
  std::string_view value = text.substr(i, end - i);
  while (!value.empty() && static_cast<unsigned char>(value.back()) <= ' ') value.remove_suffix(1);
  return PDFStrToInt(value);
}

const TkwPDInteger* AsInteger(const TkwPDBaseObject* object) noexcept {
  return object != nullptr && object->IsInteger() ? static_cast<const TkwPDInteger*>(object) : nullptr;
}

// A file offset: an integer as its 32 bits, or a whole number past the integers' range (files of 2 to 4 GB).
std::optional<std::uint32_t> OffsetOf(const TkwPDBaseObject* object) noexcept {
  if (const TkwPDInteger* integer = AsInteger(object)) return static_cast<std::uint32_t>(integer->GetValue());
  const auto* real = dynamic_cast<const TkwPDReal*>(object);
  if (real == nullptr) return std::nullopt;
  const long double value = real->GetValue();
  if (value < 0 || value > static_cast<long double>(UINT32_MAX) ||
      value != static_cast<long double>(static_cast<std::uint32_t>(value)))
    return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::unique_ptr<TkwPDBaseObject> NextObject(TkwPDParser& parser) {
  return parser.GetObject("", TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
}

// Big-endian unsigned field; bytes past the end of the data count as 255 and set cut.
std::uint64_t ReadField(TkwStream& stream, int width, bool& cut) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    const int c = stream.GetChar();
    cut = cut || c < 0;
    value = value << 8 | static_cast<std::uint64_t>(c < 0 ? 255 : c);
  }
  return value;
}

// Bytes read past the rows to reach the end of the data, which the check value follows; data that goes on
// longer answers no check.
constexpr int kCheckReach = 1 << 20;

// What the decoder's check value says of the data (asked for before it was read), once read to its end.
TkwDataCheck CheckToEnd(TkwFilterStream& data) {
  int read = 0;
  while (read < kCheckReach && data.GetChar() >= 0) ++read;
  return data.CheckData();
}

bool IsPDFBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0; }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Start of the "N G" before an "obj" keyword at text[at], or npos: the keyword must end there, and the
// number must not continue a word or another number.
std::size_t ObjectHeaderBefore(std::string_view text, std::size_t at, std::uint64_t& number, std::uint64_t& generation) {
  constexpr std::size_t npos = std::string_view::npos;
  const std::size_t end = at + 3;
  if (end < text.size() && IsWordChar(text[end])) return npos;
  std::size_t i = at;
  while (i > 0 && IsPDFBlank(text[i - 1])) --i;
  const std::size_t genEnd = i;
  while (i > 0 && IsDigit(text[i - 1]) && genEnd - i < 5) --i;
  if (i == genEnd || (i > 0 && IsDigit(text[i - 1]))) return npos;
  const std::size_t genStart = i;
  while (i > 0 && IsPDFBlank(text[i - 1])) --i;
  if (i == genStart) return npos;
  const std::size_t numEnd = i;
  while (i > 0 && IsDigit(text[i - 1]) && numEnd - i < 10) --i;
  if (i == numEnd || (i > 0 && (IsWordChar(text[i - 1]) || text[i - 1] == '.' || text[i - 1] == '-'))) return npos;
  number = 0;
  for (std::size_t k = i; k < numEnd; ++k) number = number * 10 + static_cast<std::uint64_t>(text[k] - '0');
  generation = 0;
  for (std::size_t k = genStart; k < genEnd; ++k) generation = generation * 10 + static_cast<std::uint64_t>(text[k] - '0');
  return i;
}

// "N G obj" at the start of text after blanks, the keyword ending where a token may end: number receives N and
// end where the keyword ends.
bool ParseObjectHeader(std::string_view text, std::uint64_t& number, std::size_t& end) {
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && IsPDFBlank(text[i])) ++i;
  };
  const auto digits = [&](std::size_t most, std::uint64_t& value) {
    const std::size_t start = i;
    value = 0;
    while (i < text.size() && IsDigit(text[i]) && i - start < most)
      value = value * 10 + static_cast<std::uint64_t>(text[i++] - '0');
    return i > start && (i == text.size() || !IsDigit(text[i]));
  };
  std::uint64_t generation = 0;
  skipBlanks();
  if (!digits(10, number)) return false;
  const std::size_t numberEnd = i;
  skipBlanks();
  if (i == numberEnd || !digits(5, generation)) return false;
  skipBlanks();
  if (text.substr(i, 3) != "obj") return false;
  i += 3;
  if (i < text.size() && PDCharClass(static_cast<std::uint8_t>(text[i])) == TkwPDCharClass::ccRegular) return false;
  end = i;
  return true;
}

// Where the object behind a header of number that one changed byte damaged begins ("ob\x06", a sign or a
// stray byte before or inside the numbers, a blank turned digit), or npos.
std::size_t RepairedHeaderEnd(std::string_view text, std::uint64_t number) {
  // A header is at most this long with the blanks writers put around its parts.
  constexpr std::size_t kHeaderReach = 40;
  constexpr std::string_view kCandidates = " 0123456789obj";
  std::string repaired(text);
  for (std::size_t p = 0; p < std::min(text.size(), kHeaderReach); ++p) {
    for (const char c : kCandidates) {
      if (text[p] == c) continue;
      repaired[p] = c;
      std::uint64_t named = 0;
      std::size_t end = 0;
      const bool header = ParseObjectHeader(repaired, named, end);
      repaired[p] = text[p];
      // A changed byte behind the keyword was the one that ends it.
      if (header && named == number) return std::max(end, p + 1);
    }
  }
  return std::string_view::npos;
}

void ClearFlags(TkwPDBaseObject& object) {
  object.SetIsChanged(false);
  object.SetIsWritten(false);
}

// Pops the number pushed for a fetch in progress, however the fetch ends.
class TFetchGuard {
 public:
  TFetchGuard(std::vector<std::uint32_t>& fetching, std::uint32_t num) : FFetching(fetching) {
    FFetching.push_back(num);
  }
  TFetchGuard(const TFetchGuard&) = delete;
  TFetchGuard& operator=(const TFetchGuard&) = delete;
  ~TFetchGuard() { FFetching.pop_back(); }

 private:
  std::vector<std::uint32_t>& FFetching;
};

}  // namespace

// ---- TkwObjectStream ----

TkwObjectStream::TkwObjectStream(TkwPDXRef& xRef, std::uint32_t objStreamNum) : FObjStrNum(objStreamNum) {
  Load(xRef);
}

void TkwObjectStream::Load(TkwPDXRef& xRef) {
  const std::unique_ptr<TkwPDBaseObject> object = xRef.Fetch(FObjStrNum);
  if (!object->IsStream()) return;
  auto& stream = static_cast<TkwPDStream&>(*object);
  auto* dict = dynamic_cast<TkwPDDictionary*>(stream.GetDict());
  if (dict == nullptr) return;
  const TkwPDInteger* count = AsInteger(dict->LookUp("N"));
  const TkwPDInteger* first = AsInteger(dict->LookUp("First"));
  if (count == nullptr || count->GetValue() <= 0 || first == nullptr || first->GetValue() < 0) return;
  const int objectCount = count->GetValue();
  const int firstOffset = first->GetValue();
  stream.Reset();
  TkwStream* data = stream.GetStream();

  std::vector<std::uint32_t> numbers;
  std::vector<std::int64_t> offsets;
  {
    // The header ends at First, so the pairs read cannot outnumber what First bytes hold.
    TkwPDParser header(&xRef, std::make_unique<TkwPDLexer>(new TkwEmbededStream(data, firstOffset, true), true),
                       false);
    for (int i = 0; i < objectCount; ++i) {
      const auto number = NextObject(header);
      const auto offset = NextObject(header);
      const TkwPDInteger* numberValue = AsInteger(number.get());
      const TkwPDInteger* offsetValue = AsInteger(offset.get());
      // An /N beyond the pairs the header holds counts no objects that are not there.
      if (number->IsEOF() && !numbers.empty()) break;
      if (numberValue == nullptr || offsetValue == nullptr || numberValue->GetValue() < 0 ||
          offsetValue->GetValue() < 0 || (!offsets.empty() && offsetValue->GetValue() < offsets.back()))
        return;
      numbers.push_back(static_cast<std::uint32_t>(numberValue->GetValue()));
      offsets.push_back(offsetValue->GetValue());
    }
    while (header.GetStream()->GetChar() >= 0) {
    }
  }
  for (std::int64_t skip = offsets.front() - firstOffset; skip > 0 && data->GetChar() >= 0; --skip) {
  }

  const std::size_t n = numbers.size();
  FPDFObjects.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const bool limited = i + 1 < n;
    const std::int64_t length = limited ? offsets[i + 1] - offsets[i] : 0;
    TkwPDParser parser(&xRef, std::make_unique<TkwPDLexer>(new TkwEmbededStream(data, length, limited), true),
                       false);
    FPDFObjects.push_back(NextObject(parser));
    if (limited) {
      while (parser.GetStream()->GetChar() >= 0) {
      }
    }
  }
  FObjNumbers = std::move(numbers);
  FByNumber.resize(FObjNumbers.size());
  for (std::size_t i = 0; i < FByNumber.size(); ++i) FByNumber[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(FByNumber.begin(), FByNumber.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return FObjNumbers[a] < FObjNumbers[b]; });
}

std::unique_ptr<TkwPDBaseObject> TkwObjectStream::GetObject(std::uint32_t objectIndex,
                                                            std::uint32_t objNumber) const {
  if (objectIndex < FPDFObjects.size() && FObjNumbers[objectIndex] == objNumber)
    return FPDFObjects[objectIndex]->Clone();
  const auto it = std::lower_bound(FByNumber.begin(), FByNumber.end(), objNumber,
                                   [this](std::uint32_t index, std::uint32_t number) { return FObjNumbers[index] < number; });
  if (it == FByNumber.end() || FObjNumbers[*it] != objNumber) return std::make_unique<TkwPDError>();
  return FPDFObjects[*it]->Clone();
}

// ---- TkwPDXRef ----

TkwPDXRef::TkwPDXRef(TkwPDObjectStore* parentDoc, TkwBaseStream* stream) : FStream(stream), FParentDoc(parentDoc) {}

TkwPDXRef::~TkwPDXRef() = default;

void TkwPDXRef::AddDefaultEntries(int tillCount) {
  if (tillCount > 0 && static_cast<std::size_t>(tillCount) > FEntries.size()) FEntries.resize(tillCount);
}

void TkwPDXRef::SetEntry(std::uint32_t index, const TkwPDXRefEntry& value) {
  if (index >= FEntries.size()) FEntries.resize(std::size_t{index} + 1024);
  FEntries[index] = value;
  FChanged = true;
}

std::int64_t TkwPDXRef::GetFileSize() {
  return FStream != nullptr ? std::max<std::int64_t>(FStream->GetSize() - FStream->GetStart(), 0) : 0;
}

std::unique_ptr<TkwPDParser> TkwPDXRef::MakeParser(std::uint32_t offset, bool allowStreams) {
  TkwStream* window = FStream->MakeSubStream(std::int64_t{offset} + FStart, 0, false);
  return std::make_unique<TkwPDParser>(this, std::make_unique<TkwPDLexer>(window, true), allowStreams);
}

std::uint32_t TkwPDXRef::GetStartXref() {
  if (FStartXref == 0) FStartXref = SearchStartXref();
  return FStartXref;
}

std::uint32_t TkwPDXRef::SearchStartXref() {
  const std::int64_t size = GetFileSize();
  if (size == 0) throw kiln::ExInvalidPDFFile();
  const std::int64_t base = FStream->GetStart();
  const auto read = [&](std::int64_t from, std::int64_t length) {
    FStream->SetPosition(base + from, SeekOrigin::Begin);
    TBytes buffer;
    const std::size_t got = FStream->Read(buffer, static_cast<std::size_t>(length));
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  };
  const auto search = [&](std::int64_t from, std::int64_t length) -> std::optional<std::int64_t> {
    const std::optional<std::size_t> at = FindLastStartXref(read(from, length));
    if (!at) return std::nullopt;
    return from + static_cast<std::int64_t>(*at);
  };

  std::optional<std::int64_t> found = search(std::max<std::int64_t>(size - kTailWindow, 0), std::min(size, kTailWindow));
  for (int i = 2; !found && i <= kMaxWindows && std::int64_t{i} * kWindowStep < size; ++i) {
    const std::int64_t from = size - std::int64_t{i} * kWindowStep;
    found = search(from, std::min(kTailWindow, size - from));
  }
  if (!found) found = search(0, size);
  if (!found) throw kiln::ExStartXrefNotFound();
  FStartXrefPosition = *found;
  const std::int64_t valueStart = *found + static_cast<std::int64_t>(kStartXref.size());
  const int value = ParseStartXrefValue(read(valueStart, std::min<std::int64_t>(64, size - valueStart)));
  if (value == 0) throw kiln::ExStartXrefNotFound();
  return static_cast<std::uint32_t>(value);
}

bool TkwPDXRef::GenerateTable() {
  try {
    std::set<std::uint32_t> visited;
    std::uint32_t offset = GetStartXref();
    // A section offset read before would start the walk again: a /Prev loop.
    while (visited.insert(offset).second) {
      std::uint32_t next = 0;
      if (!ReadSection(offset, next, false)) break;
      offset = next;
    }
  } catch (const kiln::ExStartXrefNotFound&) {
    if (Reconstruct()) return false;
    throw;
  } catch (const kiln::ExImproperCrossRefTableOrStream&) {
    if (Reconstruct()) return false;
    throw;
  }
  // A cross-reference stream whose entries do not decode leaves the objects it places unknown, as a damaged
  // table does: the file is rebuilt from a scan.
  // Damaged data that still inflates can decode to entries of every kind; those that place objects in an
  // object stream the table does not hold show it.
  if ((FUndecodedStream || NamesMissingObjectStream() || !NamesCatalog(FTrailerDict.get())) && Reconstruct())
    return false;
  // An update cut before its own table leaves the last "startxref" to the revision before it; the objects
  // the update defines after that are newer than the table's. Other bytes after it change nothing.
  const std::int64_t revisionEnd = FStartXrefPosition + static_cast<std::int64_t>(kStartXref.size());
  if (FStartXrefPosition >= 0 && ObjectsFollow(revisionEnd)) {
    FCutUpdateStart = static_cast<std::uint64_t>(revisionEnd);
    FOk = false;
  }
  // A file cut short keeps the sections at its start (a linearized file's first one) but loses those they
  // lead to: the objects still there are found by a scan.
  if (!FOk) AddScannedObjects();
  return FOk;
}

// A definition is an object that reads and ends with "endobj", or a dictionary that the file's end cuts.
bool TkwPDXRef::ObjectsFollow(std::int64_t offset) {
  for (const TScannedObject& found : ScanFile(offset).Objects) {
    bool container = false;
    const TDefinitionEnd end = DefinitionEnd(found, &container);
    if (end == TDefinitionEnd::kEnded || (end == TDefinitionEnd::kCut && container)) return true;
  }
  return false;
}

TkwPDXRef::TDefinitionEnd TkwPDXRef::DefinitionEnd(const TScannedObject& found, bool* container) {
  try {
    const std::unique_ptr<TkwPDParser> parser = MakeParser(found.Offset, true);
    for (int i = 0; i < 3; ++i) (void)NextObject(*parser);  // "N G obj"
    const std::unique_ptr<TkwPDBaseObject> object =
        parser->GetObject("", FEncryptAlgorithm, FKeyLength, static_cast<int>(found.Number),
                          static_cast<int>(found.Generation));
    if (object == nullptr || object->IsError() || object->IsEOF()) return TDefinitionEnd::kUnread;
    if (container != nullptr) *container = object->IsDict() || object->IsStream();
    const std::unique_ptr<TkwPDBaseObject> end = NextObject(*parser);
    return end->IsCommand("endobj") ? TDefinitionEnd::kEnded
           : end->IsEOF()           ? TDefinitionEnd::kCut
                                    : TDefinitionEnd::kUnread;
  } catch (const Exception&) {
    return TDefinitionEnd::kUnread;
  }
}

void TkwPDXRef::DropCutRedefinition(TScan& scan, bool inTable) {
  if (scan.Objects.empty()) return;
  const TScannedObject& last = scan.Objects.back();
  const std::uint64_t index = std::uint64_t{last.Number} + FStartObjectNumber;
  bool earlier = inTable && index < FEntries.size() && !FEntries[index].IsUntouched() &&
                 FEntries[index].GetEntryType() != TkwPDXRefEntrytype::xeFree;
  for (std::size_t i = 0; !earlier && i + 1 < scan.Objects.size(); ++i) earlier = scan.Objects[i].Number == last.Number;
  if (earlier && !EndsWhole(last)) scan.Objects.pop_back();
}

bool TkwPDXRef::IsInCutUpdate(std::uint32_t num) const noexcept {
  const std::uint64_t index = std::uint64_t{num} + FStartObjectNumber;
  if (index >= FEntries.size()) return false;
  const TkwPDXRefEntry* entry = &FEntries[index];
  if (entry->GetEntryType() == TkwPDXRefEntrytype::xeCompressed) {
    const std::uint64_t stream = std::uint64_t{entry->GetOffset()} + FStartObjectNumber;
    if (stream >= FEntries.size()) return false;
    entry = &FEntries[stream];
  }
  return !entry->IsUntouched() && entry->GetEntryType() == TkwPDXRefEntrytype::xeUnCompressed &&
         entry->GetOffset() >= FCutUpdateStart;
}

void TkwPDXRef::AddScannedObjects() {
  if (FStream == nullptr) return;
  std::vector<bool> added;
  TScan scan = ScanFile();
  DropCutRedefinition(scan, true);
  for (const TScannedObject& object : scan.Objects) {
    const std::uint64_t index = std::uint64_t{object.Number} + FStartObjectNumber;
    if (index >= static_cast<std::uint64_t>(UINT32_MAX)) continue;
    const bool inTable = index < FEntries.size() && !FEntries[index].IsUntouched();
    // Later definitions in the file are newer ones, and those of a cut update newer than the table's.
    const bool newer = object.Offset >= FCutUpdateStart || (index < added.size() && added[index]);
    if (inTable && !newer) continue;
    SetEntry(static_cast<std::uint32_t>(index),
             TkwPDXRefEntry(object.Offset, object.Generation, TkwPDXRefEntrytype::xeUnCompressed));
    if (index >= added.size()) added.resize(std::size_t(index) + 1, false);
    added[index] = true;
    FLastObjectNumber = std::max(FLastObjectNumber, object.Number);
  }
  if (FCutUpdateStart != UINT64_MAX) AddCutUpdateStreams(scan);
}

void TkwPDXRef::AddCutUpdateStreams(const TScan& scan) {
  // Where each number's newest uncompressed definition in the update stands.
  std::vector<std::uint32_t> definedAt;
  std::vector<const TScannedObject*> objectStreams;
  std::unique_ptr<TkwPDBaseObject> trailer;
  std::uint32_t trailerAt = 0;
  const std::int64_t bound = std::max(kMinEntryBound, GetFileSize());
  for (const TScannedObject& object : scan.Objects) {
    if (object.Offset < FCutUpdateStart) continue;
    if (object.Number >= definedAt.size()) definedAt.resize(std::size_t{object.Number} + 1, 0);
    definedAt[object.Number] = object.Offset;
  }
  for (const TScannedObject& object : scan.Objects) {
    if (object.Offset < FCutUpdateStart || definedAt[object.Number] != object.Offset) continue;
    const std::unique_ptr<TkwPDBaseObject> fetched = Fetch(object.Number);
    if (!fetched->IsStream()) continue;
    TkwPDBaseObject* dict = static_cast<TkwPDStream&>(*fetched).GetDict();
    if (dict != nullptr && dict->IsDict("ObjStm")) objectStreams.push_back(&object);
    if (dict != nullptr && dict->IsDict("XRef") && NamesCatalog(dict)) {
      trailer = dict->Clone();
      trailerAt = object.Offset;
    }
  }
  for (const std::uint32_t at : scan.Trailers) {
    if (at < FCutUpdateStart || at < trailerAt) continue;
    if (std::unique_ptr<TkwPDBaseObject> dict = ReadTrailer(at); dict != nullptr && NamesCatalog(dict.get()))
      trailer = std::move(dict);
  }
  // Object streams of an encrypted file cannot be read before the password is known.
  auto* current = dynamic_cast<TkwPDDictionary*>(FTrailerDict.get());
  const bool encrypted = current != nullptr && current->LookupRefObj("Encrypt") != nullptr;
  FObjectStream.reset();
  for (const TScannedObject* stream : objectStreams) {
    if (encrypted) break;
    AddObjectStream(stream->Number, [&](std::uint32_t number, const TkwPDXRefEntry& entry, TkwPDBaseObject&) {
      const std::uint64_t index = std::uint64_t{number} + FStartObjectNumber;
      // An uncompressed definition after the stream is newer.
      if (index >= static_cast<std::uint64_t>(bound) || (number < definedAt.size() && definedAt[number] > stream->Offset))
        return;
      SetEntry(static_cast<std::uint32_t>(index), entry);
      FLastObjectNumber = std::max(FLastObjectNumber, number);
    });
  }
  FObjectStream.reset();
  if (trailer != nullptr) {
    FTrailerDict.reset();
    TakeTrailer(*trailer);
  }
}

std::vector<std::uint32_t> TkwPDXRef::GetObjectsInFileOrder() const {
  struct TPlace {
    std::uint64_t Offset;
    std::uint32_t Index;  // inside an object stream
    std::uint32_t Number;
  };
  std::vector<TPlace> places;
  for (std::uint64_t index = FStartObjectNumber; index < FEntries.size(); ++index) {
    const TkwPDXRefEntry& entry = FEntries[index];
    if (entry.IsUntouched()) continue;
    const auto number = static_cast<std::uint32_t>(index - FStartObjectNumber);
    if (entry.GetEntryType() == TkwPDXRefEntrytype::xeUnCompressed) {
      places.push_back({entry.GetOffset(), 0, number});
    } else if (entry.GetEntryType() == TkwPDXRefEntrytype::xeCompressed) {
      const std::uint64_t stream = std::uint64_t{entry.GetOffset()} + FStartObjectNumber;
      const bool placed = stream < FEntries.size() && !FEntries[stream].IsUntouched() &&
                          FEntries[stream].GetEntryType() == TkwPDXRefEntrytype::xeUnCompressed;
      places.push_back({placed ? FEntries[stream].GetOffset() : UINT64_MAX, entry.GetGenNum() + 1, number});
    }
  }
  std::sort(places.begin(), places.end(), [](const TPlace& a, const TPlace& b) {
    return a.Offset != b.Offset ? a.Offset < b.Offset : a.Index != b.Index ? a.Index < b.Index : a.Number < b.Number;
  });
  std::vector<std::uint32_t> numbers;
  numbers.reserve(places.size());
  for (const TPlace& place : places) numbers.push_back(place.Number);
  return numbers;
}

TkwPDXRef::TScan TkwPDXRef::ScanFile(std::int64_t offset) {
  constexpr std::int64_t kChunk = std::int64_t{1} << 20;
  // Enough bytes before a keyword for the widest "N G " and after it for the byte that must end it.
  constexpr std::int64_t kBefore = 64;
  constexpr std::int64_t kAfter = 8;
  constexpr std::string_view kObj = "obj";
  constexpr std::string_view kTrailer = "trailer";
  TScan scan;
  const std::int64_t size = std::min<std::int64_t>(GetFileSize(), UINT32_MAX);
  const std::int64_t base = FStream->GetStart();
  const std::int64_t bound = std::max(kMinEntryBound, size);
  TBytes buffer;
  for (std::int64_t from = std::max<std::int64_t>(offset, 0); from < size; from += kChunk) {
    const std::int64_t start = std::max<std::int64_t>(from - kBefore, 0);
    const std::int64_t stop = std::min(from + kChunk + kAfter, size);
    FStream->SetPosition(base + start, SeekOrigin::Begin);
    buffer.clear();
    const std::size_t got = FStream->Read(buffer, static_cast<std::size_t>(stop - start));
    const std::string_view text(reinterpret_cast<const char*>(buffer.data()), std::min(got, buffer.size()));
    // Only keywords that start in [from, from + kChunk) belong to this chunk.
    const auto owned = [&](std::size_t at) {
      const std::int64_t position = start + static_cast<std::int64_t>(at);
      return position >= from && position < from + kChunk;
    };
    for (std::size_t at = text.find(kObj); at != std::string_view::npos; at = text.find(kObj, at + 1)) {
      if (!owned(at)) continue;
      std::uint64_t number = 0, generation = 0;
      const std::size_t header = ObjectHeaderBefore(text, at, number, generation);
      if (header == std::string_view::npos || number >= static_cast<std::uint64_t>(bound) || generation > 65535) continue;
      scan.Objects.push_back({static_cast<std::uint32_t>(number), static_cast<std::uint32_t>(generation),
                              static_cast<std::uint32_t>(start + static_cast<std::int64_t>(header))});
    }
    for (std::size_t at = text.find(kTrailer); at != std::string_view::npos; at = text.find(kTrailer, at + 1)) {
      const std::size_t end = at + kTrailer.size();
      if (!owned(at) || (at > 0 && IsWordChar(text[at - 1])) || (end < text.size() && IsWordChar(text[end]))) continue;
      scan.Trailers.push_back(static_cast<std::uint32_t>(start + static_cast<std::int64_t>(at)));
    }
  }
  // Numbers far beyond the count of objects found are damage; a table sized by them would be huge.
  const std::uint64_t limit = std::max<std::uint64_t>(kMinEntryBound, std::uint64_t{64} * scan.Objects.size());
  std::erase_if(scan.Objects, [limit](const TScannedObject& object) { return object.Number >= limit; });
  return scan;
}

std::unique_ptr<TkwPDBaseObject> TkwPDXRef::ReadTrailer(std::uint32_t offset) {
  try {
    const std::unique_ptr<TkwPDParser> parser = MakeParser(offset, false);
    (void)NextObject(*parser);  // the keyword
    std::unique_ptr<TkwPDBaseObject> dict = NextObject(*parser);
    if (dict->IsDict()) return dict;
  } catch (const Exception&) {
  }
  return nullptr;
}

void TkwPDXRef::AddObjectStream(std::uint32_t streamNumber, const TObjectStreamVisitor& add) {
  try {
    TkwObjectStream objectStream(*this, streamNumber);
    const std::vector<std::uint32_t>& numbers = objectStream.GetObjectNumbers();
    for (std::size_t i = 0; i < numbers.size(); ++i)
      add(numbers[i], TkwPDXRefEntry(streamNumber, static_cast<std::uint32_t>(i), TkwPDXRefEntrytype::xeCompressed),
          objectStream.GetParsed(i));
  } catch (const Exception&) {
  }
}

bool TkwPDXRef::NamesCatalog(TkwPDBaseObject* trailer) const {
  auto* dict = dynamic_cast<TkwPDDictionary*>(trailer);
  const TkwPDBaseObject* root = dict != nullptr ? dict->LookupRefObj("Root") : nullptr;
  return root != nullptr && root->IsIndirectRef() && HoldsObject(root->GetObjNumber());
}

bool TkwPDXRef::NamesMissingObjectStream() const noexcept {
  for (const TkwPDXRefEntry& entry : FEntries) {
    if (!entry.IsUntouched() && entry.GetEntryType() == TkwPDXRefEntrytype::xeCompressed &&
        !HoldsObject(entry.GetOffset()))
      return true;
  }
  return false;
}

bool TkwPDXRef::HoldsObject(std::uint32_t num) const noexcept {
  const std::uint64_t index = std::uint64_t{num} + FStartObjectNumber;
  if (index >= FEntries.size()) return false;
  const TkwPDXRefEntry& entry = FEntries[index];
  return !entry.IsUntouched() && entry.GetEntryType() != TkwPDXRefEntrytype::xeFree;
}

bool TkwPDXRef::Reconstruct() {
  if (FStream == nullptr) return false;
  TScan scan = ScanFile();
  DropCutRedefinition(scan, false);
  if (scan.Objects.empty()) return false;

  std::vector<TkwPDXRefEntry> entries = std::move(FEntries);
  std::unique_ptr<TkwPDBaseObject> trailer = std::move(FTrailerDict);
  const std::uint32_t startNumber = FStartObjectNumber, lastNumber = FLastObjectNumber;
  FEntries.clear();
  FObjectStream.reset();
  FStartObjectNumber = 0;
  FLastObjectNumber = 0;
  const std::int64_t bound = std::max(kMinEntryBound, GetFileSize());

  // Later definitions in the file are newer ones (incremental updates append).
  std::vector<std::uint32_t> definedAt;
  // What each number's definition is, so that the catalog is looked for without fetching every object again
  // (objects of object streams would load their stream once per object).
  enum class TKind : std::uint8_t { kOther, kCatalog, kPage };
  std::vector<TKind> kinds;
  const auto define = [&](std::uint32_t number, const TkwPDXRefEntry& entry, std::uint32_t position) {
    if (number >= FEntries.size()) {
      FEntries.resize(std::size_t{number} + 1);
      definedAt.resize(std::size_t{number} + 1, 0);
      kinds.resize(std::size_t{number} + 1, TKind::kOther);
    }
    if (!FEntries[number].IsUntouched() && definedAt[number] > position) return false;
    FEntries[number] = entry;
    definedAt[number] = position;
    FLastObjectNumber = std::max(FLastObjectNumber, number);
    return true;
  };
  const auto kindOf = [](TkwPDBaseObject& object) {
    return object.IsDict("Catalog") ? TKind::kCatalog : object.IsDict("Page") ? TKind::kPage : TKind::kOther;
  };
  for (const TScannedObject& object : scan.Objects)
    define(object.Number, TkwPDXRefEntry(object.Offset, object.Generation, TkwPDXRefEntrytype::xeUnCompressed),
           object.Offset);

  // Trailers and cross-reference stream dictionaries, newest first; object streams add their objects
  // (encrypted ones cannot be read before the password is known).
  std::vector<std::unique_ptr<TkwPDBaseObject>> trailers;
  bool encrypted = false;
  const auto keep = [&](TkwPDBaseObject& dict) {
    auto* asDict = dynamic_cast<TkwPDDictionary*>(&dict);
    encrypted = encrypted || (asDict != nullptr && asDict->LookupRefObj("Encrypt") != nullptr);
    trailers.push_back(dict.Clone());
  };
  for (auto it = scan.Trailers.rbegin(); it != scan.Trailers.rend(); ++it)
    if (const std::unique_ptr<TkwPDBaseObject> dict = ReadTrailer(*it)) keep(*dict);
  std::vector<const TScannedObject*> objectStreams;
  for (auto it = scan.Objects.rbegin(); it != scan.Objects.rend(); ++it) {
    if (FEntries[it->Number].GetOffset() != it->Offset) continue;  // superseded
    const std::unique_ptr<TkwPDBaseObject> object = Fetch(it->Number);
    kinds[it->Number] = kindOf(*object);
    if (!object->IsStream()) continue;
    TkwPDBaseObject* dict = static_cast<TkwPDStream&>(*object).GetDict();
    if (dict == nullptr || !dict->IsDict()) continue;
    if (dict->IsDict("XRef")) keep(*dict);
    if (dict->IsDict("ObjStm")) objectStreams.push_back(&*it);
  }
  FObjectStream.reset();
  // Objects of object streams fill only numbers that no object at the top level of the file defines, and among
  // streams the later one wins. Object streams stand at the top level, so what a stream claims to hold never
  // replaces itself or another stream.
  // Those of an encrypted file wait for the password: their data is decrypted as other streams' is.
  if (encrypted) {
    for (auto it = objectStreams.rbegin(); it != objectStreams.rend(); ++it)
      FPendingObjectStreams.push_back((*it)->Number);
    objectStreams.clear();
  }
  for (const TScannedObject* stream : objectStreams) {
    AddObjectStream(stream->Number, [&](std::uint32_t number, const TkwPDXRefEntry& entry, TkwPDBaseObject& object) {
      const bool topLevel = number < FEntries.size() && !FEntries[number].IsUntouched() &&
                            FEntries[number].GetEntryType() == TkwPDXRefEntrytype::xeUnCompressed;
      if (number >= static_cast<std::uint64_t>(bound) || topLevel) return;
      if (define(number, entry, stream->Offset)) kinds[number] = kindOf(object);
    });
  }
  FObjectStream.reset();
  // The catalog of an encrypted file may wait in one of those streams.
  for (const auto& dict : trailers) {
    const TkwPDBaseObject* root =
        dict->IsDict() ? static_cast<TkwPDDictionary&>(*dict).LookupRefObj("Root") : nullptr;
    if (NamesCatalog(dict.get()) ||
        (!FPendingObjectStreams.empty() && root != nullptr && root->IsIndirectRef() &&
         std::uint64_t{root->GetObjNumber()} < static_cast<std::uint64_t>(bound))) {
      TakeTrailer(*dict);
      break;
    }
  }
  // No trailer: the newest catalog among the objects.
  bool pages = false;
  for (std::uint32_t number = FLastObjectNumber + 1; FTrailerDict == nullptr && number-- > 0;) {
    if (FEntries[number].IsUntouched()) continue;
    pages = pages || kinds[number] == TKind::kPage;
    if (kinds[number] != TKind::kCatalog) continue;
    TkwPDDictionary made(FParentDoc);
    made.Add("Root", std::make_unique<TkwPDIndirectRef>(number, FEntries[number].GetEntryType() ==
                                                                         TkwPDXRefEntrytype::xeCompressed
                                                                     ? 0
                                                                     : FEntries[number].GetGenNum()));
    made.Add("Size", std::make_unique<TkwPDInteger>(static_cast<int>(FLastObjectNumber + 1)));
    TakeTrailer(made);
  }
  // No catalog at all, but pages: the newest trailer found, or a new one, without /Root; the store makes a
  // catalog over the pages.
  if (FTrailerDict == nullptr && pages) {
    std::unique_ptr<TkwPDBaseObject> made =
        trailers.empty() ? std::make_unique<TkwPDDictionary>(FParentDoc) : trailers.front()->Clone();
    if (auto* dict = dynamic_cast<TkwPDDictionary*>(made.get())) {
      dict->Remove("Root");
      dict->SetKeyValue("Size", std::make_unique<TkwPDInteger>(static_cast<int>(FLastObjectNumber + 1)));
      TakeTrailer(*dict);
    }
  }
  FObjectStream.reset();
  if (FTrailerDict != nullptr) {
    FOk = false;
    return true;
  }
  FPendingObjectStreams.clear();
  FEntries = std::move(entries);
  FTrailerDict = std::move(trailer);
  FStartObjectNumber = startNumber;
  FLastObjectNumber = lastNumber;
  return false;
}

void TkwPDXRef::AddPendingObjectStreams() {
  if (FPendingObjectStreams.empty()) return;
  const std::vector<std::uint32_t> streams = std::move(FPendingObjectStreams);
  FPendingObjectStreams.clear();
  const std::int64_t bound = std::max(kMinEntryBound, GetFileSize());
  FObjectStream.reset();
  // In file order, so that a later stream replaces what an earlier one holds; objects at the top level stay.
  for (const std::uint32_t stream : streams) {
    AddObjectStream(stream, [&](std::uint32_t number, const TkwPDXRefEntry& entry, TkwPDBaseObject&) {
      const std::uint64_t index = std::uint64_t{number} + FStartObjectNumber;
      if (index >= static_cast<std::uint64_t>(bound)) return;
      if (index < FEntries.size() && !FEntries[index].IsUntouched() &&
          FEntries[index].GetEntryType() == TkwPDXRefEntrytype::xeUnCompressed)
        return;
      if (index >= FEntries.size()) FEntries.resize(static_cast<std::size_t>(index) + 1);
      FEntries[index] = entry;
      FLastObjectNumber = std::max(FLastObjectNumber, number);
    });
  }
  FObjectStream.reset();
}

const TkwPDXRefEntry* TkwPDXRef::FindScanned(std::uint32_t num) {
  if (FScanned == nullptr) {
    FScanned = std::make_unique<std::vector<TkwPDXRefEntry>>();
    TScan scan = ScanFile();
    DropCutRedefinition(scan, false);
    for (const TScannedObject& object : scan.Objects) {
      if (object.Number >= FScanned->size()) FScanned->resize(std::size_t{object.Number} + 1);
      (*FScanned)[object.Number] =
          TkwPDXRefEntry(object.Offset, object.Generation, TkwPDXRefEntrytype::xeUnCompressed);
    }
  }
  if (num >= FScanned->size() || (*FScanned)[num].IsUntouched()) return nullptr;
  return &(*FScanned)[num];
}

bool TkwPDXRef::ReadSection(std::uint32_t offset, std::uint32_t& nextOffset, bool hybridStream) {
  bool more = false;
  try {
    const std::unique_ptr<TkwPDParser> parser = MakeParser(offset, true);
    std::unique_ptr<TkwPDBaseObject> first = NextObject(*parser);
    if (first->IsCommand() && !hybridStream) {
      more = ReadClassicTable(*parser, std::move(first), nextOffset);
    } else if (first->IsInteger()) {
      const auto generation = NextObject(*parser);
      const auto keyword = NextObject(*parser);
      std::unique_ptr<TkwPDBaseObject> object;
      if (generation->IsInteger() && keyword->IsCommand("obj"))
        object = parser->GetObject("", FEncryptAlgorithm, FKeyLength, static_cast<const TkwPDInteger&>(*first).GetValue(),
                                   static_cast<const TkwPDInteger&>(*generation).GetValue());
      if (object != nullptr && object->IsStream())
        more = ReadXRefStream(*object, nextOffset, hybridStream);
      else
        FOk = false;
    }
  } catch (const Exception&) {
    // A section whose data cannot be decoded counts as unreadable.
    FOk = false;
    more = false;
  }
  if (FTrailerDict == nullptr) throw kiln::ExImproperCrossRefTableOrStream();
  return more;
}

bool TkwPDXRef::GrowFor(std::int64_t first, std::int64_t count) {
  if (first < 0 || count < 0) return false;
  const std::int64_t need = first + count;
  const std::int64_t bound = std::max(kMinEntryBound, GetFileSize());
  if (need > bound) return false;
  const auto size = static_cast<std::int64_t>(FEntries.size());
  if (need <= size) return true;
  std::int64_t newSize = size == 0 ? 1024 : size * 2;
  while (newSize < need) newSize *= 2;
  FEntries.resize(static_cast<std::size_t>(std::min(newSize, bound)));
  return true;
}

void TkwPDXRef::StoreEntry(std::uint32_t index, const TkwPDXRefEntry& entry, bool hybridStream) {
  TkwPDXRefEntry& target = FEntries[index];
  // Sections are read newest first, so an entry already set is newer. In a hybrid file the table marks
  // the objects of object streams free and its /XRefStm says where they are; tests/data/pdf/parser/hybrid.
  const bool freedByTable =
      hybridStream && std::find(FFreedInSection.begin(), FFreedInSection.end(), index) != FFreedInSection.end();
  if (!target.IsUntouched() && !freedByTable) return;
  target = entry;
}

void TkwPDXRef::TakeTrailer(const TkwPDBaseObject& dict) {
  if (FTrailerDict != nullptr) return;
  FTrailerDict = dict.Clone();
  if (auto* trailer = dynamic_cast<TkwPDDictionary*>(FTrailerDict.get())) trailer->SetParentDoc(FParentDoc);
}

bool TkwPDXRef::ReadClassicTable(TkwPDParser& parser, std::unique_ptr<TkwPDBaseObject> object,
                                 std::uint32_t& nextOffset) {
  FFreedInSection.clear();
  for (;; object = NextObject(parser)) {
    if (object->IsCommand("trailer")) break;
    if (object->IsCommand("xref")) continue;
    const TkwPDInteger* first = AsInteger(object.get());
    const auto countObject = NextObject(parser);
    const TkwPDInteger* count = AsInteger(countObject.get());
    if (first == nullptr || count == nullptr || !GrowFor(first->GetValue(), count->GetValue())) {
      FOk = false;
      return false;
    }
    const std::uint32_t firstNumber = static_cast<std::uint32_t>(first->GetValue());
    const std::uint32_t entryCount = static_cast<std::uint32_t>(count->GetValue());
    // A lone heading "1 N" over entries that start at object 0 (the first is object 0's free entry); see
    // Fetch. Headed so over an object in use, the entries are objects 1 to N as written.
    const bool loneHeading = firstNumber == 1 && FXRefEntriesCount == 0;
    ++FXRefEntriesCount;
    if (firstNumber < FStartObjectNumber) FStartObjectNumber = firstNumber;
    if (entryCount > 0) FLastObjectNumber = std::max(FLastObjectNumber, firstNumber + entryCount - 1);
    for (std::uint32_t k = 0; k < entryCount; ++k) {
      const auto offset = NextObject(parser);
      const auto generation = NextObject(parser);
      const auto kind = NextObject(parser);
      const std::optional<std::uint32_t> offsetValue = OffsetOf(offset.get());
      const TkwPDInteger* genValue = AsInteger(generation.get());
      const bool inUse = kind->IsCommand("n");
      if (!offsetValue || genValue == nullptr || (!inUse && !kind->IsCommand("f"))) {
        FOk = false;
        return false;
      }
      if (k == 0 && loneHeading && !inUse && genValue->GetValue() == 65535) FStartObjectNumber = 1;
      const std::uint32_t index = firstNumber + k;
      const bool wasUntouched = FEntries[index].IsUntouched();
      StoreEntry(index,
                 TkwPDXRefEntry(*offsetValue,
                                static_cast<std::uint32_t>(genValue->GetValue()),
                                inUse ? TkwPDXRefEntrytype::xeUnCompressed : TkwPDXRefEntrytype::xeFree),
                 false);
      if (!inUse && wasUntouched) FFreedInSection.push_back(index);
    }
  }

  const auto trailer = NextObject(parser);
  auto* dict = trailer->IsDict() ? static_cast<TkwPDDictionary*>(trailer.get()) : nullptr;
  if (dict == nullptr) {
    FOk = false;
    return false;
  }
  TakeTrailer(*dict);
  bool more = false;
  if (const std::optional<std::uint32_t> prev = OffsetOf(dict->LookupRefObj("Prev"))) {
    nextOffset = *prev;
    more = true;
  }
  if (const std::optional<std::uint32_t> stream = OffsetOf(dict->LookupRefObj("XRefStm"))) {
    std::uint32_t ignored = 0;
    ReadSection(*stream, ignored, true);
    more = more && FOk;
  }
  FFreedInSection.clear();
  return more;
}

bool TkwPDXRef::ReadXRefStream(TkwPDBaseObject& object, std::uint32_t& nextOffset, bool hybridStream) {
  auto& stream = static_cast<TkwPDStream&>(object);
  auto* dict = dynamic_cast<TkwPDDictionary*>(stream.GetDict());
  const TkwPDInteger* size = dict != nullptr ? AsInteger(dict->LookUp("Size")) : nullptr;
  bool decoded = false;
  try {
    decoded = size != nullptr &&
              ReadXRefStreamEntries(*dict, stream, static_cast<std::uint32_t>(std::max(size->GetValue(), 0)), hybridStream);
  } catch (const Exception&) {
    decoded = false;
  }
  if (!decoded) {
    FOk = false;
    FUndecodedStream = true;
    return false;
  }
  TakeTrailer(*dict);
  if (const std::optional<std::uint32_t> prev = OffsetOf(dict->LookupRefObj("Prev"))) {
    nextOffset = *prev;
    return true;
  }
  return false;
}

bool TkwPDXRef::ReadXRefStreamEntries(TkwPDDictionary& dict, TkwPDBaseObject& object, std::uint32_t size,
                                      bool hybridStream) {
  const std::int64_t bound = std::max(kMinEntryBound, GetFileSize());
  if (size > FEntries.size()) FEntries.resize(static_cast<std::size_t>(std::min<std::int64_t>(size, bound)));

  auto* widths = dynamic_cast<TkwPDArray*>(dict.LookUp("W"));
  if (widths == nullptr || widths->GetLength() < 3) return false;
  int width[3] = {};
  for (int i = 0; i < 3; ++i) {
    const TkwPDInteger* value = AsInteger(widths->Get(i));
    if (value == nullptr || value->GetValue() < 0 || value->GetValue() > kMaxFieldWidth) return false;
    width[i] = value->GetValue();
  }
  // Rows without the second field place no object: every entry would point at the file's start.
  if (width[1] == 0) return false;

  auto& stream = static_cast<TkwPDStream&>(object);
  auto* filter = dynamic_cast<TkwFilterStream*>(stream.GetStream());
  if (filter != nullptr) filter->SetCheckData(true);
  stream.Reset();
  TkwStream* data = stream.GetStream();

  std::vector<std::pair<std::int64_t, std::int64_t>> sections;
  if (auto* index = dynamic_cast<TkwPDArray*>(dict.LookUp("Index"))) {
    // Subsections may repeat numbers, so the rows of all together are held to the bound of one table.
    const std::int64_t bound = std::max(kMinEntryBound, GetFileSize());
    std::int64_t rows = 0;
    for (int i = 0; i < index->GetLength(); i += 2) {
      const TkwPDInteger* first = AsInteger(index->Get(i));
      const TkwPDInteger* count = AsInteger(index->Get(i + 1));
      if (first == nullptr || count == nullptr || first->GetValue() < 0 || count->GetValue() < 0) return false;
      // Subsections run upwards; one that runs back cannot say which rows are whose. Numbers past /Size are
      // read too (writers of updates leave /Size short), the table grown to hold them.
      const std::int64_t start = first->GetValue();
      if (!sections.empty() && start < sections.back().first) return false;
      if (count->GetValue() > bound - rows) return false;
      rows += count->GetValue();
      sections.emplace_back(start, count->GetValue());
    }
  } else {
    sections.emplace_back(0, size);
  }

  // Entries are kept only when every one decodes: a stream whose data is damaged gives garbage before the
  // kind that shows it. Damaged deflate data can also inflate, without error, into rows too few or of known
  // kinds but wrong, which only its length and its check value show (tree-xrefstream-check.pdf).
  std::vector<std::pair<std::uint32_t, TkwPDXRefEntry>> entries;
  bool cut = false;
  for (const auto& [first, count] : sections) {
    if (!GrowFor(first, count)) return false;
    for (std::int64_t k = 0; k < count; ++k) {
      const std::uint64_t kind = width[0] == 0 ? 1 : ReadField(*data, width[0], cut);
      const auto second = static_cast<std::uint32_t>(ReadField(*data, width[1], cut));
      const auto third = static_cast<std::uint32_t>(ReadField(*data, width[2], cut));
      if (kind > 2 || cut) return false;
      entries.emplace_back(static_cast<std::uint32_t>(first + k),
                           TkwPDXRefEntry(second, third, static_cast<TkwPDXRefEntrytype>(kind)));
    }
  }
  if (filter != nullptr && CheckToEnd(*filter) == TkwDataCheck::dcDamaged) return false;
  if (!DropRepeatedEntries(entries)) return false;
  for (const auto& [first, count] : sections) {
    FStartObjectNumber = std::min(FStartObjectNumber, static_cast<std::uint32_t>(first));
    if (count > 0) FLastObjectNumber = std::max(FLastObjectNumber, static_cast<std::uint32_t>(first + count - 1));
  }
  for (const auto& [index, entry] : entries) StoreEntry(index, entry, hybridStream);
  return true;
}

bool TkwPDXRef::DropRepeatedEntries(std::vector<std::pair<std::uint32_t, TkwPDXRefEntry>>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto same = [](const auto& a, const auto& b) {
    return a.first == b.first && a.second.GetOffset() == b.second.GetOffset() &&
           a.second.GetGenNum() == b.second.GetGenNum() && a.second.GetEntryType() == b.second.GetEntryType();
  };
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (entries[i].first == entries[i - 1].first && !same(entries[i], entries[i - 1])) return false;
  entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
  return true;
}

std::unique_ptr<TkwPDBaseObject> TkwPDXRef::Fetch(std::uint32_t num) {
  if (FStream == nullptr) throw kiln::ExInvalidStream();
  const std::uint64_t index = std::uint64_t{num} + FStartObjectNumber;
  if (num >= FEntries.size() || index >= FEntries.size()) return std::make_unique<TkwPDError>();
  if (FFetching.size() >= kMaxFetchDepth || std::find(FFetching.begin(), FFetching.end(), num) != FFetching.end())
    return std::make_unique<TkwPDError>();
  const TFetchGuard guard(FFetching, num);
  const TkwPDXRefEntry entry = FEntries[index];
  FEncrypted = FParentDoc != nullptr && FParentDoc->GetIsEncrypted();

  std::unique_ptr<TkwPDBaseObject> result;
  try {
    result = FetchEntry(num, entry);
  } catch (const Exception&) {
    // Resolving an object is where unreadable data turns into an error object.
    result = std::make_unique<TkwPDError>();
  }
  if (result->IsError()) return result;
  result->SetObjNumber(num);
  result->SetGenNumber(entry.GetGenNum());
  ClearFlags(*result);
  if (result->IsStream()) {
    if (TkwPDBaseObject* dict = static_cast<TkwPDStream&>(*result).GetDict()) ClearFlags(*dict);
  }
  return result;
}

std::unique_ptr<TkwPDBaseObject> TkwPDXRef::FetchEntry(std::uint32_t num, const TkwPDXRefEntry& entry) {
  switch (entry.GetEntryType()) {
    case TkwPDXRefEntrytype::xeUnCompressed:
      return FetchUncompressed(num, entry);
    case TkwPDXRefEntrytype::xeCompressed:
      if (FObjectStream == nullptr || FObjectStream->GetObjStrNum() != entry.GetOffset()) {
        FObjectStream.reset();
        // Fetching the stream may itself replace the kept object stream (a /Length inside another one).
        auto objectStream = std::make_unique<TkwObjectStream>(*this, entry.GetOffset());
        FObjectStream = std::move(objectStream);
      }
      return FObjectStream->GetObject(entry.GetGenNum(), num);
    case TkwPDXRefEntrytype::xeFree:
      break;
  }
  return std::make_unique<TkwPDError>();
}

std::unique_ptr<TkwPDBaseObject> TkwPDXRef::FetchUncompressed(std::uint32_t num, const TkwPDXRefEntry& entry) {
  TkwPDXRefEntry used = entry;
  std::unique_ptr<TkwPDBaseObject> object;
  try {
    object = ParseUncompressed(num, used, FEncrypted);
  } catch (const Exception&) {
    object = std::make_unique<TkwPDError>();
  }
  // Where the object begins behind a damaged header at the entry's offset, when it is taken.
  std::optional<std::uint32_t> body;
  const auto takeBody = [&](std::uint32_t at) {
    object = ParseBody(num, entry.GetGenNum(), at, FEncrypted);
    if (object->IsError()) return;
    body = at;
    // The file is a damaged one, as when its table is rebuilt.
    FOk = false;
  };
  THeaderAt header;
  if (object->IsError()) {
    header = ReadHeaderAt(num, entry.GetOffset());
    if (header.Kind == THeaderKind::kNamesIt || header.Kind == THeaderKind::kNamesAnotherInPlace) takeBody(header.Body);
  }
  // An entry that points at no such object (offsets of a file whose bytes moved): where a scan finds it.
  if (object->IsError()) {
    const TkwPDXRefEntry* found = FindScanned(num);
    if (found != nullptr && found->GetOffset() != entry.GetOffset()) {
      used = *found;
      object = ParseUncompressed(num, used, FEncrypted);
    } else if (header.Kind == THeaderKind::kNamesNoObject) {
      takeBody(header.Body);
    }
  }
  // A cross-reference stream is written in the clear, the strings of its dictionary too; which object is
  // one shows only once it has been read.
  if (FEncrypted && object->IsStream()) {
    TkwPDBaseObject* dict = static_cast<TkwPDStream&>(*object).GetDict();
    if (dict != nullptr && dict->IsDict("XRef"))
      object = body ? ParseBody(num, entry.GetGenNum(), *body, false) : ParseUncompressed(num, used, false);
  }
  return object;
}

TkwPDXRef::THeaderAt TkwPDXRef::ReadHeaderAt(std::uint32_t num, std::uint32_t offset) {
  THeaderAt header;
  const std::string text = BytesAt(offset, kHeaderBytes);
  std::uint64_t named = 0;
  std::size_t end = 0;
  if (!ParseObjectHeader(text, named, end)) {
    end = RepairedHeaderEnd(text, num);
    if (end == std::string_view::npos) return header;
    named = num;
  }
  header.Body = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{offset} + end, UINT32_MAX));
  if (named == num) {
    header.Kind = THeaderKind::kNamesIt;
  } else if (named > UINT32_MAX || !HoldsObject(static_cast<std::uint32_t>(named))) {
    header.Kind = THeaderKind::kNamesNoObject;
  } else {
    header.Kind = IsInPlace(static_cast<std::uint32_t>(named), offset) ? THeaderKind::kNamesAnotherInPlace
                                                                       : THeaderKind::kNamesAnother;
  }
  return header;
}

bool TkwPDXRef::IsInPlace(std::uint32_t num, std::uint32_t otherOffset) {
  const TkwPDXRefEntry& entry = FEntries[std::uint64_t{num} + FStartObjectNumber];
  if (entry.GetEntryType() == TkwPDXRefEntrytype::xeCompressed) return true;
  std::uint64_t named = 0;
  std::size_t end = 0;
  return entry.GetOffset() != otherOffset && ParseObjectHeader(BytesAt(entry.GetOffset(), kHeaderBytes), named, end) &&
         named == num;
}

std::string TkwPDXRef::BytesAt(std::uint32_t offset, std::size_t count) {
  const TkwStreamRef window(FStream->MakeSubStream(std::int64_t{offset} + FStart, 0, false));
  std::string text;
  for (int c = 0; text.size() < count && (c = window->GetChar()) >= 0;) text.push_back(static_cast<char>(c));
  return text;
}

std::unique_ptr<TkwPDBaseObject> TkwPDXRef::ParseBody(std::uint32_t num, std::uint32_t gen, std::uint32_t offset,
                                                      bool decrypt) {
  try {
    const std::unique_ptr<TkwPDParser> parser = MakeParser(offset, true);
    std::unique_ptr<TkwPDBaseObject> object = parser->GetObject(decrypt ? "Crpt" : "", FEncryptAlgorithm, FKeyLength,
                                                                static_cast<int>(num), static_cast<int>(gen));
    if (!object->IsCommand() && !object->IsEOF()) return object;
  } catch (const Exception&) {
  }
  return std::make_unique<TkwPDError>();
}

std::unique_ptr<TkwPDBaseObject> TkwPDXRef::ParseUncompressed(std::uint32_t num, const TkwPDXRefEntry& entry,
                                                              bool decrypt) {
  const std::unique_ptr<TkwPDParser> parser = MakeParser(entry.GetOffset(), true);
  std::unique_ptr<TkwPDBaseObject> number = NextObject(*parser);
  if (number->IsCommand()) number = NextObject(*parser);
  const auto generation = NextObject(*parser);
  const auto keyword = NextObject(*parser);
  const TkwPDInteger* numberValue = AsInteger(number.get());
  const TkwPDInteger* genValue = AsInteger(generation.get());
  if (numberValue == nullptr || genValue == nullptr || !keyword->IsCommand("obj") ||
      static_cast<std::int64_t>(numberValue->GetValue()) != std::int64_t{num} ||
      static_cast<std::int64_t>(genValue->GetValue()) != std::int64_t{entry.GetGenNum()})
    return std::make_unique<TkwPDError>();
  return parser->GetObject(decrypt ? "Crpt" : "", FEncryptAlgorithm, FKeyLength, static_cast<int>(num),
                           static_cast<int>(entry.GetGenNum()));
}

}  // namespace kw
