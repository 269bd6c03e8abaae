#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kwvEncryptionSettings.h"
#include "kwvObject.h"
#include "kwvPDBaseObject.h"
#include "kwvPDXRefEntry.h"

namespace kw {

class TkwBaseStream;
class TkwPDDictionary;
class TkwPDObjectStore;
class TkwPDParser;
class TkwPDXRef;

// The objects of one object stream, parsed at once and owned; look-ups answer clones.
class TkwObjectStream : public TkwObject {
 public:
  // Fetches stream number objStreamNum through xRef; a stream that cannot be read holds no objects.
  TkwObjectStream(TkwPDXRef& xRef, std::uint32_t objStreamNum);

  // A clone of the object at objectIndex when it carries objNumber, else of the first object of the stream
  // numbered objNumber (a cross-reference stream with a narrow index field wraps the index), else a new
  // TkwPDError.
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> GetObject(std::uint32_t objectIndex, std::uint32_t objNumber) const;
  std::uint32_t GetObjStrNum() const noexcept { return FObjStrNum; }
  // The object at index as parsed, owned by the stream; index must be below the count of objects held.
  TkwPDBaseObject& GetParsed(std::size_t index) const { return *FPDFObjects[index]; }
  // The numbers of the objects held, in their order.
  const std::vector<std::uint32_t>& GetObjectNumbers() const noexcept { return FObjNumbers; }

 private:
  void Load(TkwPDXRef& xRef);

  std::uint32_t FObjStrNum;
  TkwPDBaseObjects FPDFObjects;
  std::vector<std::uint32_t> FObjNumbers;
  std::vector<std::uint32_t> FByNumber;  // indexes into FObjNumbers, ordered by number, equal numbers by index
};

// The cross-reference table of one file: finds startxref, reads every section along the /Prev chain
// (classic tables, cross-reference streams, hybrid /XRefStm), keeps one entry per object number and the
// newest trailer, and fetches objects by number, keeping one object stream parsed.
// Does not own the store or the file stream, which outlive it. GenerateTable raises kiln::ExInvalidPDFFile,
// kiln::ExStartXrefNotFound and kiln::ExImproperCrossRefTableOrStream; Fetch answers TkwPDError objects
// instead of raising. Not thread-safe.
class TkwPDXRef : public TkwObject {
 public:
  TkwPDXRef(TkwPDObjectStore* parentDoc, TkwBaseStream* stream);
  ~TkwPDXRef() override;

  // Reads all sections; false when a section after the newest one failed (what was read stays). A file whose
  // table cannot be read, whose trailer names no catalog the table holds, with a cross-reference stream
  // whose entries do not decode, or with entries that place objects in an object stream the table lacks, is rebuilt from its objects as a scan finds them (false then too); a rebuilt file without a catalog but with pages has a trailer without
  // /Root; when the scan finds neither, the table's error is raised. Objects defined after the last
  // "startxref" (an update cut before its own table) are newer than the table's (false then too).
  bool GenerateTable();
  // A table rebuilt from a scan of an encrypted file leaves the object streams found unread until the store
  // can decrypt them; the store calls this once the password is known, or when nothing is to be decrypted.
  // Their objects fill numbers no object at the top level of the file defines, a later stream winning.
  void AddPendingObjectStreams();
  // Whether the table had to be rebuilt from a scan of the file or one of its sections could not be read, or
  // the file was marked damaged since.
  bool GetDamaged() const noexcept { return !FOk; }
  // Marks the file damaged where the table reads but what it leads to does not (a catalog whose page tree
  // cannot be reached).
  void SetDamaged() noexcept { FOk = false; }
  // The numbers of the objects in use, in the order they stand in the file; objects of an object stream
  // stand where the stream does, in their order inside it.
  std::vector<std::uint32_t> GetObjectsInFileOrder() const;
  // Searched once, then cached.
  std::uint32_t GetStartXref();
  // Whether objects follow the last "startxref": an update cut before its own table.
  bool GetHasCutUpdate() const noexcept { return FCutUpdateStart != UINT64_MAX; }
  // Whether object num is defined by that update.
  bool IsInCutUpdate(std::uint32_t num) const noexcept;
  // Owned by the table; nullptr before GenerateTable.
  TkwPDBaseObject* GetTrailorDict() const noexcept { return FTrailerDict.get(); }
  // A new object owned by the caller, or a new TkwPDError when it cannot be read.
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Fetch(std::uint32_t num);

  // Whether the table has an entry in use for object num (in the file or in an object stream).
  bool HoldsObject(std::uint32_t num) const noexcept;

