#include "ZipArchive.h"

#include <gtest/gtest.h>

#include <string>

#include "utils/ooxml/PackageFixtures.h"

namespace kw {
namespace {

using test::Bytes;
using test::MakePackageFixture;

TEST(ZipArchiveTest, BytesThatAreNoArchiveRaise) {
  const std::string cases[] = {"", "hello", std::string("PK\x03\x04", 4) + std::string(64, 'x'),
                               std::string("PK\x05\x06", 4) + std::string(18, '\xff')};
  for (const std::string& c : cases) {
    SCOPED_TRACE(c.size());
    EXPECT_THROW(ZipArchive archive(Bytes(c)), EZipError);
  }
}

TEST(ZipArchiveTest, NamesIgnoreAsciiCase) {
  ZipArchive archive(MakePackageFixture("upper_case"));
  std::vector<std::uint8_t> out{1, 2, 3};
  EXPECT_TRUE(archive.HasEntry("word/styles.xml"));
  ASSERT_TRUE(archive.Extract("word/Styles.xml", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "<w:styles/>");

  // Missing names, and names no entry can have, leave the output empty.
  const std::string missing[] = {"word/nothing.xml", "", std::string("word/styles.xml\0x", 17)};
  for (const std::string& name : missing) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(archive.HasEntry(name));
    EXPECT_FALSE(archive.Extract(name, out));
    EXPECT_TRUE(out.empty());
  }
}

TEST(ZipArchiveTest, LimitsCountInflatedBytes) {
  const std::vector<std::uint8_t> bytes = MakePackageFixture("two_kib");  // a.bin, b.bin: 1 KiB each
  std::vector<std::uint8_t> out;
  {
    ZipArchive archive(bytes, {.MaxEntrySize = 1000, .MaxTotalSize = 1 << 20});
    EXPECT_THROW(archive.Extract("a.bin", out), EZipLimitError);
    EXPECT_TRUE(out.empty());
  }
  {
    ZipArchive archive(bytes, {.MaxEntrySize = 1024, .MaxTotalSize = 1 << 20});
    EXPECT_TRUE(archive.Extract("a.bin", out));
    EXPECT_EQ(out.size(), 1024u);
  }
  {
    // Extracting the same entry again counts again.
    ZipArchive archive(bytes, {.MaxEntrySize = 4096, .MaxTotalSize = 3000});
    EXPECT_TRUE(archive.Extract("a.bin", out));
    EXPECT_TRUE(archive.Extract("b.bin", out));
    EXPECT_EQ(archive.GetInflatedTotal(), 2048u);
    try {
      archive.Extract("a.bin", out);
      ADD_FAILURE() << "no limit error";
    } catch (const EZipLimitError& e) {
      EXPECT_STREQ(e.what(), kMsgZipArchiveTooLarge);
    }
  }
}

TEST(ZipArchiveTest, DamagedEntryRaises) {
  ZipArchive archive(MakePackageFixture("bad_crc"));
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(archive.HasEntry("c.bin"));
  try {
    archive.Extract("c.bin", out);
    ADD_FAILURE() << "no error";
  } catch (const EZipLimitError&) {
    ADD_FAILURE() << "a damaged entry is no limit error";
  } catch (const EZipError& e) {
    EXPECT_STREQ(e.what(), kMsgZipDamagedEntry);
  }
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace kw
