#pragma once

// The width of one space in a text element's font, as the reflow compares gaps with it.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "Strings.h"
#include "kwClasses.h"

namespace kw {

class Canvas;

// Measures " " in whole pixels at 96 dpi through a canvas without a surface, once per font name, size and
// bold/italic. A missing font measures as "Arial" 10; sizes are taken between 1 and kMaxSpaceFontSize points.
// Tests derive from it and override MeasureSpace. One instance per thread: the cache is not guarded.
class TkwSpaceWidths {
 public:
  static constexpr int kMaxSpaceFontSize = 1000;

  TkwSpaceWidths();
  virtual ~TkwSpaceWidths();
  TkwSpaceWidths(const TkwSpaceWidths&) = delete;
  TkwSpaceWidths& operator=(const TkwSpaceWidths&) = delete;

  // Pixels, a whole number.
  double Measure(const TkwFont* font);
  int GetMeasureCount() const noexcept { return FMeasureCount; }

 protected:
  // The width of " " in pixels for a size already clamped; the default asks the platform canvas.
  virtual int MeasureSpace(const UnicodeString& name, int size, bool bold, bool italic);

 private:
  struct TKey {
    UnicodeString Name;
    int Size;
    std::uint8_t Style;
    friend bool operator==(const TKey&, const TKey&) = default;
  };
  struct TKeyHash {
    std::size_t operator()(const TKey& key) const noexcept;
  };

  std::unordered_map<TKey, int, TKeyHash> FCache;
  std::unique_ptr<Canvas> FCanvas;  // made on first measure
  int FMeasureCount = 0;
  // The last key asked, so runs of one font skip the hash.
  TKey FLastKey{};
  int FLastWidth = -1;
};

}  // namespace kw