  std::uint32_t GetSize() const noexcept { return static_cast<std::uint32_t>(FEntries.size()); }
  // nullptr outside the table.
  TkwPDXRefEntry* GetEntry(std::uint32_t index) noexcept { return index < FEntries.size() ? &FEntries[index] : nullptr; }
  bool IsEntryFree(std::uint32_t index) const noexcept {
    return index < FEntries.size() && FEntries[index].GetEntryType() == TkwPDXRefEntrytype::xeFree;
  }
  void AddEntry(const TkwPDXRefEntry& entry) { FEntries.push_back(entry); }
  void AddDefaultEntries(int tillCount);
  // Grows the table to index + 1024 entries first when index is past its end.
  void SetEntry(std::uint32_t index, const TkwPDXRefEntry& value);

  std::uint32_t GetLastObjectNumber() const noexcept { return FLastObjectNumber; }
  void SetLastObjectNumber(std::uint32_t value) noexcept { FLastObjectNumber = value; }
  std::uint32_t GetStartObjectNumber() const noexcept { return FStartObjectNumber; }
  void SetStartObjectNumber(std::uint32_t value) noexcept { FStartObjectNumber = value; }
  TkwPDObjectStore* GetParentDoc() const noexcept { return FParentDoc; }
  bool GetChanged() const noexcept { return FChanged; }

 private:
  // Fetches nest (a /Length or an object stream fetched while fetching); deeper chains are broken files.
  static constexpr std::size_t kMaxFetchDepth = 32;

  std::unique_ptr<TkwPDParser> MakeParser(std::uint32_t offset, bool allowStreams);
  std::int64_t GetFileSize();
  std::uint32_t SearchStartXref();
  // Answers true when a /Prev was found; nextOffset then holds it.
  bool ReadSection(std::uint32_t offset, std::uint32_t& nextOffset, bool hybridStream);
  bool ReadClassicTable(TkwPDParser& parser, std::unique_ptr<TkwPDBaseObject> object, std::uint32_t& nextOffset);
  bool ReadXRefStream(TkwPDBaseObject& object, std::uint32_t& nextOffset, bool hybridStream);
  bool ReadXRefStreamEntries(TkwPDDictionary& dict, TkwPDBaseObject& stream, std::uint32_t size, bool hybridStream);
  // Overlapping subsections list some numbers twice: their rows must say the same, and one of each is kept
  // (in number order). False when two differ.
  static bool DropRepeatedEntries(std::vector<std::pair<std::uint32_t, TkwPDXRefEntry>>& entries);
  // Makes room for first + count entries; false when the count cannot be right for this file.
  bool GrowFor(std::int64_t first, std::int64_t count);
  void StoreEntry(std::uint32_t index, const TkwPDXRefEntry& entry, bool hybridStream);
  void TakeTrailer(const TkwPDBaseObject& dict);
  std::unique_ptr<TkwPDBaseObject> FetchEntry(std::uint32_t num, const TkwPDXRefEntry& entry);
  std::unique_ptr<TkwPDBaseObject> FetchUncompressed(std::uint32_t num, const TkwPDXRefEntry& entry);
  std::unique_ptr<TkwPDBaseObject> ParseUncompressed(std::uint32_t num, const TkwPDXRefEntry& entry, bool decrypt);

  // Damaged files: the header at an entry's offset that does not read as "num gen obj". One changed byte
  // there leaves the object in place; a header that names another object which stands where the table
  // places it is such damage too. Another object elsewhere means offsets that moved: the object is looked
  // for by a scan, and taken at the offset only when the scan does not find it and the table does not hold
  // the number named.
  enum class THeaderKind : std::uint8_t {
    kNone,                 // no header there
    kNamesIt,              // num with another generation, or with one byte changed
    kNamesAnotherInPlace,  // another number that the table places elsewhere, where its header stands
    kNamesNoObject,        // another number that the table does not hold
    kNamesAnother,         // another number whose own entry points at no header of it
  };
  struct THeaderAt {
    THeaderKind Kind = THeaderKind::kNone;
    std::uint32_t Body = 0;  // where the object behind the header begins
  };
  // A header is at most this long with the blanks writers put around its parts.
  static constexpr std::size_t kHeaderBytes = 48;
  THeaderAt ReadHeaderAt(std::uint32_t num, std::uint32_t offset);
  // Whether object num is in an object stream, or has its header at its entry's offset, which is not
  // otherOffset. num must be held.
  bool IsInPlace(std::uint32_t num, std::uint32_t otherOffset);
  // Up to count bytes of the file from offset.
  std::string BytesAt(std::uint32_t offset, std::size_t count);
  // The object at offset, read without a header; an error object for anything but a value.
  std::unique_ptr<TkwPDBaseObject> ParseBody(std::uint32_t num, std::uint32_t gen, std::uint32_t offset, bool decrypt);

