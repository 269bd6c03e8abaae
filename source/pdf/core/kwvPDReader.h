#pragma once

#include <cstdint>
#include <memory>

#include "Strings.h"
#include "kwvObject.h"

namespace kw {

class Stream;
class TkwFileStream;
class TkwPDBaseObject;
class TkwPDDictionary;
class TkwPDObjectStore;
class TkwPDXRef;

// Reads one PDF file for its object store: wraps the platform stream, builds the cross-reference table and
// fetches objects by number. The store and the platform stream outlive the reader; a stream opened by
// LoadFromFile is owned. LoadFromFile raises kiln::ExFileNotFound and kiln::ExFileOpenError; loading raises
// what the table raises (kiln::ExInvalidPDFFile, kiln::ExStartXrefNotFound,
// kiln::ExImproperCrossRefTableOrStream). Not thread-safe.
class TkwPDReader : public TkwObject {
 public:
  explicit TkwPDReader(TkwPDObjectStore* parentDoc) noexcept : FParentDoc(parentDoc) {}
  TkwPDReader(const TkwPDReader&) = delete;
  TkwPDReader& operator=(const TkwPDReader&) = delete;
  ~TkwPDReader() override;

  void LoadFromFile(const AnsiString& fileName);
  void LoadFromStream(Stream* stream);
  // A new object owned by the caller, or nullptr when it cannot be read.
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Fetch(std::uint32_t objectNumber);
  // A clone of the table's trailer, or nullptr when it has none.
  [[nodiscard]] std::unique_ptr<TkwPDDictionary> GetTrailer() const;
  TkwPDXRef* GetXRef() const noexcept { return FXRef.get(); }
  Stream* GetFileStream() const noexcept { return FFile; }

 private:
  std::unique_ptr<Stream> FOwnedFile;
  Stream* FFile = nullptr;
  TkwFileStream* FStream = nullptr;  // one reference held
  std::unique_ptr<TkwPDXRef> FXRef;
  TkwPDObjectStore* FParentDoc;
};

inline constexpr std::int64_t kMaxFileInMemory = std::int64_t{256} << 20;

// Opens fileName for reading, reading files up to kMaxFileInMemory into memory at once; raises
// kiln::ExFileNotFound or kiln::ExFileOpenError.
[[nodiscard]] std::unique_ptr<Stream> OpenPDFFile(const AnsiString& fileName);

}  // namespace kw
