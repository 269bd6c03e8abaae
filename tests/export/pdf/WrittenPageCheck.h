#pragma once

// Test helpers for pages kw_to_pdf writes anew: the tool run and the written file checked by qpdf, and how
// far the ink of two drawings of a page lies apart.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ImageCodecs.h"
#include "export/pdf/PDFContentCheck.h"

namespace kw::writer::pdftest {

inline std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// source written to out by the tool and checked by qpdf; empty (with a failure) when the tool fails.
inline std::filesystem::path WriteChecked(const std::string& tool, const std::filesystem::path& source,
                                          const std::filesystem::path& out) {
  int status = 0;
  std::string said = RunTool(tool + " " + Quoted(source) + " " + Quoted(out), status);
  EXPECT_EQ(status, 0) << said;
  if (status != 0) return {};
  said = RunTool("qpdf --check " + Quoted(out), status);
  EXPECT_EQ(status, 0) << said;
  return out;
}

inline bool IsInk(Argb pixel) { return RedOf(pixel) + GreenOf(pixel) + BlueOf(pixel) < 3 * 160; }

// Of the inked pixels of both pictures, the share with no ink in the other picture at or next to them:
// glyphs of alike faces drawn in the same places leave next to none (their edges differ by a pixel at most),
// a glyph drawn two pixels off or in a face of another kind leaves its edges. 1 when the sizes differ.
inline double StrayInk(const Bitmap& a, const Bitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 1;
  const int w = a.GetWidth(), h = a.GetHeight();
  const auto inkNear = [&](const Bitmap& m, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h && IsInk(m.GetPixel(x + dx, y + dy))) return true;
    return false;
  };
  long inked = 0, stray = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (const auto& [one, other] : {std::pair<const Bitmap*, const Bitmap*>{&a, &b}, {&b, &a}}) {
        if (!IsInk(one->GetPixel(x, y))) continue;
        ++inked;
        stray += !inkNear(*other, x, y);
      }
    }
  }
  return inked > 0 ? double(stray) / double(inked) : 0;
}

}  // namespace kw::writer::pdftest
