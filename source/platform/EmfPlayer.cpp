/*
 * Plays the records of an enhanced metafile onto a DrawingDevice. PlayEmf works out from the
 * header a matrix that fits the picture's frame into the destination, then hands the records one
 * by one to Playback::Play, which changes the drawing state or passes the record to a handler. The
 * handlers here turn logical coordinates into device units under the mapping in force at that
 * moment, and Output or FillWith paints the result. While a path bracket is open, outlines gather
 * in FPath instead, and a later record paints that path or clips with it. Clip changes just set
 * FClipDirty; SyncClip sends the clip on before the next painting.
 */
#include "EmfPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "Canvas.h"
#include "EmfPlayback.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "Metafile.h"

namespace kw {

using namespace emfplay;

namespace {

// A sane bound on object indices when a header understates its handle count.
constexpr std::uint32_t kMaxHandles = 65536;

// World transforms are checked with this before they are accepted, since one NaN or infinity would
// spread into the points of later records.
bool Finite(const Matrix& m) noexcept {
  return std::isfinite(m.M11()) && std::isfinite(m.M12()) && std::isfinite(m.M21()) && std::isfinite(m.M22()) &&
         std::isfinite(m.Dx()) && std::isfinite(m.Dy());
}

// Takes six consecutive 32-bit floats, 24 bytes in all. That is why MODIFYWORLDTRANSFORM, whose
// matrix starts at 8, finds its mode at 32.
Matrix ReadXForm(const EmfRecordView& v, std::size_t at) {
  return Matrix(v.F32(at), v.F32(at + 4), v.F32(at + 8), v.F32(at + 12), v.F32(at + 16), v.F32(at + 20));
}

TRectF ToRectF(const TRect& r) noexcept { return {double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)}; }

// Angle of p seen from the centre, in degrees clockwise from the x axis (y grows downwards).
double AngleOf(TPointF centre, TPointF p) noexcept {
  // A point straight below the centre gives 90, one straight above gives -90.
  return std::atan2(p.Y - centre.Y, p.X - centre.X) * 180 / std::numbers::pi;
}

// Answers the signed sweep, in (0, 360] clockwise or [-360, 0) counter-clockwise, so equal angles
// mean a full turn and not an empty arc. From 350 to 10 the remainder is -340: clockwise it
// becomes 20, counter-clockwise it stays -340.
double Sweep(double from, double to, bool clockwise) noexcept {
  double sweep = std::fmod(to - from, 360.0);
  if (clockwise) {
    if (sweep <= 0) sweep += 360;
  } else {
    if (sweep >= 0) sweep -= 360;
  }
  return sweep;
}

RegionOp ToRegionOp(std::uint32_t mode) noexcept {
  switch (mode) {
    case emr::RGN_AND: return RegionOp::And;
    case emr::RGN_OR: return RegionOp::Or;
    case emr::RGN_XOR: return RegionOp::Xor;
    case emr::RGN_DIFF: return RegionOp::Diff;
    // Unknown modes count as a copy, so they replace the clip.
    default: return RegionOp::Copy;
  }
}

// Region data: a 32-byte header with the rectangle count, then the rectangles.
std::optional<RectRegion> ReadRegion(const EmfRecordView& v, std::size_t at, std::uint32_t size) {
  if (size < 32 || !v.Has(at, size)) return std::nullopt;
  const std::uint32_t count = v.U32(at + 8);
  // The count must fit the stated size: 64 bytes leave room for (64 - 32) / 16 = 2 rectangles.
  // Dividing the size instead of multiplying the count keeps a huge count from overflowing.
  if (count > (size - 32) / 16) return std::nullopt;
  // Rectangles beyond kMaxInputRects are left out of the region.
  std::vector<TRect> rects(std::min<std::size_t>(count, RectRegion::kMaxInputRects));
  for (std::size_t i = 0; i < rects.size(); ++i) rects[i] = v.Rect(at + 32 + 16 * i);
  return RectRegion::FromRects(rects);
}

// A region without rectangles gives an empty path. SyncClip still passes that on, so an empty clip
// is not mistaken for having none.
Path RegionPath(const RectRegion& region) {
  Path path;
  for (const TRect& r : region.GetRects()) path.AddRectangle(ToRectF(r));
  return path;
}

}  // namespace

