// The signer's settings and the PKCS#7 signer over a PFX file (OpenSSL).

#include "kwvPDFSignature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cmath>
#include <cstdio>

#include "Streams.h"

namespace kw::writer {

namespace {

template <class T, void (*Free)(T*)>
struct TDeleter {
  void operator()(T* p) const noexcept { Free(p); }
};
using TBio = std::unique_ptr<BIO, TDeleter<BIO, BIO_free_all>>;
using TPKCS12 = std::unique_ptr<PKCS12, TDeleter<PKCS12, PKCS12_free>>;
using TPKCS7Ptr = std::unique_ptr<PKCS7, TDeleter<PKCS7, PKCS7_free>>;

void FreeCertificates(STACK_OF(X509) * certificates) noexcept { sk_X509_pop_free(certificates, X509_free); }

[[noreturn]] void Fail(const std::string& message) {
  ERR_clear_error();
  throw EPDFSignatureError(message);
}

WideString TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return UTF8ToUnicode(text);
}

// The date's parts with the time of day of now when its hour is 0.
DateTimeParts SignatureParts(TDateTime value, const DateTimeParts& now) {
  DateTimeParts parts = DecodeDateTime(value);
  if (parts.Hour == 0) {
    parts.Hour = now.Hour;
    parts.Minute = now.Minute;
    parts.Second = now.Second;
  }
  return parts;
}

}  // namespace

// --- Settings ---

TkwSignature::TkwSignature()
    : FDateTime(EncodeDateTime(LocalNow())),
      FOptions{TkwSigFieldAppearenceOption::sfaoShowName, TkwSigFieldAppearenceOption::sfaoShowReason,
               TkwSigFieldAppearenceOption::sfaoShowLocation, TkwSigFieldAppearenceOption::sfaoShowDate,
               TkwSigFieldAppearenceOption::sfaoShowLabels} {}

void TkwSignature::Assign(const TkwSignature& source) {
  FAuthor = source.FAuthor;
  FReason = source.FReason;
  FLocation = source.FLocation;
  FContactInfo = source.FContactInfo;
  FCertFileName = source.FCertFileName;
  FCertPassword = source.FCertPassword;
  FDateTime = source.FDateTime;
  FOptions = source.FOptions;
}

WideString SignatureAppearanceDate(TDateTime value, const DateTimeParts& now) {
  if (value == 0) return {};
  const DateTimeParts parts = SignatureParts(value, now);
  WideString text = u"D:" + UTF8ToUnicode(std::to_string(parts.Year)) + u"/" + TwoDigits(parts.Month) + u"/" +
                    TwoDigits(parts.Day);
  if (parts.Hour != 0) {
    text += u" T:" + TwoDigits(parts.Hour) + u":" + TwoDigits(parts.Minute) + u":" + TwoDigits(parts.Second);
  }
  return text;
}

std::string SignatureDictionaryDate(TDateTime value, const DateTimeParts& now) {
  if (value == 0) return {};
  const DateTimeParts parts = SignatureParts(value, now);
  char text[32];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", parts.Year, parts.Month, parts.Day, parts.Hour,
                parts.Minute, parts.Second);
  return text;
}

std::vector<WideString> SignatureAppearanceLines(const TkwSignature& signer, const WideString& dateText) {
  using enum TkwSigFieldAppearenceOption;
  const TkwSigFieldAppearenceOptions options = signer.GetSigFieldAppearenceOptions();
  const bool labels = options.Contains(sfaoShowLabels);
  const std::pair<TkwSigFieldAppearenceOption, std::pair<const char16_t*, const WideString*>> entries[] = {
      {sfaoShowName, {u"Digitally signed by: ", &signer.GetAuthor()}},
      {sfaoShowReason, {u"Reason: ", &signer.GetReason()}},
      {sfaoShowLocation, {u"Location: ", &signer.GetLocation()}},
      {sfaoShowDate, {u"Date: ", &dateText}}};
  std::vector<WideString> lines;
  for (const auto& [option, entry] : entries) {
    if (options.Contains(option)) lines.push_back((labels ? WideString(entry.first) : WideString()) + *entry.second);
  }
  return lines;
}

