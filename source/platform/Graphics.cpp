#include "Graphics.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "GraphicsExceptions.h"

namespace kw {
namespace {

void SetColor(cairo_t* cr, Argb c) {
  cairo_set_source_rgba(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0, AlphaOf(c) / 255.0);
}

cairo_matrix_t ToCairo(const Matrix& m) {
  cairo_matrix_t out;
  cairo_matrix_init(&out, m.M11(), m.M12(), m.M21(), m.M22(), m.Dx(), m.Dy());
  return out;
}

bool CentresOnIntegers(PixelOffsetMode mode) {
  return mode != PixelOffsetMode::Half && mode != PixelOffsetMode::HighQuality;
}

cairo_filter_t FilterFor(InterpolationMode mode) {
  switch (mode) {
    case InterpolationMode::NearestNeighbor: return CAIRO_FILTER_NEAREST;
    case InterpolationMode::Default:
    case InterpolationMode::Low:
    case InterpolationMode::Bilinear: return CAIRO_FILTER_BILINEAR;
    default: return CAIRO_FILTER_GOOD;
  }
}

// A surface over a PArgb32 bitmap's pixels; the bitmap must outlive it.
cairo_surface_t* WrapBitmap(const Bitmap& b) {
  return cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(b.GetBits()), CAIRO_FORMAT_ARGB32,
                                             b.GetWidth(), b.GetHeight(), b.GetStride());
}

bool Finite(TPointF p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// The back end's largest image side.
constexpr int kMaxSurfaceSide = 32767;

// Whether the back end can sample an image or pattern mapped onto the device by toDevice. Its sampler holds
// the inverse in 16.16 fixed point, so a source pixel thinner than about 1/32768 device pixel in some
// direction puts the context into a permanent error state instead of drawing.
bool Samplable(const Matrix& toDevice) {
  Matrix inverse = toDevice;
  if (!inverse.Invert()) return false;
  constexpr double kLinear = 32000, kOffset = 1 << 30;
  return std::abs(inverse.M11()) <= kLinear && std::abs(inverse.M12()) <= kLinear &&
         std::abs(inverse.M21()) <= kLinear && std::abs(inverse.M22()) <= kLinear &&
         std::abs(inverse.Dx()) <= kOffset && std::abs(inverse.Dy()) <= kOffset;
}

// The length of a path's control polygon, an upper bound of its stroked length, after m.
double PolygonLength(const Path& path, const Matrix& m) {
  const auto points = path.GetPoints();
  const auto types = path.GetTypes();
  double length = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if ((types[i] & PathPointType::TypeMask) == PathPointType::Start) continue;
    const TPointF d = m.TransformVector({points[i].X - points[i - 1].X, points[i].Y - points[i - 1].Y});
    length += std::hypot(d.X, d.Y);
  }
  return length;
}

// The back end lays dashes out one by one, so a fine pattern along a long path would stall it; past this
// many a stroke is drawn solid, which is how so dense a pattern looks anyway.
constexpr double kMaxDashes = 100000;

// The mean colour of premultiplied pixels, which is what a pattern far finer than a pixel looks like.
Argb MeanColor(const Bitmap& b) {
  double sum[4] = {};
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) {
      const Argb c = b.GetPixel(x, y);
      const double a = AlphaOf(c) / 255.0;
      sum[0] += AlphaOf(c), sum[1] += RedOf(c) * a, sum[2] += GreenOf(c) * a, sum[3] += BlueOf(c) * a;
    }
  const double n = double(b.GetWidth()) * b.GetHeight();
  if (sum[0] == 0) return 0;
  const auto channel = [&](double v) { return std::uint8_t(std::clamp(std::nearbyint(v * 255 / sum[0]), 0.0, 255.0)); };
  return MakeArgb(std::uint8_t(std::nearbyint(sum[0] / n)), channel(sum[1]), channel(sum[2]), channel(sum[3]));
}

}  // namespace

void Graphics::CairoDeleter::operator()(cairo_t* c) const noexcept { cairo_destroy(c); }
void Graphics::CairoDeleter::operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }

Graphics::Graphics(Bitmap& target) {
  if (target.GetFormat() != PixelFormat::PArgb32) throw EPixelFormatError();
  FSurface.reset(WrapBitmap(target));
  FCairo.reset(cairo_create(FSurface.get()));
  Check();
  SetSmoothingMode(SmoothingMode::Default);
  ApplyTransform();
}

Graphics::~Graphics() {
  FlushGlyphs();
  if (FSurface) cairo_surface_flush(FSurface.get());
}

void Graphics::Check() {
  if (cairo_status(FCairo.get()) != CAIRO_STATUS_SUCCESS) throw EGraphicsError();
}

