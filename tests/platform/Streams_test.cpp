#include "Streams.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "Exceptions.h"

namespace kw {
namespace {

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()))).string();
}

TEST(StreamsTest, MemoryStreamReadWriteSeek) {
  MemoryStream s;
  s.WriteString("hello");
  EXPECT_EQ(s.GetSize(), 5);
  EXPECT_EQ(s.GetPosition(), 5);
  s.SetPosition(1);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 4u);  // a short read at the end is no error
  EXPECT_STREQ(buf, "ello");
  EXPECT_EQ(s.Read(buf, 8), 0u);
  // Writing past the end fills the gap with zeros.
  s.SetPosition(7);
  s.WriteString("!");
  EXPECT_EQ(s.GetSize(), 8);
  EXPECT_EQ(s.GetBytes()[5], 0);
  EXPECT_THROW(s.Seek(-1, SeekOrigin::Begin), EStreamError);
  EXPECT_EQ(s.Seek(-3, SeekOrigin::End), 5);
  s.SetPosition(0);
  char big[16];
  EXPECT_THROW(s.ReadBuffer(big, sizeof big), EReadError);
}

TEST(StreamsTest, CopyFromZeroCopiesWholeSource) {
  MemoryStream source(std::vector<std::uint8_t>{1, 2, 3, 4});
  source.SetPosition(3);
  MemoryStream target;
  EXPECT_EQ(target.CopyFrom(source, 0), 4);
  EXPECT_EQ(target.GetData(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  source.SetPosition(2);
  EXPECT_THROW(target.CopyFrom(source, 5), EReadError);
}

TEST(StreamsTest, FileStreamCreateReopenAndErrors) {
  const std::string path = TempPath("kw_streams");
  {
    FileStream f(path, FileMode::Create);
    f.WriteString("0123456789");
    EXPECT_EQ(f.GetSize(), 10);
  }
  EXPECT_TRUE(FileExists(path));
  FileStream f(path, FileMode::OpenRead);
  f.Seek(-4, SeekOrigin::End);
  char buf[4];
  f.ReadBuffer(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(f.Write("x", 1), 0u);  // read-only handle
  std::filesystem::remove(path);
  try {
    FileStream missing(path, FileMode::OpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.GetFileName(), path);
    EXPECT_FALSE(e.GetReason().empty());
  }
  EXPECT_THROW(FileStream(std::filesystem::temp_directory_path().string(), FileMode::OpenRead), EFOpenError);
  EXPECT_THROW(FileStream("/nonexistent-dir/x", FileMode::Create), EFCreateError);
}

TEST(StreamsTest, WindowsShareOneBase) {
  MemoryStream base(std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
  WindowStream first(base, 2, 3);  // c d e
  WindowStream second(base, 5, 10);  // f g h, clipped by the base
  char a = 0, b = 0;
  first.ReadBuffer(&a, 1);
  second.ReadBuffer(&b, 1);
  EXPECT_EQ(a, 'c');
  EXPECT_EQ(b, 'f');
  first.ReadBuffer(&a, 1);  // its own position survives the other window's read
  EXPECT_EQ(a, 'd');
  EXPECT_EQ(first.GetSize(), 3);
  char rest[8];
  EXPECT_EQ(first.Read(rest, 8), 1u);
  EXPECT_EQ(second.Read(rest, 8), 2u);
  first.SetPosition(0);
  EXPECT_EQ(first.Write("XYZW", 4), 3u);  // writes stay inside the window
  EXPECT_EQ(std::string(base.GetBytes().begin(), base.GetBytes().end()), "abXYZfgh");
}

}  // namespace
}  // namespace kw
