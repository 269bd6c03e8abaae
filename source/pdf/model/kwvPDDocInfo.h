#pragma once

#include <cstdint>
#include <string_view>

#include "Strings.h"
#include "kwvObject.h"

namespace kw {

class TkwPDCatalog;
class TkwPDDictionary;
class TkwPDFDocumentHandler;

enum class TkwPDCustomInfoSchema : std::uint8_t {
  scAdobePDF, scBasic, scDublinCore, scJobTicket, scRightsManagement, scPagedText
};

// The entries of the trailer's document information dictionary as UTF-8 text. Creating the view sets
// /Producer. Texts are read once and cached; a write goes into the dictionary and drops the cached text,
// so the next read answers the written value. Neither the facade, the catalog nor the dictionary (the
// object store's) is owned. Not thread-safe.
class TkwPDDocInfo : public TkwObject {
 public:
  TkwPDDocInfo(TkwPDFDocumentHandler* parentDoc, TkwPDCatalog* catalog);

  AnsiString GetAuthor() { return ReadText(kAuthor); }
  void SetAuthor(const AnsiString& value) { WriteText(kAuthor, value); }
  // "day/month/year/ hour:minute:second" without leading zeros.
  AnsiString GetCreateDate() { return ReadDate(kCreateDate); }
  void SetCreateDate(const AnsiString& value) { WriteText(kCreateDate, value); }
  AnsiString GetCreator() { return ReadText(kCreator); }
  void SetCreator(const AnsiString& value) { WriteText(kCreator, value); }
  AnsiString GetModeDate() { return ReadDate(kModDate); }
  void SetModeDate(const AnsiString& value) { WriteText(kModDate, value); }
  AnsiString GetProducer() { return ReadText(kProducer); }
  AnsiString GetSubject() { return ReadText(kSubject); }
  void SetSubject(const AnsiString& value) { WriteText(kSubject, value); }
  AnsiString GetTitle() { return ReadText(kTitle); }
  void SetTitle(const AnsiString& value) { WriteText(kTitle, value); }
  AnsiString GetKeyword() { return ReadText(kKeywords); }
  void SetKeyword(const AnsiString& value) { WriteText(kKeywords, value); }

  // By exact key; an unknown key leaves value as it is.
  void GetInfo(std::string_view infoKey, AnsiString& value);
  // By exact key ("Producer" included); an unknown key does nothing.
  void SetDocInfo(std::string_view infoKey, const AnsiString& value);

  // XMP metadata is not kept apart from the catalog's stream: these do nothing.
  void AddCustomPDMetadata(const AnsiString& name, const AnsiString& value, TkwPDCustomInfoSchema schema) {}
  int CountXMPMetadataArrayItems(const AnsiString& nameSpace, const AnsiString& path) { return 0; }
  AnsiString GetXMPMetadataArrayItem(const AnsiString& nameSpaceName, const AnsiString& path, int index) { return {}; }
  void SetXMPMetadataArrayItem(const AnsiString& nameSpace, const AnsiString& nameSpacePrefix, const AnsiString& path,
                               int index, const AnsiString& newValue) {}

  TkwPDDictionary* GetInfoDictionary() const noexcept { return FPDFInfoObj; }

 private:
  enum TEntry : std::uint8_t { kAuthor, kCreateDate, kCreator, kModDate, kProducer, kSubject, kTitle, kKeywords, kEntryCount };

  AnsiString ReadText(TEntry entry);
  AnsiString ReadDate(TEntry entry);
  void WriteText(TEntry entry, const AnsiString& value);
  void WriteProducer(const AnsiString& value);

  TkwPDFDocumentHandler* FParentDoc;
  TkwPDCatalog* FCatalog;
  TkwPDDictionary* FPDFInfoObj = nullptr;
  AnsiString FTexts[kEntryCount];
};

}  // namespace kw