namespace emfplay {

Playback::Playback(DrawingDevice& device, const Matrix& output, TSize refPixels, TSize refMillimeters,
                   std::uint32_t handles)
    : FDevice(device), FOutput(output) {
  // Without usable reference sizes the density falls back to 96 dots per inch, about 3.78 pixels
  // per millimetre. A reference of 1920 pixels over 508 mm gives the same figure.
  const bool sane = refPixels.cx > 0 && refPixels.cy > 0 && refMillimeters.cx > 0 && refMillimeters.cy > 0;
  FPixelsPerMmX = sane ? double(refPixels.cx) / refMillimeters.cx : 96 / 25.4;
  FPixelsPerMmY = sane ? double(refPixels.cy) / refMillimeters.cy : 96 / 25.4;
  // At least one slot is made because index 0 is reserved, even when the header states no handles.
  FObjects.resize(std::min(std::max<std::uint32_t>(handles, 1), kMaxHandles));
  // Paths are handed over already in device units, so changes to the world or page mapping need no
  // new transform on the device.
  FDevice.SetTransform(FOutput);
}

// Maps x to (x - WindowOrg.X) * sx + ViewportOrg.X, and y likewise. With a window extent of 1000,
// a viewport extent of 500, a window origin of 0 and a viewport origin of 10, sx is 0.5 and x =
// 200 lands on 110.
Matrix Playback::PageToDevice() const {
  double sx = 1, sy = 1;
  const auto& s = FState;
  switch (s.MapMode) {
    // The metric and English modes first get millimetres per unit; the pixel density is multiplied
    // in after the switch. Their y axis points up, hence the negative sy.
    case emr::MM_LOMETRIC: sx = 0.1, sy = -0.1; break;
    case emr::MM_HIMETRIC: sx = 0.01, sy = -0.01; break;
    case emr::MM_LOENGLISH: sx = 0.254, sy = -0.254; break;
    case emr::MM_HIENGLISH: sx = 0.0254, sy = -0.0254; break;
    case emr::MM_TWIPS: sx = 25.4 / 1440, sy = -25.4 / 1440; break;
    case emr::MM_ISOTROPIC:
    case emr::MM_ANISOTROPIC:
      // The divisors are never zero: extents start at 1, and SetMapRecord refuses zero.
      sx = double(s.ViewportExt.cx) / s.WindowExt.cx;
      sy = double(s.ViewportExt.cy) / s.WindowExt.cy;
      if (s.MapMode == emr::MM_ISOTROPIC) {
        // Both axes take the smaller magnitude but keep their own sign, so a flipped axis stays
        // flipped: 2 and -0.5 become 0.5 and -0.5.
        const double m = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    default: break;
  }
  // Relies on the fixed-size modes being numbered without gaps from MM_LOMETRIC to MM_TWIPS. At 96
  // dots per inch, 1440 twips are 25.4 mm and come out as 96 pixels.
  if (s.MapMode >= emr::MM_LOMETRIC && s.MapMode <= emr::MM_TWIPS) {
    sx *= FPixelsPerMmX;
    sy *= FPixelsPerMmY;
  }
  return Matrix(sx, 0, 0, sy, s.ViewportOrg.X - s.WindowOrg.X * sx, s.ViewportOrg.Y - s.WindowOrg.Y * sy);
}

// The square root of the area factor gives one scale for both axes: factors of 2 and 8 give 4. The
// absolute value is needed because a mirrored mapping has a negative determinant.
double Playback::DeviceScale() const { return std::sqrt(std::abs(LogicalToDevice().Determinant())); }

void Playback::SyncClip() {
  if (!FClipDirty) return;
  FClipDirty = false;
  // SetClip replaces what was set before, so the whole clip is sent each time: the region as one
  // path, then every clip path, which the device intersects. An unrestricted region adds nothing,
  // and an empty list removes the clip.
  std::vector<Path> paths;
  if (!(FState.ClipRegion == RectRegion::Everywhere())) paths.push_back(RegionPath(FState.ClipRegion));
  paths.insert(paths.end(), FState.ClipPaths.begin(), FState.ClipPaths.end());
  FDevice.SetClip(paths);
}

// Works on a copy and stamps the current fill mode on it, because the fill rule travels with the
// path and not with the device. Mode 2 is winding; other values count as alternate.
Path Playback::LogicalPath(const Path& logical) const {
  Path device = logical;
  device.Transform(LogicalToDevice());
  device.SetFillMode(FState.PolyFillMode == 2 ? FillMode::Winding : FillMode::Alternate);
  return device;
}

// Paints at once, without looking at the path bracket or Rop2 as Output does. Single pixels and
// regions come this way.
void Playback::FillWith(const Brush& brush, const Path& devicePath) {
  SyncClip();
  FDevice.FillPath(brush, devicePath);
}

void Playback::Output(Path devicePath, bool fill, bool stroke) {
  // Inside a bracket the fill and stroke flags are dropped, as the record that later paints the
  // path decides both. The outline joins as figures of its own, unconnected to the one before.
  if (FInPath) {
    FPath.AddPath(devicePath, false);
    return;
  }
  if (FState.Rop2 == 11) return;  // R2_NOP
  SyncClip();
  // The fill goes first so that the stroke lies on top of it. A brush or pen that comes back empty
  // skips its half.
  if (fill)
    if (const auto brush = CurrentBrush()) FDevice.FillPath(*brush, devicePath);
  if (stroke)
    if (const auto pen = MakePen()) FDevice.DrawPath(*pen, devicePath);
}

void Playback::Play(const EmfRecord& record) {
  const EmfRecordView v(record.Data);
  auto& s = FState;
  // Reading the flag also clears it, so the opacity comment affects just the record that directly
  // follows; any record in between cancels it.
  const bool unseen = std::exchange(FUnseenText, false);
  switch (record.Type) {
    case emr::POLYBEZIER: case emr::POLYGON: case emr::POLYLINE: case emr::POLYBEZIERTO: case emr::POLYLINETO:
    case emr::POLYBEZIER16: case emr::POLYGON16: case emr::POLYLINE16: case emr::POLYBEZIERTO16:
    case emr::POLYLINETO16:
      PolyRecord(v, record.Type);
      break;
    case emr::POLYPOLYLINE: case emr::POLYPOLYGON: case emr::POLYPOLYLINE16: case emr::POLYPOLYGON16:
      PolyPolyRecord(v, record.Type);
      break;
    case emr::POLYDRAW: PolyDraw(v, false); break;
    case emr::POLYDRAW16: PolyDraw(v, true); break;
    case emr::SETWINDOWEXTEX: case emr::SETWINDOWORGEX: case emr::SETVIEWPORTEXTEX: case emr::SETVIEWPORTORGEX:
    case emr::SCALEVIEWPORTEXTEX: case emr::SCALEWINDOWEXTEX: case emr::SETMAPMODE:
      SetMapRecord(v, record.Type);
      break;
    case emr::SETBKMODE: s.BkMode = v.U32(8); break;
    case emr::SETPOLYFILLMODE: s.PolyFillMode = v.U32(8); break;
    case emr::SETROP2: s.Rop2 = v.U32(8); break;
    case emr::SETTEXTALIGN: s.TextAlign = v.U32(8); break;
    case emr::SETTEXTCOLOR: s.TextColor = v.U32(8) & 0xFFFFFF; break;
    case emr::SETBKCOLOR: s.BkColor = v.U32(8) & 0xFFFFFF; break;
    case emr::SETARCDIRECTION: s.ArcClockwise = v.U32(8) == 2; break;
    case emr::SETMITERLIMIT: {
      // Values below 0x10000 are taken as integers. A raw 10 means 10, while the float 10.0 has
      // the bits 0x41200000 and is read as a float.
      const std::uint32_t raw = v.U32(8);
      // Writers disagree on whether the limit is an integer or a float.
      s.MiterLimit = raw < 0x10000 ? double(raw) : double(v.F32(8));
      if (!std::isfinite(s.MiterLimit)) s.MiterLimit = 10;
      break;
    }
    case emr::MOVETOEX:
      s.CurrentPos = {double(v.I32(8)), double(v.I32(12))};
      // Starts a new figure so that the next connected line does not run on from the previous one.
      if (FInPath) FPath.StartFigure();
      break;
    case emr::LINETO: {
      const TPointF to{double(v.I32(8)), double(v.I32(12))};
      Path path;
      // CurrentPos is kept in logical units and mapped here, so a mapping changed since the last
      // record moves the starting point too.
      path.AddLine(ToDevice(s.CurrentPos), ToDevice(to));
      s.CurrentPos = to;
      // Added here with the connect flag and not through Output, so that successive lines form one
      // figure, which CLOSEFIGURE can close and the pen can join at the corners.
      if (FInPath) {
        FPath.AddPath(path, true);
      } else {
        Output(std::move(path), false, true);
      }
      break;
    }
    case emr::SETPIXELV: {
      // Fills the whole device pixel that holds the point: (10.7, 3.2) paints from 10 to 11 across
      // and from 3 to 4 down.
      const TPointF p = ToDevice({double(v.I32(8)), double(v.I32(12))});
      Path path;
      path.AddRectangle({std::floor(p.X), std::floor(p.Y), std::floor(p.X) + 1, std::floor(p.Y) + 1});
      FillWith(Brush(ToArgb(v.U32(16))), path);
      break;
    }
    case emr::OFFSETCLIPRGN: {
      const Matrix m = LogicalToDevice();
      // The clip lives in device units, so the offset is converted as a vector, without the
      // mapping's translation. The region moves by whole pixels and the paths by the exact amount;
      // clamping to 1e9 keeps the rounded value within an int.
      const TPointF d = m.TransformVector({double(v.I32(8)), double(v.I32(12))});
      s.ClipRegion.Offset(int(std::lround(std::clamp(d.X, -1e9, 1e9))), int(std::lround(std::clamp(d.Y, -1e9, 1e9))));
      for (Path& p : s.ClipPaths) p.Transform(Matrix(1, 0, 0, 1, d.X, d.Y));
      FClipDirty = true;
      break;
    }
    case emr::EXCLUDECLIPRECT: case emr::INTERSECTCLIPRECT: case emr::EXTSELECTCLIPRGN:
      ClipRecord(v, record.Type);
      break;
    case emr::SAVEDC:
      // The bound keeps a file from piling up saved states without end; further saves are ignored.
      if (FSaved.size() < 4096) FSaved.push_back(s);
      break;
    case emr::RESTOREDC: RestoreDC(v.I32(8)); break;
    case emr::SETWORLDTRANSFORM: {
      const Matrix m = ReadXForm(v, 8);
      if (Finite(m)) s.World = m;
      break;
    }
    case emr::MODIFYWORLDTRANSFORM: {
      const Matrix m = ReadXForm(v, 8);
      if (!Finite(m)) break;
      switch (v.U32(32)) {
        case emr::MWT_IDENTITY: s.World = Matrix(); break;
        // In a product the left matrix applies first. With m a shift by 10 and World a doubling, a
        // left multiply takes x = 1 to 22 and a right multiply takes it to 12.
        case emr::MWT_LEFTMULTIPLY: s.World = m * s.World; break;
        case emr::MWT_RIGHTMULTIPLY: s.World = s.World * m; break;
        case emr::MWT_SET: s.World = m; break;
        default: break;
      }
      break;
    }
    case emr::SELECTOBJECT: SelectObject(v.U32(8)); break;
    case emr::DELETEOBJECT: DeleteObject(v.U32(8)); break;
    case emr::CREATEPEN: case emr::CREATEBRUSHINDIRECT: case emr::CREATEPALETTE: case emr::EXTCREATEFONTINDIRECTW:
    case emr::CREATEMONOBRUSH: case emr::CREATEDIBPATTERNBRUSHPT: case emr::EXTCREATEPEN:
      CreateObject(v, record.Type);
      break;
    case emr::SELECTPALETTE: {
      // The palette is copied into the state, so deleting the object later does not disturb it. An
      // index that holds something else changes nothing.
      const std::uint32_t index = v.U32(8);
      if (GdiObject* o = ObjectAt(index))
        if (auto* palette = std::get_if<PaletteObject>(o)) s.Palette = *palette;
      break;
    }
    case emr::ELLIPSE: case emr::RECTANGLE: case emr::ROUNDRECT: Shape(v, record.Type); break;
    case emr::ARC: case emr::CHORD: case emr::PIE: case emr::ARCTO: case emr::ANGLEARC: ArcRecord(v, record.Type); break;
    case emr::BEGINPATH: case emr::ENDPATH: case emr::CLOSEFIGURE: case emr::FILLPATH: case emr::STROKEANDFILLPATH:
    case emr::STROKEPATH: case emr::SELECTCLIPPATH: case emr::ABORTPATH:
      PathRecord(record.Type, v);
      break;
    case emr::FILLRGN: case emr::FRAMERGN: case emr::PAINTRGN: RegionRecord(v, record.Type); break;
    case emr::EXTTEXTOUTW:
      if (!unseen) TextRecord(v, true);
      break;
    case emr::EXTTEXTOUTA:
      if (!unseen) TextRecord(v, false);
      break;
    // The comment's data must hold at least 8 bytes, the identifier at 12 and the opacity at 16.
    // Has(8, 12) makes sure that bytes 8 to 19 are there before they are read.
    case emr::GDICOMMENT:
      // Text written to be read but not seen (opacity 0) is not drawn.
      FUnseenText = v.Has(8, 12) && v.U32(8) >= 8 && v.U32(12) == emr::kOpacityComment && v.U32(16) == 0;
      break;
    case emr::BITBLT: case emr::STRETCHBLT: case emr::MASKBLT: case emr::ALPHABLEND: case emr::TRANSPARENTBLT:
      BltRecord(v, record.Type);
      break;
    case emr::STRETCHDIBITS: StretchDibRecord(v); break;
    case emr::SETDIBITSTODEVICE: SetDibRecord(v); break;
    default: break;  // GDI comments, colour management, palettes realised on screen: nothing to draw
  }
}

void Playback::SetMapRecord(const EmfRecordView& v, std::uint32_t type) {
  auto& s = FState;
  const TPoint p = v.Point(8);
  switch (type) {
    case emr::SETWINDOWEXTEX:
      // A zero extent would make PageToDevice divide by zero, so the old extents stay.
      if (p.X != 0 && p.Y != 0) s.WindowExt = {p.X, p.Y};
      break;
    case emr::SETVIEWPORTEXTEX:
      if (p.X != 0 && p.Y != 0) s.ViewportExt = {p.X, p.Y};
      break;
    case emr::SETWINDOWORGEX: s.WindowOrg = p; break;
    case emr::SETVIEWPORTORGEX: s.ViewportOrg = p; break;
    case emr::SETMAPMODE:
      if (v.U32(8) >= emr::MM_TEXT && v.U32(8) <= emr::MM_ANISOTROPIC) s.MapMode = v.U32(8);
      break;
    case emr::SCALEVIEWPORTEXTEX:
    case emr::SCALEWINDOWEXTEX: {
      // 64-bit products cannot overflow here. An extent of 1000 scaled by 3/4 becomes 750; an
      // extent of 1 scaled by 1/2 would truncate to 0, so it is refused like a result too large
      // for an int.
      const std::int64_t xNum = v.I32(8), xDen = v.I32(12), yNum = v.I32(16), yDen = v.I32(20);
      if (xDen == 0 || yDen == 0) break;
      TSize& ext = type == emr::SCALEVIEWPORTEXTEX ? s.ViewportExt : s.WindowExt;
      const std::int64_t cx = ext.cx * xNum / xDen, cy = ext.cy * yNum / yDen;
      if (cx == 0 || cy == 0 || std::abs(cx) > INT32_MAX || std::abs(cy) > INT32_MAX) break;
      ext = {int(cx), int(cy)};
      break;
    }
    default: break;
  }
}

// A negative number counts back from the latest save, a positive one from the first, starting at
// 1. With three saved states, -1 restores index 2 and 1 restores index 0. Zero or a number out of
// range changes nothing. The objects and the open path are not part of the state and stay as they
// are.
void Playback::RestoreDC(int which) {
  // Restoring pops every state saved after the one restored.
  const std::int64_t index = which < 0 ? std::int64_t(FSaved.size()) + which : std::int64_t(which) - 1;
  if (which == 0 || index < 0 || index >= std::int64_t(FSaved.size())) return;
  FState = std::move(FSaved[std::size_t(index)]);
  FSaved.resize(std::size_t(index));
  // The device still holds the clip of the state just left, so it has to be sent again.
  FClipDirty = true;
}

void Playback::PolyRecord(const EmfRecordView& v, std::uint32_t type) {
  // Depends on the record numbering: the 16-bit types follow the same order as the 32-bit ones, so
  // subtracting the offset gives the plain type and the rest of the method needs one set of names.
  const bool small = type >= emr::POLYBEZIER16;
  const std::uint32_t base = small ? type - emr::POLYBEZIER16 + emr::POLYBEZIER : type;
  const std::uint32_t count = v.U32(24);
  // The points are checked against the record before the vector is sized, so an overstated count
  // cannot force a huge allocation.
  const auto bytes = v.Bytes(28, count, small ? 4 : 8);
  if (!bytes || count == 0) return;
  std::vector<TPointF> points(count);
  const Matrix m = LogicalToDevice();
  for (std::uint32_t i = 0; i < count; ++i) {
    const TPoint p = small ? v.Point16(28 + 4 * i) : v.Point(28 + 8 * i);
    points[i] = m.TransformPoint({double(p.X), double(p.Y)});
  }
  const bool continues = base == emr::POLYBEZIERTO || base == emr::POLYLINETO;
  // The continuing kinds start at the current position, which becomes an extra first point.
  if (continues) points.insert(points.begin(), m.TransformPoint(FState.CurrentPos));
  Path path;
  path.SetFillMode(FState.PolyFillMode == 2 ? FillMode::Winding : FillMode::Alternate);
  if (base == emr::POLYBEZIER || base == emr::POLYBEZIERTO) {
    // Bezier runs need 1 + 3n points, so an incomplete last curve is cut off: 9 points become 1 +
    // 8 / 3 * 3 = 7.
    points.resize(1 + (points.size() - 1) / 3 * 3);
    path.AddBeziers(points);
  } else {
    path.AddLines(points);
  }
  if (continues) {
    // Read from the record again because points already holds device units, while CurrentPos is
    // logical.
    const TPoint last = small ? v.Point16(28 + 4 * (count - 1)) : v.Point(28 + 8 * (count - 1));
    FState.CurrentPos = {double(last.X), double(last.Y)};
    if (FInPath) return FPath.AddPath(path, true);
  }
  if (base == emr::POLYGON) path.CloseFigure();
  Output(std::move(path), base == emr::POLYGON, true);
}

void Playback::PolyPolyRecord(const EmfRecordView& v, std::uint32_t type) {
  const bool small = type == emr::POLYPOLYLINE16 || type == emr::POLYPOLYGON16;
  const bool closed = type == emr::POLYPOLYGON || type == emr::POLYPOLYGON16;
  const std::uint32_t polys = v.U32(24), total = v.U32(28);
  if (!v.Bytes(32, polys, 4)) return;
  // The polygon sizes stand at 32, four bytes each, and the points of all polygons follow them in
  // one run, which next walks through.
  const std::size_t pointsAt = 32 + std::size_t(polys) * 4;
  if (!v.Bytes(pointsAt, total, small ? 4 : 8)) return;
  const Matrix m = LogicalToDevice();
  // All polygons share one path so that the fill rule sees them together: under the alternate
  // rule, a ring inside another leaves a hole.
  Path path;
  path.SetFillMode(FState.PolyFillMode == 2 ? FillMode::Winding : FillMode::Alternate);
  std::size_t next = 0;
  std::vector<TPointF> points;
  for (std::uint32_t i = 0; i < polys; ++i) {
    const std::uint32_t n = v.U32(32 + 4 * i);
    // The sizes may not add up to more than the total. If they do, the whole record is dropped,
    // since painting comes after the loop. Subtracting avoids an overflowing sum.
    if (n > total - next) return;
    points.resize(n);
    for (std::uint32_t j = 0; j < n; ++j, ++next) {
      const TPoint p = small ? v.Point16(pointsAt + 4 * next) : v.Point(pointsAt + 8 * next);
      points[j] = m.TransformPoint({double(p.X), double(p.Y)});
    }
    path.StartFigure();
    path.AddLines(points);
    if (closed) path.CloseFigure();
  }
  Output(std::move(path), closed, true);
}

void Playback::PolyDraw(const EmfRecordView& v, bool small) {
  const std::uint32_t count = v.U32(24);
  const std::size_t pointSize = small ? 4 : 8;
  if (!v.Bytes(28, count, pointSize) || !v.Bytes(28 + std::size_t(count) * pointSize, count)) return;
  // One type byte per point follows the points.
  const std::size_t typesAt = 28 + std::size_t(count) * pointSize;
  const Matrix m = LogicalToDevice();
  Path path;
  // Two positions are tracked: current in device units for building the path, logical for storing
  // back in the state at the end.
  TPointF current = m.TransformPoint(FState.CurrentPos);
  TPointF logical = FState.CurrentPos;
  for (std::uint32_t i = 0; i < count; ++i) {
    const TPoint raw = small ? v.Point16(28 + pointSize * i) : v.Point(28 + pointSize * i);
    logical = {double(raw.X), double(raw.Y)};
    const TPointF p = m.TransformPoint(logical);
    const std::uint8_t kind = v.U8(typesAt + i);
    // The low bit means that the figure closes after this point, so it is masked off to find the
    // kind: 3 is a line that also closes.
    switch (kind & ~1u) {
      case 6: path.StartFigure(); break;  // move to
      case 2: path.AddLine(current, p); break;
      case 4:
        // A curve uses this point and the next two, so the index skips ahead and the closing bit
        // is taken from the third. With fewer points left, nothing is drawn and only the position
        // moves.
        if (i + 2 < count) {
          const TPoint r2 = small ? v.Point16(28 + pointSize * (i + 1)) : v.Point(28 + pointSize * (i + 1));
          const TPoint r3 = small ? v.Point16(28 + pointSize * (i + 2)) : v.Point(28 + pointSize * (i + 2));
          logical = {double(r3.X), double(r3.Y)};
          const TPointF p3 = m.TransformPoint(logical);
          path.AddBezier(current, p, m.TransformPoint({double(r2.X), double(r2.Y)}), p3);
          current = p3;
          i += 2;
          if (v.U8(typesAt + i) & 1) path.CloseFigure();
          continue;
        }
        break;
      default: break;
    }
    current = p;
    if (kind & 1) path.CloseFigure();
  }
  FState.CurrentPos = logical;
  if (FInPath) return FPath.AddPath(path, true);
  Output(std::move(path), false, true);
}

void Playback::Shape(const EmfRecordView& v, std::uint32_t type) {
  const TRect box = v.Rect(8);
  // The corners may come in any order, so they are sorted before widths are taken.
  const TRectF r{double(std::min(box.Left, box.Right)), double(std::min(box.Top, box.Bottom)),
                 double(std::max(box.Left, box.Right)), double(std::max(box.Top, box.Bottom))};
  Path path;
  if (type == emr::RECTANGLE) {
    path.AddRectangle(r);
  } else if (type == emr::ELLIPSE) {
    path.AddEllipse(r);
  } else {
    // The corner ellipse is limited to the box: 40 on a box 30 wide becomes 30, and the arcs meet
    // in the middle. A zero size means square corners.
    const double w = std::min<double>(std::abs(v.I32(24)), r.Width()), h = std::min<double>(std::abs(v.I32(28)), r.Height());
    if (w <= 0 || h <= 0) {
      path.AddRectangle(r);
    } else {
      path.AddArc({r.Left, r.Top, r.Left + w, r.Top + h}, 180, 90);
      path.AddArc({r.Right - w, r.Top, r.Right, r.Top + h}, 270, 90);
      path.AddArc({r.Right - w, r.Bottom - h, r.Right, r.Bottom}, 0, 90);
      path.AddArc({r.Left, r.Bottom - h, r.Left + w, r.Bottom}, 90, 90);
      path.CloseFigure();
    }
  }
  // The shape is built in logical units and transformed afterwards, so a rotated or sheared world
  // turns its curves as well.
  Output(LogicalPath(path), true, true);
}

void Playback::ArcRecord(const EmfRecordView& v, std::uint32_t type) {
  TRectF r;
  double start = 0, sweep = 0;
  if (type == emr::ANGLEARC) {
    const TPoint c = v.Point(8);
    // Bounded so that the box around the centre keeps to reasonable coordinates.
    const double radius = std::min<double>(v.U32(16), 1e8);
    r = {c.X - radius, c.Y - radius, c.X + radius, c.Y + radius};
    start = -v.F32(20);  // counter-clockwise degrees
    sweep = -v.F32(24);
    if (!std::isfinite(start) || !std::isfinite(sweep)) return;
    // At most ten turns either way, which bounds the curve segments an arc can need.
    sweep = std::clamp(sweep, -3600.0, 3600.0);
  } else {
    const TRect box = v.Rect(8);
    r = {double(std::min(box.Left, box.Right)), double(std::min(box.Top, box.Bottom)),
         double(std::max(box.Left, box.Right)), double(std::max(box.Top, box.Bottom))};
    const TPointF centre{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    const TPoint p0 = v.Point(24), p1 = v.Point(32);
    // The two points only give directions from the centre; they need not lie on the ellipse.
    start = AngleOf(centre, {double(p0.X), double(p0.Y)});
    sweep = Sweep(start, AngleOf(centre, {double(p1.X), double(p1.Y)}), FState.ArcClockwise);
  }
  if (r.Width() <= 0 || r.Height() <= 0) return;
  Path arc;
  arc.AddArc(r, start, sweep);
  TPointF arcEnd;
  const Matrix m = LogicalToDevice();
  Path path;
  path.SetFillMode(FState.PolyFillMode == 2 ? FillMode::Winding : FillMode::Alternate);
  if (type == emr::ARCTO || type == emr::ANGLEARC) {
    const auto points = arc.GetPoints();
    if (!points.empty()) path.AddLine(FState.CurrentPos, points.front());
    path.AddPath(arc, true);
    // The end is taken from arc, which is still in logical units as CurrentPos requires; only path
    // is transformed.
    if (arc.GetLastPoint(arcEnd)) FState.CurrentPos = arcEnd;
    path.Transform(m);
    if (FInPath) return FPath.AddPath(path, true);
    return Output(std::move(path), false, true);
  }
  // The first radius is drawn here, and closing the figure adds the second. A chord has no such
  // line, so closing it joins the arc's ends directly.
  if (type == emr::PIE) path.AddLine({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, arc.GetPoints().front());
  path.AddPath(arc, true);
  if (type != emr::ARC) path.CloseFigure();
  path.Transform(m);
  Output(std::move(path), type != emr::ARC, true);
}

void Playback::PathRecord(std::uint32_t type, const EmfRecordView& v) {
  switch (type) {
    case emr::BEGINPATH:
      FPath.Reset();
      FInPath = true;
      break;
    case emr::ENDPATH: FInPath = false; break;
    case emr::ABORTPATH:
      FPath.Reset();
      FInPath = false;
      break;
    case emr::CLOSEFIGURE: FPath.CloseFigure(); break;
    case emr::FILLPATH: case emr::STROKEPATH: case emr::STROKEANDFILLPATH: {
      if (FInPath) break;  // GDI refuses to paint an open bracket
      // Painting uses the path up: a fresh one takes its place, so a second paint record finds
      // nothing. The fill mode is the one in force now, not while the bracket was recorded.
      Path path = std::move(FPath);
      FPath = Path();
      path.SetFillMode(FState.PolyFillMode == 2 ? FillMode::Winding : FillMode::Alternate);
      // Fills need closed figures; a plain stroke leaves open ones open.
      if (type != emr::STROKEPATH) path.CloseAllFigures();
      Output(std::move(path), type != emr::STROKEPATH, type != emr::FILLPATH);
      break;
    }
    case emr::SELECTCLIPPATH: {
      if (FInPath) break;
      Path path = std::move(FPath);
      FPath = Path();
      path.CloseAllFigures();
      path.SetFillMode(FState.PolyFillMode == 2 ? FillMode::Winding : FillMode::Alternate);
      CombineClip(path, ToRegionOp(v.U32(8)));
      break;
    }
    default: break;
  }
}

void Playback::ClipRecord(const EmfRecordView& v, std::uint32_t type) {
  if (type == emr::EXTSELECTCLIPRGN) {
    const std::uint32_t size = v.U32(8), mode = v.U32(12);
    // A copy without region data removes the clip altogether.
    if (mode == emr::RGN_COPY && size == 0) {
      FState.ClipRegion = RectRegion::Everywhere();
      FState.ClipPaths.clear();
      FClipDirty = true;
      return;
    }
    if (const auto region = ReadRegion(v, 16, size)) CombineClip(*region, ToRegionOp(mode));
    return;
  }
  const RegionOp op = type == emr::INTERSECTCLIPRECT ? RegionOp::And : RegionOp::Diff;
  const Matrix m = LogicalToDevice();
  const TRect r = v.Rect(8);
  // Without rotation or shear a rectangle stays a rectangle, so it can join the region in whole
  // pixels. Otherwise it has to become a clip path.
  if (m.M12() == 0 && m.M21() == 0) {
    const TPointF a = m.TransformPoint({double(r.Left), double(r.Top)});
    const TPointF b = m.TransformPoint({double(r.Right), double(r.Bottom)});
    const auto round = [](double d) { return int(std::nearbyint(std::clamp(d, -2e9, 2e9))); };
    CombineClip(RectRegion(TRect{round(a.X), round(a.Y), round(b.X), round(b.Y)}), op);
  } else {
    Path path;
    path.AddRectangle(ToRectF(r));
    path.Transform(m);
    CombineClip(path, op);
  }
}

void Playback::CombineClip(const RectRegion& region, RegionOp op) {
  auto& s = FState;
  if (op == RegionOp::Copy) {
    s.ClipRegion = region;
    // Path clips left behind would go on narrowing the new region, since the two are intersected.
    s.ClipPaths.clear();
  } else {
    // A union or exclusive-or with path clips keeps the paths: the nearest a rectangle set can come.
    s.ClipRegion = RectRegion::Combine(s.ClipRegion, region, op);
  }
  FClipDirty = true;
}

void Playback::CombineClip(const Path& devicePath, RegionOp op) {
  auto& s = FState;
  switch (op) {
    case RegionOp::Copy:
      s.ClipRegion = RectRegion::Everywhere();
      s.ClipPaths.assign(1, devicePath);
      break;
    case RegionOp::And: s.ClipPaths.push_back(devicePath); break;
    case RegionOp::Diff: {
      // Under the alternate rule the huge rectangle around the path turns it inside out: points
      // within the path are enclosed twice and count as outside, so intersecting with this removes
      // them.
      Path outside(FillMode::Alternate);
      const double limit = RectRegion::kLimit;
      outside.AddRectangle({-limit, -limit, limit, limit});
      outside.AddPath(devicePath, false);
      s.ClipPaths.push_back(std::move(outside));
      break;
    }
    case RegionOp::Or:
    case RegionOp::Xor: {
      // The region holds whole rectangles, so the path takes part by its bounding box.
      const TRectF b = devicePath.GetBounds();
      const auto round = [](double d) { return int(std::nearbyint(std::clamp(d, -2e9, 2e9))); };
      s.ClipRegion = RectRegion::Combine(
          s.ClipRegion, RectRegion(TRect{round(b.Left), round(b.Top), round(b.Right), round(b.Bottom)}), op);
      break;
    }
  }
  if (s.ClipPaths.size() > 64) s.ClipPaths.erase(s.ClipPaths.begin());  // bounded: each costs a clip pass
  FClipDirty = true;
}

void Playback::RegionRecord(const EmfRecordView& v, std::uint32_t type) {
  const std::uint32_t size = v.U32(24);
  std::optional<BrushObject> brushObject;
  std::size_t dataAt = 28;
  if (type == emr::FILLRGN || type == emr::FRAMERGN) {
    if (GdiObject* o = ObjectAt(v.U32(28)))
      if (auto* b = std::get_if<BrushObject>(o)) brushObject = *b;
    const std::uint32_t stock = v.U32(28);
    if (!brushObject && (stock & emr::kStockObject)) {
      // SelectStock works on FState, so the current brush is set aside and put back once the stock
      // brush has been read.
      const BrushObject saved = FState.Brush;
      SelectStock(stock & ~emr::kStockObject);
      brushObject = FState.Brush;
      FState.Brush = saved;
    }
    // The region data follows the brush index, and for a frame the two stroke sizes as well.
    dataAt = type == emr::FILLRGN ? 32 : 40;
  } else {
    brushObject = FState.Brush;
  }
  const auto region = ReadRegion(v, dataAt, size);
  if (!region || !brushObject) return;
  const auto brush = MakeBrush(*brushObject);
  if (!brush) return;
  if (type != emr::FRAMERGN) return FillWith(*brush, RegionPath(*region));
  // A frame is the region less the region shrunk by the stroke size.
  const int sx = std::clamp(v.I32(32), 0, 1 << 20), sy = std::clamp(v.I32(36), 0, 1 << 20);
  // Intersecting the region with copies shifted each way leaves the points at least the stroke
  // size from the edge. A square from 0 to 100 with both sizes 5 shrinks to 5 to 95, and the
  // difference is a border 5 wide. Zero sizes leave no frame.
  RectRegion inner = *region, shifted = *region;
  for (const auto& [dx, dy] : {std::pair{sx, 0}, {-sx, 0}, {0, sy}, {0, -sy}}) {
    shifted = *region;
    shifted.Offset(dx, dy);
    inner = RectRegion::Combine(inner, shifted, RegionOp::And);
  }
  FillWith(*brush, RegionPath(RectRegion::Combine(*region, inner, RegionOp::Diff)));
}

}  // namespace emfplay

void PlayEmf(std::span<const std::uint8_t> emf, DrawingDevice& device, const TRectF& dest) {
  const auto header = ReadEmfHeader(emf);
  if (!header) return;
  const bool sane = header->Device.cx > 0 && header->Device.cy > 0 && header->Millimeters.cx > 0 &&
                    header->Millimeters.cy > 0;
  // A frame edge at 2540 is 25.4 mm and lands on pixel 96 at the fallback density.
  const double ppmx = sane ? double(header->Device.cx) / header->Millimeters.cx : 96 / 25.4;
  const double ppmy = sane ? double(header->Device.cy) / header->Millimeters.cy : 96 / 25.4;
  // The frame (0.01 mm) in reference pixels; an empty frame falls back to the bounds.
  TRectF frame{header->Frame.Left * ppmx / 100, header->Frame.Top * ppmy / 100, header->Frame.Right * ppmx / 100,
               header->Frame.Bottom * ppmy / 100};
  // The bounds include their last pixel, hence the added 1. The negated test also catches NaN.
  if (!(frame.Width() > 0 && frame.Height() > 0))
    frame = {double(header->Bounds.Left), double(header->Bounds.Top), header->Bounds.Right + 1.0,
             header->Bounds.Bottom + 1.0};
  if (!(frame.Width() > 0 && frame.Height() > 0)) return;
  // The order matters: the frame's corner moves to the origin, the picture is scaled to the
  // destination's size, and only then is it moved into place.
  Matrix output(1, 0, 0, 1, -frame.Left, -frame.Top);
  output.Scale(dest.Width() / frame.Width(), dest.Height() / frame.Height(), MatrixOrder::Append);
  output.Translate(dest.Left, dest.Top, MatrixOrder::Append);
  emfplay::Playback playback(device, output, header->Device, header->Millimeters, header->Handles);
  EmfReader reader(emf);
  EmfRecord record;
  while (reader.Next(record)) {
    // Caught per record, so one bad record does not end the picture. State changed before the
    // exception stays changed.
    try {
      playback.Play(record);
    } catch (const Exception&) {
      // the record is skipped; playing goes on
    }
  }
  // Removes the picture's last clip, so that it does not limit what the caller draws next.
  device.SetClip({});
}

void PlayMetafile(const Metafile& metafile, DrawingDevice& device, const TRectF& dest) {
  PlayEmf(metafile.GetBytes(), device, dest);
}

void PlayMetafile(const Metafile& metafile, Canvas& canvas, const TRect& dest) {
  // A canvas without a backend has no device to lend, so nothing is drawn.
  if (canvas.GetBackend() == nullptr) return;
  canvas.GetBackend()->WithDevice([&](DrawingDevice& device) {
    PlayEmf(metafile.GetBytes(), device, ToRectF(dest));
  });
}

void PlayMetafile(const Metafile& metafile, Graphics& graphics, const TRectF& dest, Bitmap* target) {
  // The device lives just for this call; its destructor gives the Graphics back its earlier
  // transform and clip.
  GraphicsDevice device(graphics, target);
  PlayEmf(metafile.GetBytes(), device, dest);
}

}  // namespace kw
