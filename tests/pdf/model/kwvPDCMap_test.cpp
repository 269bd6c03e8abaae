#include "kwvPDCMap.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Streams.h"
#include "kwvMemoryStream.h"
#include "kwvPDCMapParser.h"

using namespace kw;
namespace fs = std::filesystem;

namespace {

std::u16string Wide(std::string_view bytes) {
  std::u16string result;
  for (const char c : bytes) result.push_back(static_cast<std::uint8_t>(c));
  return result;
}

// Every code of str through GetCID: pairs of (result, processed).
std::vector<std::pair<int, int>> DecodeAll(const TkwPDCMap& cMap, std::string_view str, bool isEmbeded) {
  const std::u16string wide = Wide(str);
  std::vector<std::pair<int, int>> result;
  for (int index = 1; index <= static_cast<int>(wide.size());) {
    int processed = 0;
    const int cid = cMap.GetCID(wide, index, processed, isEmbeded);
    result.emplace_back(cid, processed);
    if (processed < 1) break;
    index += processed;
  }
  return result;
}

// A CMap folder of small programs, removed after the test.
class TkwPDCMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = fs::temp_directory_path() / ("kw_cmap_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FFolder / "sub");
    Write("Base-H",
          "/CIDSystemInfo 3 dict dup begin /Registry (Test) def /Ordering (Coll) def /Supplement 0 def end def\n"
          "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
          "1 begincidrange <20> <7e> 1 endcidrange\n"
          "1 begincidrange <8140> <817e> 633 endcidrange\n"
          "1 begincidchar <8150> 7 endcidchar endcmap\n");
    Write("Base-V",
          "/Base-H usecmap\n/WMode 1 def\n1 begincidrange <8141> <8142> 9000 endcidrange endcmap\n");
    Write("Loop-A", "/Loop-B usecmap 1 begincidchar <01> 1 endcidchar");
    Write("Loop-B", "/Loop-A usecmap 1 begincidchar <02> 2 endcidchar");
    Write("Test-Coll-UCS2", "1 beginbfrange <0001> <005e> <0020> endbfrange 1 beginbfchar <0279> <3042> endbfchar");
    Write("sub/Inner", "1 begincidchar <01> 1 endcidchar");
    Write("Escape-H", "/..\\Base-H usecmap");
  }
  void TearDown() override { fs::remove_all(FFolder); }

  void Write(const std::string& name, std::string_view text) {
    std::ofstream(FFolder / name, std::ios::binary) << text;
  }
  std::string Folder() const { return FFolder.string() + "/"; }

  fs::path FFolder;
};

}  // namespace

TEST_F(TkwPDCMapTest, IdentityCMaps) {
  const auto h = TkwPDCMap::MakeCMap("", "Identity-H", Folder());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetWMode(), TkwWritingMode::wmHorizontal);
  EXPECT_EQ(DecodeAll(*h, "\x01\x02\x05", true), (std::vector<std::pair<int, int>>{{258, 2}, {5, 1}}));
  EXPECT_EQ(h->GetCMapParser(), nullptr);

  const auto alias = TkwPDCMap::MakeCMap("", "IdentityH", Folder());
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(alias->GetcMapName(), "Identity-H");
  const auto v = TkwPDCMap::MakeCMap("", "Identity-V", Folder());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetWMode(), TkwWritingMode::wmVertical);
  ASSERT_NE(TkwPDCMap::MakeCMap("", "Identity", Folder()), nullptr);

  // The companion named by the font maps the CIDs of a font without its program.
  const auto withUnicode = TkwPDCMap::MakeCMap("Test-Coll-UCS2", "Identity-H", Folder());
  ASSERT_NE(withUnicode->GetUCSParser(), nullptr);
  EXPECT_EQ(DecodeAll(*withUnicode, std::string_view("\x02\x79\x00\x21", 4), false),
            (std::vector<std::pair<int, int>>{{0x3042, 2}, {0x40, 2}}));
  EXPECT_EQ(DecodeAll(*withUnicode, std::string_view("\x02\x79", 2), true),
            (std::vector<std::pair<int, int>>{{0x279, 2}}));
}