Matrix Graphics::DeviceTransform() const noexcept {
  Matrix device = FTransform;
  if (CentresOnIntegers(FSettings.PixelOffset)) device.Translate(0.5, 0.5, MatrixOrder::Append);
  return device;
}

void Graphics::ApplyTransform() {
  const Matrix device = DeviceTransform();
  // A transform that is singular, or so nearly so that a pixel spans more than 1e12 world units, maps
  // everything to nothing visible; the back end would enter a permanent error state on it.
  Matrix inverse = device;
  FDegenerate = !inverse.Invert() || !(std::abs(inverse.M11()) <= 1e12 && std::abs(inverse.M12()) <= 1e12 &&
                                       std::abs(inverse.M21()) <= 1e12 && std::abs(inverse.M22()) <= 1e12);
  if (FDegenerate) return;
  const cairo_matrix_t m = ToCairo(device);
  cairo_set_matrix(FCairo.get(), &m);
}

void Graphics::SetTransform(const Matrix& m) {
  FTransform = m;
  ApplyTransform();
}

void Graphics::SetSmoothingMode(SmoothingMode value) {
  FSettings.Smoothing = value;
  const bool smooth = value == SmoothingMode::AntiAlias || value == SmoothingMode::HighQuality;
  cairo_set_antialias(FCairo.get(), smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

void Graphics::SetPixelOffsetMode(PixelOffsetMode value) {
  FSettings.PixelOffset = value;
  ApplyTransform();
}

GraphicsState Graphics::Save() {
  cairo_save(FCairo.get());
  const GraphicsState token = FNextToken++;
  if (FNextToken == 0) FNextToken = 1;
  FSaved.push_back({token, FTransform, FSettings, FUnclipped});
  return token;
}

void Graphics::Restore(GraphicsState token) {
  FlushGlyphs();
  const auto it = std::find_if(FSaved.begin(), FSaved.end(), [token](const SavedState& s) { return s.Token == token; });
  if (it == FSaved.end()) return;
  for (auto n = FSaved.end() - it; n > 0; --n) cairo_restore(FCairo.get());
  FTransform = it->Transform;
  FSettings = it->State;
  FUnclipped = it->Unclipped;
  FClipIsBox = -1;
  FSaved.erase(it, FSaved.end());
  SetSmoothingMode(FSettings.Smoothing);
  ApplyTransform();
}

namespace {

// Puts path into cr as its current path; false, leaving no path, when a point is not finite.
bool AppendPathTo(cairo_t* cr, const Path& path, bool squareDots) {
  cairo_new_path(cr);
  const auto pts = path.GetPoints();
  const auto types = path.GetTypes();
  for (const TPointF& p : pts)
    if (!Finite(p)) return false;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const std::uint8_t kind = types[i] & PathPointType::TypeMask;
    std::uint8_t last = types[i];
    if (kind == PathPointType::Start) {
      cairo_move_to(cr, pts[i].X, pts[i].Y);
      if (squareDots) {
        std::size_t j = i + 1;
        while (j < pts.size() && (types[j] & PathPointType::TypeMask) != PathPointType::Start && pts[j] == pts[i]) ++j;
        const bool dot = j > i + 1 && (j == pts.size() || (types[j] & PathPointType::TypeMask) == PathPointType::Start);
        if (dot) {
          double dx = 1.0 / 64, dy = 0;  // device pixels: well above the back end's fixed-point step
          cairo_device_to_user_distance(cr, &dx, &dy);
          cairo_line_to(cr, pts[i].X + dx, pts[i].Y + dy);
          i = j - 1;
          if (types[i] & PathPointType::CloseSubpath) cairo_close_path(cr);
          continue;
        }
      }
    } else if (kind == PathPointType::Bezier && i + 2 < pts.size()) {
      cairo_curve_to(cr, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
      i += 2;
      last = types[i];
    } else {
      cairo_line_to(cr, pts[i].X, pts[i].Y);
    }
    if (last & PathPointType::CloseSubpath) cairo_close_path(cr);
  }
  return true;
}

}  // namespace

bool Graphics::AppendPath(const Path& path, bool squareDots) {
  return AppendPathTo(FCairo.get(), path, squareDots);
}

bool Graphics::SetSource(const Brush& brush) {
  cairo_t* cr = FCairo.get();
  switch (brush.GetKind()) {
    case BrushKind::Solid:
      SetColor(cr, brush.GetColor());
      return true;
    case BrushKind::Hatch: {
      cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
      unsigned char* bits = cairo_image_surface_get_data(cell);
      if (!bits) {
        cairo_surface_destroy(cell);
        throw EGraphicsError();
      }
      const int stride = cairo_image_surface_get_stride(cell);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const Argb c = Premultiply(Brush::HatchBit(brush.GetHatchStyle(), x, y) ? brush.GetColor() : brush.GetBackColor());
          std::memcpy(bits + y * stride + x * 4, &c, 4);
        }
      cairo_surface_mark_dirty(cell);
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(cell);
      cairo_surface_destroy(cell);
      cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
      // Pattern space is device space, so cells stay aligned and unscaled whatever the transform.
      cairo_matrix_t ctm;
      cairo_get_matrix(cr, &ctm);
      cairo_pattern_set_matrix(pattern, &ctm);
      cairo_set_source(cr, pattern);
      cairo_pattern_destroy(pattern);
      return true;
    }
    case BrushKind::Pattern: {
      Matrix inverse = brush.GetTransform();
      if (!inverse.Invert()) return false;
      if (!Samplable(brush.GetTransform() * DeviceTransform())) {
        SetColor(cr, MeanColor(*brush.GetPattern()));
        return true;
      }
      // Wraps the brush's pixels without a copy; SourceReset drops the source before the brush can go.
      std::unique_ptr<cairo_surface_t, CairoDeleter> surface(WrapBitmap(*brush.GetPattern()));
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        SetColor(cr, MeanColor(*brush.GetPattern()));
        return true;
      }
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.get());
      cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(pattern, FilterFor(FSettings.Interpolation));
      const cairo_matrix_t m = ToCairo(inverse);
      cairo_pattern_set_matrix(pattern, &m);
      cairo_set_source(cr, pattern);
      cairo_pattern_destroy(pattern);
      return true;
    }
  }
  return false;
}

