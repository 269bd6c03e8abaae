#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Lists.h"
#include "Strings.h"
#include "kwvPDBaseObject.h"
#include "kwvStream.h"

namespace kw {

class TkwPDDictionary;
class TkwPDStream;

// What objects need while they write themselves into a new file, handed to SaveToStream as its xRef
// argument: the output numbering, the store that resolves references, and the encryption and stream-data
// preparation, which live above the object layer (the writer derives from this class).
// Output numbers are kept apart from the objects' own numbers: objects and references keep the numbers of
// the file they were read from, so the store still resolves them during and after a save, and this table
// maps each written object's number to its number in the output. An object counts as visited from the
// moment it takes a number, which ends reference cycles; one that decides not to write itself (an
// unchanged object of an incremental save) gives its number back but stays visited, and references to it
// keep the number of the file read. A context serves one save.
class TkwPDSaveContext : public TkwObject {
 public:
  explicit TkwPDSaveContext(TkwPDParentDoc* store) noexcept : FStore(store) {}

  // nullptr when the objects belong to no store.
  TkwPDParentDoc* GetStore() const noexcept { return FStore; }
  // Incremental saves keep references to objects they do not write; a full save has no older file for
  // those to point into.
  bool GetKeepUnresolved() const noexcept { return FKeepUnresolved; }
  void SetKeepUnresolved(bool value) noexcept { FKeepUnresolved = value; }

  std::uint32_t GetLastObjectNumber() const noexcept { return FLastObjectNumber; }
  void SetLastObjectNumber(std::uint32_t value) noexcept { FLastObjectNumber = value; }
  // Marks object (by its own number) visited and answers the next output number, now its output number.
  std::uint32_t TakeNumber(const TkwPDBaseObject& object);
  // Gives back the number object took last; it stays visited.
  void TakeBack(const TkwPDBaseObject& object);
  // Numbers object now and keeps it for writing after the walk (TakeDeferred); its TakeNumber then
  // answers the number kept.
  void Defer(TkwPDBaseObject& object);
  [[nodiscard]] std::vector<TkwPDBaseObject*> TakeDeferred();
  // Nesting of the walk through referenced objects.
  int GetDepth() const noexcept { return FDepth; }
  void Enter() noexcept { ++FDepth; }
  void Leave() noexcept { --FDepth; }
  bool IsVisited(std::uint32_t objectNumber) const { return FVisited.contains(objectNumber); }
  // The output number of a written object; 0 when it has none.
  std::uint32_t OutputNumber(std::uint32_t objectNumber) const;
  // The number a reference to objectNumber is written with: the output number of a written object, the
  // old number where the output keeps the file read, 0 where the reference has nothing to point to.
  std::uint32_t ReferenceNumber(std::uint32_t objectNumber);

  // Where the object written as outNumber starts in the output.
  virtual void SetEntry(std::uint32_t outNumber, std::int64_t offset);

  // Whether strings and stream data are to be encrypted.
  virtual bool IsEncrypted() const { return false; }
  // bytes encrypted for the object written as objNum, genNum.
  virtual AnsiString EncryptBytes(std::string_view bytes, std::uint32_t objNum, std::uint32_t genNum,
                                  bool metadataStream);
  // The data to write for stream, encryption aside; dict is the copy of its dictionary that will be
  // written, and its /Filter, /DecodeParms and /Length are brought in line with the answer here.
  // Answers false when the stream can only be written as it stands (no data preparation).
  virtual bool PrepareStreamData(TkwPDStream& stream, TkwPDDictionary& dict, AnsiString& data);

  // The indirect object whose body is being written: strings in its direct containers are encrypted with
  // its output numbers.
  void PushObject(std::uint32_t outNumber) { FObjectStack.push_back(outNumber); }
  void PopObject() {
    if (!FObjectStack.empty()) FObjectStack.pop_back();
  }
  // 0 outside any indirect object (the trailer).
  std::uint32_t GetCurrentObject() const noexcept { return FObjectStack.empty() ? 0 : FObjectStack.back(); }
  // Strings of the Encrypt dictionary and the file identifier are never encrypted.
  bool GetSuspendEncryption() const noexcept { return FSuspend > 0; }
  void SuspendEncryption() noexcept { ++FSuspend; }
  void ResumeEncryption() noexcept { --FSuspend; }

 private:
  TkwPDParentDoc* FStore;
  std::uint32_t FLastObjectNumber = 0;
  bool FKeepUnresolved = false;
  int FSuspend = 0;
  int FDepth = 0;
  std::unordered_set<std::uint32_t> FVisited;
  std::unordered_set<std::uint32_t> FReserved;
  std::vector<TkwPDBaseObject*> FDeferred;  // owned by the store
  std::unordered_map<std::uint32_t, std::uint32_t> FOutput;
  std::vector<std::uint32_t> FObjectStack;
};

// Writes value as an entry of a written container (under key when the container is a dictionary): the
// value counts as changed when the container does, and references carry their output numbers.
void SaveContainerValue(TkwPDBaseObject& value, std::string_view key, bool containerChanged, TkwStream& stream,
                        TkwPDSaveContext& context);

// Writes, before the container that holds them, every object refs point to that is not written yet;
// answers true when one of them is changed.
bool SaveReferencedObjects(const RefList<TkwPDBaseObject>& refs, TkwStream& stream, bool onlyChanged,
                           TkwPDSaveContext& context);

// The header "n 0 obj" CR LF of an indirect object written as outNumber, its entry recorded.
void WriteObjectHeader(TkwStream& stream, std::uint32_t outNumber, TkwPDSaveContext& context);
// "n g R" with the number the reference is written with, or "null" when nothing in the output answers it.
void WriteReference(TkwStream& stream, const TkwPDBaseObject& ref, TkwPDSaveContext& context);
// "/" and the name with blanks, control bytes and delimiters written as #xx.
[[nodiscard]] AnsiString EscapeName(std::string_view name);
// xRef as a save context, or a new one in local for calls from outside a save (references then keep
// their numbers).
TkwPDSaveContext& SaveContextOf(TkwObject* xRef, std::unique_ptr<TkwPDSaveContext>& local, TkwPDParentDoc* store);
// The framing common to the scalar kinds: nothing for an unchanged object of an incremental save, else
// number, header and trailer around writeValue when the object is indirect. writeValue gets the number
// strings are encrypted with. Answers the number of bytes written.
std::uint32_t SaveScalar(TkwPDBaseObject& object, TkwStream& stream, bool onlyChanged, TkwObject* xRef,
                         const std::function<void(TkwStream&, TkwPDSaveContext&, std::uint32_t)>& writeValue);
inline constexpr std::string_view kEndObj = "\r\nendobj\r\n";

}  // namespace kw
