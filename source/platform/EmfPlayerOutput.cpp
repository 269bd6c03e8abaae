// Text and bitmap records of the metafile player.

#include <algorithm>
#include <cmath>

#include "CodePages.h"
#include "EmfPlayback.h"
#include "JpegCodec.h"
#include "Fonts.h"
#include "PathGlyphSink.h"
#include "RasterOps.h"
#include "Strings.h"

namespace kw::emfplay {

namespace {

constexpr std::uint32_t kSrcCopy = 0xCC, kDstCopy = 0xAA, kPatCopy = 0xF0, kBlackness = 0x00, kWhiteness = 0xFF;
// Face heights beyond this are drawn no larger; the outlines are scaled instead.
constexpr int kMaxFaceHeight = 2000;

Matrix Linear(const Matrix& m) noexcept { return Matrix(m.M11(), m.M12(), m.M21(), m.M22(), 0, 0); }

// Sums the per-byte advances (pairs of x and y when pdy) of each UTF-16 unit's bytes.
std::vector<double> AdvancesPerUnit(const std::vector<double>& byteDx, const std::vector<std::uint8_t>& unitBytes,
                                    bool pdy) {
  const std::size_t stride = pdy ? 2 : 1;
  std::vector<double> out(unitBytes.size() * stride, 0.0);
  std::size_t b = 0;
  for (std::size_t u = 0; u < unitBytes.size(); ++u)
    for (std::size_t n = 0; n < unitBytes[u]; ++n, ++b)
      for (std::size_t j = 0; j < stride; ++j) out[u * stride + j] += byteDx[b * stride + j];
  return out;
}

Path RectPath(const TRectF& r) {
  Path path;
  path.AddRectangle(r);
  return path;
}

// The bounds of the points a PathGlyphSink would put into a path, with its rectangles, once the path is
// transformed by first and measured under second (Path::GetBounds): the same points in the same order and
// arithmetic, without the path.
class BoundsGlyphSink : public GlyphOutlineSink {
 public:
  BoundsGlyphSink(const Matrix& first, const Matrix& second) noexcept : FFirst(first), FSecond(second) {}
  void MoveTo(TPointF p) override { FCurrent = p; }
  void LineTo(TPointF p) override {
    Add(FCurrent);
    Add(p);
    FCurrent = p;
  }
  void QuadTo(TPointF c, TPointF p) override {
    const auto [c1, c2] = CubicControls(FCurrent, c, p);
    CubicTo(c1, c2, p);
  }
  void CubicTo(TPointF c1, TPointF c2, TPointF p) override {
    Add(FCurrent);
    Add(c1);
    Add(c2);
    Add(p);
    FCurrent = p;
  }
  void Close() override {}
  void AddRectangle(const TRectF& r) {
    Add({r.Left, r.Top});
    Add({r.Right, r.Top});
    Add({r.Right, r.Bottom});
    Add({r.Left, r.Bottom});
  }
  // As an empty path's bounds when no point came.
  TRectF GetBounds() const noexcept { return FHasPoint ? FBounds : TRectF{}; }

 private:
  void Add(TPointF q) noexcept {
    const TPointF p = FSecond.TransformPoint(FFirst.TransformPoint(q));
    if (!FHasPoint) {
      FBounds = {p.X, p.Y, p.X, p.Y};
      FHasPoint = true;
    }
    FBounds.Left = std::min(FBounds.Left, p.X);
    FBounds.Top = std::min(FBounds.Top, p.Y);
    FBounds.Right = std::max(FBounds.Right, p.X);
    FBounds.Bottom = std::max(FBounds.Bottom, p.Y);
  }