namespace {

// Puts back a plain source so the context never outlives pixels it was handed by reference.
class SourceReset {
 public:
  explicit SourceReset(cairo_t* cr) noexcept : FCr(cr) {}
  ~SourceReset() { cairo_set_source_rgb(FCr, 0, 0, 0); }
  SourceReset(const SourceReset&) = delete;
  SourceReset& operator=(const SourceReset&) = delete;

 private:
  cairo_t* FCr;
};

}  // namespace

void Graphics::SetClip(const Path& path, CombineMode mode) {
  FlushGlyphs();
  cairo_t* cr = FCairo.get();
  FUnclipped = false;
  FClipIsBox = -1;
  if (mode == CombineMode::Replace) cairo_reset_clip(cr);
  if (FDegenerate || !AppendPath(path)) {
    // Nothing survives a clip to an area of no extent.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_restore(cr);
    cairo_clip(cr);
    return;
  }
  cairo_set_fill_rule(cr, path.GetFillMode() == FillMode::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  Check();
}

void Graphics::ResetClip() {
  FlushGlyphs();
  cairo_reset_clip(FCairo.get());
  FUnclipped = true;
  FClipIsBox = -1;
}

void Graphics::Clear(Argb color) {
  FlushGlyphs();
  cairo_t* cr = FCairo.get();
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetColor(cr, color);
  cairo_paint(cr);
  cairo_restore(cr);
  Check();
}

void Graphics::FillPath(const Brush& brush, const Path& path) {
  FlushGlyphs();
  if (FDegenerate || !AppendPath(path)) return;
  cairo_t* cr = FCairo.get();
  const SourceReset reset(cr);
  if (!SetSource(brush)) return;
  cairo_set_fill_rule(cr, path.GetFillMode() == FillMode::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  Check();
}

void Graphics::Stroke(const Pen& pen, bool solid) {
  cairo_t* cr = FCairo.get();
  SetColor(cr, pen.GetColor());
  static constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
  static constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
  cairo_set_line_join(cr, kJoins[int(pen.GetLineJoin())]);
  cairo_set_miter_limit(cr, pen.GetMiterLimit());
  // One cap style covers both ends and every dash in the back end; the start cap wins.
  cairo_set_line_cap(cr, kCaps[int(pen.GetStartCap())]);
  const bool hairline = pen.GetWidth() == 0;
  const double unit = hairline ? 1.0 : pen.GetWidth();
  std::vector<double> dashes(pen.GetDashPattern().begin(), pen.GetDashPattern().end());
  if (solid) dashes.clear();
  for (double& d : dashes) d *= unit;
  double offset = pen.GetDashOffset() * unit;
  // The back end rejects dashes that overflow; a pattern that long strokes solid anyway.
  if (!std::isfinite(offset) || !std::all_of(dashes.begin(), dashes.end(), [](double d) { return std::isfinite(d); }))
    dashes.clear(), offset = 0;
  cairo_set_dash(cr, dashes.data(), int(dashes.size()), offset);
  cairo_set_line_width(cr, unit);
  if (hairline) {
    // The path is already in device space; stroking under the identity keeps the width at one pixel.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_stroke(cr);
    cairo_restore(cr);
  } else {
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
}

void Graphics::DrawPath(const Pen& pen, const Path& path) {
  FlushGlyphs();
  if (FDegenerate || !AppendPath(path, pen.GetStartCap() == LineCap::Square)) return;
  bool solid = false;
  if (const auto dashes = pen.GetDashPattern(); !dashes.empty()) {
    double period = 0;
    for (double d : dashes) period += d;
    // Dashes are in pixels for a hairline, else in widths of world units.
    const bool hairline = pen.GetWidth() == 0;
    const double length =
        hairline ? PolygonLength(path, DeviceTransform()) : PolygonLength(path, Matrix()) / pen.GetWidth();
    solid = !(length / period <= kMaxDashes);
  }
  Stroke(pen, solid);
  Check();
}

void Graphics::DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) {
  FlushGlyphs();
  const double sw = src.Width();
  const double sh = src.Height();
  if (image.IsEmpty() || FDegenerate || !(sw > 0) || !(sh > 0) || !(alpha > 0)) return;
  const double m11 = (dest[1].X - dest[0].X) / sw;
  const double m12 = (dest[1].Y - dest[0].Y) / sw;
  const double m21 = (dest[2].X - dest[0].X) / sh;
  const double m22 = (dest[2].Y - dest[0].Y) / sh;
  const Matrix map(m11, m12, m21, m22, dest[0].X - m11 * src.Left - m21 * src.Top,
                   dest[0].Y - m12 * src.Left - m22 * src.Top);
  if (!map.IsInvertible() || !std::isfinite(map.Dx()) || !std::isfinite(map.Dy())) return;
  // Too thin a sliver to cover any pixel.
  const Matrix toDevice = map * DeviceTransform();
  if (!Samplable(toDevice)) return;
  if (image.GetWidth() > kMaxSurfaceSide || image.GetHeight() > kMaxSurfaceSide) {
    // Taken down to no more pixels than it covers before the back end sees it, which takes no larger images.
    const TPointF across = toDevice.TransformVector({1, 0});
    const TPointF down = toDevice.TransformVector({0, 1});
    const auto fit = [](int size, double scale) {
      return int(std::clamp(std::ceil(size * std::min(scale, 1.0)), 1.0, double(kMaxSurfaceSide)));
    };
    const int w = fit(image.GetWidth(), std::hypot(across.X, across.Y));
    const int h = fit(image.GetHeight(), std::hypot(down.X, down.Y));
    const double sx = double(w) / image.GetWidth();
    const double sy = double(h) / image.GetHeight();
    const TRectF scaled{src.Left * sx, src.Top * sy, src.Right * sx, src.Bottom * sy};
    DrawImage(image.Stretch(w, h), dest, scaled, alpha);
    return;
  }
  if (image.GetFormat() == PixelFormat::PArgb32) {
    DrawImageMapped(image, map, src, alpha);
  } else {
    const Bitmap converted = image.ConvertTo(PixelFormat::PArgb32);
    DrawImageMapped(converted, map, src, alpha);
  }
}

void Graphics::DrawImageMapped(const Bitmap& image, const Matrix& map, const TRectF& src, double alpha) {
  cairo_t* cr = FCairo.get();
  std::unique_ptr<cairo_surface_t, CairoDeleter> surface(WrapBitmap(image));
  // A surface the back end could not make would put the context into an error state for good.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw EGraphicsError();
  // An integral source rectangle inside the image becomes a sub-surface, so filtering at its edges does not
  // pull in pixels from outside it.
  const TRectF bounds{0, 0, double(image.GetWidth()), double(image.GetHeight())};
  const TRectF clipped{std::max(src.Left, bounds.Left), std::max(src.Top, bounds.Top),
                       std::min(src.Right, bounds.Right), std::min(src.Bottom, bounds.Bottom)};
  if (!(clipped.Width() > 0) || !(clipped.Height() > 0)) return;
  const bool integral = std::floor(clipped.Left) == clipped.Left && std::floor(clipped.Top) == clipped.Top &&
                        std::floor(clipped.Right) == clipped.Right && std::floor(clipped.Bottom) == clipped.Bottom;
  if (integral && clipped != bounds)
    surface.reset(cairo_surface_create_for_rectangle(surface.get(), clipped.Left, clipped.Top, clipped.Width(),
                                                     clipped.Height()));
  const double originX = integral && clipped != bounds ? clipped.Left : 0;
  const double originY = integral && clipped != bounds ? clipped.Top : 0;
  cairo_save(cr);
  const SourceReset reset(cr);
  const cairo_matrix_t m = ToCairo(map);
  cairo_transform(cr, &m);
  cairo_set_source_surface(cr, surface.get(), originX, originY);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, FilterFor(FSettings.Interpolation));
  cairo_new_path(cr);
  cairo_rectangle(cr, clipped.Left, clipped.Top, clipped.Width(), clipped.Height());
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, std::min(alpha, 1.0));
  cairo_restore(cr);
  Check();
}

