/*
 * Checks the package layer below the DOCX roles: how a relationship target becomes an entry name,
 * how a relationship list is read from XML, and how parts find their relationships and content.
 * The first two need no archive and work on literals. The others open fixture packages from memory
 * or from a file and ask for parts by entry name. A part that is absent is still an object, with
 * no relationships and an empty stream.
 */
#include "kwOOXMLPackage.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "XmlDocument.h"
#include "ZipArchive.h"
#include "utils/ooxml/PackageFixtures.h"

namespace kw {
namespace {

using test::Bytes;
using test::MakePackageFixture;

TEST(kwOOXMLPackageTest, ResolveTargetURI) {
  struct TCase {
    std::string_view base, target, expected;
  };
  // The base is a folder, not a part name, and results carry no leading slash. A target that
  // starts with a slash ignores the base, and an empty target stays empty instead of giving the
  // folder. In "../../../../x.xml" the first step removes "word" and the other three find nothing
  // left to remove, which leaves "x.xml".
  const TCase cases[] = {
      {"", "word/document.xml", "word/document.xml"},
      {"word", "media/image1.png", "word/media/image1.png"},
      {"word", "styles.xml", "word/styles.xml"},
      {"", "/word/document.xml", "word/document.xml"},
      {"word", "/customXml/item1.xml", "customXml/item1.xml"},
      {"word", "../customXml/item1.xml", "customXml/item1.xml"},
      {"word/glossary", "../media/a.png", "word/media/a.png"},
      {"word", "./theme/./theme1.xml", "word/theme/theme1.xml"},
      {"word", "media//a.png", "word/media/a.png"},
      // ".." never climbs above the root.
      {"word", "../../../../x.xml", "x.xml"},
      {"", "..", ""},
      {"word", "media/image%201.png", "word/media/image 1.png"},
      {"word", "a%2Fb.xml", "word/a/b.xml"},
      {"word", "%e2%82%ac.png", "word/\xe2\x82\xac.png"},
      // Escapes that are not two hex digits stay as written.
      {"word", "100%.png", "word/100%.png"},
      {"word", "a%2.png", "word/a%2.png"},
      {"word", "a%zz.png", "word/a%zz.png"},
      {"word", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + std::string(c.target));
    EXPECT_EQ(ResolveTargetURI(c.base, c.target), c.expected);
  }
}

TEST(kwOOXMLPackageTest, LoadRelations) {
  const std::string_view xml = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Id="rId1" Type="t:a" Target="a.xml"/>
  <!-- a comment is no relationship -->
  <Relationship Type="t:a" Target="no-id.xml"/>
  <Relationship Id="" Type="t:a" Target="empty-id.xml"/>
  <Relationship Id="rId2" Type="t:b"/>
  <Other Id="rId3" Type="t:a" Target="sub/../c.xml"/>
  <Relationship Id="rId1" Type="t:c" Target="http://example.com/x" TargetMode="External"/>
</Relationships>)";
  TkwRelationshipList list;
  list.LoadRelations(Bytes(xml), "word");
  // Six elements less the two without a usable Id leave four. The element named Other counts, as
  // element names are not checked, and the second rId1 is stored beside the first instead of
  // replacing it.
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetItem(1).GetTargetURI(), "");
  EXPECT_EQ(list.GetItem(1).GetTargetMode(), TkwTargetMode::tmInternal);
  // The last match wins, by type and by id.
  EXPECT_EQ(list.GetRelationshipsByType("t:a")->GetTargetURI(), "word/c.xml");
  const TkwPackageRelationShip* external = list.GetRelationship("rId1");
  ASSERT_NE(external, nullptr);
  // An external target is kept as written; joining it with "word" would spoil the address.
  EXPECT_EQ(external->GetTargetURI(), "http://example.com/x");
  EXPECT_EQ(external->GetTargetMode(), TkwTargetMode::tmExternal);
  EXPECT_TRUE(list.RelationshipExists("rId2"));
  EXPECT_FALSE(list.RelationshipExists(""));
  // Ids and types are compared with case, unlike the names of archive entries.
  EXPECT_FALSE(list.RelationshipExists("rid2"));
  EXPECT_EQ(list.GetRelationshipsByType("T:A"), nullptr);

  TkwRelationshipList broken;
  EXPECT_THROW(broken.LoadRelations(Bytes("<Relationships><Relationship Id="), ""), EXmlParseError);
}

TEST(kwOOXMLPackageTest, PartRelationshipsFollowThePartName) {
  MemoryStream bytes(MakePackageFixture("full"));
  const TkwZipPackage package(bytes, TkwFileMode::tfOpened);
  ASSERT_EQ(package.GetRelationList().GetCount(), 2);

  const std::unique_ptr<TkwPackagePart> header = package.GetPart("word/header1.xml");
  ASSERT_NE(header->GetRelationship("rId1"), nullptr);
  EXPECT_EQ(header->GetRelationship("rId1")->GetTargetURI(), "word/media/image1.png");
  // Each call extracts again into a new stream.
  EXPECT_EQ(header->GetStream()->GetSize(), 8);
  EXPECT_EQ(header->GetStream()->GetSize(), 8);

  const std::unique_ptr<TkwPackagePart> missing = package.GetPart("word/none.xml");
  EXPECT_EQ(missing->GetRelationList().GetCount(), 0);
  EXPECT_EQ(missing->GetStream()->GetSize(), 0);
}

TEST(kwOOXMLPackageTest, PartAtTheRootHasNoRelationships) {
  MemoryStream bytes(MakePackageFixture("root_main"));
  const TkwZipPackage package(bytes, TkwFileMode::tfOpened);
  const std::unique_ptr<TkwPackagePart> part = package.GetPart("document.xml");
  EXPECT_EQ(part->GetRelationList().GetCount(), 0);
  EXPECT_GT(part->GetStream()->GetSize(), 0);
}

// The stream is requested after the package has been destroyed, so the part itself must keep
// whatever it needs to extract its entry.
TEST(kwOOXMLPackageTest, PartOutlivesItsPackage) {
  MemoryStream bytes(MakePackageFixture("full"));
  std::unique_ptr<TkwPackagePart> part;
  {
    const TkwZipPackage package(bytes, TkwFileMode::tfOpened);
    part = package.GetPart("word/styles.xml");
  }
  EXPECT_EQ(part->GetStream()->GetSize(), 11);
}

TEST(kwOOXMLPackageTest, FilePathForm) {
  const std::vector<std::uint8_t> bytes = MakePackageFixture("full");
  const std::string path = testing::TempDir() + "kw_ooxml_full_" + std::to_string(getpid()) + ".docx";
  WriteFileBytes(path, bytes);
  const TkwZipPackage package(path, TkwFileMode::tfOpened);
  // The file is deleted while the package is open: the look-up below must still succeed, and
  // opening the same path again must fail as a missing file, not as a bad archive.
  std::remove(path.c_str());
  EXPECT_TRUE(package.RelationshipExists("rId1"));
  EXPECT_THROW(TkwZipPackage(path, TkwFileMode::tfOpened), EFOpenError);
}

}  // namespace
}  // namespace kw
