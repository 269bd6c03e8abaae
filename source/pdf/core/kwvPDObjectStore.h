#pragma once

#include "Strings.h"
#include "kwvPDBaseObject.h"

namespace kw {

class TkwEncryptionSettings;

// What the parser and the cross-reference table ask of the object store of one file: besides resolving
// object numbers (TkwPDParentDoc), whether the file is encrypted, the settings read from its Encrypt
// dictionary and the password that opened it. The store outlives its table and every parser over it.
class TkwPDObjectStore : public TkwPDParentDoc {
 public:
  virtual bool GetIsEncrypted() const = 0;
  // nullptr until the Encrypt dictionary has been read; asked for only while GetIsEncrypted.
  virtual const TkwEncryptionSettings* GetEncryptSettings() const = 0;
  virtual const AnsiString& GetPassword() const = 0;
};

}  // namespace kw