namespace {

struct GlyphKey {
  std::size_t Outline;  // hash of the outline's points, types and fill rule
  double ScaleX;
  double ScaleY;
  std::uint8_t PhaseX;  // in steps of 1 / kGlyphPhasesX pixel
  std::uint8_t PhaseY;
  bool Smooth;
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const noexcept {
    std::size_t h = k.Outline;
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<double>{}(k.ScaleX));
    mix(std::hash<double>{}(k.ScaleY));
    mix(std::size_t(k.PhaseX) | std::size_t(k.PhaseY) << 8 | std::size_t(k.Smooth) << 16);
    return h;
  }
};

std::string_view BytesOf(std::span<const TPointF> points) {
  return {reinterpret_cast<const char*>(points.data()), points.size_bytes()};
}
std::string_view BytesOf(std::span<const std::uint8_t> types) {
  return {reinterpret_cast<const char*>(types.data()), types.size()};
}

// Glyph origins are kept to this many steps of a pixel across, and to whole pixels down: baselines sit on
// pixel rows, as other rasterisers put them.
constexpr int kGlyphPhasesX = 4;
constexpr int kGlyphPhasesY = 1;

// v as a whole pixel and the nearest of n steps past it.
void SplitPixel(double v, long& whole, std::uint8_t& phase, int n) {
  const double floor = std::floor(v);
  const double steps = std::nearbyint((v - floor) * n);
  whole = long(floor) + (steps == n ? 1 : 0);
  phase = std::uint8_t(steps == n ? 0 : steps);
}

