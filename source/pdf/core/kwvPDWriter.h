#pragma once

#include <cstdint>
#include <memory>

#include "Strings.h"
#include "kwvBaseStream.h"
#include "kwvObject.h"

namespace kw {

class Stream;
class TkwPDBaseDoc;
class TkwPDXRef;

// The output of a save as a PDF-layer stream: writes go to the platform stream at its own position, and
// the position is the platform stream's, which is what the cross-reference table records. Reads answer
// the end of the data. Does not own the platform stream.
class TkwPDOutputStream : public TkwBaseStream {
 public:
  explicit TkwPDOutputStream(Stream* file) noexcept : FFile(file) {}

  using TkwStream::Read;
  using TkwStream::Write;
  std::size_t Write(std::span<const std::uint8_t> buffer, std::size_t count) override;
  std::size_t Write(std::uint8_t byte) override;
  int LookChar() override { return -1; }
  int GetChar() override { return -1; }
  std::int64_t GetPosition() override;
  std::int64_t GetSize() override;
  void Reset() override;
  void SetPosition(std::int64_t position, SeekOrigin direction) override;
  Stream* GetTStream() override { return FFile; }
  TkwStreamType GetType() override { return TkwStreamType::stFile; }
  [[nodiscard]] TkwStream* MakeSubStream(std::int64_t, std::int64_t, bool) override { return nullptr; }
  std::int64_t GetStart() override { return 0; }
  void MoveStart(std::int64_t) override {}

 private:
  Stream* FFile;
};

// Saves an object store as a PDF file: in full mode a new file whose objects are numbered in the order
// of a depth-first walk from the catalog, in incremental mode the file read followed by an update section
// holding the changed objects. Writes the cross-reference table and trailer, prepares the Encrypt
// dictionary and file identifier of an encrypted output, and fills a signature placeholder when the store
// is to be signed. The store's objects keep the numbers of the file read.
// Raises kiln::ExInvalidFileName, kiln::ExFileCreateError and kiln::ExInvalidStream as the store does,
// kiln::ExBadRootObj and kiln::ExNoPageTreeObj for a store without catalog, kiln::ExInvalidPassword for an
// encrypted store that was never opened, and EPDFKiln for an incremental save that would have to encrypt
// a file read in the clear. Not thread-safe.
class TkwPDWriter : public TkwObject {
 public:
  explicit TkwPDWriter(TkwPDBaseDoc* parentDoc) noexcept : FParentDoc(parentDoc) {}
  TkwPDWriter(const TkwPDWriter&) = delete;
  TkwPDWriter& operator=(const TkwPDWriter&) = delete;
  ~TkwPDWriter() override;

  // Creates (or replaces) the file, saves into it and closes it.
  void SaveDocument(const AnsiString& fileName);
  // The output starts at position 0 of stream; bytes it held past the saved file are cut off.
  void SaveDocument(Stream* stream);
  // The stream of the last save; nullptr after a save to a file name, whose file is closed.
  Stream* GetFileStream() const noexcept { return FFile; }
  // The output table of the last save.
  TkwPDXRef* GetXRef() const noexcept { return FXRef.get(); }

 private:
  void Save();
  void PatchSignature();

  TkwStream* FStream = nullptr;  // one reference held
  Stream* FFile = nullptr;
  std::unique_ptr<TkwPDXRef> FXRef;
  TkwPDBaseDoc* FParentDoc;
};

}  // namespace kw
