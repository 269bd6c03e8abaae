/*
 * Reads an OPC zip package: loads the archive, parses relationship entries into lists and builds
 * parts from the targets those lists name. Opening the package reads the package relationships;
 * building a part reads that part's own, so one relationship leads on to the next part. Targets
 * are resolved to plain entry names while a list is loaded, and later look-ups use those names as
 * they are. The package and its parts share one archive object; a part for an external target has
 * none, hence no content and no relationships.
 */
#include "kwOOXMLPackage.h"

#include "ZipArchive.h"
#include "kwXMLParser.h"

namespace kw {
namespace {

constexpr std::string_view kPackageRelationsEntry = "_rels/.rels";

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41" -> "A"; a "%" without two hex digits stays as written.
std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two more characters must follow the "%", so a cut-off escape such as "%4" at the end is
    // copied as it stands instead of being read past the end.
    if (text[i] == '%' && text.size() - i > 2) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Splits at "/" without empty pieces.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // start passes path.size() only after the last piece, which ends the loop. "a//b/" gives "a" and
  // "b": for the empty stretches end equals start, so they are left out.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) pieces.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

void AppendSegment(std::vector<std::string>& segments, std::string segment) {
  if (segment.empty() || segment == ".") return;
  if (segment == "..") {
    if (!segments.empty()) segments.pop_back();
    return;
  }
  segments.push_back(std::move(segment));
}

std::string Join(const std::vector<std::string>& segments) {
  std::string out;
  for (const std::string& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

}  // namespace

std::string ResolveTargetURI(std::string_view baseFolder, std::string_view target) {
  if (target.empty()) return {};
  std::vector<std::string> segments;
  // The base folder comes from an entry name, so its pieces are not decoded; those of the target
  // are decoded after splitting, so "%2E%2E" still folds as "..". Base "word" with
  // "../media/a.png" gives "media/a.png", and "/media/a.png" gives the same.
  if (target.front() != '/')
    for (std::string_view piece : SplitPath(baseFolder)) AppendSegment(segments, std::string(piece));
  for (std::string_view piece : SplitPath(target)) AppendSegment(segments, PercentDecode(piece));
  return Join(segments);
}

// TkwRelationshipList

void TkwRelationshipList::LoadRelations(std::span<const std::uint8_t> bytes, std::string_view baseFolder) {
  IXMLDocument document;
  document.LoadFromBytes(bytes);
  for (PXMLNode child = document.GetDocumentElement().GetFirstChild(); child; child = child.GetNextSibling()) {
    if (child.GetNodeName().empty()) continue;
    std::string_view id;
    // An element without an Id, or with an empty one, is dropped whole, so GetRelationshipsByType
    // does not see it either. A missing Type, Target or TargetMode leaves empty text, and an empty
    // mode counts as internal.
    if (!child.FindAttributeValue("Id", id) || id.empty()) continue;
    std::string_view type;
    std::string_view target;
    std::string_view mode;
    child.FindAttributeValue("Type", type);
    child.FindAttributeValue("Target", target);
    child.FindAttributeValue("TargetMode", mode);
    // External targets (hyperlinks, linked pictures) are kept as written and never looked up.
    const bool external = mode == "External";
    FItems.emplace_back(std::string(id), std::string(type),
                        external ? std::string(target) : ResolveTargetURI(baseFolder, target),
                        external ? TkwTargetMode::tmExternal : TkwTargetMode::tmInternal);
  }
}

const TkwPackageRelationShip* TkwRelationshipList::GetRelationshipsByType(
    std::string_view relationshipType) const noexcept {
  // Searching from the back makes the last entry win when two share a type. The pointer goes into
  // FItems and holds only until more relations are loaded.
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (it->GetRelationshipType() == relationshipType) return &*it;
  return nullptr;
}

const TkwPackageRelationShip* TkwRelationshipList::GetRelationship(std::string_view id) const noexcept {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (it->GetId() == id) return &*it;
  return nullptr;
}

// TkwZipPackageForPart

bool TkwZipPackageForPart::HasEntry(std::string_view name) const { return LAbUnZipper && LAbUnZipper->HasEntry(name); }

std::vector<std::uint8_t> TkwZipPackageForPart::Extract(std::string_view name) const {
  std::vector<std::uint8_t> bytes;
  if (LAbUnZipper) LAbUnZipper->Extract(name, bytes);
  return bytes;
}

// TkwPackagePart

TkwPackagePart::TkwPackagePart(std::string uri, std::unique_ptr<TkwZipPackageForPart> zip)
    : FURI(std::move(uri)), LkwZipPackageForPart(std::move(zip)) {
  ReadAllRelations();
}

std::unique_ptr<MemoryStream> TkwPackagePart::GetStream() const {
  return std::make_unique<MemoryStream>(LkwZipPackageForPart->Extract(FURI));
}

void TkwPackagePart::ReadAllRelations() {
  // A part at the archive root has no relationships.
  const std::vector<std::string_view> pieces = SplitPath(FURI);
  if (pieces.size() < 2) return;
  std::string folder;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    if (i > 0) folder += '/';
    folder += pieces[i];
  }
  // "word/document.xml" gives the folder "word" and the entry "word/_rels/document.xml.rels"; the
  // targets in it are resolved against "word".
  const std::string entry = folder + "/_rels/" + std::string(pieces.back()) + ".rels";
  if (!LkwZipPackageForPart->HasEntry(entry)) return;
  FRelationList.LoadRelations(LkwZipPackageForPart->Extract(entry), folder);
}

// TkwZipPackage

TkwZipPackage::TkwZipPackage(const std::string& packagePath, TkwFileMode targetFileMode)
    : LFileMode(targetFileMode) {
  Open(ReadFileBytes(packagePath));
}

TkwZipPackage::TkwZipPackage(Stream& stream, TkwFileMode targetFileMode) : LFileMode(targetFileMode) {
  stream.SetPosition(0);
  Open(stream.ReadRemaining());
}

TkwZipPackage::~TkwZipPackage() = default;

void TkwZipPackage::Open(std::vector<std::uint8_t> bytes) {
  LAbUnZipper = std::make_shared<ZipArchive>(std::move(bytes));
  std::vector<std::uint8_t> relations;
  // An archive without this entry is accepted: the list stays empty, and look-ups by type or id
  // give null.
  if (LAbUnZipper->Extract(kPackageRelationsEntry, relations)) FRelationList.LoadRelations(relations, {});
}

std::unique_ptr<TkwPackagePart> TkwZipPackage::GetPart(std::string_view uri) const {
  return std::make_unique<TkwPackagePart>(std::string(uri),
                                          std::make_unique<TkwZipPackageForPart>(LAbUnZipper, LFileMode));
}

std::unique_ptr<TkwPackagePart> TkwZipPackage::GetTargetPart(const TkwPackageRelationShip& relationship) const {
  // With a null archive the part answers as if the entry were missing, so the outside address it
  // has as its URI is never taken for an entry name.
  if (relationship.GetTargetMode() == TkwTargetMode::tmExternal)
    return std::make_unique<TkwPackagePart>(relationship.GetTargetURI(),
                                            std::make_unique<TkwZipPackageForPart>(nullptr, LFileMode));
  return GetPart(relationship.GetTargetURI());
}

}  // namespace kw
