// Transfers on POSIX file descriptors shared by the streams over files.
#pragma once

#include <cstddef>

namespace kw {

// Writes count bytes to a file descriptor, again where a signal interrupted the write; the bytes written,
// fewer where the descriptor refuses more.
std::size_t WriteToHandle(int handle, const void* buffer, std::size_t count);

}  // namespace kw