  const Matrix& FFirst;
  const Matrix& FSecond;
  TPointF FCurrent{};
  TRectF FBounds{};
  bool FHasPoint = false;
};

}  // namespace

void Playback::TextRecord(const EmfRecordView& v, bool wide) {
  auto& s = FState;
  TPointF reference{double(v.I32(36)), double(v.I32(40))};
  std::uint32_t count = v.U32(44);
  const std::uint32_t offString = v.U32(48), options = v.U32(52), offDx = v.U32(72);
  const TRect rcl = v.Rect(56);
  const auto chars = v.Bytes(offString, count, wide ? 2 : 1);
  if (!chars) return;
  const bool glyphs = (options & emr::ETO_GLYPH_INDEX) != 0;
  const bool pdy = (options & emr::ETO_PDY) != 0;
  std::vector<double> dx;
  if (offDx != 0 && count > 0 && v.Bytes(offDx, std::size_t(count) * (pdy ? 2 : 1), 4)) {
    dx.resize(std::size_t(count) * (pdy ? 2 : 1));
    for (std::size_t i = 0; i < dx.size(); ++i) dx[i] = v.I32(offDx + 4 * i);
  }
  std::u16string text;
  if (wide || glyphs) {
    text.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
      text[i] = wide ? char16_t(v.U16(offString + 2 * i)) : AnsiCharToWide(v.U8(offString + i));
  } else {
    // Bytes are in the code page of the font's character set; Dx has one entry per byte.
    std::vector<std::uint8_t> unitBytes;
    const std::string_view bytes(reinterpret_cast<const char*>(chars->data()), chars->size());
    text = CodePageToUnicode(CharsetToCodePage(s.Font.Charset), bytes, &unitBytes);
    if (!dx.empty()) dx = AdvancesPerUnit(dx, unitBytes, pdy);
    count = std::uint32_t(text.size());
  }
  const Matrix l2d = LogicalToDevice();
  const TRectF clipRect{double(rcl.Left), double(rcl.Top), double(rcl.Right), double(rcl.Bottom)};
  if ((options & emr::ETO_OPAQUE) && !(options & emr::ETO_NO_RECT)) {
    Path box = RectPath(clipRect);
    box.Transform(l2d);
    FillWith(Brush(ToArgb(s.BkColor)), box);
  }
  if (count == 0) return;

  const FontObject& f = s.Font;
  const int height = f.Height != 0 ? f.Height : 12;
  Matrix linear = Linear(l2d);
  // Text stays upright when the mapping turns y upwards.
  if (linear.Determinant() < 0) linear = Matrix(1, 0, 0, -1, 0, 0) * linear;
  const double onScreen = std::sqrt(std::abs((linear * Linear(FOutput)).Determinant())) * std::abs(height);
  if (!std::isfinite(onScreen) || onScreen < 0.5) return;
  const int faceHeight = std::clamp(int(std::lround(std::min(onScreen, 1e6))), 1, kMaxFaceHeight);
  FontStyles style;
  if (f.Weight >= 600) style.Include(FontStyle::Bold);
  if (f.Italic) style.Include(FontStyle::Italic);
  const auto face = Fonts::GetFace(f.FaceName, style, height < 0 ? -faceHeight : faceHeight);
  const double k = double(faceHeight) / std::abs(height);  // face pixels per logical unit

  // Pen positions along the baseline, in logical units.
  std::vector<TPointF> at(count + 1);
  for (std::uint32_t i = 0; i < count; ++i) {
    double advanceX, advanceY = 0;
    if (!dx.empty()) {
      advanceX = dx[pdy ? 2 * i : i];
      if (pdy) advanceY = -dx[2 * i + 1];
    } else {
      advanceX = (glyphs ? face->GetGlyphAdvance(text[i]) : face->GetCharWidth(text[i])) / k;
    }
    at[i + 1] = {at[i].X + advanceX, at[i].Y + advanceY};
  }
  const double width = at[count].X;
  if (s.TextAlign & emr::TA_UPDATECP) reference = s.CurrentPos;
  const TextMetrics& tm = face->GetTextMetrics();
  double ax = 0, ay = 0;  // alignment offset: logical x, face pixels y
  if ((s.TextAlign & emr::TA_CENTER) == emr::TA_CENTER)
    ax = -width / 2;
  else if (s.TextAlign & emr::TA_RIGHT)
    ax = -width;
  if ((s.TextAlign & emr::TA_BASELINE) == emr::TA_BASELINE)
    ay = 0;
  else if (s.TextAlign & emr::TA_BOTTOM)
    ay = -tm.tmDescent;
  else
    ay = tm.tmAscent;
  if (s.TextAlign & emr::TA_UPDATECP) {
    if (!(s.TextAlign & emr::TA_RIGHT)) s.CurrentPos.X += width;
    else if ((s.TextAlign & emr::TA_CENTER) != emr::TA_CENTER) s.CurrentPos.X -= width;
  }

  Matrix toDevice(1 / k, 0, 0, 1 / k, 0, 0);
  toDevice.Rotate(-f.Escapement / 10.0, MatrixOrder::Append);
  toDevice.Multiply(linear, MatrixOrder::Append);
  const TPointF origin = l2d.TransformPoint(reference);
  toDevice.Translate(origin.X, origin.Y, MatrixOrder::Append);

  // The glyphs and decorations in face pixels, into a sink and the decorations' rectangles to addRectangle.
  const OutlineMetrics& om = face->GetOutlineMetrics();
  const double left = ax * k, right = (ax + width) * k;
  const auto decorations = [&](const auto& addRectangle) {
    if (f.Underline)
      addRectangle(TRectF{left, ay - om.otmsUnderscorePosition, right,
                          ay - om.otmsUnderscorePosition + std::max(1, om.otmsUnderscoreSize)});
    if (f.StrikeOut)
      addRectangle(TRectF{left, ay - om.otmsStrikeoutPosition, right,
                          ay - om.otmsStrikeoutPosition + std::max(1, om.otmsStrikeoutSize)});
  };
  const auto outline = [&](GlyphOutlineSink& sink, const auto& addRectangle) {
    // Complex-script text is shaped as one run: its letters join, whatever advances the record gives them.
    if (!glyphs && (dx.empty() || FontFace::IsShapedText(text))) {
      face->DecomposeText(text, {ax * k, ay}, sink);
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        const TPointF p{(at[i].X + ax) * k, at[i].Y * k + ay};
        if (glyphs) face->DecomposeGlyphIndex(text[i], p, sink);
        else face->DecomposeText(std::u16string_view(text).substr(i, 1), p, sink);
      }
    }
    decorations(addRectangle);
  };
  // The outline is built only for a device that does not keep the text; one that does asks its bounds.
  const auto glyphPath = [&] {
    Path path(FillMode::Winding);
    PathGlyphSink sink(path);
    outline(sink, [&](const TRectF& r) { path.AddRectangle(r); });
    path.Transform(toDevice);
    return path;
  };
  const auto glyphBounds = [&](const Matrix& m) {
    BoundsGlyphSink sink(toDevice, m);
    outline(sink, [&](const TRectF& r) { sink.AddRectangle(r); });
    return sink.GetBounds();
  };
  // A box around those bounds from the glyphs' kept extents, widened past any rounding.
  const auto glyphBox = [&](const Matrix& m, TRectF& box) {
    TRectF inFace;
    bool any = false;
    if (!glyphs && (dx.empty() || FontFace::IsShapedText(text))) {
      if (!face->AddTextOutlineBox(text, {ax * k, ay}, inFace, any)) return false;
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        const TPointF p{(at[i].X + ax) * k, at[i].Y * k + ay};
        if (glyphs) face->AddGlyphIndexOutlineBox(text[i], p, inFace, any);
        else if (!face->AddTextOutlineBox(std::u16string_view(text).substr(i, 1), p, inFace, any)) return false;
      }
    }
    const auto addRectangle = [&](const TRectF& r) {
      inFace = any ? TRectF{std::min(inFace.Left, r.Left), std::min(inFace.Top, r.Top),
                            std::max(inFace.Right, r.Right), std::max(inFace.Bottom, r.Bottom)}
                   : r;
      any = true;
    };
    decorations(addRectangle);
    // An empty outline's bounds are not a box around nothing: they are measured.
    if (!any) return false;
    const auto widened = [](const TRectF& r) {
      const double margin =
          1e-6 * (1 + std::max({std::abs(r.Left), std::abs(r.Top), std::abs(r.Right), std::abs(r.Bottom)}));
      return TRectF{r.Left - margin, r.Top - margin, r.Right + margin, r.Bottom + margin};
    };
    box = widened(m.TransformBounds(toDevice.TransformBounds(widened(inFace))));
    return std::isfinite(box.Left) && std::isfinite(box.Top) && std::isfinite(box.Right) &&
           std::isfinite(box.Bottom);
  };

  const bool clipped = (options & emr::ETO_CLIPPED) != 0;
  if (clipped) {
    SyncClip();
    std::vector<Path> paths;
    if (!(s.ClipRegion == RectRegion::Everywhere())) {
      Path region;
      for (const TRect& r : s.ClipRegion.GetRects())
        region.AddRectangle({double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)});
      paths.push_back(std::move(region));
    }
    paths.insert(paths.end(), s.ClipPaths.begin(), s.ClipPaths.end());
    Path box = RectPath(clipRect);
    box.Transform(l2d);
    paths.push_back(std::move(box));
    FDevice.SetClip(paths);
    // The box clips the background and glyphs below; the state's own clip comes back with the next drawing.
    FClipDirty = false;
  }
  struct RestoreClipAfter {
    bool& Dirty;
    bool Clipped;
    ~RestoreClipAfter() {
      if (Clipped) Dirty = true;
    }
  } restoreClip{FClipDirty, clipped};
  if (s.BkMode == emr::OPAQUE && !(options & emr::ETO_OPAQUE)) {
    Path background = RectPath({left, ay - tm.tmAscent, right, ay + tm.tmDescent});
    background.Transform(toDevice);
    FillWith(Brush(ToArgb(s.BkColor)), background);
  }
  // Characters (not glyph indices) on one baseline may stay text on a device that keeps it.
  const bool yAdvances = pdy && std::any_of(at.begin(), at.end(), [](TPointF p) { return p.Y != 0; });
  if (!glyphs && !yAdvances) {
    Font font;
    font.SetName(f.FaceName);
    FontStyles textStyle = style;
    if (f.Underline) textStyle.Include(FontStyle::Underline);
    if (f.StrikeOut) textStyle.Include(FontStyle::StrikeOut);
    font.SetStyle(textStyle);
    font.SetCharset(f.Charset);
    font.SetHeight(height < 0 ? -faceHeight : faceHeight);
    std::vector<double> advances(count);
    for (std::uint32_t i = 0; i < count; ++i) advances[i] = (at[i + 1].X - at[i].X) * k;
    DeviceText deviceText{text, font, {ax * k, ay}, advances, ToArgb(s.TextColor), toDevice, nullptr, glyphBounds,
                          glyphBox, {}};
    SyncClip();
    if (FDevice.DrawText(deviceText)) return;
  }
  SyncClip();
  FDevice.FillGlyphs(Brush(ToArgb(s.TextColor)), glyphPath());
}

