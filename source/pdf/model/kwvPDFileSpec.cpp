/*
 * Reads and writes the entries of a file specification through typed accessors. Setters update the
 * dictionary, if there is one, and a member; getters consult the dictionary and otherwise fall
 * back on that member, so the view also works without one. The embedded-file getters depend on the
 * /EF found at construction.
 */
#include "kwvPDFileSpec.h"

#include <memory>

#include "kwvPDBoolean.h"
#include "kwvPDDictionary.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"
#include "kwvPDTextString.h"
#include "kwvPDUtils.h"

namespace kw {

TkwPDFileSpec::TkwPDFileSpec(TkwPDBaseObject* fileSpecObj) : TkwPDElement(fileSpecObj, nullptr, nullptr) {
  // Looked up once; an /EF put into the dictionary later is not noticed.
  if (TkwPDDictionary* dict = GetDictionary()) FEFObj = dynamic_cast<TkwPDDictionary*>(dict->LookUp("EF"));
}

// Null for a bare string or no object, so callers test the result before use.
TkwPDDictionary* TkwPDFileSpec::GetDictionary() const noexcept {
  return dynamic_cast<TkwPDDictionary*>(GetBaseObject());
}

AnsiString TkwPDFileSpec::GetFileName() {
  const TkwPDBaseObject* name = GetBaseObject();
  if (TkwPDDictionary* dict = GetDictionary()) {
    name = dict->LookUp("UF");
    // A /UF that is no string is passed over as if absent.
    if (name == nullptr || !name->IsString()) name = dict->LookUp("F");
  }
  if (name != nullptr && name->IsString()) FFileName = PDFStringToUTF8(name);
  return FFileName;
}

void TkwPDFileSpec::WriteText(const char* key, const AnsiString& value) {
  TkwPDDictionary* dict = GetDictionary();
  // Without a dictionary nothing is written; the setters still keep the value in their member.
  if (dict == nullptr) return;
  WriteTextString(*dict, key, value);
}

void TkwPDFileSpec::SetFileName(const AnsiString& value) {
  WriteText("F", value);
  // Readers prefer /UF, so a name that stays there would hide the new one.
  if (TkwPDDictionary* dict = GetDictionary(); dict != nullptr && dict->LookUp("UF") != nullptr) WriteText("UF", value);
  FFileName = value;
}

AnsiString TkwPDFileSpec::GetDescription() {
  // Unlike the file name, a description once found is not read again; an empty one is looked up on
  // each call.
  if (FDescription.empty())
    if (TkwPDDictionary* dict = GetDictionary())
      if (const TkwPDBaseObject* desc = dict->LookUp("Desc"); desc != nullptr && desc->IsString())
        FDescription = PDFStringToUTF8(desc);
  return FDescription;
}

void TkwPDFileSpec::SetDescription(const AnsiString& value) {
  WriteText("Desc", value);
  FDescription = value;
}

TkwPDFileSystem TkwPDFileSpec::GetFileSystem() {
  // Only /URL changes the kept value; another /FS, or none, leaves it.
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* fs = dynamic_cast<const TkwPDName*>(dict->LookUp("FS")); fs != nullptr && fs->GetValue() == "URL")
      FFileSystem = TkwPDFileSystem::fsURL;
  return FFileSystem;
}

void TkwPDFileSpec::SetFileSystem(TkwPDFileSystem value) {
  if (TkwPDDictionary* dict = GetDictionary()) {
    // Removal repeats until the key is gone, which covers a dictionary that holds it more than
    // once.
    if (value == TkwPDFileSystem::fsURL) {
      ReplaceEntry(*dict, "FS", std::make_unique<TkwPDName>("URL"));
    } else {
      while (dict->LookupRefObj("FS") != nullptr) dict->Remove("FS");
    }
  }
  FFileSystem = value;
}

bool TkwPDFileSpec::GetIsVolatile() {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* flag = dynamic_cast<const TkwPDBoolean*>(dict->LookUp("V"))) FIsVolatile = flag->GetValue();
  return FIsVolatile;
}

void TkwPDFileSpec::SetIsVolatile(bool value) {
  if (TkwPDDictionary* dict = GetDictionary()) {
    // An existing boolean is changed in place, and both it and the dictionary are marked changed;
    // a missing or mistyped /V is replaced.
    if (auto* flag = dynamic_cast<TkwPDBoolean*>(dict->LookUp("V"))) {
      flag->SetValue(value);
      flag->SetIsChanged(true);
      dict->SetIsChanged(true);
    } else {
      ReplaceEntry(*dict, "V", std::make_unique<TkwPDBoolean>(value));
    }
  }
  FIsVolatile = value;
}

bool TkwPDFileSpec::GetIsEmbedded() {
  // With an object present, /EF decides and overrides what was set.
  if (GetBaseObject() != nullptr) FIsEmbedded = FEFObj != nullptr;
  return FIsEmbedded;
}

TkwStream* TkwPDFileSpec::GetEmbeddedFileStream() {
  // A stream already found or set is returned without another lookup.
  if (FEmbeddedStream == nullptr && GetBaseObject() != nullptr && FEFObj != nullptr)
    if (auto* data = dynamic_cast<TkwPDStream*>(FEFObj->LookUp("F"))) FEmbeddedStream = data->GetStream();
  return FEmbeddedStream;
}

}  // namespace kw
