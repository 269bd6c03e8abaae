#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CorpusTestUtil.h"
#include "Bitmap.h"
#include "Canvas.h"
#include "Graphics.h"
#include "RasterCanvas.h"
#include "Strings.h"
#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"

namespace kw::test {

inline std::string DocumentFixture(const std::string& name) {
  return std::string(KW_TEST_DATA_DIR) + "/documents/" + name;
}

// Creates the document class registered for the file's extension and loads the file.
inline std::unique_ptr<TkwBaseDocument> OpenDocument(const std::string& path) {
  RegisterBuiltins();
  const TkwDocumentClass* documentClass = BrevoFramework().LookupDocument(UTF8ToUnicode(path));
  if (documentClass == nullptr) return nullptr;
  auto document = documentClass->Create();
  document->LoadFromFile(UTF8ToUnicode(path), u"");
  return document;
}

// The page drawn onto a white bitmap of width x height, as the viewer paints it.
inline Bitmap DrawPage(TkwPage* page, int width, int height, int rotation) {
  Bitmap target(width, height, PixelFormat::PArgb32);
  Graphics(target).Clear(MakeArgb(255, 255, 255, 255));
  Canvas canvas(std::make_unique<RasterCanvasBackend>(target));
  dynamic_cast<TkwBasePage&>(*page).Draw(canvas, width, height, 72, 72, rotation);
  return target;
}

// The share of pixels that differ in some channel by more than tolerance.
inline double DifferingShare(const Bitmap& a, const Bitmap& b, int tolerance) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 1;
  int differing = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      const Argb p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      const auto far = [&](std::uint8_t u, std::uint8_t v) { return std::abs(int(u) - int(v)) > tolerance; };
      if (far(RedOf(p), RedOf(q)) || far(GreenOf(p), GreenOf(q)) || far(BlueOf(p), BlueOf(q))) ++differing;
    }
  return double(differing) / (double(a.GetWidth()) * a.GetHeight());
}

// A temporary file name unique to this process; the file is removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& suffix)
      : FPath(testing::TempDir() + "kw_documents_" + std::to_string(::getpid()) + "_" + std::to_string(Next()) +
              suffix) {}
  ~TempFile() { std::remove(FPath.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const noexcept { return FPath; }
  UnicodeString UPath() const { return UTF8ToUnicode(FPath); }

 private:
  static int Next() {
    static int counter = 0;
    return ++counter;
  }
  std::string FPath;
};

// Runs a command and answers its standard output.
inline std::string RunTool(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
  }
  return output;
}

}  // namespace kw::test