void Playback::DrawBitmap(const Bitmap& image, TRectF dest, TRectF src, std::uint32_t rop, double alpha) {
  const std::uint32_t rop3 = (rop >> 16) & 0xFF;
  if (rop3 == kDstCopy) return;
  SyncClip();
  const Matrix m = LogicalToDevice();
  const TPointF p0 = m.TransformPoint({dest.Left, dest.Top});
  const TPointF p1 = m.TransformPoint({dest.Right, dest.Top});
  const TPointF p2 = m.TransformPoint({dest.Left, dest.Bottom});
  const TPointF p3 = m.TransformPoint({dest.Right, dest.Bottom});
  if (rop3 != kSrcCopy && !image.IsEmpty()) {
    const auto brush = CurrentBrush();
    if (FDevice.RasterOperation({p0.X, p0.Y, p3.X, p3.Y}, &image, src, rop, brush ? &*brush : nullptr)) return;
    if (!RasterOpUsesSource(rop)) return;
  }
  const TPointF points[3] = {p0, p1, p2};
  FDevice.DrawImage(image, points, src, alpha);
}

void Playback::BltRecord(const EmfRecordView& v, std::uint32_t type) {
  const TRectF dest{double(v.I32(24)), double(v.I32(28)), double(v.I32(24)) + v.I32(32),
                    double(v.I32(28)) + v.I32(36)};
  const std::uint32_t field = v.U32(40);
  const bool blend = type == emr::ALPHABLEND, transparent = type == emr::TRANSPARENTBLT;
  const std::uint32_t rop = blend || transparent ? 0x00CC0020 : field;
  const bool stretch = type == emr::STRETCHBLT || blend || transparent;
  TRectF src{double(v.I32(44)), double(v.I32(48)), 0, 0};
  src.Right = src.Left + (stretch ? v.I32(100) : v.I32(32));
  src.Bottom = src.Top + (stretch ? v.I32(104) : v.I32(36));
  if (v.U32(88) == 0) {
    // No source: the operation combines the pattern (the current brush) with the destination.
    const std::uint32_t rop3 = (rop >> 16) & 0xFF;
    Path box = RectPath(dest);
    box.Transform(LogicalToDevice());
    if (rop3 == kBlackness || rop3 == kWhiteness) return FillWith(Brush(rop3 ? 0xFFFFFFFFu : 0xFF000000u), box);
    if (rop3 == kPatCopy) {
      if (const auto brush = CurrentBrush()) FillWith(*brush, box);
      return;
    }
    const auto brush = CurrentBrush();
    SyncClip();
    const Matrix m = LogicalToDevice();
    const TPointF a = m.TransformPoint({dest.Left, dest.Top}), b = m.TransformPoint({dest.Right, dest.Bottom});
    FDevice.RasterOperation({a.X, a.Y, b.X, b.Y}, nullptr, {}, rop, brush ? &*brush : nullptr);
    return;
  }
  const bool keepAlpha = blend && (field >> 24 & 1);
  auto image = ReadRecordDib(v, 84, 88, 92, 96, keepAlpha);
  if (!image) return;
  if (transparent) {
    Bitmap keyed = image->ConvertTo(PixelFormat::Argb32);
    const Argb key = ToArgb(field & 0xFFFFFF);
    for (int y = 0; y < keyed.GetHeight(); ++y)
      for (int x = 0; x < keyed.GetWidth(); ++x)
        if (keyed.GetPixel(x, y) == key) keyed.SetPixel(x, y, 0);
    *image = std::move(keyed);
  }
  if (type == emr::MASKBLT && v.U32(116) != 0) {
    // Where the mask is 0 the background operation applies; it is nearly always "leave the destination".
    if (const auto mask = ReadRecordDib(v, 112, 116, 120, 124)) {
      Bitmap masked = image->ConvertTo(PixelFormat::Argb32);
      const int mx = v.I32(100) - int(src.Left), my = v.I32(104) - int(src.Top);
      for (int y = 0; y < masked.GetHeight(); ++y)
        for (int x = 0; x < masked.GetWidth(); ++x) {
          const int qx = x + mx, qy = y + my;
          const bool on = qx >= 0 && qy >= 0 && qx < mask->GetWidth() && qy < mask->GetHeight() &&
                          (mask->GetPixel(qx, qy) & 0xFFFFFF) != 0;
          if (!on) masked.SetPixel(x, y, 0);
        }
      *image = std::move(masked);
    }
  }
  const double alpha = blend ? (field >> 16 & 0xFF) / 255.0 : 1.0;
  DrawBitmap(*image, dest, src, rop & 0x00FFFFFF, alpha);
}

