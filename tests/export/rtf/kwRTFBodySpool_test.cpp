// The RTF body spool: text in memory up to its limit, then in a temporary file, given back in order; a
// temporary folder that takes no file, or a file that takes no more, keeps everything in memory.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kwRTFBodySpool.h"

namespace kw::rtf {
namespace {

std::string Collect(const TkwRTFBodySpool& spool) {
  std::string out;
  spool.WriteTo([&](std::string_view bytes) { out += bytes; });
  return out;
}

// Text of the given length whose bytes tell their position apart.
std::string Text(std::size_t length, char seed) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(seed + i * 7 % 251);
  return text;
}

// Sets TMPDIR for the scope.
class TTemporaryFolder {
 public:
  explicit TTemporaryFolder(const char* folder) {
    if (const char* old = std::getenv("TMPDIR")) FOld = old;
    setenv("TMPDIR", folder, 1);
  }
  ~TTemporaryFolder() {
    if (FOld)
      setenv("TMPDIR", FOld->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> FOld;
};

TEST(TkwRTFBodySpoolTest, GivesBackWhatWasAppendedInOrder) {
  struct TCase {
    const char* Name;
    std::size_t Limit;
    bool InFile;
  };
  const TCase cases[] = {
      {"all in memory", std::size_t(16) << 20, false},
      {"to the file from the first text", 0, true},
      {"to the file midway", 5000, true},
  };
  // Small texts, an empty one, one longer than a piece in memory and one longer than a block read back.
  const std::vector<std::string> texts = {Text(10, 'a'), "", Text(3000, 'b'), Text(300000, 'c'), Text(7, 'd'),
                                          Text(1500000, 'e'), Text(1, 'f')};
  std::string expected;
  for (const std::string& text : texts) expected += text;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwRTFBodySpool spool(c.Limit);
    for (const std::string& text : texts) spool.Append(text);
    EXPECT_EQ(spool.GetIsInFile(), c.InFile);
    EXPECT_EQ(spool.GetSize(), expected.size());
    EXPECT_EQ(Collect(spool), expected);
    // Reading back leaves it as it was.
    spool.Append("tail");
    EXPECT_EQ(Collect(spool), expected + "tail");
  }
}

TEST(TkwRTFBodySpoolTest, NoTemporaryFileKeepsTheTextInMemory) {
  const TTemporaryFolder folder("/nonexistent/kw-rtf-body-spool");
  TkwRTFBodySpool spool(0);
  spool.Append("first ");
  spool.Append(Text(400000, 'x'));
  EXPECT_FALSE(spool.GetIsInFile());
  EXPECT_EQ(Collect(spool), "first " + Text(400000, 'x'));
}

// A write that fails halfway (files limited to 64 KiB here, as a full disk would) brings what the file held
// back into memory, without the half-written text; the rest stays in memory.
TEST(TkwRTFBodySpoolTest, FailedWriteBringsTheTextBack) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  limited.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  TkwRTFBodySpool spool(0);
  spool.Append(Text(40000, 'a'));
  const bool spilled = spool.GetIsInFile();
  spool.Append(Text(40000, 'b'));
  const bool after = spool.GetIsInFile();
  spool.Append(Text(40000, 'c'));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(spilled);
  EXPECT_FALSE(after);
  EXPECT_EQ(Collect(spool), Text(40000, 'a') + Text(40000, 'b') + Text(40000, 'c'));
}

}  // namespace
}  // namespace kw::rtf
