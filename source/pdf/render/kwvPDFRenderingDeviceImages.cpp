// Images and form XObjects of the screen device.

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "BmpCodec.h"
#include "JpegCodec.h"
#include "Streams.h"
#include "kwvFilterStreams.h"
#include "kwvPDArray.h"
#include "kwvPDColorSpace.h"
#include "kwvPDContentStream.h"
#include "kwvPDDictionary.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDForm.h"
#include "kwvPDImage.h"
#include "kwvPDImageColorMap.h"
#include "kwvPDImageStream.h"
#include "kwvPDIndexedColorSpace.h"
#include "kwvPDMatrix.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"
#include "kwvPDState.h"

namespace kw {
namespace {

constexpr int kFormatBmp = 0;
constexpr int kFormatJpeg = 3;

std::uint8_t Byte(int component) noexcept { return static_cast<std::uint8_t>(std::clamp(ColorCompToByte(component), 0, 255)); }

// What the converters need to know of an image's samples, and the size they convert it to.
struct TImageShape {
  int Width = 0;
  int Height = 0;
  int Bits = 0;
  int Comps = 1;      // samples per pixel
  int BaseComps = 1;  // colour components of an indexed space's base, else 1
  int OutWidth = 0;   // the bitmap's size: the image's, or less
  int OutHeight = 0;
};

using TImageSize = TkwPDImageDevice::TImageSize;

TImageShape ShapeOf(TkwPDImage& image, TImageSize size = {}) {
  TImageShape shape;
  shape.Width = image.GetWidth();
  shape.Height = image.GetHeight();
  shape.OutWidth = size.Width > 0 ? std::min(size.Width, shape.Width) : shape.Width;
  shape.OutHeight = size.Height > 0 ? std::min(size.Height, shape.Height) : shape.Height;
  shape.Bits = image.GetImageMask() ? 1 : image.GetBitsPerComponent();
  if (image.GetImageMask()) return shape;
  if (const TkwPDColorSpace* space = image.GetColorSpace()) {
    shape.Comps = std::max(space->GetNoOfComps(), 1);
    if (space->GetMode() == TkwColorSpaceMode::csIndexed)
      if (const TkwPDColorSpace* base = static_cast<const TkwPDIndexedColorSpace*>(space)->GetBase())
        shape.BaseComps = base->GetNoOfComps();
  }
  return shape;
}

// No side of a converted image goes beyond this: the rasteriser takes no more than 32767 pixels.
constexpr double kMaxImageSide = 16384;
// Nor is one made smaller than this, however small it is drawn: so few pixels cost little, and the
// rasteriser's own filter shrinks them better than picking samples does.
constexpr double kMinImageSide = 512;

// Larger bitmaps are left out: converting one takes its 32-bit bitmap twice over, about 512 MB at this size.
// Larger images are converted at a smaller size, read a row at a time.
constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26;

bool IsDrawable(const TImageShape& shape) noexcept {
  if (shape.Width <= 0 || shape.Height <= 0 || shape.Bits <= 0 || shape.Bits > 16) return false;
  if (shape.OutWidth <= 0 || shape.OutHeight <= 0) return false;
  if (static_cast<std::int64_t>(shape.Width) * shape.Comps > TkwPDImageStream::kMaxValues) return false;
  return static_cast<std::uint64_t>(shape.OutWidth) * static_cast<std::uint64_t>(shape.OutHeight) <= kMaxImagePixels;
}

// The shape of an image drawn through a mask of more pixels than it has (a 2 x 2 colour image under a soft
// mask of thousands of pixels that holds the drawing): the bitmap is made at the mask's size, within size
// and the pixel limit, so that the mask's detail shows; each of the image's pixels covers several.
TImageShape MaskedShape(TkwPDImage& image, TkwPDImage* mask, TImageSize size) {
  TImageShape shape = ShapeOf(image, size);
  if (mask == nullptr) return shape;
  const auto within = [](int limit, int side) { return limit > 0 ? std::min(limit, side) : side; };
  const int width = std::max(shape.OutWidth, within(size.Width, mask->GetWidth()));
  const int height = std::max(shape.OutHeight, within(size.Height, mask->GetHeight()));
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxImagePixels) return shape;
  shape.OutWidth = width;
  shape.OutHeight = height;
  return shape;
}

// The one-bit one-component images that the gray and stencil converters serve.
bool IsOneBitGray(TkwPDImage& image, const TImageShape& shape) {
  const TkwPDImageColorMap* map = image.GetColorMap();
  return shape.Bits == 1 && map->GetNumberOfPixelComps() <= 1 && shape.BaseComps == 1;
}

// JPEG data that ends early shows mid-gray for what is missing, as blocks without coefficients decode to.
void SetEndValue(TkwPDImage& image, TkwPDImageStream& samples) {
  if (image.GetImageType() == TkwStreamType::stDCT) samples.SetEndValue(128);
}

// The image row or column nearest to the centre of pixel i of n taken from size.
int Nearest(int i, int n, int size) noexcept {
  return static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * size / (2 * static_cast<std::int64_t>(n)));
}

