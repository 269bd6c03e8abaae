#pragma once

#include <cstdint>

#include "Strings.h"
#include "kwvPDElement.h"

namespace kw {

class TkwPDDictionary;
class TkwStream;

enum class TkwPDFileSystem : std::uint8_t { fsNone, fsURL };

// A view over a file spec: a dictionary, or a bare string that is the file name. Name and
// description are UTF-8, read from PDFDocEncoding or UTF-16BE (hexadecimal strings decoded first) and
// written as PDFDocEncoding when every character fits, else as UTF-16BE. Writes go straight into the
// dictionary; a view over a string or over nothing only keeps what it is given. Owns nothing: the
// file spec object and the embedded file's data stream belong to the object store. Raises nothing.
// Not thread-safe.
class TkwPDFileSpec : public TkwPDElement {
 public:
  TkwPDFileSpec() = default;
  explicit TkwPDFileSpec(TkwPDBaseObject* fileSpecObj);

  // /UF of a dictionary, else its /F, or the string itself, read again on every call; else the name last
  // set.
  AnsiString GetFileName();
  // An existing literal /F takes the encoded bytes; otherwise /F becomes a hexadecimal string. An
  // existing /UF is written the same way.
  void SetFileName(const AnsiString& value);
  AnsiString GetDescription();
  void SetDescription(const AnsiString& value);
  TkwPDFileSystem GetFileSystem();
  // fsURL writes /FS /URL; fsNone removes /FS.
  void SetFileSystem(TkwPDFileSystem value);
  bool GetIsVolatile();
  void SetIsVolatile(bool value);
  bool GetIsEmbedded();
  // Only kept: no /EF is written.
  void SetIsEmbedded(bool value) noexcept { FIsEmbedded = value; }
  // The decoded data of /EF /F, or the stream last set; nullptr when there is none. Not owned.
  TkwStream* GetEmbeddedFileStream();
  // Only kept, not owned: no /EF is written.
  void SetEmbeddedFileStream(TkwStream* value) noexcept { FEmbeddedStream = value; }

 private:
  TkwPDDictionary* GetDictionary() const noexcept;
  void WriteText(const char* key, const AnsiString& value);

  AnsiString FFileName;
  bool FIsVolatile = false;
  AnsiString FDescription;
  bool FIsEmbedded = false;
  TkwStream* FEmbeddedStream = nullptr;
  TkwPDDictionary* FEFObj = nullptr;
  TkwPDFileSystem FFileSystem = TkwPDFileSystem::fsNone;
};

}  // namespace kw