void Playback::StretchDibRecord(const EmfRecordView& v) {
  const TRectF dest{double(v.I32(24)), double(v.I32(28)), double(v.I32(24)) + v.I32(72),
                    double(v.I32(28)) + v.I32(76)};
  const std::uint32_t rop = v.U32(68);
  if (const std::optional<EmfWholeJpeg> jpeg = ReadWholeJpeg(v); jpeg && IsKeepableJpeg(jpeg->Info)) {
    // Offered as its data first: a device that keeps it (a metafile) takes the picture's own bytes.
    SyncClip();
    const Matrix m = LogicalToDevice();
    const TPointF points[3] = {m.TransformPoint({dest.Left, dest.Top}), m.TransformPoint({dest.Right, dest.Top}),
                               m.TransformPoint({dest.Left, dest.Bottom})};
    const TRectF whole{0, 0, double(jpeg->Info.Width), double(jpeg->Info.Height)};
    const JpegPicture picture{std::vector<std::uint8_t>(jpeg->Data.begin(), jpeg->Data.end()), jpeg->Info};
    if (FDevice.DrawJpeg(picture, points, whole, 1.0)) return;
  }
  auto image = ReadRecordDib(v, 48, 52, 56, 60);
  if (!image) return;
  TRectF src{double(v.I32(32)), double(v.I32(36)), double(v.I32(32)) + v.I32(40), double(v.I32(36)) + v.I32(44)};
  if (DibIsBottomUp(v, 48)) {
    // Source rows count from the bottom of a bottom-up DIB.
    const double top = image->GetHeight() - src.Bottom;
    src.Bottom = image->GetHeight() - src.Top;
    src.Top = top;
  }
  DrawBitmap(*image, dest, src, rop, 1.0);
}

void Playback::SetDibRecord(const EmfRecordView& v) {
  const std::uint32_t cx = v.U32(40), cy = v.U32(44);
  if (cx > (1u << 20) || cy > (1u << 20)) return;
  auto image = ReadRecordDib(v, 48, 52, 56, 60, false, v.U32(72));
  if (!image) return;
  const TRectF dest{double(v.I32(24)), double(v.I32(28)), double(v.I32(24)) + cx, double(v.I32(28)) + cy};
  TRectF src{double(v.I32(32)), double(v.I32(36)), double(v.I32(32)) + cx, double(v.I32(36)) + cy};
  if (DibIsBottomUp(v, 48)) {
    const double top = image->GetHeight() - src.Bottom;
    src.Bottom = image->GetHeight() - src.Top;
    src.Top = top;
  }
  DrawBitmap(*image, dest, src, 0x00CC0020, 1.0);
}

}  // namespace kw::emfplay
