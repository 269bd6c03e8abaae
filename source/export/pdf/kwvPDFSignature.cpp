// The signer's settings and the PKCS#7 signer over a PFX file.

#include "kwvPDFSignature.h"

#include <cstdio>

#include "Crypto.h"
#include "Streams.h"

namespace kw::writer {

namespace {

// Pads to two digits and keeps the last two of a longer number: 7 gives "07", 2024 gives "24". The
// callers pass months, days and times of day, so nothing is cut off there.
WideString TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return UTF8ToUnicode(text);
}

// The date's parts with the time of day of now when its hour is 0.
DateTimeParts SignatureParts(TDateTime value, const DateTimeParts& now) {
  DateTimeParts parts = DecodeDateTime(value);
  // Hour 0 counts as "no time given", so minutes and seconds are replaced along with the hour:
  // 00:30:15 with now at 14:07:09 becomes 14:07:09. The hour stays 0 when now is itself in the
  // first hour of the day.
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

// Copying is deleted for this class, so this member-by-member copy is how SetUpSignature takes its
// snapshot of the settings. A setting added to the class has to be added here too, or the signed
// document will not get it.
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
  // The hour can still be 0 here when now lies between 00:00 and 00:59; the time is then left out.
  // Otherwise 5 March 2024 at 14:07:09 gives "D:2024/03/05 T:14:07:09".
  if (parts.Hour != 0) {
    text += u" T:" + TwoDigits(parts.Hour) + u":" + TwoDigits(parts.Minute) + u":" + TwoDigits(parts.Second);
  }
  return text;
}

std::string SignatureDictionaryDate(TDateTime value, const DateTimeParts& now) {
  if (value == 0) return {};
  const DateTimeParts parts = SignatureParts(value, now);
  char text[32];
  // Unlike the appearance text, this form has the time in every case, so its length is fixed for a
  // four-digit year: 5 March 2024 at 14:07:09 gives "D:20240305140709".
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", parts.Year, parts.Month, parts.Day, parts.Hour,
                parts.Minute, parts.Second);
  return text;
}

std::vector<WideString> SignatureAppearanceLines(const TkwSignature& signer, const WideString& dateText,
                                                const WideString& certificateName) {
  using enum TkwSigFieldAppearenceOption;
  const TkwSigFieldAppearenceOptions options = signer.GetSigFieldAppearenceOptions();
  const bool labels = options.Contains(sfaoShowLabels);
  // Both choices are references to strings that outlive this call, so name refers to the original
  // and its address can go in the table below.
  const WideString& name = signer.GetAuthor().empty() ? certificateName : signer.GetAuthor();
  // The order of this table is the order of the lines in the appearance.
  const std::pair<TkwSigFieldAppearenceOption, std::pair<const char16_t*, const WideString*>> entries[] = {
      {sfaoShowName, {u"Digitally signed by: ", &name}},
      {sfaoShowReason, {u"Reason: ", &signer.GetReason()}},
      {sfaoShowLocation, {u"Location: ", &signer.GetLocation()}},
      {sfaoShowDate, {u"Date: ", &dateText}}};
  std::vector<WideString> lines;
  for (const auto& [option, entry] : entries) {
    // The option alone decides whether a line appears. An empty reason with its option set still
    // gives "Reason: ", or an empty line when labels are off.
    if (options.Contains(option)) lines.push_back((labels ? WideString(entry.first) : WideString()) + *entry.second);
  }
  return lines;
}

// --- PKCS#7 ---

std::unique_ptr<SigningCertificate> TkwPKCS7::GetPFXCertWithPvtKey(const std::string& pfxFileName,
                                                                   std::u16string_view password) const {
  std::vector<std::uint8_t> data;
  // Reading has its own try block so that an unreadable file is reported apart from a file whose
  // content is at fault.
  try {
    data = ReadFileBytes(pfxFileName);
  } catch (const std::exception&) {
    throw EPDFSignatureError("The certificate file " + pfxFileName + " cannot be read");
  }
  try {
    return SigningCertificate::ImportPfx(data, UnicodeToUTF8(password));
  } catch (const EPfxFormatError&) {
    // The format and password handlers stand before the general one, which takes whatever other
    // crypto error the import raises. Moving it up could hide the more exact messages.
    throw EPDFSignatureError("The certificate file " + pfxFileName + " is not a PFX file");
  } catch (const EPfxPasswordError&) {
    throw EPDFSignatureError("The password of the certificate file " + pfxFileName + " is wrong");
  } catch (const ECryptoError&) {
    throw EPDFSignatureError("The certificate file " + pfxFileName + " holds no certificate with its private key");
  }
}

std::string TkwPKCS7::ComputeHash(std::span<const std::uint8_t> message) {
  // Crypto errors are turned into EPDFSignatureError here and in SignMessage, so the signing pass
  // reports one exception type for both steps and keeps the original text.
  try {
    return Sha1Digest(message);
  } catch (const ECryptoError& error) {
    throw EPDFSignatureError(error.what());
  }
}

std::string TkwPKCS7::SignMessage(const SigningCertificate& certContext, std::span<const std::uint8_t> message,
                                  bool detached) const {
  try {
    return certContext.SignPKCS7(message, detached);
  } catch (const ECryptoError& error) {
    throw EPDFSignatureError(error.what());
  }
}

}  // namespace kw::writer
