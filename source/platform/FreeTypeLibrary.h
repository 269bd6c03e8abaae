#pragma once

#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace kw {

// The FreeType library instance the faces are opened from. Opening and closing faces must be serialised on
// it, hence the mutex; each face keeps the library alive through a shared_ptr.
class FreeTypeLibrary {
 public:
  FreeTypeLibrary();
  ~FreeTypeLibrary();
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

  FT_Library Get() const noexcept { return FLibrary; }
  std::mutex& GetMutex() noexcept { return FMutex; }

 private:
  FT_Library FLibrary = nullptr;
  std::mutex FMutex;
};

}  // namespace kw