// Renders outline, mapped by local and moved by (-left, -top), as 8-bit exact area coverage into a
// zeroed buffer of width x height bytes, stride apart; false when the rasteriser refuses it.
bool RenderCoverage(FT_Library library, const Path& outline, const Matrix& local, int left, int top, int width,
                    int height, int stride, std::uint8_t* cover) {
  const auto points = outline.GetPoints();
  const auto types = outline.GetTypes();
  if (points.size() > 32767) return false;
  std::vector<FT_Vector> at(points.size());
  std::vector<char> tags(points.size(), FT_CURVE_TAG_ON);
  std::vector<short> ends;
  // 26.6 fixed point with y up from the buffer's bottom edge.
  const double dx = local.Dx() - left;
  const double dy = height - (local.Dy() - top);
  for (std::size_t i = 0; i < points.size(); ++i) {
    at[i] = {FT_Pos(std::lround((points[i].X * local.M11() + dx) * 64)),
             FT_Pos(std::lround((dy - points[i].Y * local.M22()) * 64))};
    const std::uint8_t kind = types[i] & PathPointType::TypeMask;
    if (kind == PathPointType::Start && i > 0) ends.push_back(short(i - 1));
    // A curve's two control points; its end point is on the outline.
    if (kind == PathPointType::Bezier && i + 2 < points.size() &&
        (types[i + 1] & PathPointType::TypeMask) == PathPointType::Bezier) {
      tags[i] = tags[i + 1] = FT_CURVE_TAG_CUBIC;
      for (std::size_t j = i + 1; j <= i + 2; ++j)
        at[j] = {FT_Pos(std::lround((points[j].X * local.M11() + dx) * 64)),
                 FT_Pos(std::lround((dy - points[j].Y * local.M22()) * 64))};
      i += 2;
    }
  }
  ends.push_back(short(points.size() - 1));
  FT_Outline ft{};
  ft.n_contours = short(ends.size());
  ft.n_points = short(points.size());
  ft.points = at.data();
  ft.tags = tags.data();
  ft.contours = ends.data();
  ft.flags = outline.GetFillMode() == FillMode::Alternate ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
  FT_Bitmap target{};
  target.rows = unsigned(height);
  target.width = unsigned(width);
  target.pitch = stride;
  target.buffer = cover;
  target.num_grays = 256;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Raster_Params params{};
  params.target = &target;
  params.flags = FT_RASTER_FLAG_AA;
  return FT_Outline_Render(library, &ft, &params) == 0;
}

