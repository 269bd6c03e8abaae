#include "Crypto.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

namespace kw {

namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const noexcept { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Deleter<PKCS12, PKCS12_free>>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;

// OpenSSL's error queue is per thread; a failure leaves nothing behind for the next caller.
template <class E>
[[noreturn]] void Fail(const char* message) {
  ERR_clear_error();
  throw E(message);
}

}  // namespace

struct SigningCertificate::Impl {
  ~Impl() {
    EVP_PKEY_free(Key);
    X509_free(Certificate);
  }
  EVP_PKEY* Key = nullptr;
  X509* Certificate = nullptr;
};

SigningCertificate::SigningCertificate(std::unique_ptr<Impl> impl) : FImpl(std::move(impl)) {}
SigningCertificate::~SigningCertificate() = default;

std::string Sha1Digest(std::span<const std::uint8_t> data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha1(), nullptr) != 1) {
    Fail<ECryptoError>("The SHA-1 digest cannot be computed");
  }
  return {reinterpret_cast<const char*>(digest), size};
}

std::unique_ptr<SigningCertificate> SigningCertificate::ImportPfx(std::span<const std::uint8_t> pfx,
                                                                  std::string_view password) {
  const unsigned char* cursor = pfx.data();
  const Pkcs12Ptr bag(d2i_PKCS12(nullptr, &cursor, long(pfx.size())));
  if (!bag) Fail<EPfxFormatError>("The data is not a PFX file");
  const std::string pass(password);
  // Files without a password carry a MAC made from either no password or the empty one.
  const bool macMatches = !PKCS12_mac_present(bag.get()) ||
                          PKCS12_verify_mac(bag.get(), pass.c_str(), int(pass.size())) ||
                          (pass.empty() && PKCS12_verify_mac(bag.get(), nullptr, 0));
  if (!macMatches) {
    Fail<EPfxPasswordError>("The PFX password is wrong");
  }
  auto impl = std::make_unique<Impl>();
  STACK_OF(X509)* others = nullptr;
  const int parsed = PKCS12_parse(bag.get(), pass.c_str(), &impl->Key, &impl->Certificate, &others);
  sk_X509_pop_free(others, X509_free);
  if (!parsed) Fail<EPfxPasswordError>("The PFX data cannot be opened with this password");
  if (!impl->Key || !impl->Certificate || X509_check_private_key(impl->Certificate, impl->Key) != 1) {
    Fail<ECryptoError>("The PFX data holds no certificate with its private key");
  }
  return std::unique_ptr<SigningCertificate>(new SigningCertificate(std::move(impl)));
}

std::string SigningCertificate::GetCommonName() const {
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

std::string SigningCertificate::SignPKCS7(std::span<const std::uint8_t> content, bool detached) const {
  const int flags = PKCS7_BINARY | PKCS7_NOATTR | (detached ? PKCS7_DETACHED : 0);
  const Pkcs7Ptr signedData(PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags | PKCS7_PARTIAL));
  if (!signedData || !PKCS7_sign_add_signer(signedData.get(), FImpl->Certificate, FImpl->Key, EVP_sha1(),
                                            PKCS7_BINARY | PKCS7_NOATTR)) {
    Fail<ECryptoError>("The certificate cannot sign");
  }
  const BioPtr input(BIO_new_mem_buf(content.data(), int(content.size())));
  if (!input || PKCS7_final(signedData.get(), input.get(), flags) != 1) Fail<ECryptoError>("Signing failed");
  const int length = i2d_PKCS7(signedData.get(), nullptr);
  if (length <= 0) Fail<ECryptoError>("The signed data cannot be encoded");
  std::string der(std::size_t(length), '\0');
  unsigned char* out = reinterpret_cast<unsigned char*>(der.data());
  i2d_PKCS7(signedData.get(), &out);
  return der;
}

}  // namespace kw