// Calls row(y, line, index) for every row of the bitmap, top to bottom, index[x] the first sample in line of
// the image's pixel nearest to column x (rising with x). Rows are read in turn and those not needed skipped;
// once the data has ended nothing more is read.
template <typename RowFn>
void ForEachRow(TkwPDImageStream& samples, const TImageShape& shape, RowFn&& row) {
  std::vector<int> index(static_cast<std::size_t>(shape.OutWidth));
  for (int x = 0; x < shape.OutWidth; ++x)
    index[static_cast<std::size_t>(x)] = Nearest(x, shape.OutWidth, shape.Width) * shape.Comps;
  const TBytes* line = nullptr;
  int read = 0;
  for (int y = 0; y < shape.OutHeight; ++y) {
    const int wanted = Nearest(y, shape.OutHeight, shape.Height);
    while (read <= wanted) {
      const bool ended = samples.AtEnd();
      line = &samples.GetLine();
      read = ended ? wanted + 1 : read + 1;
    }
    row(y, *line, std::as_const(index));
  }
}

// Calls pixel(x, y, line, index) for every pixel of the bitmap, as ForEachRow.
template <typename PixelFn>
void ForEachPixel(TkwPDImageStream& samples, const TImageShape& shape, PixelFn&& pixel) {
  ForEachRow(samples, shape, [&](int y, const TBytes& line, const std::vector<int>& index) {
    for (int x = 0; x < shape.OutWidth; ++x) pixel(x, y, line, index[static_cast<std::size_t>(x)]);
  });
}

// Whether line holds every sample that index names, plus span - 1 after the last.
bool LineCovers(const TBytes& line, const std::vector<int>& index, int span) noexcept {
  return index.empty() || static_cast<std::size_t>(index.back()) + static_cast<std::size_t>(span) <= line.size();
}

std::uint32_t* ArgbRow(Bitmap& bitmap, int y) { return reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y).data()); }

// Colours by sample value for images whose pixel colour depends on each component alone: one component, or
// components passed through to red, green and blue. Sample values are bytes whatever the depth, so 256
// entries per channel cover them; a pixel then costs three look-ups instead of a conversion.
struct TSampleColors {
  std::array<std::array<std::uint8_t, 256>, 3> Channel;
  std::array<int, 3> Offset;  // of each channel's component from the pixel's first
  int Span;                   // values a pixel takes in a row
};

std::optional<TSampleColors> SampleColors(const TkwPDImageColorMap& map, const TImageShape& shape) {
  const bool direct = shape.Comps == 3 && map.IsDirectRGB();
  if (!map.IsOk() || (shape.Comps != 1 && !direct)) return std::nullopt;
  TSampleColors colors;
  colors.Offset = direct ? std::array<int, 3>{0, 1, 2} : std::array<int, 3>{0, 0, 0};
  colors.Span = shape.Comps;
  std::array<std::uint8_t, 3> probe{};
  for (int v = 0; v < 256; ++v) {
    probe.fill(static_cast<std::uint8_t>(v));
    TkwRGB rgb;
    map.GetRGB(probe, 0, rgb);
    colors.Channel[0][static_cast<std::size_t>(v)] = Byte(rgb.R);
    colors.Channel[1][static_cast<std::size_t>(v)] = Byte(rgb.G);
    colors.Channel[2][static_cast<std::size_t>(v)] = Byte(rgb.B);
  }
  return colors;
}

// The gray of every sample value of a one-component image.
std::optional<std::array<std::uint8_t, 256>> SampleGrays(const TkwPDImageColorMap& map, const TImageShape& shape) {
  if (!map.IsOk() || shape.Comps != 1) return std::nullopt;
  std::array<std::uint8_t, 256> grays;
  for (int v = 0; v < 256; ++v) {
    const std::uint8_t probe = static_cast<std::uint8_t>(v);
    int gray = 0;
    map.GetGray(std::span(&probe, 1), 0, gray);
    grays[static_cast<std::size_t>(v)] = Byte(gray);
  }
  return grays;
}

// The value at line[at], 0 past its end, as the colour map reads it.
std::uint8_t ValueAt(const TBytes& line, std::size_t at) noexcept { return at < line.size() ? line[at] : 0; }

