#pragma once

#include <memory>

#include "DateTime.h"
#include "Strings.h"
#include "kwvPDFormField.h"
#include "kwvPDSignature.h"

namespace kw {

class Stream;

// A signature field (/FT /Sig). Shows the values of an existing signature and prepares the document for
// signing: Fill leaves a placeholder signature dictionary under /V and hands the signer's data to the
// object store, whose next save fills the placeholder. Texts and the certificate file name are UTF-8.
class TkwPDSignatureField : public TkwPDFormField {
 public:
  TkwPDSignatureField();
  TkwPDSignatureField(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDSignatureField() override;
  [[nodiscard]] std::unique_ptr<TkwPDFormField> Clone() const override;

  // Made once with the defaults; a bound field whose /V is a dictionary fills it from there.
  TkwPDSignature& GetSignature();
  // /MK /CA, else the kept caption; setting writes it (a missing /MK is made).
  AnsiString GetNormalCaption();
  void SetNormalCaption(const AnsiString& value);

  // Records the signer's data, points /V at a new placeholder dictionary (each call makes another) and
  // puts the store into signing mode. An unbound field only keeps the values.
  void Fill(const AnsiString& pfxFileName, const AnsiString& pfxPassword, TDateTime dateTime,
            const AnsiString& reason, const AnsiString& location, const AnsiString& contactInfo);
  // As above without a signing time.
  void Fill(const AnsiString& pfxFileName, const AnsiString& pfxPassword, const AnsiString& reason,
            const AnsiString& location, const AnsiString& contactInfo);

  bool GetVisible() const noexcept { return FVisible; }
  void SetVisible(bool value) noexcept { FVisible = value; }
  bool GetIsBlank() const noexcept { return FIsBlank; }
  // Not owned.
  Stream* GetAppearanceImage() const noexcept { return FAppearanceImage; }
  void SetAppearanceImage(Stream* value) noexcept { FAppearanceImage = value; }
  const AnsiString& GetAppearanceText() const noexcept { return FAppearanceText; }
  void SetAppearanceText(AnsiString value) { FAppearanceText = std::move(value); }

 private:
  void ReadSignature(TkwPDSignature& signature);

  AnsiString FNormalCaption;
  bool FVisible = false;
  bool FIsBlank = false;
  std::unique_ptr<TkwPDSignature> FSignature;
  Stream* FAppearanceImage = nullptr;
  AnsiString FAppearanceText;
};

}  // namespace kw
