#pragma once

// The device that metafile players and recorded graphics draw on.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "Bitmap.h"
#include "Brush.h"
#include "Fonts.h"
#include "Geometry.h"
#include "GraphicsTarget.h"
#include "Matrix.h"
#include "Path.h"
#include "Pen.h"

namespace kw {

class Graphics;
struct JpegPicture;

// A run of text offered to a device that keeps text as text. Glyph space is in pixels of a face of the font's
// height, y down; Placement maps it into the current transform's space. Origin is where the baseline of the
// first character starts; the characters follow along x by their advances, one per UTF-16 unit. The font's
// colour is unused: Color is the text's. Outline holds the glyphs (and decorations) as a device that declines
// gets them, in the current transform's space; where it is not given, OutlineBounds answers the bounds that
// outline would have under a matrix (as Path::GetBounds), without building it, and OutlineBox (when given)
// a box sure to hold those bounds, cheaper to find, or false when it finds none.
struct DeviceText {
  std::u16string_view Text;
  Font TextFont;
  TPointF Origin;
  std::span<const double> Advances;
  Argb Color = 0;
  Matrix Placement;
  const Path* Outline = nullptr;
  std::function<TRectF(const Matrix&)> OutlineBounds;
  std::function<bool(const Matrix&, TRectF&)> OutlineBox;
  // Per character, its glyph's own width along x without the spacing set after it (0 where not known);
  // empty when none is known.
  std::span<const double> Widths;
};

// Receives resolved drawing: paths, pens and brushes in a space that the current transform maps to the
// output. A raster device draws them; a recording device writes them out. Clips never nest: each SetClip
// replaces the previous one.
class DrawingDevice {
 public:
  virtual ~DrawingDevice() = default;
  virtual void SetTransform(const Matrix& m) = 0;
  // The intersection of the paths (in the current transform's space) becomes the clip; none removes it.
  virtual void SetClip(std::span<const Path> paths) = 0;
  virtual void FillPath(const Brush& brush, const Path& path) = 0;
  // Fills the outlines of text glyphs; a raster device smooths their edges whatever its smoothing mode,
  // as text on a screen is smoothed.
  virtual void FillGlyphs(const Brush& brush, const Path& path) { FillPath(brush, path); }
  virtual void DrawPath(const Pen& pen, const Path& path) = 0;
  // dest: where src's upper-left, upper-right and lower-left corners land; alpha scales the opacity.
  virtual void DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) = 0;
  // The same for a picture kept as JPEG data (src in its pixels): a device that keeps such data as it is
  // takes it and answers true; the others answer false, and the caller draws the decoded pixels.
  virtual bool DrawJpeg(const JpegPicture& picture, const TPointF (&dest)[3], const TRectF& src, double alpha) {
    return false;
  }
  // A glyph: its outline placed into the current transform's space by place, as GraphicsTarget::FillGlyph;
  // a device that keeps no glyphs fills the placed outline.
  virtual void FillGlyph(const Brush& brush, const Path& outline, const Matrix& place);
  // Combines dest with the stretched source area and the pattern by a ternary raster operation. Answers
  // false when the device cannot, and the caller then draws the nearest plain equivalent.
  virtual bool RasterOperation(const TRectF& dest, const Bitmap* source, const TRectF& src, std::uint32_t rop,
                               const Brush* pattern) {
    return false;
  }
  // How edges and images are sampled from here on; a device without such choices ignores them.
  virtual void SetRenderingModes(SmoothingMode smoothing, InterpolationMode interpolation,
                                 PixelOffsetMode pixelOffset) {}
  // Draws the text as text, answering true; a device that cannot answers false and the caller fills the
  // outline instead.
  virtual bool DrawText(const DeviceText& text) { return false; }
  // What the device itself applies after the transform set on it, on the way to its pixels (a fitting or
  // shifting device between, a transform the target had before); the identity when it applies none.
  virtual Matrix GetPlacement() const { return Matrix(); }
};

// A DrawingDevice over a Graphics. Transforms given to it apply before the Graphics' own transform at
// construction, and clips intersect with the clip the Graphics had then; both come back on destruction.
// Raster operations need the Graphics' target bitmap and an axis-aligned transform; they ignore the clip.
// Rendering modes set through it hold until the device goes.
// The Graphics (and target) must outlive the device.
class GraphicsDevice : public DrawingDevice {
 public:
  explicit GraphicsDevice(Graphics& graphics, Bitmap* target = nullptr);
  ~GraphicsDevice() override;
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  void SetTransform(const Matrix& m) override;
  void SetClip(std::span<const Path> paths) override;
  void FillPath(const Brush& brush, const Path& path) override;
  void FillGlyphs(const Brush& brush, const Path& path) override;
  void DrawPath(const Pen& pen, const Path& path) override;
  void DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) override;
  void FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) override;
  bool RasterOperation(const TRectF& dest, const Bitmap* source, const TRectF& src, std::uint32_t rop,
                       const Brush* pattern) override;
  void SetRenderingModes(SmoothingMode smoothing, InterpolationMode interpolation,
                         PixelOffsetMode pixelOffset) override;
  Matrix GetPlacement() const override { return FInitial; }

 private:
  void ApplyRenderingModes();

  Graphics& FGraphics;
  Bitmap* FTarget;
  Matrix FInitial;
  Matrix FCurrent;
  std::uint32_t FBase;  // the state saved at construction, restored before each clip
  bool FHasModes = false;
  SmoothingMode FSmoothing = SmoothingMode::Default;
  InterpolationMode FInterpolation = InterpolationMode::Default;
  PixelOffsetMode FPixelOffset = PixelOffsetMode::Default;
};

// Places the caller's transforms before a fixed one, so content drawn in its own space lands moved, turned or
// fitted on the inner device. Everything else passes through. The inner device must outlive it.
class TransformedDevice : public DrawingDevice {
 public:
  TransformedDevice(DrawingDevice& inner, const Matrix& fixed);
  void SetTransform(const Matrix& m) override;
  void SetClip(std::span<const Path> paths) override { FInner.SetClip(paths); }
  void FillPath(const Brush& brush, const Path& path) override { FInner.FillPath(brush, path); }
  void FillGlyphs(const Brush& brush, const Path& path) override { FInner.FillGlyphs(brush, path); }
  void DrawPath(const Pen& pen, const Path& path) override { FInner.DrawPath(pen, path); }
  void DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) override {
    FInner.DrawImage(image, dest, src, alpha);
  }
  bool DrawJpeg(const JpegPicture& picture, const TPointF (&dest)[3], const TRectF& src, double alpha) override {
    return FInner.DrawJpeg(picture, dest, src, alpha);
  }
  void FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) override {
    FInner.FillGlyph(brush, outline, place);
  }
  bool RasterOperation(const TRectF& dest, const Bitmap* source, const TRectF& src, std::uint32_t rop,
                       const Brush* pattern) override {
    return FInner.RasterOperation(dest, source, src, rop, pattern);
  }
  void SetRenderingModes(SmoothingMode smoothing, InterpolationMode interpolation,
                         PixelOffsetMode pixelOffset) override {
    FInner.SetRenderingModes(smoothing, interpolation, pixelOffset);
  }
  bool DrawText(const DeviceText& text) override { return FInner.DrawText(text); }
  Matrix GetPlacement() const override { return FFixed * FInner.GetPlacement(); }

 private:
  DrawingDevice& FInner;
  Matrix FFixed;
};

}  // namespace kw