// Calls row(y, grays) for every row of a mask image read at its own size or at most size (width x height),
// grays the row's gray values through its sample reader and colour map (so its /Decode applies); no call when
// the mask has no usable shape.
template <typename RowFn>
void ForEachGrayRow(TkwPDImage& mask, TImageSize size, int& width, int& height, RowFn&& row) {
  TImageShape shape = ShapeOf(mask, size);
  width = shape.OutWidth;
  height = shape.OutHeight;
  if (!IsDrawable(shape) || mask.GetImageStream() == nullptr) return;
  TkwPDImageStream samples(mask.GetImageStream(), shape.Width, shape.Comps, shape.Bits);
  SetEndValue(mask, samples);
  samples.Reset();
  const TkwPDImageColorMap* map = mask.GetColorMap();
  const auto outWidth = static_cast<std::size_t>(shape.OutWidth);
  std::vector<std::uint8_t> out(outWidth);
  const auto grays = SampleGrays(*map, shape);
  ForEachRow(samples, shape, [&](int y, const TBytes& line, const std::vector<int>& index) {
    if (!grays) {
      for (std::size_t x = 0; x < outWidth; ++x) {
        int gray = 0;
        map->GetGray(line, index[x], gray);
        out[x] = Byte(gray);
      }
    } else if (LineCovers(line, index, 1)) {
      for (std::size_t x = 0; x < outWidth; ++x) out[x] = (*grays)[line[static_cast<std::size_t>(index[x])]];
    } else {
      for (std::size_t x = 0; x < outWidth; ++x) out[x] = (*grays)[ValueAt(line, static_cast<std::size_t>(index[x]))];
    }
    row(y, std::as_const(out).data());
  });
}

// Sets the alpha of every pixel of an Argb32 bitmap from a plane of another size, nearest sample.
template <typename AlphaFn>
void ApplyPlane(Bitmap& bitmap, const std::uint8_t* plane, int width, int height, AlphaFn&& alpha) {
  const int w = bitmap.GetWidth();
  const int h = bitmap.GetHeight();
  if (plane == nullptr) return;
  std::vector<std::size_t> columns(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x)
    columns[static_cast<std::size_t>(x)] = static_cast<std::size_t>(static_cast<std::int64_t>(x) * width / w);
  for (int y = 0; y < h; ++y) {
    const std::size_t row = static_cast<std::size_t>(static_cast<std::int64_t>(y) * height / h) * static_cast<std::size_t>(width);
    std::uint32_t* out = ArgbRow(bitmap, y);
    for (int x = 0; x < w; ++x) {
      const Argb c = out[x];
      out[x] = MakeArgb(alpha(plane[row + columns[static_cast<std::size_t>(x)]]), RedOf(c), GreenOf(c), BlueOf(c));
    }
  }
}

// Sets the alpha of an Argb32 bitmap from the gray values of a mask image of any size, nearest sample; a mask
// larger than the bitmap is read at the bitmap's size, and one read at the bitmap's size goes straight into it.
template <typename AlphaFn>
void ApplyMask(Bitmap& bitmap, TkwPDImage* mask, AlphaFn&& alpha) {
  if (mask == nullptr) return;
  const int w = bitmap.GetWidth();
  const int h = bitmap.GetHeight();
  int width = 0;
  int height = 0;
  std::unique_ptr<std::uint8_t[]> plane;  // for a mask of another size
  ForEachGrayRow(*mask, {w, h}, width, height, [&](int y, const std::uint8_t* grays) {
    if (width == w && height == h) {
      std::uint32_t* const out = ArgbRow(bitmap, y);
      for (int x = 0; x < w; ++x) {
        const Argb c = out[x];
        out[x] = MakeArgb(alpha(grays[x]), RedOf(c), GreenOf(c), BlueOf(c));
      }
      return;
    }
    const auto rowWidth = static_cast<std::size_t>(width);
    if (plane == nullptr) plane = std::make_unique_for_overwrite<std::uint8_t[]>(rowWidth * static_cast<std::size_t>(height));
    std::copy_n(grays, rowWidth, plane.get() + static_cast<std::size_t>(y) * rowWidth);
  });
  ApplyPlane(bitmap, plane.get(), width, height, alpha);
}

