#include "RasterOps.h"

#include <algorithm>
#include <cstring>

#include "GraphicsExceptions.h"

namespace kw {
namespace {

std::uint32_t TruthTable(std::uint32_t rop) noexcept { return (rop >> 16) & 0xFF; }

// Evaluates the truth table on 24 bits at once: each set bit i contributes the minterm over P (bit 2),
// S (bit 1) and D (bit 0).
std::uint32_t Apply(std::uint32_t table, std::uint32_t p, std::uint32_t s, std::uint32_t d) noexcept {
  std::uint32_t out = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(table >> i & 1)) continue;
    out |= (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
  }
  return out & 0xFFFFFF;
}

int Mod(int v, int m) noexcept {
  const int r = v % m;
  return r < 0 ? r + m : r;
}

std::uint32_t PatternAt(const Brush& brush, int x, int y, TPoint origin) {
  switch (brush.GetKind()) {
    case BrushKind::Solid: return brush.GetColor();
    case BrushKind::Hatch:
      return Brush::HatchBit(brush.GetHatchStyle(), x - origin.X, y - origin.Y) ? brush.GetColor()
                                                                                 : brush.GetBackColor();
    case BrushKind::Pattern: {
      const Bitmap& tile = *brush.GetPattern();
      return tile.GetPixel(Mod(x - origin.X, tile.GetWidth()), Mod(y - origin.Y, tile.GetHeight()));
    }
  }
  return 0;
}

}  // namespace

bool RasterOpUsesSource(std::uint32_t rop) noexcept {
  const std::uint32_t t = TruthTable(rop);
  return ((t >> 2) & 0x33) != (t & 0x33);
}

bool RasterOpUsesPattern(std::uint32_t rop) noexcept {
  const std::uint32_t t = TruthTable(rop);
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

bool BitBlt(Bitmap& dest, int x, int y, int width, int height, const Bitmap* source, int sx, int sy,
            std::uint32_t rop, const Brush* pattern, TPoint brushOrigin) {
  if (IsIndexed(dest.GetFormat())) throw EPixelFormatError();
  const bool useSource = RasterOpUsesSource(rop);
  const bool usePattern = RasterOpUsesPattern(rop);
  if ((useSource && (!source || source->IsEmpty())) || (usePattern && !pattern)) return false;
  // Clip in 64 bits so extreme coordinates from a metafile cannot overflow.
  std::int64_t x0 = x, y0 = y, x1 = std::int64_t(x) + std::max(width, 0), y1 = std::int64_t(y) + std::max(height, 0);
  std::int64_t shiftX = std::int64_t(sx) - x, shiftY = std::int64_t(sy) - y;
  x0 = std::max<std::int64_t>(x0, 0), y0 = std::max<std::int64_t>(y0, 0);
  x1 = std::min<std::int64_t>(x1, dest.GetWidth()), y1 = std::min<std::int64_t>(y1, dest.GetHeight());
  if (useSource) {
    x0 = std::max(x0, -shiftX), y0 = std::max(y0, -shiftY);
    x1 = std::min(x1, source->GetWidth() - shiftX), y1 = std::min(y1, source->GetHeight() - shiftY);
  }
  const std::uint32_t table = TruthTable(rop);
  const bool wide = dest.GetFormat() != PixelFormat::Rgb24;
  for (std::int64_t py = y0; py < y1; ++py)
    for (std::int64_t px = x0; px < x1; ++px) {
      const int dx = int(px), dy = int(py);
      const std::uint32_t s = useSource ? source->GetPixel(int(px + shiftX), int(py + shiftY)) : 0;
      const std::uint32_t p = usePattern ? PatternAt(*pattern, dx, dy, brushOrigin) : 0;
      // The operation works on the stored bits, premultiplied or not, as a device would.
      std::uint32_t d;
      if (wide)
        std::memcpy(&d, dest.ScanLine(dy).data() + std::size_t(dx) * 4, 4);
      else
        d = dest.GetPixel(dx, dy);
      dest.SetPixel(dx, dy, 0xFF000000u | Apply(table, p, s, d));
    }
  return true;
}

}  // namespace kw