TEST_F(TkwPDCMapTest, FileCMapsTakeTheirCodeLengthsAndSingleEntries) {
  const auto cMap = TkwPDCMap::MakeCMap("ignored", "Base-H", Folder());
  ASSERT_NE(cMap, nullptr);
  EXPECT_EQ(cMap->GetWMode(), TkwWritingMode::wmHorizontal);
  EXPECT_EQ(cMap->GetCollection(), "ignored");
  ASSERT_NE(cMap->GetUCSParser(), nullptr);  // Test-Coll-UCS2, named by the program's registry and ordering
  // One-byte and two-byte codes mixed in one string; 8150 is a single entry inside a range.
  EXPECT_EQ(DecodeAll(*cMap, "A\x81\x40" "B\x81\x50\x81", true),
            (std::vector<std::pair<int, int>>{{34, 1}, {633, 2}, {35, 1}, {7, 2}, {65535, 1}}));
  // Without the program the companion gives Unicode: CID 34 -> U+0041.
  EXPECT_EQ(DecodeAll(*cMap, "A", false), (std::vector<std::pair<int, int>>{{0x41, 1}}));
  EXPECT_EQ(cMap->GetCodeLength(Wide("\x81\x40"), 1), 2);
  EXPECT_EQ(cMap->GetCodeLength(Wide("\x81\x40"), 2), 1);
  EXPECT_EQ(cMap->GetCodeLength(Wide("\x81\x40"), 3), 0);
}

TEST_F(TkwPDCMapTest, UseCMapFallsThroughToTheCMapItBuildsOn) {
  const auto cMap = TkwPDCMap::MakeCMap("", "Base-V", Folder());
  ASSERT_NE(cMap, nullptr);
  EXPECT_EQ(cMap->GetWMode(), TkwWritingMode::wmVertical);
  EXPECT_EQ(cMap->GetUsedCMapCount(), 1u);
  EXPECT_NE(cMap->GetUCSParser(), nullptr);  // Base-V names no collection: the one it builds on does
  EXPECT_EQ(DecodeAll(*cMap, "\x81\x41\x81\x43" "A", true),
            (std::vector<std::pair<int, int>>{{9000, 2}, {636, 2}, {34, 1}}));

  // A cycle of usecmap ends at the depth bound.
  const auto loop = TkwPDCMap::MakeCMap("", "Loop-A", Folder());
  ASSERT_NE(loop, nullptr);
  EXPECT_LE(loop->GetUsedCMapCount(), 8u);
  EXPECT_EQ(DecodeAll(*loop, std::string_view("\x00\x01\x00\x02", 4), true),
            (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  EXPECT_EQ(DecodeAll(*loop, std::string_view("\x01", 1), true), (std::vector<std::pair<int, int>>{{1, 1}}));

  // A used name that leaves the folder is not followed.
  const auto escape = TkwPDCMap::MakeCMap("", "Escape-H", Folder());
  ASSERT_NE(escape, nullptr);
  EXPECT_EQ(escape->GetUsedCMapCount(), 0u);
}

TEST_F(TkwPDCMapTest, NamesFromTheFileStayInTheFolder) {
  ASSERT_EQ(::mkfifo((FFolder / "Fifo-H").c_str(), 0600), 0);
  fs::create_directories(FFolder / "Dir-H");
  const std::string unsafe[] = {"Missing-H", "", "../" + FFolder.filename().string() + "/Base-H", "sub/Inner",
                                "sub\\Inner", "..", std::string("Base-H\0x", 8), "Fifo-H", "Dir-H"};
  for (const std::string& name : unsafe) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TkwPDCMap::MakeCMap("", name, Folder()), nullptr);
    // The same names as an Identity companion leave the Unicode map empty.
    const auto identity = TkwPDCMap::MakeCMap(name, "Identity-H", Folder());
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->GetUCSParser(), nullptr);
  }
  // A folder given without its final separator still works.
  EXPECT_NE(TkwPDCMap::MakeCMap("", "Base-H", FFolder.string()), nullptr);
}

