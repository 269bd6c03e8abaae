#pragma once

// Signing of the files the PDF writer makes: who signs and where the field goes, and the PKCS#7 signer
// that takes its certificate and private key from a PFX file.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Crypto.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "Strings.h"
#include "kwvPDFEngineSettings.h"
#include "kwvUtils.h"

namespace kw::writer {

class TkwPDFFont;

// A signature that cannot be made: the PFX file, its password or key, the output, or the field's page.
KW_DECLARE_EXCEPTION(EPDFSignatureError, Exception, "The document cannot be signed");

// The signer: texts of the signature dictionary, the PFX file and its password, and the byte ranges the
// signing pass filled in last.
class TkwSignature : public TObject {
 public:
  // Dated now; all five appearance options.
  TkwSignature();
  TkwSignature(const TkwSignature&) = delete;
  TkwSignature& operator=(const TkwSignature&) = delete;

  // Copies everything but the byte ranges.
  void Assign(const TkwSignature& source);

  const WideString& GetAuthor() const noexcept { return FAuthor; }
  void SetAuthor(WideString value) { FAuthor = std::move(value); }
  const WideString& GetReason() const noexcept { return FReason; }
  void SetReason(WideString value) { FReason = std::move(value); }
  const WideString& GetLocation() const noexcept { return FLocation; }
  void SetLocation(WideString value) { FLocation = std::move(value); }
  const WideString& GetContactInfo() const noexcept { return FContactInfo; }
  void SetContactInfo(WideString value) { FContactInfo = std::move(value); }
  // A UTF-8 path.
  const std::string& GetCertFileName() const noexcept { return FCertFileName; }
  void SetCertFileName(std::string value) { FCertFileName = std::move(value); }
  const WideString& GetCertPassword() const noexcept { return FCertPassword; }
  void SetCertPassword(WideString value) { FCertPassword = std::move(value); }
  // 0: the signature carries no date. A date at hour 0 takes the time of day when it is written.
  TDateTime GetDateTime() const noexcept { return FDateTime; }
  void SetDateTime(TDateTime value) noexcept { FDateTime = value; }
  // What the visible appearance shows.
  TkwSigFieldAppearenceOptions GetSigFieldAppearenceOptions() const noexcept { return FOptions; }
  void SetSigFieldAppearenceOptions(TkwSigFieldAppearenceOptions value) noexcept { FOptions = value; }
  static std::string_view GetFilter() noexcept { return "Adobe.PPKLite"; }
  static std::string_view GetSubFilter() noexcept { return "adbe.pkcs7.sha1"; }
  // Start and length of the two signed ranges.
  const std::array<std::int64_t, 4>& GetByteRange() const noexcept { return FByteRange; }
  void SetByteRange(const std::array<std::int64_t, 4>& value) noexcept { FByteRange = value; }

 private:
  WideString FAuthor;
  WideString FReason;
  WideString FLocation;
  WideString FContactInfo;
  std::string FCertFileName;
  WideString FCertPassword;
  TDateTime FDateTime;
  TkwSigFieldAppearenceOptions FOptions;
  std::array<std::int64_t, 4> FByteRange{};
};

// The engine's signing settings, read when a document starts. Owns the field and signer settings.
class TkwDigitalSignature : public TObject {
 public:
  TkwDigitalSignature() = default;
  TkwDigitalSignature(const TkwDigitalSignature&) = delete;
  TkwDigitalSignature& operator=(const TkwDigitalSignature&) = delete;

  bool GetEnabled() const noexcept { return FEnabled; }
  void SetEnabled(bool value) noexcept { FEnabled = value; }
  TkwFieldProperties& GetFieldProperties() noexcept { return FFieldProperties; }
  TkwSignature& GetSignatureProperties() noexcept { return FSignatureProperties; }

 private:
  bool FEnabled = false;
  TkwFieldProperties FFieldProperties;
  TkwSignature FSignatureProperties;
};

// The signature field of one document: its name, rectangle (engine pixels, page coordinates), background,
// page and signer.
class TkwPDFFormSignatureField {
 public:
  WideString Name;
  TkwRect Rect;
  TColor FillColor = clWhite;
  int PageNo = 1;
  bool Visible = true;
  bool Enable = false;
  Font FieldFont;
  TkwSignature Signature;
};

// PKCS#7 signed data with a certificate and private key from a PFX file. Keeps no state.
class TkwPKCS7 {
 public:
  // The certificate of the private key that the PFX file (a UTF-8 path) holds. Raises EPDFSignatureError
  // when the file cannot be read, is no PFX, the password is wrong or it holds no certificate with its key.
  [[nodiscard]] std::unique_ptr<SigningCertificate> GetPFXCertWithPvtKey(const std::string& pfxFileName,
                                                                         std::u16string_view password) const;
  // The certificate's subject common name as UTF-8.
  std::string GetCertificateName(const SigningCertificate& certContext) const { return certContext.GetCommonName(); }
  // SHA-1 of the bytes, 20 bytes.
  static std::string ComputeHash(std::span<const std::uint8_t> message);
  // The DER of a PKCS#7 signed-data message over the bytes (SHA-1, no signed attributes, the signer's
  // certificate only), the bytes enveloped unless detached. Raises EPDFSignatureError.
  std::string SignMessage(const SigningCertificate& certContext, std::span<const std::uint8_t> message,
                          bool detached) const;
};

// The signer of one document: the PKCS#7 signer and the certificate chosen from the PFX file.
class TkwDigitalIntf {
 public:
  TkwPKCS7& GetPKCS7() noexcept { return FPKCS7; }
  // Null until a certificate is chosen.
  const SigningCertificate* GetCertContext() const noexcept { return FCertContext.get(); }
  void SetCertContext(std::unique_ptr<SigningCertificate> value) noexcept { FCertContext = std::move(value); }

 private:
  TkwPKCS7 FPKCS7;
  std::unique_ptr<SigningCertificate> FCertContext;
};

// What the engine keeps of the signature while one document is written.
struct TkwSigningState {
  TkwDigitalIntf Digital;
  TkwPDFFormSignatureField Field;
  // Field rectangle in engine pixels, page coordinates.
  TkwRect Rect;
  int SigPageNumber = 1;
  int SigDictObj = 0;
  int SigObjNumber = 0;
  int SigPageObjNumber = 0;
  int AcroFormObj = 0;
  // Offsets counted from the file's first byte: the "<" of /Contents and the "[" of /ByteRange.
  std::int64_t ContentsOffset = -1;
  std::int64_t ByteRangeOffset = -1;
  // Hexadecimal digits reserved for the signed message.
  std::size_t ContentsDigits = 0;
};

// The lines of a visible signature's appearance before they are broken to the field's width. The name is
// the author's, or certificateName (the certificate's subject) when the signer has no author.
std::vector<WideString> SignatureAppearanceLines(const TkwSignature& signer, const WideString& dateText,
                                                const WideString& certificateName = {});
// "D:yyyy/mm/dd T:hh:mm:ss" for the appearance, "D:yyyymmddhhmmss" for the dictionary; empty for 0. A
// date at hour 0 takes the time of day of now.
WideString SignatureAppearanceDate(TDateTime value, const DateTimeParts& now);
std::string SignatureDictionaryDate(TDateTime value, const DateTimeParts& now);

}  // namespace kw::writer
