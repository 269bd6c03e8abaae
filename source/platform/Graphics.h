#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GraphicsTarget.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kw {

// Draws into a PArgb32 bitmap, which must outlive it and keep its size. World coordinates go through the
// world transform to device pixels; clips are kept in device space once set. Save/Restore bring back the
// transform, the clip and the three settings. Not thread-safe. Raises EPixelFormatError for a target of
// another format and EGraphicsError when the back end fails.
class Graphics : public GraphicsTarget {
 public:
  explicit Graphics(Bitmap& target);
  ~Graphics() override;
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  using GraphicsTarget::DrawImage;
  using GraphicsTarget::SetClip;

  const Matrix& GetTransform() const noexcept override { return FTransform; }
  void SetTransform(const Matrix& m) override;

  [[nodiscard]] GraphicsState Save() override;
  void Restore(GraphicsState token) override;

  void SetClip(const Path& path, CombineMode mode = CombineMode::Replace) override;
  void ResetClip() override;

  SmoothingMode GetSmoothingMode() const noexcept override { return FSettings.Smoothing; }
  void SetSmoothingMode(SmoothingMode value) override;
  InterpolationMode GetInterpolationMode() const noexcept override { return FSettings.Interpolation; }
  void SetInterpolationMode(InterpolationMode value) noexcept override { FSettings.Interpolation = value; }
  PixelOffsetMode GetPixelOffsetMode() const noexcept override { return FSettings.PixelOffset; }
  void SetPixelOffsetMode(PixelOffsetMode value) override;

  void Clear(Argb color) override;
  void FillPath(const Brush& brush, const Path& path) override;
  void DrawPath(const Pen& pen, const Path& path) override;
  void DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha = 1) override;
  // An upright glyph of a solid colour, of at most kMaxGlyphEm pixels to the em and kMaxGlyphPixels a side,
  // is drawn from its coverage, made once per outline, scale and position (to a quarter pixel across, a
  // whole pixel down) and kept while this Graphics lives (up to kMaxGlyphCacheBytes); other glyphs, larger
  // text among them, are filled as paths where their outlines put them. Glyphs drawn one after another in one
  // colour are blended together, as one fill of their outlines would be, by the next other call on this
  // Graphics, by Flush or when it goes.
  void FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) override;
  // The same, with the outline's OutlineHash known to the caller (a replay reuses one outline many times).
  void FillGlyph(const Brush& brush, const Path& outline, const Matrix& place, std::size_t outlineHash);
  // The key of an outline's content in the glyph cache.
  static std::size_t OutlineHash(const Path& outline) noexcept;
  // Draws what glyphs are still gathered.
  void Flush() noexcept { FlushGlyphs(); }
  static constexpr int kMaxGlyphEm = 24;
  static constexpr int kMaxGlyphPixels = 256;
  static constexpr std::size_t kMaxGlyphCacheBytes = std::size_t{16} << 20;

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
    bool Unclipped;
  };

  struct CairoDeleter {
    void operator()(cairo_t* c) const noexcept;
    void operator()(cairo_surface_t* s) const noexcept;
  };

  // The world transform with the pixel offset, as the back end applies it.
  Matrix DeviceTransform() const noexcept;
  void ApplyTransform();
  // Answers false, leaving no path, when a point is not finite. squareDots stretches figures of one point to
  // a sliver, because the back end gives such figures round caps but no square ones.
  bool AppendPath(const Path& path, bool squareDots = false);
  bool SetSource(const Brush& brush);
  // solid: ignore the pen's dashes.
  void Stroke(const Pen& pen, bool solid);
  void DrawImageMapped(const Bitmap& image, const Matrix& map, const TRectF& src, double alpha);
  // The clip as whole device pixels into FClipBox when it is one such rectangle (or none); false otherwise.
  bool ClipIsPixelBox();
  void FlushGlyphs() noexcept;
  void Check();

  struct GlyphCache;
  struct GlyphCacheDeleter {
    void operator()(GlyphCache* c) const noexcept;
  };

  std::unique_ptr<cairo_surface_t, CairoDeleter> FSurface;
  std::unique_ptr<cairo_t, CairoDeleter> FCairo;
  // A singular world transform maps everything to nothing; drawing is skipped while it holds.
  bool FDegenerate = false;
  Matrix FTransform;
  Settings FSettings;
  std::vector<SavedState> FSaved;  // parallel to the back end's save stack
  GraphicsState FNextToken = 1;
  std::unique_ptr<GlyphCache, GlyphCacheDeleter> FGlyphs;
  // Whether no clip is set, and what ClipIsPixelBox found since the clip last changed (-1: not asked yet).
  bool FUnclipped = true;
  int FClipIsBox = -1;
  TRect FClipBox;
};

}  // namespace kw