// The image's colours into an Argb32 bitmap, opaque (and so also a PArgb32 one).
void ColorsToArgb(TkwPDImage& image, TkwPDImageStream& samples, const TImageShape& shape, Bitmap& bitmap,
                  PixelFormat format = PixelFormat::Argb32) {
  bitmap = Bitmap::Unfilled(shape.OutWidth, shape.OutHeight, format);
  const TkwPDImageColorMap* map = image.GetColorMap();
  std::uint32_t* row = nullptr;
  int rowY = -1;
  const auto out = [&](int x, int y) -> std::uint32_t& {
    if (y != rowY) {
      row = ArgbRow(bitmap, y);
      rowY = y;
    }
    return row[x];
  };
  if (const auto colors = SampleColors(*map, shape)) {
    const auto& red = colors->Channel[0];
    const auto& green = colors->Channel[1];
    const auto& blue = colors->Channel[2];
    const auto r = static_cast<std::size_t>(colors->Offset[0]);
    const auto g = static_cast<std::size_t>(colors->Offset[1]);
    const auto b = static_cast<std::size_t>(colors->Offset[2]);
    const auto width = static_cast<std::size_t>(shape.OutWidth);
    ForEachRow(samples, shape, [&](int y, const TBytes& line, const std::vector<int>& index) {
      std::uint32_t* const row = ArgbRow(bitmap, y);
      if (LineCovers(line, index, colors->Span)) {
        const std::uint8_t* const values = line.data();
        for (std::size_t x = 0; x < width; ++x) {
          const std::uint8_t* const pixel = values + index[x];
          row[x] = MakeArgb(255, red[pixel[r]], green[pixel[g]], blue[pixel[b]]);
        }
        return;
      }
      for (std::size_t x = 0; x < width; ++x) {
        const auto i = static_cast<std::size_t>(index[x]);
        row[x] = MakeArgb(255, red[ValueAt(line, i + r)], green[ValueAt(line, i + g)], blue[ValueAt(line, i + b)]);
      }
    });
    return;
  }
  ForEachPixel(samples, shape, [&](int x, int y, const TBytes& line, int index) {
    TkwRGB rgb;
    map->GetRGB(line, index, rgb);
    out(x, y) = MakeArgb(255, Byte(rgb.R), Byte(rgb.G), Byte(rgb.B));
  });
}

// A DCT-coded image whose JPEG data decodes to its colours as they are: three components, no /Decode that
// changes them, no Lab space.
bool IsPlainRgbJpeg(TkwPDImage& image) {
  if (image.GetImageType() != TkwStreamType::stDCT || image.GetIsInlineImage()) return false;
  const TkwPDColorSpace* space = image.GetColorSpace();
  if (space == nullptr || space->GetNoOfComps() != 3 || space->GetMode() == TkwColorSpaceMode::csLab) return false;
  const TkwPDImageColorMap* map = image.GetColorMap();
  if (!map->IsOk()) return false;
  for (int i = 0; i < 3; ++i)
    if (map->GetDecodeLow(i) != 0 || map->GetDecodeHigh(i) != 1) return false;
  return true;
}

// The undecoded JPEG data of a DCT-coded image.
std::vector<std::uint8_t> JpegData(TkwPDImage& image) {
  std::vector<std::uint8_t> data;
  auto* dct = dynamic_cast<TkwDCTStream*>(image.GetImageStream());
  if (dct == nullptr || dct->GetStream() == nullptr) return data;
  TkwStream* source = dct->GetStream();
  source->Reset();
  for (int c = source->GetChar(); c >= 0; c = source->GetChar()) data.push_back(static_cast<std::uint8_t>(c));
  return data;
}

// The JPEG data of an image that a writer may keep as it is: 8-bit Huffman-coded data of the image's size
// in its gray or RGB space, with the default decoding and no colour transform of its own, and no mask.
// nullptr for any other image.
std::shared_ptr<const JpegPicture> KeepableJpeg(TkwPDImage& image) {
  if (image.GetImageType() != TkwStreamType::stDCT || image.GetIsInlineImage() || image.GetImageMask() ||
      image.GetBitsPerComponent() != 8 || image.GetSoftMask() != nullptr || image.GetMask() != nullptr ||
      image.GetHasColorKeyMask())
    return nullptr;
  const TkwPDColorSpace* space = image.GetColorSpace();
  if (space == nullptr) return nullptr;
  const TkwColorSpaceMode mode = space->GetMode();
  if (mode != TkwColorSpaceMode::csDeviceGray && mode != TkwColorSpaceMode::csDeviceRGB) return nullptr;
  const int components = mode == TkwColorSpaceMode::csDeviceGray ? 1 : 3;
  const TkwPDImageColorMap* map = image.GetColorMap();
  if (map == nullptr || !map->IsOk()) return nullptr;
  for (int i = 0; i < components; ++i)
    if (map->GetDecodeLow(i) != 0 || map->GetDecodeHigh(i) != 1) return nullptr;
  const auto* dct = dynamic_cast<const TkwDCTStream*>(image.GetImageStream());
  if (dct == nullptr || dct->GetColorTransform() != -1) return nullptr;
  auto picture = std::make_shared<JpegPicture>();
  picture->Data = JpegData(image);
  const std::optional<JpegInfo> info = ReadJpegInfo(picture->Data);
  if (!info || !IsHuffman8Bit(*info) || info->Components != components || info->Width != image.GetWidth() ||
      info->Height != image.GetHeight())
    return nullptr;
  picture->Info = *info;
  return picture;
}

