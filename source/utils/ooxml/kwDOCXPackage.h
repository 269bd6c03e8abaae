#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Streams.h"
#include "kwDOCXPackagePart.h"
#include "kwOOXMLPackage.h"

namespace kw {

// Transitional relationship types of the parts a DOCX reader fetches.
inline constexpr std::string_view kRelTypeOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr std::string_view kRelTypeCoreProperties =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr std::string_view kRelTypeStyles =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr std::string_view kRelTypeNumbering =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
inline constexpr std::string_view kRelTypeTheme =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
inline constexpr std::string_view kRelTypeSettings =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";

// A DOCX package: its main document part and the parts related to it by type or id. Every stream returned
// belongs to the caller; nil means "no such relationship" (or no main document), an empty stream a part that
// the archive lacks or an external target. Construction raises EZipError for bytes that are not a zip
// archive and EXmlParseError for malformed relationships; the getters raise EZipError for damaged entries or
// past the inflation limits. Not thread-safe.
class TkwDOCXPackage {
 public:
  TkwDOCXPackage(const std::string& fileName, TkwFileMode fileMode);
  TkwDOCXPackage(Stream& stream, TkwFileMode fileMode);
  ~TkwDOCXPackage();

  std::unique_ptr<MemoryStream> GetMainDocumentStream() const;
  std::unique_ptr<MemoryStream> GetStyleStream() const { return GetMainPartStreamByType(kRelTypeStyles); }
  std::unique_ptr<MemoryStream> GetNumberingStream() const { return GetMainPartStreamByType(kRelTypeNumbering); }
  std::unique_ptr<MemoryStream> GetThemeStream() const { return GetMainPartStreamByType(kRelTypeTheme); }
  std::unique_ptr<MemoryStream> GetDocumentSettingsStream() const {
    return GetMainPartStreamByType(kRelTypeSettings);
  }
  std::unique_ptr<MemoryStream> GetCorePropStream() const;
  // The target of the main document part's relationship with that id; nil for an empty or unknown id.
  std::unique_ptr<MemoryStream> GetResourceStream(std::string_view id) const;
  std::unique_ptr<TkwDocXPackagePart> GetPackagePart(std::string_view id) const;
  std::unique_ptr<MemoryStream> GetPartStream(const TkwDocXPackagePart& part) const;

  // Nil when the package names no main document.
  const TkwPackagePart* GetDocumentPart() const noexcept { return FDocumentPart; }
  const TkwZipPackage& GetPackage() const noexcept { return *FPackage; }

 private:
  void Open(std::unique_ptr<TkwZipPackage> package);
  std::unique_ptr<MemoryStream> GetMainPartStreamByType(std::string_view relationshipType) const;
  std::unique_ptr<MemoryStream> GetTargetStream(const TkwPackageRelationShip* relationship) const;

  std::unique_ptr<TkwZipPackage> FPackage;
  const TkwPackageRelationShip* FPackageRelationShip = nullptr;  // in FPackage's list
  const TkwPackagePart* FDocumentPart = nullptr;                 // owned by FMainDocumentPart
  std::unique_ptr<TkwDocXPackagePart> FMainDocumentPart;
  bool FDocLoded = false;
};

}  // namespace kw