TEST_F(TkwPDCMapTest, ParsedFilesAreSharedUntilRewritten) {
  const auto first = TkwPDCMap::MakeCMap("", "Base-H", Folder());
  const auto second = TkwPDCMap::MakeCMap("", "Base-H", Folder());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetCMapParser(), second->GetCMapParser());
  EXPECT_EQ(first->GetUCSParser(), second->GetUCSParser());
  Write("Base-H", "1 begincodespacerange <00> <ff> endcodespacerange 1 begincidchar <41> 99 endcidchar endcmap");
  const auto rewritten = TkwPDCMap::MakeCMap("", "Base-H", Folder());
  ASSERT_NE(rewritten, nullptr);
  EXPECT_NE(rewritten->GetCMapParser(), first->GetCMapParser());
  EXPECT_EQ(DecodeAll(*rewritten, "A", true), (std::vector<std::pair<int, int>>{{99, 1}}));
  // The CMaps made before keep what they read.
  EXPECT_EQ(DecodeAll(*first, "A", true), (std::vector<std::pair<int, int>>{{34, 1}}));
}

TEST_F(TkwPDCMapTest, FilesAreClosedOnceRead) {
  const auto openFiles = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto before = openFiles();
  std::vector<std::unique_ptr<TkwPDCMap>> held;
  for (int i = 0; i < 20; ++i) held.push_back(TkwPDCMap::MakeCMap("Test-Coll-UCS2", i % 2 ? "Base-V" : "Identity-H", Folder()));
  EXPECT_EQ(openFiles(), before);
  EXPECT_NE(held.back()->GetUCSParser(), nullptr);
}

TEST_F(TkwPDCMapTest, EmbeddedPrograms) {
  const std::string program =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /WMode 1 def\n"
      "1 begincodespacerange <0000> <ffff> endcodespacerange\n"
      "1 begincidrange <0000> <00ff> 10 endcidrange\n1 begincidchar <0003> 1 endcidchar endcmap";
  auto memory = std::make_unique<MemoryStream>(std::vector<std::uint8_t>(program.begin(), program.end()));
  TkwStreamRef stream(new TkwMemoryStream(std::move(memory), 0, 0, false));
  stream->GetChar();  // MakeCMapFromStream reads from the start whatever was read before
  const auto cMap = TkwPDCMap::MakeCMapFromStream(*stream.get(), "Test-Coll-UCS2", "Custom");
  ASSERT_NE(cMap, nullptr);
  EXPECT_EQ(cMap->GetcMapName(), "Custom");
  EXPECT_EQ(cMap->GetWMode(), TkwWritingMode::wmVertical);
  EXPECT_EQ(cMap->GetUCSParser(), nullptr);
  EXPECT_EQ(DecodeAll(*cMap, std::string_view("\x00\x03\x00\x04\x01\x00", 6), false),
            (std::vector<std::pair<int, int>>{{1, 2}, {14, 2}, {65535, 2}}));

  // Without code space ranges codes take two bytes.
  const std::string bare = "1 begincidrange <0000> <00ff> 10 endcidrange";
  auto bareMemory = std::make_unique<MemoryStream>(std::vector<std::uint8_t>(bare.begin(), bare.end()));
  TkwStreamRef bareStream(new TkwMemoryStream(std::move(bareMemory), 0, 0, false));
  const auto bareCMap = TkwPDCMap::MakeCMapFromStream(*bareStream.get(), "", "Custom");
  EXPECT_EQ(DecodeAll(*bareCMap, std::string_view("\x00\x05\x07", 3), true),
            (std::vector<std::pair<int, int>>{{15, 2}, {17, 1}}));
}