  // Damaged files: "N G obj" and "trailer" where a scan of the whole file finds them.
  struct TScannedObject {
    std::uint32_t Number;
    std::uint32_t Generation;
    std::uint32_t Offset;
  };
  struct TScan {
    std::vector<TScannedObject> Objects;  // in file order
    std::vector<std::uint32_t> Trailers;
  };
  // From offset to the end of the file.
  TScan ScanFile(std::int64_t offset = 0);
  // The dictionary after the "trailer" keyword at offset; nullptr when none reads.
  std::unique_ptr<TkwPDBaseObject> ReadTrailer(std::uint32_t offset);
  // Calls add for each object that object stream streamNumber holds, with an entry pointing into it and the
  // object as parsed; a stream that cannot be read adds nothing.
  using TObjectStreamVisitor = std::function<void(std::uint32_t, const TkwPDXRefEntry&, TkwPDBaseObject&)>;
  void AddObjectStream(std::uint32_t streamNumber, const TObjectStreamVisitor& add);
  // Whether an entry places an object in an object stream that has no entry in use.
  bool NamesMissingObjectStream() const noexcept;
  // Whether the trailer's /Root refers to an entry in use.
  bool NamesCatalog(TkwPDBaseObject* trailer) const;
  // Rebuilds the table from a scan; false (and the table as it was) when no catalog is found.
  bool Reconstruct();
  // Gives the objects a scan finds and the table does not name an entry each; those at or after
  // FCutUpdateStart replace the table's.
  void AddScannedObjects();
  // Whether an object that reads is defined at or after offset.
  bool ObjectsFollow(std::int64_t offset);
  // How the definition found ends: kEnded when an object reads and "endobj" follows it, kCut when the file
  // ends right after an object that reads, kUnread otherwise.
  enum class TDefinitionEnd : std::uint8_t { kUnread, kCut, kEnded };
  TDefinitionEnd DefinitionEnd(const TScannedObject& found, bool* container = nullptr);
  // Whether the definition found reads as an object followed by "endobj".
  bool EndsWhole(const TScannedObject& found) { return DefinitionEnd(found) == TDefinitionEnd::kEnded; }
  // Drops the last definition of the scan when it defines anew a number defined before it (in the scan, or
  // with inTable in the table) and the end of the file cuts it: a cut definition never replaces a whole one.
  void DropCutRedefinition(TScan& scan, bool inTable);
  // The objects of the object streams of a cut update, and its newest trailer that names a catalog.
  void AddCutUpdateStreams(const TScan& scan);
  // Where the scan found object num, for table entries that point elsewhere; nullptr when nowhere.
  const TkwPDXRefEntry* FindScanned(std::uint32_t num);

  int FXRefEntriesCount = 0;
  std::vector<TkwPDXRefEntry> FEntries;
  std::uint32_t FStartXref = 0;
  std::int64_t FStartXrefPosition = -1;  // of the keyword, once found
  std::uint64_t FCutUpdateStart = UINT64_MAX;  // where objects past the last "startxref" begin
  TkwBaseStream* FStream;
  std::unique_ptr<TkwPDBaseObject> FTrailerDict;
  bool FOk = true;
  // A cross-reference stream was found whose entries do not decode.
  bool FUndecodedStream = false;
  std::unique_ptr<TkwObjectStream> FObjectStream;
  bool FChanged = false;
  TkwPDObjectStore* FParentDoc;
  std::uint32_t FStart = 0;
  bool FEncrypted = false;
  int FKeyLength = 0;
  TkwCryptAlgorithm FEncryptAlgorithm = TkwCryptAlgorithm::cryptRC4;
  std::uint32_t FStartObjectNumber = 0;
  std::uint32_t FLastObjectNumber = 0;
  // Objects being fetched: a /Length that refers to its own stream, or an object stream said to hold
  // itself, would otherwise recurse without end.
  std::vector<std::uint32_t> FFetching;
  // Entries the classic table of the section being read marked free; its /XRefStm may fill them.
  std::vector<std::uint32_t> FFreedInSection;
  // Object streams of a rebuilt encrypted table, in file order, until AddPendingObjectStreams.
  std::vector<std::uint32_t> FPendingObjectStreams;
  // The objects of a scan by number, made at the first entry that points at no such object.
  std::unique_ptr<std::vector<TkwPDXRefEntry>> FScanned;
};

}  // namespace kw