// Whether a DCT-coded image's data holds a JPEG start-of-image marker near its beginning. Data without one
// is no JPEG at all, and nothing is drawn for it. Data that cannot be looked at counts as JPEG.
bool HasJpegStart(TkwPDImage& image) {
  constexpr int kSearched = 1024;
  auto* dct = dynamic_cast<TkwDCTStream*>(image.GetImageStream());
  if (dct == nullptr || dct->GetStream() == nullptr) return true;
  TkwStream* source = dct->GetStream();
  source->Reset();
  bool found = false;
  int previous = -1;
  for (int i = 0; i < kSearched && !found; ++i) {
    const int c = source->GetChar();
    if (c < 0) break;
    found = previous == 0xFF && c == 0xD8;
    previous = c;
  }
  source->Reset();
  return found;
}

void ResetData(TkwPDImage& image) {
  if (TkwStream* data = image.GetImageStream()) data->Reset();
}

}  // namespace

void TkwPDImageDevice::ImageToGray8(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                                    TImageSize size) {
  const TImageShape shape = ShapeOf(image, size);
  bitmap = Bitmap::Unfilled(shape.OutWidth, shape.OutHeight, PixelFormat::Indexed8);
  std::vector<Argb> palette(256);
  for (int i = 0; i < 256; ++i)
    palette[static_cast<std::size_t>(i)] = MakeArgb(255, std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
  bitmap.SetPalette(std::move(palette));
  const TkwPDImageColorMap* map = image.GetColorMap();
  ForEachPixel(samples, shape, [&](int x, int y, const TBytes& line, int index) {
    int gray = 0;
    map->GetGray(line, index, gray);
    bitmap.ScanLine(y)[static_cast<std::size_t>(x)] = Byte(gray);
  });
}

void TkwPDImageDevice::StencilToArgb(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                                     TImageSize size) {
  const TImageShape shape = ShapeOf(image, size);
  bitmap = Bitmap::Unfilled(shape.OutWidth, shape.OutHeight, PixelFormat::Argb32);
  TkwRGB fill;
  if (const TkwPDState* state = image.GetState()) state->GetFillRGB(fill);
  const Argb painted = MakeArgb(255, Byte(fill.R), Byte(fill.G), Byte(fill.B));
  const TkwPDImageColorMap* map = image.GetColorMap();
  ForEachPixel(samples, shape, [&](int x, int y, const TBytes& line, int index) {
    int gray = 0;
    map->GetGray(line, index, gray);
    const std::uint8_t g = Byte(gray);
    ArgbRow(bitmap, y)[x] = g == 0 ? painted : MakeArgb(0, g, g, g);
  });
}

void TkwPDImageDevice::ColorKeyToArgb(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                                      TImageSize size) {
  const TImageShape shape = ShapeOf(image, size);
  bitmap = Bitmap::Unfilled(shape.OutWidth, shape.OutHeight, PixelFormat::Argb32);
  const TkwColorKeyRange& key = image.GetColorKeyRange();
  // The ranges are in sample values; 16-bit samples arrive as their high byte.
  const double scale = shape.Bits == 16 ? 1.0 / 256 : 1.0;
  const int compared = std::min(shape.Comps, 4);
  const TkwPDImageColorMap* map = image.GetColorMap();
  ForEachPixel(samples, shape, [&](int x, int y, const TBytes& line, int index) {
    TkwRGB rgb;
    map->GetRGB(line, index, rgb);
    bool keyed = true;
    for (int c = 0; c < compared && keyed; ++c) {
      const std::size_t at = static_cast<std::size_t>(index + c);
      const double sample = at < line.size() ? line[at] : 0;
      keyed = sample >= std::floor(key.MinRange[static_cast<std::size_t>(c)] * scale) &&
              sample <= std::floor(key.MaxRange[static_cast<std::size_t>(c)] * scale);
    }
    ArgbRow(bitmap, y)[x] = MakeArgb(keyed ? 0 : 255, Byte(rgb.R), Byte(rgb.G), Byte(rgb.B));
  });
}

void TkwPDImageDevice::MaskToArgb(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                                  TImageSize size) {
  ColorsToArgb(image, samples, MaskedShape(image, image.GetMask(), size), bitmap);
  // Painted samples of an image mask decode to 0; a mask that cannot be read hides nothing. A mask that is
  // an image of gray samples instead shows the image where it is white.
  TkwPDImage* mask = image.GetMask();
  if (mask != nullptr && !mask->GetImageMask())
    ApplyMask(bitmap, mask, [](std::uint8_t gray) { return gray >= 128 ? 255 : 0; });
  else
    ApplyMask(bitmap, mask, [](std::uint8_t gray) { return gray == 0 ? 255 : 0; });
}

void TkwPDImageDevice::SoftMaskToArgb(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                                      TImageSize size) {
  ColorsToArgb(image, samples, MaskedShape(image, image.GetSoftMask(), size), bitmap);
  ApplyMask(bitmap, image.GetSoftMask(), [](std::uint8_t gray) { return gray; });
}

void TkwPDImageDevice::ImageToRgb24(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                                    TImageSize size) {
  const TImageShape shape = ShapeOf(image, size);
  bitmap = Bitmap::Unfilled(shape.OutWidth, shape.OutHeight, PixelFormat::Rgb24);
  const TkwPDImageColorMap* map = image.GetColorMap();
  ForEachPixel(samples, shape, [&](int x, int y, const TBytes& line, int index) {
    TkwRGB rgb;
    map->GetRGB(line, index, rgb);
    std::uint8_t* out = bitmap.ScanLine(y).data() + static_cast<std::size_t>(x) * 3;
    out[0] = Byte(rgb.B);
    out[1] = Byte(rgb.G);
    out[2] = Byte(rgb.R);
  });
}

bool TkwPDImageDevice::ImageToBitmap(TkwPDImage& image, Bitmap& bitmap, TImageSize size, bool premultiplied) {
  const TImageShape shape = ShapeOf(image, size);
  if (!IsDrawable(shape) || image.GetImageStream() == nullptr) {
    bitmap = Bitmap();
    return false;
  }
  TkwPDImageStream samples(image.GetImageStream(), shape.Width, shape.Comps, shape.Bits);
  SetEndValue(image, samples);
  samples.Reset();
  // The mask and the colour key are read before the converter is chosen, so that any kind of image gets them.
  const bool masked = image.GetMask() != nullptr || image.GetHasColorKeyMask();
  if (IsOneBitGray(image, shape) && image.GetImageMask()) {
    StencilToArgb(image, samples, bitmap, size);
  } else if (masked && image.GetHasColorKeyMask()) {
    ColorKeyToArgb(image, samples, bitmap, size);
  } else if (masked) {
    MaskToArgb(image, samples, bitmap, size);
  } else if (image.GetSoftMask() != nullptr) {
    SoftMaskToArgb(image, samples, bitmap, size);
  } else if (premultiplied) {
    ColorsToArgb(image, samples, shape, bitmap, PixelFormat::PArgb32);
    return false;
  } else if (IsOneBitGray(image, shape)) {
    ImageToGray8(image, samples, bitmap, size);
    return false;
  } else {
    ImageToRgb24(image, samples, bitmap, size);
    return false;
  }
  return true;
}

bool TkwPDImageDevice::ImageToOneBit(TkwPDImage& image, Bitmap& bitmap, TImageSize size) {
  const TImageShape shape = ShapeOf(image, size);
  if (!IsDrawable(shape) || image.GetImageStream() == nullptr || !IsOneBitGray(image, shape) ||
      image.GetImageMask() || image.GetMask() != nullptr || image.GetHasColorKeyMask() ||
      image.GetSoftMask() != nullptr)
    return false;
  const std::optional<std::array<std::uint8_t, 256>> grays = SampleGrays(*image.GetColorMap(), shape);
  if (!grays) return false;
  TkwPDImageStream samples(image.GetImageStream(), shape.Width, shape.Comps, shape.Bits);
  samples.Reset();
  Bitmap out(shape.OutWidth, shape.OutHeight, PixelFormat::Indexed1);
  const std::uint8_t off = (*grays)[0], on = (*grays)[1];
  out.SetPalette({MakeArgb(255, off, off, off), MakeArgb(255, on, on, on)});
  if (shape.OutWidth == shape.Width && shape.OutHeight == shape.Height && shape.Comps == 1) {
    // At its own size the rows are the image's own bits.
    const std::size_t bytes = (static_cast<std::size_t>(shape.Width) + 7) / 8;
    for (int y = 0; y < shape.Height; ++y) {
      const TBytes& line = samples.GetRawLine();
      std::copy_n(line.begin(), std::min(bytes, line.size()), out.ScanLine(y).begin());
    }
    bitmap = std::move(out);
    return true;
  }
  std::uint8_t* row = nullptr;
  int rowY = -1;
  ForEachPixel(samples, shape, [&](int x, int y, const TBytes& line, int index) {
    if (y != rowY) row = out.ScanLine(rowY = y).data();
    if (ValueAt(line, static_cast<std::size_t>(index)) != 0) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  });
  bitmap = std::move(out);
  return true;
}

void TkwPDImageDevice::ImageToBitmapStream(TkwPDImage& image, Stream& stream) {
  Bitmap bitmap;
  ImageToBitmap(image, bitmap);
  if (!bitmap.IsEmpty()) EncodeBmp(bitmap, stream);
}

void TkwPDImageDevice::ImageToStream(TkwPDImage& image, Stream& stream, bool jpegAsJpeg, int& format) {
  const std::int64_t start = stream.GetPosition();
  std::vector<std::uint8_t> jpeg;
  if (jpegAsJpeg && IsPlainRgbJpeg(image)) jpeg = JpegData(image);
  if (!jpeg.empty()) {
    stream.Write(jpeg.data(), jpeg.size());
    format = kFormatJpeg;
  } else {
    Bitmap bitmap;
    const TImageShape shape = ShapeOf(image);
    if (IsDrawable(shape) && image.GetImageStream() != nullptr) {
      TkwPDImageStream samples(image.GetImageStream(), shape.Width, shape.Comps, shape.Bits);
      samples.Reset();
      ImageToRgb24(image, samples, bitmap);
      EncodeBmp(bitmap, stream);
    }
    format = kFormatBmp;
  }
  stream.SetPosition(start);
}

void TkwPDImageDevice::DrawImage(TkwPDState& state, TkwPDImage& image) {
  // A page beyond its budget records nothing more: its images need not be decoded.
  if (FGraphics == nullptr || FOverBudget || !Type3GlyphPaints(nullptr)) return;
  // The unit square's sides in device pixels: an image is converted at no more than that (times the replay
  // scale), and one that covers no pixel, or beyond the numbers, is not converted at all.
  const Matrix& m = FGraphics->GetTransform();
  const double across = std::hypot(m.M11(), m.M12()) * FImageScale;
  const double down = std::hypot(m.M21(), m.M22()) * FImageScale;
  if (!std::isfinite(across) || !std::isfinite(down) || !(across > 0) || !(down > 0)) return;
  const TImageSize size{static_cast<int>(std::clamp(std::ceil(across), kMinImageSide, kMaxImageSide)),
                        static_cast<int>(std::clamp(std::ceil(down), kMinImageSide, kMaxImageSide))};
  const int wantWidth = std::min(size.Width, std::max(image.GetWidth(), 1));
  const int wantHeight = std::min(size.Height, std::max(image.GetHeight(), 1));
  image.SetState(&state);
  if (FRecordJpegData) {
    std::shared_ptr<const JpegPicture> picture;
    try {
      picture = KeepableJpeg(image);
    } catch (const std::exception&) {
      // Data that cannot be read goes the way of other images below.
    }
    ResetData(image);
    if (picture != nullptr) {
      const TPointF dest[3] = {{0, -1}, {1, -1}, {0, 0}};
      const TRectF src{0, 0, double(picture->Info.Width), double(picture->Info.Height)};
      FGraphics->DrawJpeg(std::move(picture), dest, src, std::clamp(FFillOpacity / 255, 0.0, 1.0));
      RecordingGrew();
      return;
    }
  }
  const bool stencil = image.GetImageMask();
  TkwRGB fill;
  if (stencil) state.GetFillRGB(fill);
  // Inline images have no object to be known by.
  const bool cached = !image.GetIsInlineImage() && image.GetBaseObject() != nullptr;
  const auto key = std::make_pair(static_cast<const void*>(image.GetBaseObject()),
                                  stencil ? MakeArgb(255, Byte(fill.R), Byte(fill.G), Byte(fill.B)) : Argb{0});
  std::shared_ptr<const Bitmap> picture;
  TImageSize decodeSize = size;
  if (cached) {
    const auto it = FPageImages.find(key);
    if (it != FPageImages.end()) {
      // A bitmap made for a smaller drawing is made again at the larger of the two sizes.
      if (it->second->GetWidth() >= wantWidth && it->second->GetHeight() >= wantHeight) picture = it->second;
      decodeSize = {std::max(size.Width, it->second->GetWidth()), std::max(size.Height, it->second->GetHeight())};
    }
  }
  if (picture == nullptr) {
    Bitmap bitmap;
    try {
      if (image.GetImageType() == TkwStreamType::stDCT && !HasJpegStart(image)) return;
      const int outWidth = std::min(decodeSize.Width, std::max(image.GetWidth(), 1));
      const int outHeight = std::min(decodeSize.Height, std::max(image.GetHeight(), 1));
      TkwPDImage* softMask = image.GetSoftMask();
      // A soft mask of more pixels than the image would set the bitmap's size: such images take the sample path.
      const auto maskFits = [&] {
        const TImageShape masked = MaskedShape(image, softMask, decodeSize);
        return masked.OutWidth == outWidth && masked.OutHeight == outHeight;
      };
      const bool plainJpeg = image.GetImageType() == TkwStreamType::stDCT && !stencil &&
                             image.GetMask() == nullptr && !image.GetHasColorKeyMask() && IsPlainRgbJpeg(image) &&
                             (softMask == nullptr || maskFits());
      if (plainJpeg) {
        try {
          int width = 0;
          int height = 0;
          const std::vector<std::uint8_t> data = JpegData(image);
          // Decoded opaque straight into the drawing format; a soft mask then sets the alpha of straight colours.
          if (!data.empty())
            bitmap = DecodeJpegFitted(data, outWidth, outHeight, width, height,
                                      softMask != nullptr ? PixelFormat::Argb32 : PixelFormat::PArgb32);
          // A JPEG whose size disagrees with the image's would land scaled; the sample path draws it instead.
          if (width != image.GetWidth() || height != image.GetHeight()) bitmap = Bitmap();
          if (!bitmap.IsEmpty() && softMask != nullptr)
            ApplyMask(bitmap, softMask, [](std::uint8_t gray) { return gray; });
        } catch (const std::exception&) {
          // Data the codec rejects goes through the stream's own decoder below.
          bitmap = Bitmap();
        }
        if (bitmap.IsEmpty()) ResetData(image);
      }
      // A recording for a writer keeps a one-bit scan at one bit a pixel: the writer stores it so.
      if (bitmap.IsEmpty() && !(FRecordJpegData && ImageToOneBit(image, bitmap, decodeSize)))
        ImageToBitmap(image, bitmap, decodeSize, true);
    } catch (const std::exception&) {
      // An image that cannot be decoded is left out; the rest of the page still draws.
      bitmap = Bitmap();
    }
    if (bitmap.IsEmpty()) return;
    picture = std::make_shared<const Bitmap>(bitmap.GetFormat() == PixelFormat::PArgb32 ||
                                                     bitmap.GetFormat() == PixelFormat::Indexed1
                                                 ? std::move(bitmap)
                                                 : std::move(bitmap).ConvertTo(PixelFormat::PArgb32));
    if (cached) FPageImages.insert_or_assign(key, picture);
  }
  // The unit square, first row at the top; points are recorded as (x, -y).
  const TPointF dest[3] = {{0, -1}, {1, -1}, {0, 0}};
  const TRectF src{0, 0, static_cast<double>(picture->GetWidth()), static_cast<double>(picture->GetHeight())};
  // Enlarged images show their pixels as squares; smoothing is for images drawn smaller than they are.
  const bool enlarged = std::hypot(m.M11(), m.M12()) > picture->GetWidth() &&
                        std::hypot(m.M21(), m.M22()) > picture->GetHeight();
  const InterpolationMode interpolation = FGraphics->GetInterpolationMode();
  if (enlarged) FGraphics->SetInterpolationMode(InterpolationMode::NearestNeighbor);
  FGraphics->DrawImage(picture, dest, src, std::clamp(FFillOpacity / 255, 0.0, 1.0));
  RecordingGrew();
  if (enlarged) FGraphics->SetInterpolationMode(interpolation);
}

void TkwPDImageDevice::DrawFormXObject(TkwPDState& state, TkwPDForm& form) {
  if (FGraphics == nullptr) return;
  const GraphicsState token = FGraphics->Save();
  // The form's q and Q pair up among themselves: an unbalanced Q inside cannot restore the caller's states.
  std::vector<GraphicsState> outer;
  outer.swap(FStateStack);
  struct TRestore {
    TkwPDImageDevice& Device;
    TkwPDState& State;
    std::vector<GraphicsState>& Outer;
    GraphicsState Token;
    Matrix FormSpace;
    bool InForm;
    ~TRestore() {
      Device.FFormSpace = FormSpace;
      Device.FInForm = InForm;
      if (Device.FGraphics == nullptr) return;
      Device.FGraphics->Restore(Token);
      Device.FStateStack.swap(Outer);
      const Matrix& m = Device.FGraphics->GetTransform();
      if (Device.FCurrentMatrix != nullptr)
        Device.FCurrentMatrix->SetValues(m.M11(), m.M12(), m.M21(), m.M22(), m.Dx(), m.Dy());
      try {
        Device.UpdateAll(State);
      } catch (const std::exception&) {
        // Pen and brush keep what the form left; nothing better is at hand while unwinding.
      }
    }
  } const restore{*this, state, outer, token, FFormSpace, FInForm};

  std::shared_ptr<TkwPDState> inner = state.CopyWithoutSaves();
  // The outermost isolated group's mode holds for groups inside it.
  if (!inner->GetIsolatedGroupMode() && form.IsIsolatedGroup()) inner->SetIsolatedGroupMode(inner->GetBlendMode());
  if (const TkwPDMatrix* matrix = form.GetMatrix()) {
    inner->ConcatCTM(*matrix);
    UpdateCTM(*inner, *matrix);
  }
  FFormSpace = FGraphics->GetTransform();
  FInForm = true;
  if (const TkwPDRect* box = form.GetBBox()) {
    const double left = std::min(box->GetLeft(), box->GetRight());
    const double right = std::max(box->GetLeft(), box->GetRight());
    const double bottom = std::min(box->GetTop(), box->GetBottom());
    const double top = std::max(box->GetTop(), box->GetBottom());
    FGraphics->SetClip(TRectF{left, -top, right, -bottom}, CombineMode::Intersect);
  }
  // A form without resources of its own uses those it was found in.
  TkwPDResource* resources = form.GetResources();
  if (resources == nullptr) resources = dynamic_cast<TkwPDResource*>(form.GetParentElement());
  TkwPDContentStream content(form.GetParentDoc(), &form, form.GetBaseObject());
  content.SetIsNestedCall(true);
  content.DispalyObject(*this, std::move(inner), resources);
}

}  // namespace kw
