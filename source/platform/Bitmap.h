#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kw {

// A colour as 0xAARRGGBB with straight (not premultiplied) alpha.
using Argb = std::uint32_t;

constexpr Argb MakeArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
  return Argb{a} << 24 | Argb{r} << 16 | Argb{g} << 8 | Argb{b};
}
constexpr std::uint8_t AlphaOf(Argb c) noexcept { return std::uint8_t(c >> 24); }
constexpr std::uint8_t RedOf(Argb c) noexcept { return std::uint8_t(c >> 16); }
constexpr std::uint8_t GreenOf(Argb c) noexcept { return std::uint8_t(c >> 8); }
constexpr std::uint8_t BlueOf(Argb c) noexcept { return std::uint8_t(c); }

// How a colour drawn combines with the colour beneath it: Normal covers it; the others are the separable
// and non-separable blend modes of page descriptions.
enum class BlendMode : std::uint8_t {
  Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, HardLight, SoftLight, Difference,
  Exclusion, Hue, Saturation, Color, Luminosity
};
inline constexpr unsigned kBlendModeCount = 16;
// The mode's name as page descriptions spell it ("Multiply").
constexpr std::string_view BlendModeName(BlendMode mode) noexcept {
  constexpr std::string_view kNames[kBlendModeCount] = {
      "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
      "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};
  return unsigned(mode) < kBlendModeCount ? kNames[unsigned(mode)] : kNames[0];
}

// Memory layouts of a row. Indexed formats pack the most significant bits first; Rgb24 stores blue, green,
// red; the 32-bit formats store a native-endian 0xAARRGGBB word, PArgb32 with premultiplied colour (the
// layout the drawing back end uses).
enum class PixelFormat : std::uint8_t { Indexed1, Indexed4, Indexed8, Rgb24, Argb32, PArgb32 };

// Clockwise rotation, then an optional mirror; the values match the usual rotate-flip numbering.
enum class RotateFlipType : std::uint8_t {
  RotateNoneFlipNone, Rotate90FlipNone, Rotate180FlipNone, Rotate270FlipNone,
  RotateNoneFlipX, Rotate90FlipX, Rotate180FlipX, Rotate270FlipX,
  RotateNoneFlipY = Rotate180FlipX, RotateNoneFlipXY = Rotate180FlipNone,
};

int BitsPerPixel(PixelFormat format) noexcept;
bool IsIndexed(PixelFormat format) noexcept;

// A raster image that owns its pixels: rows top to bottom, each padded to a multiple of four bytes
// (for 32-bit formats the stride is exactly width * 4). Not thread-safe; a value type (copy copies pixels).
// Sizes above kMaxPixels or below one pixel raise EImageTooLarge before any allocation.
class Bitmap {
 public:
  static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

  Bitmap() noexcept = default;
  Bitmap(int width, int height, PixelFormat format);
  // A bitmap whose pixels are left as the allocator gives them, for a caller that writes every pixel: large
  // bitmaps filled whole need no clearing first. Row padding, where the format has any, is cleared.
  [[nodiscard]] static Bitmap Unfilled(int width, int height, PixelFormat format);

  // Raises EImageTooLarge unless 1 <= width, height and width * height <= kMaxPixels.
  static void CheckSize(std::int64_t width, std::int64_t height);

  bool IsEmpty() const noexcept { return FWidth == 0; }
  int GetWidth() const noexcept { return FWidth; }
  int GetHeight() const noexcept { return FHeight; }
  PixelFormat GetFormat() const noexcept { return FFormat; }
  int GetStride() const noexcept { return FStride; }
  std::uint8_t* GetBits() noexcept { return FBits.data(); }
  const std::uint8_t* GetBits() const noexcept { return FBits.data(); }
  std::span<std::uint8_t> ScanLine(int y);
  std::span<const std::uint8_t> ScanLine(int y) const;

  // Indexed formats only; entries beyond the palette read as opaque black.
  const std::vector<Argb>& GetPalette() const noexcept { return FPalette; }
  void SetPalette(std::vector<Argb> palette) { FPalette = std::move(palette); }

  double GetDpiX() const noexcept { return FDpiX; }
  double GetDpiY() const noexcept { return FDpiY; }
  void SetResolution(double dpiX, double dpiY) noexcept { FDpiX = dpiX, FDpiY = dpiY; }

  // Straight-alpha colour of a pixel in any format. Coordinates must lie inside the bitmap.
  Argb GetPixel(int x, int y) const noexcept;
  // Non-indexed formats; raises EPixelFormatError for indexed ones (use SetPixelIndex).
  void SetPixel(int x, int y, Argb color);
  int GetPixelIndex(int x, int y) const noexcept;
  void SetPixelIndex(int x, int y, int index) noexcept;

  // Converts to Rgb24, Argb32 or PArgb32; other targets raise EPixelFormatError. A temporary Argb32 bitmap
  // becomes PArgb32 in place.
  [[nodiscard]] Bitmap ConvertTo(PixelFormat format) const&;
  [[nodiscard]] Bitmap ConvertTo(PixelFormat format) &&;
  void RotateFlip(RotateFlipType type);
  // Nearest-neighbour resize keeping the format and palette.
  [[nodiscard]] Bitmap Stretch(int width, int height) const;

 private:
  // Default-initialises its elements: bytes are not cleared on resize.
  template <typename T>
  struct TUnclearedAllocator : std::allocator<T> {
    TUnclearedAllocator() noexcept = default;
    template <typename U>
    TUnclearedAllocator(const TUnclearedAllocator<U>&) noexcept {}
    template <typename U>
    struct rebind {
      using other = TUnclearedAllocator<U>;
    };
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
      if constexpr (sizeof...(Args) == 0)
        ::new (static_cast<void*>(p)) U;
      else
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };

  void Allocate(int width, int height, PixelFormat format);
  std::uint32_t ReadRaw(int x, int y) const noexcept;
  void WriteRaw(int x, int y, std::uint32_t value) noexcept;

  int FWidth = 0;
  int FHeight = 0;
  int FStride = 0;
  PixelFormat FFormat = PixelFormat::Argb32;
  std::vector<std::uint8_t, TUnclearedAllocator<std::uint8_t>> FBits;
  std::vector<Argb> FPalette;
  double FDpiX = 96;
  double FDpiY = 96;
};

Argb Premultiply(Argb c) noexcept;
Argb Unpremultiply(Argb c) noexcept;

}  // namespace kw