// x * a / 255, rounded as the back end rounds.
inline std::uint32_t MulByte(std::uint32_t v, std::uint32_t a) {
  const std::uint32_t t = v * a + 0x80;
  return (t + (t >> 8)) >> 8;
}

}  // namespace

// Outlines seen, by hash, so that outlines of equal hash are told apart; and each glyph's coverage at one
// scale and phase (none: the glyph is filled as a path). Glyphs drawn in a row with one colour gather in
// Run, the sum of their coverage over the target, and are blended together: where two glyphs share a pixel
// their edges add up as in one fill of both outlines.
struct Graphics::GlyphCache {
  struct Outline {
    std::string Points;
    std::string Types;
    FillMode Mode;
    bool Matches(const Path& outline) const noexcept {
      return Mode == outline.GetFillMode() && Points == BytesOf(outline.GetPoints()) &&
             Types == BytesOf(outline.GetTypes());
    }
  };
  struct Entry {
    const Outline* Source = nullptr;
    std::vector<std::uint8_t> Cover;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int Stride = 0;
  };
  struct FreeDeleter {
    void operator()(std::uint8_t* p) const noexcept { std::free(p); }
  };

  GlyphCache() {
    if (FT_Init_FreeType(&Library) != 0) Library = nullptr;
  }
  ~GlyphCache() {
    if (Library != nullptr) FT_Done_FreeType(Library);
  }
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  std::unordered_map<std::size_t, Outline> Outlines;
  std::unordered_map<GlyphKey, Entry, GlyphKeyHash> Entries;
  std::size_t Bytes = 0;
  FT_Library Library = nullptr;  // its rasteriser makes the smooth coverage
  // The pending run: coverage over the whole target (stride RunStride), zero outside RunBox.
  std::unique_ptr<std::uint8_t, FreeDeleter> Run;
  int RunStride = 0;
  TRect RunBox;
  bool RunPending = false;
  Argb RunColor = 0;
};

void Graphics::GlyphCacheDeleter::operator()(GlyphCache* c) const noexcept { delete c; }

// The most pixels a target may have for glyphs to gather over it.
constexpr std::int64_t kMaxRunPixels = std::int64_t{1} << 26;

std::size_t Graphics::OutlineHash(const Path& outline) noexcept {
  std::size_t h = std::hash<std::string_view>{}(BytesOf(outline.GetPoints()));
  h ^= std::hash<std::string_view>{}(BytesOf(outline.GetTypes())) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h ^ std::size_t(outline.GetFillMode());
}

void Graphics::FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) {
  if (FDegenerate || outline.GetPointCount() == 0) return;
  FillGlyph(brush, outline, place, OutlineHash(outline));
}

