#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Bitmap.h"
#include "Brush.h"
#include "Geometry.h"
#include "Matrix.h"
#include "Path.h"
#include "Pen.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kw {

enum class CombineMode : std::uint8_t { Replace, Intersect };
// None, HighSpeed and Default draw aliased edges; AntiAlias and HighQuality smooth them.
enum class SmoothingMode : std::uint8_t { Default, HighSpeed, HighQuality, None, AntiAlias };
enum class InterpolationMode : std::uint8_t {
  Default, Low, High, Bilinear, Bicubic, NearestNeighbor, HighQualityBilinear, HighQualityBicubic
};
// None, Default and HighSpeed put pixel centres on integer coordinates; Half and HighQuality put them at .5.
enum class PixelOffsetMode : std::uint8_t { Default, HighSpeed, HighQuality, None, Half };

// Token of a saved graphics state; 0 is never handed out.
using GraphicsState = std::uint32_t;

// Draws into a PArgb32 bitmap, which must outlive it and keep its size. World coordinates go through the
// world transform to device pixels; clips are kept in device space once set. Save/Restore bring back the
// transform, the clip and the three settings. Not thread-safe. Raises EPixelFormatError for a target of
// another format and EGraphicsError when the back end fails.
class Graphics {
 public:
  explicit Graphics(Bitmap& target);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  const Matrix& GetTransform() const noexcept { return FTransform; }
  void SetTransform(const Matrix& m);
  void ResetTransform() { SetTransform(Matrix()); }
  void MultiplyTransform(const Matrix& m, MatrixOrder order = MatrixOrder::Prepend);
  void TranslateTransform(double dx, double dy, MatrixOrder order = MatrixOrder::Prepend);
  void ScaleTransform(double sx, double sy, MatrixOrder order = MatrixOrder::Prepend);
  void RotateTransform(double angle, MatrixOrder order = MatrixOrder::Prepend);

  [[nodiscard]] GraphicsState Save();
  // Restoring a token also drops every state saved after it; an unknown or dropped token does nothing.
  void Restore(GraphicsState token);

  void SetClip(const Path& path, CombineMode mode = CombineMode::Replace);
  void SetClip(const TRectF& rect, CombineMode mode = CombineMode::Replace);
  void ResetClip();

  SmoothingMode GetSmoothingMode() const noexcept { return FSettings.Smoothing; }
  void SetSmoothingMode(SmoothingMode value);
  InterpolationMode GetInterpolationMode() const noexcept { return FSettings.Interpolation; }
  void SetInterpolationMode(InterpolationMode value) noexcept { FSettings.Interpolation = value; }
  PixelOffsetMode GetPixelOffsetMode() const noexcept { return FSettings.PixelOffset; }
  void SetPixelOffsetMode(PixelOffsetMode value);

  // Fills inside the clip with the colour, replacing what is there (no blending).
  void Clear(Argb color);
  void FillPath(const Brush& brush, const Path& path);
  void DrawPath(const Pen& pen, const Path& path);
  void FillRectangle(const Brush& brush, const TRectF& rect);
  void DrawRectangle(const Pen& pen, const TRectF& rect);
  // Maps src (in bitmap pixels) onto dest; alpha scales the image's opacity (0..1).
  void DrawImage(const Bitmap& image, const TRectF& dest, const TRectF& src, double alpha = 1);
  // dest: where src's upper-left, upper-right and lower-left corners land.
  void DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha = 1);

 private:
  struct Settings {
    SmoothingMode Smoothing = SmoothingMode::Default;
    InterpolationMode Interpolation = InterpolationMode::Default;
    PixelOffsetMode PixelOffset = PixelOffsetMode::Default;
  };
  struct SavedState {
    GraphicsState Token;
    Matrix Transform;
    Settings State;
  };

  struct CairoDeleter {
    void operator()(cairo_t* c) const noexcept;
    void operator()(cairo_surface_t* s) const noexcept;
  };

  void ApplyTransform();
  // Answers false, leaving no path, when a point is not finite. squareDots stretches figures of one point to
  // a sliver, because the back end gives such figures round caps but no square ones.
  bool AppendPath(const Path& path, bool squareDots = false);
  bool SetSource(const Brush& brush);
  void Stroke(const Pen& pen);
  void DrawImageMapped(const Bitmap& image, const Matrix& map, const TRectF& src, double alpha);
  void Check();

  std::unique_ptr<cairo_surface_t, CairoDeleter> FSurface;
  std::unique_ptr<cairo_t, CairoDeleter> FCairo;
  // A singular world transform maps everything to nothing; drawing is skipped while it holds.
  bool FDegenerate = false;
  Matrix FTransform;
  Settings FSettings;
  std::vector<SavedState> FSaved;  // parallel to the back end's save stack
  GraphicsState FNextToken = 1;
};

}  // namespace kw
