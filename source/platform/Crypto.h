#pragma once

// Certificates with their private keys imported from PFX (PKCS#12) data, SHA-1 digests and PKCS#7 signed
// data, over OpenSSL.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Exceptions.h"

namespace kw {

KW_DECLARE_EXCEPTION(ECryptoError, Exception, "The cryptographic operation failed");
KW_DECLARE_EXCEPTION(EPfxFormatError, ECryptoError, "The data is not a PFX file");
KW_DECLARE_EXCEPTION(EPfxPasswordError, ECryptoError, "The PFX password is wrong");

// SHA-1 of the bytes, 20 bytes.
[[nodiscard]] std::string Sha1Digest(std::span<const std::uint8_t> data);

// A certificate and its private key. Not thread-safe.
class SigningCertificate {
 public:
  ~SigningCertificate();
  SigningCertificate(const SigningCertificate&) = delete;
  SigningCertificate& operator=(const SigningCertificate&) = delete;

  // The certificate of the private key that the PFX data holds; the password is UTF-8. Raises
  // EPfxFormatError, EPfxPasswordError, or ECryptoError when the data holds no certificate with its key.
  [[nodiscard]] static std::unique_ptr<SigningCertificate> ImportPfx(std::span<const std::uint8_t> pfx,
                                                                     std::string_view password);

  // The subject's common name as UTF-8; empty when it has none.
  std::string GetCommonName() const;
  // The DER of a PKCS#7 signed-data message over the content: SHA-1, no signed attributes, this
  // certificate as the only one carried, the content enveloped unless detached. Raises ECryptoError.
  [[nodiscard]] std::string SignPKCS7(std::span<const std::uint8_t> content, bool detached) const;

 private:
  struct Impl;
  explicit SigningCertificate(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> FImpl;
};

}  // namespace kw
