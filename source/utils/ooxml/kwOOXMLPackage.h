#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Streams.h"

namespace kw {

class ZipArchive;

enum class TkwTargetMode : std::uint8_t { tmInternal, tmExternal };
enum class TkwFileMode : std::uint8_t { tfCreated, tfOpened };

// One relationship of a package or a part. Texts are UTF-8. TargetURI is the resolved part name inside the
// archive for an internal target, the target as written for an external one.
class TkwPackageRelationShip {
 public:
  TkwPackageRelationShip(std::string id, std::string relationshipType, std::string targetURI, TkwTargetMode mode)
      : FId(std::move(id)), FRelationshipType(std::move(relationshipType)), FTargetURI(std::move(targetURI)),
        FTargetMode(mode) {}

  const std::string& GetId() const noexcept { return FId; }
  const std::string& GetRelationshipType() const noexcept { return FRelationshipType; }
  const std::string& GetTargetURI() const noexcept { return FTargetURI; }
  TkwTargetMode GetTargetMode() const noexcept { return FTargetMode; }

 private:
  std::string FId;
  std::string FRelationshipType;
  std::string FTargetURI;
  TkwTargetMode FTargetMode;
};

// Resolves a relationship target against the folder of its source part ("" for the package): an absolute
// target starts from the archive root, "." and ".." segments are folded (never above the root), %-escapes are
// decoded. The result has no leading "/"; an empty target stays empty.
std::string ResolveTargetURI(std::string_view baseFolder, std::string_view target);

// The relationships of a package or a part in file order; the look-ups answer the last match or nil.
class TkwRelationshipList {
 public:
  // Reads a relationships part; raises EXmlParseError when it is not well-formed XML.
  void LoadRelations(std::span<const std::uint8_t> bytes, std::string_view baseFolder);

  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  const TkwPackageRelationShip& GetItem(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
  const TkwPackageRelationShip* GetRelationshipsByType(std::string_view relationshipType) const noexcept;
  const TkwPackageRelationShip* GetRelationship(std::string_view id) const noexcept;
  bool RelationshipExists(std::string_view id) const noexcept { return GetRelationship(id) != nullptr; }

 private:
  std::vector<TkwPackageRelationShip> FItems;
};

// The archive access of one part: shares the package's archive (and its inflation budget), or has none for
// an external target, whose content is never fetched.
class TkwZipPackageForPart {
 public:
  TkwZipPackageForPart(std::shared_ptr<ZipArchive> archive, TkwFileMode mode)
      : LAbUnZipper(std::move(archive)), LFileMode(mode) {}

  TkwFileMode GetFileMode() const noexcept { return LFileMode; }

  bool HasEntry(std::string_view name) const;
  // The entry's bytes; empty when there is no such entry or no archive. Raises EZipError as ZipArchive does.
  std::vector<std::uint8_t> Extract(std::string_view name) const;

 private:
  std::shared_ptr<ZipArchive> LAbUnZipper;
  TkwFileMode LFileMode;
};

// A part of the package by name, with its own relationships. Owned by whoever asked for it; it keeps the
// archive alive, so it may outlive the package. Not thread-safe.
class TkwPackagePart {
 public:
  // Reads the part's relationships; raises EXmlParseError or EZipError when they cannot be read.
  TkwPackagePart(std::string uri, std::unique_ptr<TkwZipPackageForPart> zip);

  const std::string& GetURI() const noexcept { return FURI; }
  // A new stream with the entry's bytes, extracted again on each call; empty when there is no such entry.
  std::unique_ptr<MemoryStream> GetStream() const;

  const TkwPackageRelationShip* GetRelationship(std::string_view id) const noexcept {
    return FRelationList.GetRelationship(id);
  }
  const TkwPackageRelationShip* GetRelationshipsByType(std::string_view relationshipType) const noexcept {
    return FRelationList.GetRelationshipsByType(relationshipType);
  }
  bool RelationshipExists(std::string_view id) const noexcept { return FRelationList.RelationshipExists(id); }
  const TkwRelationshipList& GetRelationList() const noexcept { return FRelationList; }

 private:
  void ReadAllRelations();

  std::string FURI;
  std::unique_ptr<TkwZipPackageForPart> LkwZipPackageForPart;
  TkwRelationshipList FRelationList;
};

// An OPC zip package held in memory, read only, with its package relationships. Raises EZipError when the
// bytes are not a zip archive and EXmlParseError when the package relationships are malformed. Not
// thread-safe.
class TkwZipPackage {
 public:
  TkwZipPackage(const std::string& packagePath, TkwFileMode targetFileMode);
  // Reads the whole stream from its start.
  TkwZipPackage(Stream& stream, TkwFileMode targetFileMode);
  ~TkwZipPackage();

  const TkwPackageRelationShip* GetPackageRelationshipsByType(std::string_view relationshipType) const noexcept {
    return FRelationList.GetRelationshipsByType(relationshipType);
  }
  const TkwPackageRelationShip* GetRelationship(std::string_view id) const noexcept {
    return FRelationList.GetRelationship(id);
  }
  bool RelationshipExists(std::string_view id) const noexcept { return FRelationList.RelationshipExists(id); }
  const TkwRelationshipList& GetRelationList() const noexcept { return FRelationList; }
  TkwFileMode GetFileMode() const noexcept { return LFileMode; }

  // A new part named `uri` inside the archive, its relationships read.
  std::unique_ptr<TkwPackagePart> GetPart(std::string_view uri) const;
  // The part a relationship targets; an external target gives a part without content or relationships.
  std::unique_ptr<TkwPackagePart> GetTargetPart(const TkwPackageRelationShip& relationship) const;

 private:
  void Open(std::vector<std::uint8_t> bytes);

  std::shared_ptr<ZipArchive> LAbUnZipper;
  TkwFileMode LFileMode;
  TkwRelationshipList FRelationList;
};

}  // namespace kw
