#pragma once

// Helpers of the DOC reader tests that run the reference tools.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "kwWordDOMMediator.h"
#include "kwvDOCParser.h"

namespace kw::test {

// The system Python, which has the Debian packages (olefile) the reference scripts import.
inline std::string Python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Standard output of a shell command; the exit status goes to `status`.
inline std::string RunCommand(const std::string& command, int& status) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) out.append(chunk, n);
  status = pclose(pipe.release());
  return out;
}

// A Word 97-2003 file opened with its parser set over a context of its own.
struct TOpenedDoc {
  std::unique_ptr<readers::TkwDOCPackage> Package;
  TkwDocumentMediator Mediator{nullptr};
  std::unique_ptr<readers::TkwDOCParser> Parser;
  readers::TkwDOCMainDocumentParser& Main() const {
    return static_cast<readers::TkwDOCMainDocumentParser&>(*Parser->GetDocumentParser());
  }
};

}  // namespace kw::test
