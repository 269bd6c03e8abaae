#include "ShellOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace kw {

bool ShellOpenFile(const std::string& fileName) {
  std::string program = "xdg-open";
  // A name that starts with a dash would read as an option.
  std::string argument = fileName.starts_with('-') ? "./" + fileName : fileName;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kw
