#pragma once

// Helpers shared by the flow model tests.

#include <memory>
#include <vector>

#include "Bitmap.h"
#include "kwClasses.h"

namespace kw::flowtest {

constexpr Argb kWhitePixel = MakeArgb(255, 255, 255, 255);

// A drawable that notes each Draw in a shared log; its copy notes its id + 100.
class Probe : public TkwDocItem {
 public:
  Probe(std::vector<int>& log, int id) : FLog(log), FId(id) {}
  void Draw(TkwBaseCanvas&) override { FLog.push_back(FId); }
  std::unique_ptr<TkwDocItem> Clone() const override { return std::make_unique<Probe>(FLog, FId + 100); }

 private:
  std::vector<int>& FLog;
  int FId;
};

// Pixels that are not white.
inline int InkedPixels(const Bitmap& bitmap) {
  int count = 0;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x) count += bitmap.GetPixel(x, y) != kWhitePixel;
  return count;
}

}  // namespace kw::flowtest
