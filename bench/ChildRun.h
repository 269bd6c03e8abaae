#pragma once

// Runs for the whole-conversion benchmarks: work or a peer program in a child process of its own, timed,
// with the child's peak resident memory, and the conversion kw_convert and kw_to_pdf make.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"
#include "kwvPDFDocument.h"
#include "kwvRTFDocument.h"
#include "kwvTextDocument.h"

namespace kw::bench {

struct TRun {
  double Seconds = 0;
  double PeakMB = 0;
  bool Finished = false;
  int Status = 0;
};

// Runs work in a child process; kills it after limit seconds.
inline TRun InChild(const std::function<int()>& work, int limit) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 1;
    try {
      code = work();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "  failed: %s\n", e.what());
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  TRun run;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
    if (done == child) {
      run.Finished = WIFEXITED(status);
      run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(limit)) {
      ::kill(child, SIGKILL);
      ::wait4(child, &status, 0, &usage);
      break;
    }
    ::usleep(20000);
  }
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.PeakMB = double(usage.ru_maxrss) / 1024;
  return run;
}

// A folder of its own in the temporary folder, removed with what it holds when this goes.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& prefix)
      : FPath(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
    std::filesystem::create_directories(FPath);
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::filesystem::path& Path() const noexcept { return FPath; }

 private:
  std::filesystem::path FPath;
};

// A peer program run as a child, its standard output dropped (and its standard error when quiet).
inline TRun Peer(const std::vector<std::string>& argv, int limit, bool quiet = false) {
  return InChild(
      [&] {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (std::FILE* null = std::freopen("/dev/null", "w", stdout)) static_cast<void>(null);
        if (quiet && std::freopen("/dev/null", "w", stderr) != nullptr) {
          // its warnings are not the benchmark's
        }
        ::execvp(args[0], args.data());
        return 127;
      },
      limit);
}

// The conversion kw_convert and kw_to_pdf make: the pages of input named by pages (all when empty) into a
// document of the output's type.
inline int Convert(const std::string& input, const std::string& output, const std::u16string& pages = u"") {
  kw::RegisterBuiltins();
  const kw::TkwDocumentClass* type = kw::BrevoFramework().LookupDocument(kw::UTF8ToUnicode(input));
  if (type == nullptr) return 2;
  const std::unique_ptr<kw::TkwBaseDocument> source = type->Create();
  source->LoadFromFile(kw::UTF8ToUnicode(input), u"");
  std::unique_ptr<kw::TkwBaseDocument> target;
  const std::string extension = std::filesystem::path(output).extension().string();
  if (extension == ".rtf")
    target = std::make_unique<kw::TkwRTFDocument>();
  else if (extension == ".pdf")
    target = std::make_unique<kw::TkwvPDFDocument>();
  else
    target = std::make_unique<kw::TkwTextDocument>();
  target->SetOnNeedOutputFileName(
      [&](kw::TObject&, kw::TkwNeedOutputFileNameEventArgs& args) { args.SetFileName(kw::UTF8ToUnicode(output)); });
  target->Assign(*source, pages);
  target->Save();
  return 0;
}

// One line: our run, and beside it the peer's with the ratios of time and memory.
inline void Report(const std::string& name, const TRun& ours, const TRun* peer) {
  std::printf("%-28s %8.2f s %8.1f MB %s", name.c_str(), ours.Seconds, ours.PeakMB,
              ours.Finished ? (ours.Status == 0 ? "done   " : "failed ") : "killed ");
  if (peer != nullptr && peer->Finished)
    std::printf("  peer %7.2f s %7.1f MB  time x%.1f  memory x%.1f", peer->Seconds, peer->PeakMB,
                ours.Seconds / peer->Seconds, ours.PeakMB / peer->PeakMB);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace kw::bench