// A ToUnicode map names the CMap it builds on through usecmap; it is read from the folder with the chain
// behind it, and the map's own entries win over the used ones.
TEST_F(TkwPDCMapTest, UsedProgramsOfAnEmbeddedMap) {
  const auto parse = [](std::string_view text) {
    MemoryStream data(std::vector<std::uint8_t>(text.begin(), text.end()));
    return std::make_unique<TkwPDCMapParser>(data);
  };
  const auto map = parse("/Test-Coll-UCS2 usecmap\n1 beginbfchar <0003> <2603> endbfchar\n"
                         "1 beginbfrange <0100> <0101> <0041> endbfrange endcmap");
  map->SetUsedCMaps(TkwPDCMap::LoadUseChain(Folder(), map->GetUseCMap()));
  EXPECT_EQ(map->GetUsedCMapCount(), 1u);
  std::u16string text;
  const std::pair<std::uint32_t, std::u16string> cases[] = {
      {0x0003, u"\u2603"}, {0x0004, u"#"}, {0x0100, u"A"}, {0x0101, u"B"}, {0x0279, u"\u3042"}};
  for (const auto& [code, expected] : cases) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(map->MapText(code, text));
    EXPECT_EQ(text, expected);
    EXPECT_EQ(map->MapCode(code), static_cast<int>(expected[0]));
  }
  EXPECT_FALSE(map->MapText(0x0300, text));
  EXPECT_EQ(map->MapCode(0x0300), -1);
  // The code space of the used program serves a map that declares none.
  const std::uint8_t twoBytes[] = {0x81, 0x41};
  const auto onBase = parse("/Base-H usecmap");
  EXPECT_EQ(onBase->GetCodeLength(twoBytes), 0);
  onBase->SetUsedCMaps(TkwPDCMap::LoadUseChain(Folder(), onBase->GetUseCMap()));
  EXPECT_EQ(onBase->GetCodeLength(twoBytes), 2);

  // Names of no file, names that leave the folder and cycles end the chain.
  const std::pair<const char*, std::size_t> chains[] = {
      {"Missing-UCS2", 0}, {"../Base-H", 0}, {"", 0}, {"Loop-A", 2}, {"Base-V", 2}, {"Escape-H", 1}};
  for (const auto& [name, length] : chains) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TkwPDCMap::LoadUseChain(Folder(), name).size(), length);
  }
}

// An embedded encoding CMap that builds on a predefined one takes the codes it does not map from it.
TEST_F(TkwPDCMapTest, EmbeddedProgramsFollowUseCMap) {
  const std::string program = "/Base-H usecmap\n1 begincidchar <41> 99 endcidchar endcmap";
  auto memory = std::make_unique<MemoryStream>(std::vector<std::uint8_t>(program.begin(), program.end()));
  TkwStreamRef stream(new TkwMemoryStream(std::move(memory), 0, 0, false));
  const auto cMap = TkwPDCMap::MakeCMapFromStream(*stream.get(), "", "Custom", Folder());
  ASSERT_NE(cMap, nullptr);
  EXPECT_EQ(cMap->GetUsedCMapCount(), 1u);
  EXPECT_EQ(DecodeAll(*cMap, "AB\x81\x41", true), (std::vector<std::pair<int, int>>{{99, 1}, {35, 1}, {634, 2}}));
  // A usecmap of a name the folder does not hold leaves the program alone.
  const std::string lone = "/Nowhere-H usecmap\n1 begincidchar <41> 99 endcidchar endcmap";
  auto loneMemory = std::make_unique<MemoryStream>(std::vector<std::uint8_t>(lone.begin(), lone.end()));
  TkwStreamRef loneStream(new TkwMemoryStream(std::move(loneMemory), 0, 0, false));
  const auto loneCMap = TkwPDCMap::MakeCMapFromStream(*loneStream.get(), "", "Custom", Folder());
  EXPECT_EQ(loneCMap->GetUsedCMapCount(), 0u);
  EXPECT_EQ(DecodeAll(*loneCMap, "AB", true), (std::vector<std::pair<int, int>>{{65535, 2}}));
}