void Graphics::FillGlyph(const Brush& brush, const Path& outline, const Matrix& place, std::size_t outlineHash) {
  if (FDegenerate || outline.GetPointCount() == 0) return;
  // Fills composite over the page: a clear glyph (text only read, never shown) leaves it as it is.
  if (brush.GetKind() == BrushKind::Solid && AlphaOf(brush.GetColor()) == 0) return;
  const Matrix device = place * DeviceTransform();
  constexpr double kMaxOrigin = 1 << 24;
  const int width = cairo_image_surface_get_width(FSurface.get());
  const int height = cairo_image_surface_get_height(FSurface.get());
  const bool upright = device.M12() == 0 && device.M21() == 0 && device.M11() != 0 && device.M22() != 0 &&
                       std::isfinite(device.M11()) && std::isfinite(device.M22()) &&
                       std::abs(device.Dx()) < kMaxOrigin && std::abs(device.Dy()) < kMaxOrigin;
  if (brush.GetKind() != BrushKind::Solid || !upright || std::int64_t(width) * height > kMaxRunPixels)
    return GraphicsTarget::FillGlyph(brush, outline, place);

  cairo_t* cr = FCairo.get();
  GlyphKey key{outlineHash, device.M11(), device.M22(), 0, 0,
               cairo_get_antialias(cr) != CAIRO_ANTIALIAS_NONE};
  long x = 0, y = 0;
  SplitPixel(device.Dx(), x, key.PhaseX, kGlyphPhasesX);
  SplitPixel(device.Dy(), y, key.PhaseY, kGlyphPhasesY);
  if (FGlyphs == nullptr) FGlyphs.reset(new GlyphCache);
  GlyphCache& cache = *FGlyphs;
  auto found = cache.Entries.find(key);
  if (found == cache.Entries.end()) {
    if (cache.Bytes > kMaxGlyphCacheBytes) {
      cache.Entries.clear();
      cache.Outlines.clear();
      cache.Bytes = 0;
    }
    auto [source, added] = cache.Outlines.try_emplace(key.Outline);
    if (added) {
      source->second = {std::string(BytesOf(outline.GetPoints())), std::string(BytesOf(outline.GetTypes())),
                        outline.GetFillMode()};
      cache.Bytes += source->second.Points.size() + source->second.Types.size() + sizeof(source->second);
    }
    GlyphCache::Entry entry;
    entry.Source = &source->second;
    const Matrix local(key.ScaleX, 0, 0, key.ScaleY, double(key.PhaseX) / kGlyphPhasesX,
                       double(key.PhaseY) / kGlyphPhasesY);
    const TRectF bounds = outline.GetBounds(&local);
    if (std::abs(key.ScaleY) * 1000 <= kMaxGlyphEm && bounds.Width() <= kMaxGlyphPixels &&
        bounds.Height() <= kMaxGlyphPixels) {
      // A pixel of room on each side for the antialiased edge.
      entry.Left = int(std::floor(bounds.Left)) - 1;
      entry.Top = int(std::floor(bounds.Top)) - 1;
      entry.Width = int(std::ceil(bounds.Right)) + 1 - entry.Left;
      entry.Height = int(std::ceil(bounds.Bottom)) + 1 - entry.Top;
      entry.Stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, entry.Width);
      entry.Cover.assign(std::size_t(entry.Stride) * std::size_t(entry.Height), 0);
      bool made = key.Smooth && cache.Library != nullptr &&
                  RenderCoverage(cache.Library, outline, local, entry.Left, entry.Top, entry.Width, entry.Height,
                                 entry.Stride, entry.Cover.data());
      if (!made) {
        // Aliased coverage, or what the rasteriser refused, comes from the back end.
        std::fill(entry.Cover.begin(), entry.Cover.end(), 0);
        std::unique_ptr<cairo_surface_t, CairoDeleter> surface(cairo_image_surface_create_for_data(
            entry.Cover.data(), CAIRO_FORMAT_A8, entry.Width, entry.Height, entry.Stride));
        std::unique_ptr<cairo_t, CairoDeleter> mask(cairo_create(surface.get()));
        cairo_set_antialias(mask.get(), cairo_get_antialias(cr));
        cairo_matrix_t m;
        cairo_matrix_init(&m, key.ScaleX, 0, 0, key.ScaleY, local.Dx() - entry.Left, local.Dy() - entry.Top);
        cairo_set_matrix(mask.get(), &m);
        if (AppendPathTo(mask.get(), outline, false)) {
          cairo_set_fill_rule(mask.get(), outline.GetFillMode() == FillMode::Winding ? CAIRO_FILL_RULE_WINDING
                                                                                      : CAIRO_FILL_RULE_EVEN_ODD);
          cairo_fill(mask.get());
        }
        cairo_surface_flush(surface.get());
        made = cairo_status(mask.get()) == CAIRO_STATUS_SUCCESS;
      }
      if (!made) entry.Cover = {};
      cache.Bytes += entry.Cover.size() + sizeof(entry);
    }
    found = cache.Entries.emplace(key, std::move(entry)).first;
  }
  const GlyphCache::Entry& entry = found->second;
  if (entry.Cover.empty() || !entry.Source->Matches(outline)) return GraphicsTarget::FillGlyph(brush, outline, place);

  if (cache.RunPending && cache.RunColor != brush.GetColor()) FlushGlyphs();
  if (cache.Run == nullptr) {
    cache.RunStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    // Zeroed pages that the glyphs do not reach are never touched.
    cache.Run.reset(static_cast<std::uint8_t*>(std::calloc(std::size_t(cache.RunStride), std::size_t(height))));
    if (cache.Run == nullptr) return GraphicsTarget::FillGlyph(brush, outline, place);
  }
  const int left = std::max(int(x) + entry.Left, 0);
  const int top = std::max(int(y) + entry.Top, 0);
  const int right = std::min(int(x) + entry.Left + entry.Width, width);
  const int bottom = std::min(int(y) + entry.Top + entry.Height, height);
  if (left >= right || top >= bottom) return;
  for (int py = top; py < bottom; ++py) {
    std::uint8_t* to = cache.Run.get() + std::ptrdiff_t(py) * cache.RunStride;
    const std::uint8_t* from =
        entry.Cover.data() + std::ptrdiff_t(py - int(y) - entry.Top) * entry.Stride - (int(x) + entry.Left);
    for (int px = left; px < right; ++px) to[px] = std::uint8_t(std::min(255, to[px] + from[px]));
  }
  if (!cache.RunPending) {
    cache.RunBox = {left, top, right, bottom};
    cache.RunColor = brush.GetColor();
    cache.RunPending = true;
  } else {
    cache.RunBox = {std::min(cache.RunBox.Left, left), std::min(cache.RunBox.Top, top),
                    std::max(cache.RunBox.Right, right), std::max(cache.RunBox.Bottom, bottom)};
  }
}

