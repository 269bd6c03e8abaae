/*
 * Holds the values of a signature and binds them to a form field. A field reads them from its /V
 * dictionary on the first GetSignature and then keeps its own copy, which both Fill overloads
 * update. For a bound field Fill also adds a placeholder dictionary to the object store, copies
 * the values into the store's own signature record, points /V at the placeholder and switches the
 * store to signing. The signing itself is not done here.
 */
#include "kwvPDSignatureField.h"

#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDTextString.h"

namespace kw {

namespace {

// The key and the blanks the writer looks for and overwrites with the signature dictionary.
constexpr std::string_view kPlaceholderKey = "Velmora";
constexpr std::size_t kPlaceholderLength = 3500;

// A missing or non-integer element and a negative number all give 0, so the unsigned result never
// wraps round from a value below zero.
std::uint32_t ByteOffset(const TkwPDArray& range, int index) {
  const auto* number = dynamic_cast<const TkwPDInteger*>(range.Get(index));
  return number != nullptr && number->GetValue() > 0 ? static_cast<std::uint32_t>(number->GetValue()) : 0;
}

}  // namespace

// ---- signature values

TkwPDSignature::TkwPDSignature()
    : FFilter("Adobe.PPKLite"),
      FSubfilter(TkwSigSubfilter::sfPkcs7Sha1),
      FCerificationLevel(TkwSigCertLevel::clFillFormFields),
      FSigDispOptions{TkwSigDisplayOption::sdoReason, TkwSigDisplayOption::sdoName, TkwSigDisplayOption::sdoDate,
                      TkwSigDisplayOption::sdoLogo, TkwSigDisplayOption::sdoLabels,
                      TkwSigDisplayOption::sdoLocation} {}

// Members not listed keep their in-class values, which differ from those of the default
// constructor: no handler name, sub-filter sfX509RsaSha1, level clNoChange and no display options.
TkwPDSignature::TkwPDSignature(AnsiString authorName, AnsiString reason, AnsiString location, AnsiString contactInfo,
                               bool certifyDoc)
    : FAuthor(std::move(authorName)),
      FContactInfo(std::move(contactInfo)),
      FLocation(std::move(location)),
      FReason(std::move(reason)),
      FCertifyDocument(certifyDoc) {}

void TkwPDSignature::GetByteOffset(std::uint32_t& offset1, std::uint32_t& offset2, std::uint32_t& offset3,
                                   std::uint32_t& offset4) const noexcept {
  offset1 = FOffsets[0];
  offset2 = FOffsets[1];
  offset3 = FOffsets[2];
  offset4 = FOffsets[3];
}

void TkwPDSignature::SetByteOffset(std::uint32_t offset1, std::uint32_t offset2, std::uint32_t offset3,
                                   std::uint32_t offset4) noexcept {
  FOffsets = {offset1, offset2, offset3, offset4};
}

// ---- signature field

TkwPDSignatureField::TkwPDSignatureField() { SetFormFieldType(TkwFormFieldType::ftSignature); }

TkwPDSignatureField::TkwPDSignatureField(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                         TkwPDBaseObject* baseObject)
    : TkwPDFormField(parentDoc, parentElement, baseObject) {
  SetFormFieldType(TkwFormFieldType::ftSignature);
}

TkwPDSignatureField::~TkwPDSignatureField() = default;

std::unique_ptr<TkwPDFormField> TkwPDSignatureField::Clone() const { return std::make_unique<TkwPDSignatureField>(); }

// The dictionary is read only when the object is made, so later changes to /V are not seen. After
// Fill this still answers the recorded values and does not read the blank placeholder. The
// reference stays valid as long as the field lives.
TkwPDSignature& TkwPDSignatureField::GetSignature() {
  if (FSignature == nullptr) {
    FSignature = std::make_unique<TkwPDSignature>();
    ReadSignature(*FSignature);
  }
  return *FSignature;
}

void TkwPDSignatureField::ReadSignature(TkwPDSignature& signature) {
  TkwPDDictionary* field = GetDictionary();
  auto* value = field != nullptr ? dynamic_cast<TkwPDDictionary*>(field->LookUp("V")) : nullptr;
  if (value == nullptr) return;
  // Copies one entry through the given setter. An entry that is missing or no string leaves the
  // value the constructor set.
  const auto text = [value](std::string_view key, void (TkwPDSignature::*set)(AnsiString), TkwPDSignature& target) {
    if (const TkwPDBaseObject* entry = value->LookUp(key); entry != nullptr && entry->IsString())
      (target.*set)(PDFStringToUTF8(entry));
  };
  // The signer's /Name is kept as the author; the separate name value is not filled from the
  // dictionary.
  text("Name", &TkwPDSignature::SetAuthor, signature);
  text("Reason", &TkwPDSignature::SetReason, signature);
  text("Location", &TkwPDSignature::SetLocation, signature);
  text("ContactInfo", &TkwPDSignature::SetContactInfo, signature);
  // /Filter is a name object, not a string, so it cannot go through the helper above. Without it
  // the handler stays Adobe.PPKLite.
  if (const auto* filter = dynamic_cast<const TkwPDName*>(value->LookUp("Filter"))) signature.SetHandler(filter->GetValue());
  // Only an array of exactly four elements is taken: [0 840 7840 960] gives the offsets 0, 840,
  // 7840 and 960, while any other length leaves all four at 0.
  if (const auto* range = dynamic_cast<const TkwPDArray*>(value->LookUp("ByteRange")); range != nullptr && range->GetLength() == 4)
    signature.SetByteOffset(ByteOffset(*range, 0), ByteOffset(*range, 1), ByteOffset(*range, 2), ByteOffset(*range, 3));
}

AnsiString TkwPDSignatureField::GetNormalCaption() {
  if (TkwPDDictionary* mk = AppearanceCharacteristics(false))
    if (const TkwPDBaseObject* caption = mk->LookUp("CA"); caption != nullptr && caption->IsString())
      return PDFStringToUTF8(caption);
  return FNormalCaption;
}

void TkwPDSignatureField::SetNormalCaption(const AnsiString& value) {
  FNormalCaption = value;
  // A bound field asks for /MK to be made when missing. An unbound one has no dictionary to put it
  // in and relies on the kept caption.
  if (TkwPDDictionary* mk = AppearanceCharacteristics(IsBound())) WriteTextString(*mk, "CA", value);
}

void TkwPDSignatureField::Fill(const AnsiString& pfxFileName, const AnsiString& pfxPassword, TDateTime dateTime,
                               const AnsiString& reason, const AnsiString& location, const AnsiString& contactInfo) {
  // Has to come before /V is replaced below: the first call reads the old signature, and the
  // author and handler, which are no arguments here, carry over from it.
  TkwPDSignature& signature = GetSignature();
  signature.SetPFXFileName(pfxFileName);
  signature.SetPFXPassword(pfxPassword);
  signature.SetReason(reason);
  signature.SetLocation(location);
  signature.SetContactInfo(contactInfo);
  signature.SetDateTime(dateTime);

  TkwPDFDocumentHandler* doc = GetDocument();
  TkwPDDictionary* field = GetDictionary();
  TkwPDBaseDoc* store = doc != nullptr ? doc->GetBaseDoc() : nullptr;
  if (field == nullptr || store == nullptr) return;

  // A fresh number with generation 0 names the placeholder; the reference put under /V must use
  // the same pair.
  const std::uint32_t number = doc->NewObjectNumber();
  auto placeholder = std::make_unique<TkwPDDictionary>(number, 0, store);
  placeholder->Add(kPlaceholderKey, std::make_unique<TkwPDName>(AnsiString(kPlaceholderLength, ' ')));
  // Ownership passes to the store here, so the rest of the routine works with the number and not
  // with the pointer.
  store->AddToCollection(std::move(placeholder));

  TkwSignature& target = store->GetSignature();
  target.SetAuthor(signature.GetAuthor());
  target.SetContactInfo(signature.GetContactInfo());
  target.SetLocation(signature.GetLocation());
  target.SetReason(signature.GetReason());
  target.SetFilter(signature.GetHandler());
  target.SetPFXFileName(signature.GetPFXFileName());
  target.SetPFXPassWord(signature.GetPFXPassword());
  target.SetDateTime(signature.GetDateTime());
  target.SetSubfilter({});

  // /V gets a reference, so the placeholder remains an object of its own in the store.
  ReplaceEntry(*field, "V", std::make_unique<TkwPDIndirectRef>(number, 0));
  // Set last, when the placeholder, the signer's data and /V are all in place.
  store->SetSignDoc(true);
}

void TkwPDSignatureField::Fill(const AnsiString& pfxFileName, const AnsiString& pfxPassword, const AnsiString& reason,
                               const AnsiString& location, const AnsiString& contactInfo) {
  Fill(pfxFileName, pfxPassword, 0, reason, location, contactInfo);
}

}  // namespace kw
