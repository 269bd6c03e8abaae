/*
 * Opens a DOCX archive and hands out its parts as new memory streams. Both constructors end in
 * Open, which follows the package-level relationship to the main document; that part's own
 * relationships then lead to styles, numbering, theme, settings and whatever is asked for by id.
 * The look-ups through the main part share one flag and give null while it is false.
 */
#include "kwDOCXPackage.h"

namespace kw {

TkwDOCXPackage::TkwDOCXPackage(const std::string& fileName, TkwFileMode fileMode) {
  Open(std::make_unique<TkwZipPackage>(fileName, fileMode));
}

TkwDOCXPackage::TkwDOCXPackage(Stream& stream, TkwFileMode fileMode) {
  Open(std::make_unique<TkwZipPackage>(stream, fileMode));
}

TkwDOCXPackage::~TkwDOCXPackage() = default;

void TkwDOCXPackage::Open(std::unique_ptr<TkwZipPackage> package) {
  FPackage = std::move(package);
  FPackageRelationShip = FPackage->GetPackageRelationshipsByType(kRelTypeOfficeDocument);
  // A main document outside the package is never fetched: the package then has none.
  if (FPackageRelationShip == nullptr || FPackageRelationShip->GetTargetMode() == TkwTargetMode::tmExternal) return;
  // GetPart does not check that the entry exists: a relationship to an entry the archive lacks
  // still counts as loaded, and GetMainDocumentStream then gives an empty stream, not null.
  FMainDocumentPart = std::make_unique<TkwDocXPackagePart>(FPackage->GetPart(FPackageRelationShip->GetTargetURI()));
  FDocumentPart = &FMainDocumentPart->GetPackagePart();
  FDocLoded = true;
}

std::unique_ptr<MemoryStream> TkwDOCXPackage::GetMainDocumentStream() const {
  return FDocLoded ? FDocumentPart->GetStream() : nullptr;
}

std::unique_ptr<MemoryStream> TkwDOCXPackage::GetTargetStream(const TkwPackageRelationShip* relationship) const {
  if (relationship == nullptr) return nullptr;
  // Making the target part also reads that part's own relationships, so a malformed .rels entry
  // raises here although only the bytes are wanted.
  return FPackage->GetTargetPart(*relationship)->GetStream();
}

std::unique_ptr<MemoryStream> TkwDOCXPackage::GetMainPartStreamByType(std::string_view relationshipType) const {
  return FDocLoded ? GetTargetStream(FDocumentPart->GetRelationshipsByType(relationshipType)) : nullptr;
}

// Starts from the package relationships, so it works without a main document.
std::unique_ptr<MemoryStream> TkwDOCXPackage::GetCorePropStream() const {
  return GetTargetStream(FPackage->GetPackageRelationshipsByType(kRelTypeCoreProperties));
}

std::unique_ptr<MemoryStream> TkwDOCXPackage::GetResourceStream(std::string_view id) const {
  if (id.empty() || !FDocLoded) return nullptr;
  return GetTargetStream(FDocumentPart->GetRelationship(id));
}

std::unique_ptr<TkwDocXPackagePart> TkwDOCXPackage::GetPackagePart(std::string_view id) const {
  if (id.empty() || !FDocLoded) return nullptr;
  const TkwPackageRelationShip* relationship = FDocumentPart->GetRelationship(id);
  if (relationship == nullptr) return nullptr;
  return std::make_unique<TkwDocXPackagePart>(FPackage->GetTargetPart(*relationship));
}

std::unique_ptr<MemoryStream> TkwDOCXPackage::GetPartStream(const TkwDocXPackagePart& part) const {
  return part.GetPackagePart().GetStream();
}

}  // namespace kw