void Graphics::FlushGlyphs() noexcept {
  if (FGlyphs == nullptr || !FGlyphs->RunPending) return;
  GlyphCache& cache = *FGlyphs;
  cache.RunPending = false;
  const TRect box = cache.RunBox;
  if (ClipIsPixelBox()) {
    // Inside a clip of whole pixels the coverage is blended straight into the target, as the back end's
    // operator "over" with a solid source and a coverage mask does it.
    const int left = std::max(box.Left, FClipBox.Left), right = std::min(box.Right, FClipBox.Right);
    const int top = std::max(box.Top, FClipBox.Top), bottom = std::min(box.Bottom, FClipBox.Bottom);
    if (left < right && top < bottom) {
      cairo_surface_flush(FSurface.get());
      std::uint8_t* pixels = cairo_image_surface_get_data(FSurface.get());
      const int stride = cairo_image_surface_get_stride(FSurface.get());
      const Argb color = Premultiply(cache.RunColor);
      const std::uint32_t channels[4] = {color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF, color >> 24};
      for (int py = top; py < bottom; ++py) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::ptrdiff_t(py) * stride);
        const std::uint8_t* m = cache.Run.get() + std::ptrdiff_t(py) * cache.RunStride;
        for (int px = left; px < right; ++px) {
          const std::uint32_t a = m[px];
          if (a == 0) continue;
          std::uint32_t src[4];
          for (int i = 0; i < 4; ++i) src[i] = a == 255 ? channels[i] : MulByte(channels[i], a);
          if (src[3] == 255) {
            row[px] = src[0] | src[1] << 8 | src[2] << 16 | src[3] << 24;
            continue;
          }
          const std::uint32_t d = row[px];
          const std::uint32_t keep = 255 - src[3];
          std::uint32_t out = 0;
          for (int i = 0; i < 4; ++i)
            out |= std::min<std::uint32_t>(src[i] + MulByte(d >> (8 * i) & 0xFF, keep), 255) << (8 * i);
          row[px] = out;
        }
      }
      cairo_surface_mark_dirty_rectangle(FSurface.get(), left, top, right - left, bottom - top);
    }
  } else {
    cairo_t* cr = FCairo.get();
    const int width = cairo_image_surface_get_width(FSurface.get());
    const int height = cairo_image_surface_get_height(FSurface.get());
    std::unique_ptr<cairo_surface_t, CairoDeleter> run(
        cairo_image_surface_create_for_data(cache.Run.get(), CAIRO_FORMAT_A8, width, height, cache.RunStride));
    cairo_save(cr);
    cairo_identity_matrix(cr);
    SetColor(cr, cache.RunColor);
    cairo_rectangle(cr, box.Left, box.Top, box.Width(), box.Height());
    cairo_clip(cr);
    cairo_mask_surface(cr, run.get(), 0, 0);
    cairo_restore(cr);
  }
  for (int py = box.Top; py < box.Bottom; ++py)
    std::fill_n(cache.Run.get() + std::ptrdiff_t(py) * cache.RunStride + box.Left, box.Width(), 0);
}

bool Graphics::ClipIsPixelBox() {
  if (FClipIsBox >= 0) return FClipIsBox == 1;
  const int width = cairo_image_surface_get_width(FSurface.get());
  const int height = cairo_image_surface_get_height(FSurface.get());
  FClipIsBox = 0;
  if (FUnclipped) {
    FClipBox = {0, 0, width, height};
    FClipIsBox = 1;
    return true;
  }
  cairo_t* cr = FCairo.get();
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  cairo_restore(cr);
  if (list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles <= 1) {
    FClipBox = {0, 0, 0, 0};
    FClipIsBox = 1;
    if (list->num_rectangles == 1) {
      const cairo_rectangle_t& r = list->rectangles[0];
      const bool whole = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
                         r.height == std::floor(r.height);
      if (whole && std::abs(r.x) < 1 << 30 && std::abs(r.y) < 1 << 30 && r.width < 1 << 30 && r.height < 1 << 30)
        FClipBox = {std::max(int(r.x), 0), std::max(int(r.y), 0), std::min(int(r.x + r.width), width),
                    std::min(int(r.y + r.height), height)};
      else
        FClipIsBox = 0;
    }
  }
  cairo_rectangle_list_destroy(list);
  return FClipIsBox == 1;
}

}  // namespace kw
