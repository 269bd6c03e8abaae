/*
 * Opens DOCX packages and checks that each role and resource is reached through relationships,
 * comparing the extracted text with what is expected. Most packages come from the fixture script
 * by name; others come from the corpus or are plain bytes. Throughout, a null stream means that no
 * relationship was found, while an empty stream means that one was found but gave no bytes. The
 * last two tests print a listing per package and compare it with the output of a Python script, so
 * both sides must keep the same line format.
 */
#include "kwDOCXPackage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "CorpusTestUtil.h"
#include "XmlDocument.h"
#include "ZipArchive.h"
#include "utils/ooxml/PackageFixtures.h"

namespace kw {
namespace {

using test::Bytes;
using test::MakePackageFixture;

// The stream is a local that dies on return while the package lives on, so the package must not
// need the stream once it is constructed.
std::unique_ptr<TkwDOCXPackage> OpenFixture(const std::string& name) {
  MemoryStream bytes(MakePackageFixture(name));
  return std::make_unique<TkwDOCXPackage>(bytes, TkwFileMode::tfOpened);
}

// The stream's text, or "nil".
std::string Text(const std::unique_ptr<MemoryStream>& stream) {
  // Keeps a null stream apart from an empty one, which gives "". The checks for external and
  // missing targets depend on that difference.
  if (!stream) return "nil";
  const std::span<const std::uint8_t> bytes = stream->GetBytes();
  return {bytes.begin(), bytes.end()};
}

// A null stream is searched as "nil", so it fails the check instead of crashing, as long as the
// text looked for does not occur in "nil".
bool Contains(const std::unique_ptr<MemoryStream>& stream, std::string_view text) {
  return Text(stream).find(text) != std::string::npos;
}

TEST(kwDOCXPackageTest, FindsTheSixRolesAndResources) {
  const auto package = OpenFixture("full");
  EXPECT_TRUE(Contains(package->GetMainDocumentStream(), "<w:t>full</w:t>"));
  EXPECT_EQ(Text(package->GetStyleStream()), "<w:styles/>");
  EXPECT_EQ(Text(package->GetNumberingStream()), "<w:numbering/>");
  EXPECT_EQ(Text(package->GetThemeStream()), "<a:theme/>");
  EXPECT_EQ(Text(package->GetDocumentSettingsStream()), "<w:settings/>");
  EXPECT_EQ(Text(package->GetCorePropStream()), "<cp:coreProperties/>");
  EXPECT_EQ(Text(package->GetResourceStream("rId5")), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(Text(package->GetResourceStream("")), "nil");
  EXPECT_EQ(Text(package->GetResourceStream("rId99")), "nil");
  EXPECT_EQ(package->GetPackagePart(""), nullptr);
  EXPECT_EQ(package->GetPackagePart("rId99"), nullptr);

  // The part carries its own relationships: rId1 below is looked up in the header's list, not in
  // the main document's, and ids may repeat between the two.
  const std::unique_ptr<TkwDocXPackagePart> header = package->GetPackagePart("rId6");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetPackagePart().GetURI(), "word/header1.xml");
  EXPECT_EQ(Text(package->GetPartStream(*header)), "<w:hdr/>");
  ASSERT_NE(header->GetPackagePart().GetRelationship("rId1"), nullptr);
  EXPECT_EQ(header->GetPackagePart().GetRelationship("rId1")->GetTargetURI(), "word/media/image1.png");
}

TEST(kwDOCXPackageTest, PackageRelationshipEdgeCases) {
  // The later of two main-document relationships wins.
  EXPECT_TRUE(Contains(OpenFixture("two_main")->GetMainDocumentStream(), "second"));

  // Without Id a relationship is ignored; without Target it is kept, and its part is empty.
  const auto incomplete = OpenFixture("incomplete_rels");
  EXPECT_TRUE(Contains(incomplete->GetMainDocumentStream(), "kept"));
  EXPECT_EQ(incomplete->GetPackage().GetRelationList().GetCount(), 2);
  // Empty rather than "nil": the relationship is there, so a stream comes back even though no
  // target names its bytes.
  EXPECT_EQ(Text(incomplete->GetCorePropStream()), "");

  // Package relationships in UTF-16.
  EXPECT_TRUE(Contains(OpenFixture("utf16_rels")->GetMainDocumentStream(), "utf16"));

  // Entry names in other capitals.
  const auto upper = OpenFixture("upper_case");
  EXPECT_TRUE(Contains(upper->GetMainDocumentStream(), "upper"));
  EXPECT_EQ(Text(upper->GetStyleStream()), "<w:styles/>");
  EXPECT_EQ(Text(upper->GetCorePropStream()), "<cp:coreProperties/>");
}

// Covers the core properties too, which hang off the package and not off the main document. The
// results must be null, not empty streams, and no call may throw.
TEST(kwDOCXPackageTest, WithoutMainDocumentEveryLookUpIsNil) {
  const auto package = OpenFixture("no_rels");
  EXPECT_EQ(package->GetDocumentPart(), nullptr);
  EXPECT_EQ(package->GetMainDocumentStream(), nullptr);
  EXPECT_EQ(package->GetStyleStream(), nullptr);
  EXPECT_EQ(package->GetNumberingStream(), nullptr);
  EXPECT_EQ(package->GetThemeStream(), nullptr);
  EXPECT_EQ(package->GetDocumentSettingsStream(), nullptr);
  EXPECT_EQ(package->GetCorePropStream(), nullptr);
  EXPECT_EQ(package->GetResourceStream("rId1"), nullptr);
  EXPECT_EQ(package->GetPackagePart("rId1"), nullptr);
}

TEST(kwDOCXPackageTest, MainDocumentAtTheRootHasNoRelatedParts) {
  const auto package = OpenFixture("root_main");
  EXPECT_TRUE(Contains(package->GetMainDocumentStream(), "root"));
  EXPECT_EQ(package->GetStyleStream(), nullptr);
}

TEST(kwDOCXPackageTest, TargetsResolveAsPartNames) {
  const auto package = OpenFixture("resolved_targets");
  EXPECT_TRUE(Contains(package->GetMainDocumentStream(), "absolute"));
  EXPECT_EQ(Text(package->GetCorePropStream()), "<cp:core/>");
  EXPECT_EQ(Text(package->GetStyleStream()), "<w:styles/>");
  EXPECT_EQ(Text(package->GetNumberingStream()), "<w:numbering/>");
  EXPECT_EQ(Text(package->GetThemeStream()), "<a:theme/>");
  EXPECT_EQ(Text(package->GetDocumentSettingsStream()), "<w:settings/>");
  EXPECT_EQ(Text(package->GetResourceStream("rId7")), "image2");
  // The id is known, so the result is an empty stream; an unknown id such as rId99 in the first
  // test gives null.
  EXPECT_EQ(Text(package->GetResourceStream("rId8")), "");

  // External targets are never fetched, not even when the archive holds an entry of that name.
  EXPECT_EQ(Text(package->GetResourceStream("rId5")), "");
  EXPECT_EQ(Text(package->GetResourceStream("rId6")), "");
  // An external relationship still yields a part object; only its content is empty.
  const std::unique_ptr<TkwDocXPackagePart> header = package->GetPackagePart("rId9");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(Text(package->GetPartStream(*header)), "");
}

// The constructor itself must throw, before any look-up. The second case shows that the leading
// zip signature alone is not enough.
TEST(kwDOCXPackageTest, BytesThatAreNoArchiveRaise) {
  for (const std::string c : {"", "PK\x03\x04 not an archive", "<w:document/>"}) {
    SCOPED_TRACE(c);
    MemoryStream stream(Bytes(c));
    EXPECT_THROW(TkwDOCXPackage(stream, TkwFileMode::tfOpened), EZipError);
  }
}

TEST(kwDOCXPackageTest, InflationBombRaisesALimitError) {
  // Opened outside the try block: the package must open normally, and the limit must strike only
  // when the part is extracted. An exception of another type is not caught below and fails the
  // test.
  const auto package = OpenFixture("bomb");  // 300 MiB of zeros as the main part
  try {
    package->GetMainDocumentStream();
    ADD_FAILURE() << "no limit error";
  } catch (const EZipLimitError& e) {
    EXPECT_STREQ(e.what(), kMsgZipEntryTooLarge);
  }
}

// The listing of scripts/ooxml_package_oracle.py for one package.
std::string Listing(const std::string& path) {
  // Builds the "file" line, then one line for each of the six roles. A package that cannot be
  // opened as a zip gets an error line instead of the roles, so one bad file does not stop the
  // comparison of the rest.
  std::ostringstream out;
  out << "file " << std::filesystem::path(path).filename().string() << "\n";
  std::unique_ptr<TkwDOCXPackage> package;
  try {
    package = std::make_unique<TkwDOCXPackage>(path, TkwFileMode::tfOpened);
  } catch (const EZipError&) {
    out << "error not-a-zip\n";
    return out.str();
  }
  // Prints "role -" without a relationship, otherwise the role, the target and the size in bytes,
  // with -1 for a null stream. A styles relationship to word/styles.xml holding <w:styles/> gives
  // "styles word/styles.xml 11".
  const auto line = [&](const char* role, const TkwPackageRelationShip* relationship,
                        const std::unique_ptr<MemoryStream>& stream) {
    out << role;
    if (relationship == nullptr)
      out << " -\n";
    else
      out << " " << relationship->GetTargetURI() << " " << (stream ? stream->GetSize() : -1) << "\n";
  };
  const TkwPackagePart* main = package->GetDocumentPart();
  line("main", main ? package->GetPackage().GetPackageRelationshipsByType(kRelTypeOfficeDocument) : nullptr,
       package->GetMainDocumentStream());
  line("core", package->GetPackage().GetPackageRelationshipsByType(kRelTypeCoreProperties),
       package->GetCorePropStream());
  // These four roles are looked up in the main document's relationships, whereas main and core
  // above come from the package's. Without a main document each of them prints "-".
  const auto part = [&](const char* role, std::string_view type, const std::unique_ptr<MemoryStream>& stream) {
    line(role, main ? main->GetRelationshipsByType(type) : nullptr, stream);
  };
  part("styles", kRelTypeStyles, package->GetStyleStream());
  part("numbering", kRelTypeNumbering, package->GetNumberingStream());
  part("theme", kRelTypeTheme, package->GetThemeStream());
  part("settings", kRelTypeSettings, package->GetDocumentSettingsStream());
  return out.str();
}

// Passes all paths to one run of the script, in single quotes so that blanks in a path survive the
// shell. If the pipe cannot be opened the output is empty, which the caller sees as a mismatch,
// since each listing has at least its "file" line.
std::string RunOracle(const std::vector<std::string>& paths) {
  std::string command = std::string("/usr/bin/python3 ") + KW_SCRIPTS_DIR + "/ooxml_package_oracle.py";
  for (const std::string& p : paths) command += " '" + p + "'";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer;
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  // pclose waits for the script and returns its exit status. A failing script is reported with its
  // command, and whatever it printed is still compared.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return output;
}

// Listings are joined in the order of the paths, which is also the order of the script's
// arguments; the two texts match only if both keep it.
void ExpectAgreesWithOracle(const std::vector<std::string>& paths) {
  std::string ours;
  for (const std::string& p : paths) ours += Listing(p);
  EXPECT_EQ(ours, RunOracle(paths));
}

TEST(kwDOCXPackageTest, CorpusAgreesWithTheOracleScript) {
  KW_SKIP_WITHOUT_CORPUS();
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusFile("docx"))) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".docx" || extension == ".dotx") paths.push_back(entry.path().string());
  }
  // Directory iteration has no fixed order; sorting makes the listing the same from run to run.
  std::sort(paths.begin(), paths.end());
  // With no paths the loop would produce an empty text and the comparison would say nothing about
  // the reader.
  ASSERT_FALSE(paths.empty());
  ExpectAgreesWithOracle(paths);
}

TEST(kwDOCXPackageTest, FixturesAgreeWithTheOracleScript) {
  std::vector<std::string> paths;
  for (const std::string name : {"resolved_targets", "upper_case", "two_main", "incomplete_rels", "root_main",
                                 "utf16_rels", "no_rels"}) {
    // The script reads packages from disk, so the fixtures are written out first. The process id
    // in the name keeps parallel runs from overwriting each other's files, which must stay until
    // the comparison is done.
    const std::string path = testing::TempDir() + "kw_oracle_" + std::to_string(getpid()) + "_" + name + ".docx";
    WriteFileBytes(path, MakePackageFixture(name));
    paths.push_back(path);
  }
  ExpectAgreesWithOracle(paths);
  for (const std::string& p : paths) std::filesystem::remove(p);
}

}  // namespace
}  // namespace kw