// --- PKCS#7 ---

struct TkwPKCS7::TImpl {
  ~TImpl() {
    EVP_PKEY_free(Key);
    X509_free(Certificate);
  }
  EVP_PKEY* Key = nullptr;
  X509* Certificate = nullptr;
};

TkwPKCS7::TkwPKCS7() : FImpl(std::make_unique<TImpl>()) {}
TkwPKCS7::~TkwPKCS7() = default;

bool TkwPKCS7::IsLoaded() const noexcept { return FImpl->Key && FImpl->Certificate; }

void TkwPKCS7::LoadPFX(const std::string& fileName, std::u16string_view password) {
  FImpl = std::make_unique<TImpl>();
  std::vector<std::uint8_t> data;
  try {
    data = ReadFileBytes(fileName);
  } catch (const std::exception&) {
    Fail("The certificate file " + fileName + " cannot be read");
  }
  const unsigned char* cursor = data.data();
  TPKCS12 pfx(d2i_PKCS12(nullptr, &cursor, long(data.size())));
  if (!pfx) Fail("The certificate file " + fileName + " is not a PFX file");
  const std::string utf8 = UnicodeToUTF8(password);
  if (PKCS12_mac_present(pfx.get()) && !PKCS12_verify_mac(pfx.get(), utf8.c_str(), int(utf8.size()))) {
    Fail("The password of the certificate file " + fileName + " is wrong");
  }
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* others = nullptr;
  const int parsed = PKCS12_parse(pfx.get(), utf8.c_str(), &key, &certificate, &others);
  FreeCertificates(others);
  auto impl = std::make_unique<TImpl>();
  impl->Key = key;
  impl->Certificate = certificate;
  if (!parsed) Fail("The certificate file " + fileName + " cannot be opened with this password");
  if (!key || !certificate || X509_check_private_key(certificate, key) != 1) {
    Fail("The certificate file " + fileName + " holds no certificate with its private key");
  }
  FImpl = std::move(impl);
}

std::string TkwPKCS7::GetCertificateName() const {
  if (!FImpl->Certificate) return {};
  X509_NAME* subject = X509_get_subject_name(FImpl->Certificate);
  const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (index < 0) return {};
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
  if (length < 0) return {};
  std::string name(reinterpret_cast<const char*>(utf8), std::size_t(length));
  OPENSSL_free(utf8);
  return name;
}

std::string TkwPKCS7::ComputeHash(std::span<const std::uint8_t> message) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  unsigned int size = 0;
  if (EVP_Digest(message.data(), message.size(), digest, &size, EVP_sha1(), nullptr) != 1) {
    Fail("The signed bytes cannot be digested");
  }
  return {reinterpret_cast<const char*>(digest), size};
}

std::string TkwPKCS7::SignMessage(std::span<const std::uint8_t> message, bool detached) const {
  if (!IsLoaded()) Fail("No certificate is loaded to sign with");
  const int flags = PKCS7_BINARY | PKCS7_NOATTR | (detached ? PKCS7_DETACHED : 0);
  TPKCS7Ptr signedData(PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags | PKCS7_PARTIAL));
  if (!signedData ||
      !PKCS7_sign_add_signer(signedData.get(), FImpl->Certificate, FImpl->Key, EVP_sha1(), PKCS7_BINARY | PKCS7_NOATTR)) {
    Fail("The signature cannot be made with this certificate");
  }
  TBio content(BIO_new_mem_buf(message.data(), int(message.size())));
  if (!content || PKCS7_final(signedData.get(), content.get(), flags) != 1) Fail("The signature cannot be made");
  const int length = i2d_PKCS7(signedData.get(), nullptr);
  if (length <= 0) Fail("The signature cannot be encoded");
  std::string der(std::size_t(length), '\0');
  unsigned char* out = reinterpret_cast<unsigned char*>(der.data());
  i2d_PKCS7(signedData.get(), &out);
  return der;
}

}  // namespace kw::writer
