#pragma once

#include <array>
#include <cstdint>

#include "DateTime.h"
#include "Set.h"
#include "Strings.h"
#include "kwvPDElement.h"
#include "kwvUtils.h"

namespace kw {

enum class TkwSigSubfilter : std::uint8_t { sfX509RsaSha1, sfPkcs7Detached, sfPkcs7Sha1 };
enum class TkwSigDisplayOption : std::uint8_t { sdoReason, sdoName, sdoDate, sdoLogo, sdoLabels, sdoLocation };
using TkwSigDisplayOptions = TkwSet<TkwSigDisplayOption>;

// The values of one signature: read from a signed field or recorded for the next signing. A value holder
// never bound to a dictionary. Texts are UTF-8. Not thread-safe.
class TkwPDSignature : public TkwPDElement {
 public:
  // Handler "Adobe.PPKLite", sub-filter sfPkcs7Sha1, level clFillFormFields, every display option.
  TkwPDSignature();
  // Only the five given values; everything else as an object without a default.
  TkwPDSignature(AnsiString authorName, AnsiString reason, AnsiString location, AnsiString contactInfo,
                 bool certifyDoc);

  const AnsiString& GetAuthor() const noexcept { return FAuthor; }
  void SetAuthor(AnsiString value) { FAuthor = std::move(value); }
  const AnsiString& GetContactInfo() const noexcept { return FContactInfo; }
  void SetContactInfo(AnsiString value) { FContactInfo = std::move(value); }
  const AnsiString& GetLocation() const noexcept { return FLocation; }
  void SetLocation(AnsiString value) { FLocation = std::move(value); }
  const AnsiString& GetReason() const noexcept { return FReason; }
  void SetReason(AnsiString value) { FReason = std::move(value); }
  const AnsiString& GetName() const noexcept { return FName; }
  void SetName(AnsiString value) { FName = std::move(value); }
  bool GetCertifyDocument() const noexcept { return FCertifyDocument; }
  void SetCertifyDocument(bool value) noexcept { FCertifyDocument = value; }
  const AnsiString& GetHandler() const noexcept { return FFilter; }
  void SetHandler(AnsiString value) { FFilter = std::move(value); }
  TkwSigSubfilter GetSubFilter() const noexcept { return FSubfilter; }
  void SetSubFilter(TkwSigSubfilter value) noexcept { FSubfilter = value; }
  TkwSigCertLevel GetCertLevel() const noexcept { return FCerificationLevel; }
  void SetCertLevel(TkwSigCertLevel value) noexcept { FCerificationLevel = value; }
  const AnsiString& GetPFXPassword() const noexcept { return FPFXPassword; }
  void SetPFXPassword(AnsiString value) { FPFXPassword = std::move(value); }
  const AnsiString& GetPFXFileName() const noexcept { return FPFXFileName; }
  void SetPFXFileName(AnsiString value) { FPFXFileName = std::move(value); }
  // Days; 0 for none.
  TDateTime GetDateTime() const noexcept { return FDateTime; }
  void SetDateTime(TDateTime value) noexcept { FDateTime = value; }
  TkwSigDisplayOptions GetSigDispOptions() const noexcept { return FSigDispOptions; }
  void SetSigDispOptions(TkwSigDisplayOptions value) noexcept { FSigDispOptions = value; }

  // The four numbers of /ByteRange, in order.
  void GetByteOffset(std::uint32_t& offset1, std::uint32_t& offset2, std::uint32_t& offset3,
                     std::uint32_t& offset4) const noexcept;
  void SetByteOffset(std::uint32_t offset1, std::uint32_t offset2, std::uint32_t offset3,
                     std::uint32_t offset4) noexcept;
  // No verification is done here: always false.
  bool Validate() const noexcept { return false; }

 private:
  AnsiString FAuthor;
  AnsiString FContactInfo;
  AnsiString FLocation;
  AnsiString FReason;
  AnsiString FName;
  bool FCertifyDocument = false;
  AnsiString FFilter;
  TkwSigSubfilter FSubfilter = TkwSigSubfilter::sfX509RsaSha1;
  TkwSigCertLevel FCerificationLevel = TkwSigCertLevel::clNoChange;
  AnsiString FPFXPassword;
  AnsiString FPFXFileName;
  TDateTime FDateTime = 0;
  std::array<std::uint32_t, 4> FOffsets{};
  TkwSigDisplayOptions FSigDispOptions;
};

}  // namespace kw
