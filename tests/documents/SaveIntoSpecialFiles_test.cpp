// Conversions whose target is a pipe or a socket, reached directly or through a link: the output goes into
// it as it is written, and the pipe, socket and link stay what they were. Regular files behind a link are
// replaced as a whole and the link stays.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards, so parallel runs never share a pipe.
class TScratch {
 public:
  TScratch() {
    std::string pattern = (fs::temp_directory_path() / "kw_special_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) FPath = pattern;
  }
  ~TScratch() {
    std::error_code ignored;
    if (!FPath.empty()) fs::remove_all(FPath, ignored);
  }
  std::string File(const std::string& name) const { return (FPath / name).string(); }
  bool Ok() const { return !FPath.empty(); }

 private:
  fs::path FPath;
};

std::string ReadAll(int handle) {
  std::string out;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(handle, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, std::size_t(n));
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The source every output is made from: one RTF page.
std::unique_ptr<TkwBaseDocument> Source(const TScratch& scratch) {
  RegisterBuiltins();
  const std::string path = scratch.File("source.rtf");
  std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Through the pipe\\par}";
  const TkwDocumentClass* type = BrevoFramework().LookupDocument(UTF8ToUnicode(path));
  if (type == nullptr) return nullptr;
  std::unique_ptr<TkwBaseDocument> source = type->Create();
  source->LoadFromFile(UTF8ToUnicode(path), u"");
  return source;
}

// Converts the source into a document of the extension's type saved as `target`.
void Convert(TkwBaseDocument& source, const std::string& extension, const std::string& target) {
  const TkwDocumentClass* type = BrevoFramework().LookupDocument(UTF8ToUnicode("out" + extension));
  ASSERT_NE(type, nullptr);
  const std::unique_ptr<TkwBaseDocument> document = type->Create();
  document->SetOnNeedOutputFileName(
      [&](TObject&, TkwNeedOutputFileNameEventArgs& args) { args.SetFileName(UTF8ToUnicode(target)); });
  document->Assign(source, u"");
  document->Save();
}

struct TOutput {
  const char* Extension;
  const char* Head;  // how the output starts
  const char* Holds;
};

const TOutput kOutputs[] = {
    {".txt", "", "Through the pipe"},
    {".rtf", "{\\rtf1", "Through the pipe"},
    {".pdf", "%PDF-", "%%EOF"},
};

// The whole output, once.
void ExpectOutput(const TOutput& output, const std::string& bytes) {
  EXPECT_EQ(bytes.rfind(output.Head, 0), 0u) << bytes.substr(0, 64);
  const std::size_t at = bytes.find(output.Holds);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) EXPECT_EQ(bytes.find(output.Holds, at + 1), std::string::npos);
}

bool IsFifo(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Saves into a named pipe that a reader drains meanwhile. Both ends are open before the save starts: a
// second write end held here keeps the reader from waiting for ever when the save does not open the pipe.
std::string SaveIntoPipe(TkwBaseDocument& source, const std::string& extension, const std::string& fifo,
                         const std::string& target) {
  const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (readEnd < 0) return "no pipe";
  const int keeper = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);
  std::string read;
  std::thread reader([&] { read = ReadAll(readEnd); });
  try {
    Convert(source, extension, target);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  if (keeper >= 0) ::close(keeper);
  reader.join();
  ::close(readEnd);
  return read;
}

TEST(SaveIntoSpecialFilesTest, NamedPipeDirectlyAndThroughALink) {
  for (const TOutput& output : kOutputs) {
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(std::string(output.Extension) + (throughLink ? " through a link" : ""));
      TScratch scratch;
      ASSERT_TRUE(scratch.Ok());
      const std::unique_ptr<TkwBaseDocument> source = Source(scratch);
      ASSERT_NE(source, nullptr);
      const std::string fifo = scratch.File("pipe" + std::string(output.Extension));
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      const std::string target = throughLink ? scratch.File("link" + std::string(output.Extension)) : fifo;
      if (throughLink) ASSERT_EQ(::symlink(fifo.c_str(), target.c_str()), 0);
      ExpectOutput(output, SaveIntoPipe(*source, output.Extension, fifo, target));
      EXPECT_TRUE(IsFifo(fifo));
      if (throughLink) EXPECT_TRUE(IsLink(target));
      // Nothing was made beside the pipe or the link.
      EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(fifo).parent_path()), fs::directory_iterator()),
                throughLink ? 3 : 2);
    }
  }
}

TEST(SaveIntoSpecialFilesTest, ListeningSocket) {
  for (const TOutput& output : kOutputs) {
    SCOPED_TRACE(output.Extension);
    TScratch scratch;
    ASSERT_TRUE(scratch.Ok());
    const std::unique_ptr<TkwBaseDocument> source = Source(scratch);
    ASSERT_NE(source, nullptr);
    const std::string path = scratch.File("socket" + std::string(output.Extension));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.data(), path.size());
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    std::string read;
    std::thread reader([&] {
      // A save that never connects leaves nothing to accept.
      pollfd wait{server, POLLIN, 0};
      if (::poll(&wait, 1, 20000) != 1) return;
      const int connection = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      read = ReadAll(connection);
      ::close(connection);
    });
    try {
      Convert(*source, output.Extension, path);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    reader.join();
    ::close(server);
    ExpectOutput(output, read);
    struct stat info {};
    EXPECT_TRUE(::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode));
  }
}

// A link to a regular file keeps being a link; the file it names gets the output.
TEST(SaveIntoSpecialFilesTest, LinkToARegularFileStaysALink) {
  for (const TOutput& output : kOutputs) {
    SCOPED_TRACE(output.Extension);
    TScratch scratch;
    ASSERT_TRUE(scratch.Ok());
    const std::unique_ptr<TkwBaseDocument> source = Source(scratch);
    ASSERT_NE(source, nullptr);
    const std::string file = scratch.File("file" + std::string(output.Extension));
    const std::string link = scratch.File("link" + std::string(output.Extension));
    std::ofstream(file, std::ios::binary) << "old";
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    Convert(*source, output.Extension, link);
    EXPECT_TRUE(IsLink(link));
    ExpectOutput(output, ReadFile(file));
  }
}

}  // namespace
}  // namespace kw
