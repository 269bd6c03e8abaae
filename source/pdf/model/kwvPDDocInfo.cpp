/*
 * Reads and writes the document information dictionary through a small text cache, one slot per
 * entry. The dictionary is fetched once, in the constructor; without one, reads answer empty text
 * and writes do nothing. The key-based calls find the entry by its place in kKeys, so that table
 * and TEntry must keep the same order.
 */
#include "kwvPDDocInfo.h"

#include <array>

#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDModelUtils.h"
#include "kwvPDString.h"
#include "kwvPDTextString.h"
#include "kwvPDUtils.h"

namespace kw {
namespace {

constexpr const char* kProducerText = "Velmora Corvella";

// Dictionary keys in the order of TEntry.
constexpr std::array<std::string_view, 8> kKeys = {"Author",   "CreationDate", "Creator", "ModDate",
                                                   "Producer", "Subject",      "Title",   "Keywords"};

}  // namespace

TkwPDDocInfo::TkwPDDocInfo(TkwPDFDocumentHandler* parentDoc, TkwPDCatalog* catalog)
    : FParentDoc(parentDoc), FCatalog(catalog) {
  if (FParentDoc != nullptr && FParentDoc->GetBaseDoc() != nullptr) FPDFInfoObj = FParentDoc->GetBaseDoc()->GetDocInfo();
  // Must follow the fetch above, since WriteProducer returns at once without a dictionary. Merely
  // creating this object therefore changes the document.
  WriteProducer(kProducerText);
}

AnsiString TkwPDDocInfo::ReadText(TEntry entry) {
  AnsiString& cache = FTexts[entry];
  // Empty text means "not read yet", so an absent or empty entry is looked up on every call.
  if (cache.empty() && FPDFInfoObj != nullptr)
    if (const TkwPDBaseObject* value = FPDFInfoObj->LookUp(kKeys[entry])) cache = PDFStringToUTF8(value);
  return cache;
}

AnsiString TkwPDDocInfo::ReadDate(TEntry entry) {
  AnsiString& cache = FTexts[entry];
  if (cache.empty() && FPDFInfoObj != nullptr)
    if (const TkwPDBaseObject* value = FPDFInfoObj->LookUp(kKeys[entry])) {
      TkwTimeStamp stamp;
      PDFDateToTimeStamp(PDFStringToUTF8(value), stamp);
      // Day 5, month 3, year 2024 at 14:07:09 becomes "5/3/2024/ 14:7:9".
      cache = std::to_string(stamp.Day) + "/" + std::to_string(stamp.Month) + "/" + std::to_string(stamp.Year) +
              "/ " + std::to_string(stamp.Hour) + ":" + std::to_string(stamp.Minute) + ":" +
              std::to_string(stamp.Second);
    }
  return cache;
}

void TkwPDDocInfo::WriteText(TEntry entry, const AnsiString& value) {
  if (FPDFInfoObj == nullptr) return;
  // Dates come through here too and are stored as given; parsing happens only in ReadDate.
  ReplaceEntry(*FPDFInfoObj, kKeys[entry], std::make_unique<TkwPDString>(StrToHex(UTF8ToPDFText(value)), true));
  FTexts[entry].clear();
}

void TkwPDDocInfo::WriteProducer(const AnsiString& value) {
  if (FPDFInfoObj == nullptr) return;
  ReplaceEntry(*FPDFInfoObj, "Producer", std::make_unique<TkwPDString>(UTF8ToPDFText(value), false));
  FTexts[kProducer].clear();
}

void TkwPDDocInfo::GetInfo(std::string_view infoKey, AnsiString& value) {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i] != infoKey) continue;
    const auto entry = static_cast<TEntry>(i);
    value = entry == kCreateDate || entry == kModDate ? ReadDate(entry) : ReadText(entry);
    return;
  }
}

void TkwPDDocInfo::SetDocInfo(std::string_view infoKey, const AnsiString& value) {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i] != infoKey) continue;
    // Producer is written as a plain string, the other entries as hexadecimal ones.
    if (i == kProducer)
      WriteProducer(value);
    else
      WriteText(static_cast<TEntry>(i), value);
    return;
  }
}

}  // namespace kw
