#pragma once

// Helpers of the RTF picture tests: test bitmaps, the chunks of a PNG file, external tools in a private
// temporary folder.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Streams.h"

namespace kw::rtf::testing {

// Quadrants of red, green, blue and a grey ramp, so that a swapped channel, a flipped row order or a
// shifted column shows.
inline Bitmap QuadrantBitmap(int width, int height, PixelFormat format = PixelFormat::Rgb24) {
  Bitmap bitmap(width, height, format);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      Argb c = !right && !bottom  ? MakeArgb(255, 220, 20, 30)
               : right && !bottom ? MakeArgb(255, 10, 200, 40)
               : !right           ? MakeArgb(255, 30, 40, 210)
                                  : MakeArgb(255, 0, 0, 0) | 0x010101u * static_cast<std::uint32_t>(x * 255 / width);
      bitmap.SetPixel(x, y, c);
    }
  }
  return bitmap;
}

struct TPNGChunk {
  std::string Type;
  std::vector<std::uint8_t> Data;
  std::uint32_t CRC = 0;
};

inline std::uint32_t BE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The chunks after the signature; an empty list when the signature or a length is wrong.
inline std::vector<TPNGChunk> PNGChunks(std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t kSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<TPNGChunk> chunks;
  if (png.size() < 8 || !std::equal(png.begin(), png.begin() + 8, kSignature)) return {};
  std::size_t at = 8;
  while (png.size() - at >= 12) {
    const std::uint32_t length = BE32(&png[at]);
    if (length > png.size() - at - 12) return {};
    TPNGChunk chunk;
    chunk.Type.assign(reinterpret_cast<const char*>(&png[at + 4]), 4);
    chunk.Data.assign(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    chunk.CRC = BE32(&png[at + 8 + length]);
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return at == png.size() ? chunks : std::vector<TPNGChunk>{};
}

// A folder of its own under the system's temporary folder, removed with the object.
class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kw_rtf_picture_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) FPath = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

inline bool HasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output (and error, with errorToo) of a shell command, and its exit status.
inline std::string RunTool(const std::string& command, int& status, bool errorToo = false) {
  std::string out;
  FILE* pipe = ::popen((command + (errorToo ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  status = ::pclose(pipe);
  return out;
}

inline std::vector<std::uint8_t> HexToBytes(std::string_view hex) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (const char c : hex) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;  // line ends inside the data
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

}  // namespace kw::rtf::testing
