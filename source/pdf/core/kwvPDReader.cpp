#include "kwvPDReader.h"

#include <filesystem>
#include <vector>

#include "Streams.h"
#include "kwvFileStream.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDDictionary.h"
#include "kwvPDObjectStore.h"
#include "kwvPDXRef.h"

namespace kw {

std::unique_ptr<Stream> OpenPDFFile(const AnsiString& fileName) {
  std::error_code error;
  if (fileName.empty() || !std::filesystem::exists(fileName, error)) throw kiln::ExFileNotFound();
  std::unique_ptr<FileStream> file;
  try {
    file = std::make_unique<FileStream>(fileName, FileMode::OpenRead);
  } catch (const EFileError&) {
    throw kiln::ExFileOpenError();
  }
  // Objects are fetched by seeking all over the file, a few hundred bytes at a time; from memory that
  // costs no system calls. Very large files are read where they lie.
  const std::int64_t size = file->GetSize();
  if (size < 0 || size > kMaxFileInMemory) return file;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t read = file->Read(bytes.data() + got, bytes.size() - got);
    if (read == 0) break;
    got += read;
  }
  bytes.resize(got);
  return std::make_unique<MemoryStream>(std::move(bytes));
}

TkwPDReader::~TkwPDReader() {
  // Stream objects fetched through the table hold references of their own to the wrapper.
  FXRef.reset();
  TkwStream::Release(FStream);
}

void TkwPDReader::LoadFromFile(const AnsiString& fileName) {
  std::unique_ptr<Stream> file = OpenPDFFile(fileName);
  LoadFromStream(file.get());
  FOwnedFile = std::move(file);
}

void TkwPDReader::LoadFromStream(Stream* stream) {
  if (stream == nullptr) throw kiln::ExInvalidStream();
  FXRef.reset();
  TkwStream::Release(FStream);
  FFile = stream;
  FStream = new TkwFileStream(stream, 0, 0, false);
  FXRef = std::make_unique<TkwPDXRef>(FParentDoc, FStream);
  (void)FXRef->GenerateTable();
}

std::unique_ptr<TkwPDBaseObject> TkwPDReader::Fetch(std::uint32_t objectNumber) {
  if (FXRef == nullptr) return nullptr;
  std::unique_ptr<TkwPDBaseObject> object = FXRef->Fetch(objectNumber);
  if (object->IsError()) return nullptr;
  object->SetIsWritten(false);
  return object;
}

std::unique_ptr<TkwPDDictionary> TkwPDReader::GetTrailer() const {
  const auto* trailer = FXRef != nullptr ? dynamic_cast<const TkwPDDictionary*>(FXRef->GetTrailorDict()) : nullptr;
  if (trailer == nullptr) return nullptr;
  return std::unique_ptr<TkwPDDictionary>(static_cast<TkwPDDictionary*>(trailer->Clone().release()));
}

}  // namespace kw
