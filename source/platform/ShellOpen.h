#pragma once

// Opening a file with the desktop's default application.

#include <string>

namespace kw {

// Runs xdg-open on the file (UTF-8 name), started directly without a shell, and waits for the launcher,
// which returns once the application is started on the common desktops. False when it cannot be started
// or reports failure.
bool ShellOpenFile(const std::string& fileName);

}  // namespace kw
