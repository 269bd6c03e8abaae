#pragma once

#include <cstdint>
#include <string_view>

#include "Bitmap.h"
#include "Brush.h"
#include "Geometry.h"
#include "Matrix.h"
#include "Path.h"
#include "Pen.h"

namespace kw {

enum class CombineMode : std::uint8_t { Replace, Intersect };
// None, HighSpeed and Default draw aliased edges; AntiAlias and HighQuality smooth them.
enum class SmoothingMode : std::uint8_t { Default, HighSpeed, HighQuality, None, AntiAlias };
enum class InterpolationMode : std::uint8_t {
  Default, Low, High, Bilinear, Bicubic, NearestNeighbor, HighQualityBilinear, HighQualityBicubic
};
// None, Default and HighSpeed put pixel centres on integer coordinates; Half and HighQuality put them at .5.
enum class PixelOffsetMode : std::uint8_t { Default, HighSpeed, HighQuality, None, Half };

// What a glyph stands for, so that a target that keeps text may keep it as text: the characters it shows
// (UTF-16, possibly none), the name of its font, the em of its outline's space and its advance in that
// space along x; then what the font tells of its face beside the name: bold, italic, and a LOGFONT
// pitch-and-family byte (FIXED_PITCH | FF_ROMAN and so on; 0 when it tells nothing).
struct GlyphText {
  std::u16string_view Text;
  std::u16string_view FontName;
  double EmSize = 1000;
  double Advance = 0;
  bool Bold = false;
  bool Italic = false;
  std::uint8_t PitchAndFamily = 0;
  // Written top to bottom: the outline's origin is where the glyph hangs from, and Advance runs down the
  // outline's y.
  bool Vertical = false;
  // The glyph's own width in the outline's space, without the spacing set after it (Advance less character
  // and word spacing and moves); 0 when not known.
  double Width = 0;
};

// Token of a saved graphics state; 0 is never handed out.
using GraphicsState = std::uint32_t;

// The drawing calls that a Graphics answers, so that code can draw either into pixels (Graphics) or into a
// display list (GraphicsRecorder) without knowing which. World coordinates go through the world transform;
// a clip, once set, stays where the transform of that moment put it. Save/Restore bring back the
// transform, the clip and the three settings. The shorthand calls at the end are expressed through the
// others and behave alike on every implementation.
class GraphicsTarget {
 public:
  virtual ~GraphicsTarget() = default;

  virtual const Matrix& GetTransform() const noexcept = 0;
  virtual void SetTransform(const Matrix& m) = 0;

  [[nodiscard]] virtual GraphicsState Save() = 0;
  // Restoring a token also drops every state saved after it; an unknown or dropped token does nothing.
  virtual void Restore(GraphicsState token) = 0;

  virtual void SetClip(const Path& path, CombineMode mode = CombineMode::Replace) = 0;
  virtual void ResetClip() = 0;

  virtual SmoothingMode GetSmoothingMode() const noexcept = 0;
  virtual void SetSmoothingMode(SmoothingMode value) = 0;
  virtual InterpolationMode GetInterpolationMode() const noexcept = 0;
  virtual void SetInterpolationMode(InterpolationMode value) = 0;
  virtual PixelOffsetMode GetPixelOffsetMode() const noexcept = 0;
  virtual void SetPixelOffsetMode(PixelOffsetMode value) = 0;

  // Fills inside the clip with the colour, replacing what is there (no blending).
  virtual void Clear(Argb color) = 0;
  virtual void FillPath(const Brush& brush, const Path& path) = 0;
  virtual void DrawPath(const Pen& pen, const Path& path) = 0;
  // Maps src (in bitmap pixels) so that its upper-left, upper-right and lower-left corners land on dest;
  // alpha scales the image's opacity (0..1).
  virtual void DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha = 1) = 0;
  // Fills a glyph: outline in its own space (a thousand units to the em, y down), placed into world space
  // by place. Draws what FillPath of the
  // placed outline draws; a target may keep the pixels of a glyph it has drawn to draw it again at the same
  // size, so its edges may lie a fraction of a pixel from where the outline puts them.
  virtual void FillGlyph(const Brush& brush, const Path& outline, const Matrix& place);
  // The same glyph with the text it shows; targets that keep no text fill it as FillGlyph does.
  virtual void FillGlyphText(const Brush& brush, const Path& outline, const Matrix& place, const GlyphText& text) {
    FillGlyph(brush, outline, place);
  }

  void ResetTransform() { SetTransform(Matrix()); }
  void MultiplyTransform(const Matrix& m, MatrixOrder order = MatrixOrder::Prepend);
  void TranslateTransform(double dx, double dy, MatrixOrder order = MatrixOrder::Prepend);
  void ScaleTransform(double sx, double sy, MatrixOrder order = MatrixOrder::Prepend);
  void RotateTransform(double angle, MatrixOrder order = MatrixOrder::Prepend);
  void SetClip(const TRectF& rect, CombineMode mode = CombineMode::Replace);
  void FillRectangle(const Brush& brush, const TRectF& rect);
  void DrawRectangle(const Pen& pen, const TRectF& rect);
  void DrawImage(const Bitmap& image, const TRectF& dest, const TRectF& src, double alpha = 1);
};

}  // namespace kw
