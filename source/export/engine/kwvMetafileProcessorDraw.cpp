// The drawing records of the metafile interpreter: shapes, polylines, Bezier curves, paths, clipping, region
// fills and the end of the metafile. Counts are checked against the record before anything is allocated.

#include <algorithm>
#include <cmath>
#include <utility>

#include "EmfRecords.h"
#include "Numbers.h"
#include "kwvMetafileProcessor.h"

namespace kw::writer {

namespace {

// Points of a polyline record: 8-byte or (16-bit forms) 4-byte pairs.
struct TPointArray {
  // Held by reference, so the array must not outlive the record view it reads from.
  const EmfRecordView& View;
  std::size_t Offset;
  bool Small;
  // Points are decoded on access, with no copy of the record. The index isn't compared with a
  // count here: callers check with `Bytes` that all points fit before they index.
  TPoint operator[](std::size_t i) const noexcept {
    return Small ? View.Point16(Offset + 4 * i) : View.Point(Offset + 8 * i);
  }
};

// Relies on the 16-bit polyline types being numbered without a gap from POLYBEZIER16 to
// POLYDRAW16.
bool IsSmall(std::uint32_t type) noexcept { return type >= emr::POLYBEZIER16 && type <= emr::POLYDRAW16; }

}  // namespace

// Answers true for every type it has a case for, even when the record is malformed or shape output
// is off, so false means only that the type isn't one of these. With FProcessShape off, Bezier
// curves, POLYDRAW, path, clip and end records still make items; other shapes, lines, polygons and
// region fills don't. The current point moves either way.
bool TkwMetafileProcessor::DrawingRecord(std::uint32_t type, const EmfRecordView& v) {
  // Gives the item the pen and brush selected at this record; the caller still has to set the
  // points.
  const auto newShape = [&](TkwShapeType shapeType) {
    auto item = std::make_shared<TkwShapeItem>(true, shapeType);
    item->SetPen(FCurrentPen);
    item->SetBrush(FCurrentBrush);
    return item;
  };
  // A region's rectangle in device units: offset by the start, not mapped.
  const auto regionRect = [&](std::size_t offset) {
    // The sum is rounded, not its parts: a left edge of 10 with a start of 2.4 becomes 12.
    const TRect r = v.Rect(offset);
    return TRect{RoundInt(r.Left + FStartX), RoundInt(r.Top + FStartY), RoundInt(r.Right + FStartX),
                 RoundInt(r.Bottom + FStartY)};
  };
  // Mode 2 is the winding rule; any other value, including the initial 0, fills alternately.
  const bool fillAlternate = FPolyFillMode != 2;

  switch (type) {
    case emr::RECTANGLE: case emr::ELLIPSE: case emr::ROUNDRECT:
    case emr::ARC: case emr::CHORD: case emr::PIE: {
      // Bytes needed after the 8-byte record head: the box takes 16, a rounded rectangle adds 8
      // for its corner size, and arc, chord and pie add 16 for two points. The `>=` test relies on
      // ARC, CHORD and PIE having the highest numbers of this group.
      const std::size_t size = type == emr::ROUNDRECT ? 24 : type >= emr::ARC ? 32 : 16;
      if (!FProcessShape || !v.Has(8, size)) return true;
      const TRect box = v.Rect(8);
      const TkwShapeType shapeType = type == emr::RECTANGLE ? TkwShapeType::stRectangle
                                     : type == emr::ELLIPSE ? TkwShapeType::stEllipse
                                     : type == emr::ROUNDRECT ? TkwShapeType::stRoundRect
                                     : type == emr::ARC     ? TkwShapeType::stArc
                                     : type == emr::CHORD   ? TkwShapeType::stChord
                                                            : TkwShapeType::stPie;
      auto item = newShape(shapeType);
      // Points 0 and 1 are the box corners. A rounded rectangle adds a third entry that is a size,
      // so it's scaled by the map factors without origin or start offset; the arc kinds add their
      // start and end points, mapped like the corners.
      TkwPoints points{MapPoint(box.Left, box.Top), MapPoint(box.Right, box.Bottom)};
      if (type == emr::ROUNDRECT) {
        // The corner ellipse's size, neither mapped nor offset.
        points.push_back({v.I32(24) * FMapMXmul, v.I32(28) * FMapMYmul});
      } else if (type >= emr::ARC) {
        points.push_back(MapPoint(v.I32(24), v.I32(28)));
        points.push_back(MapPoint(v.I32(32), v.I32(36)));
      }
      item->SetPoints(points);
      if (type == emr::RECTANGLE && FROP2 == 11) {
        // Only a copy of the pen is recoloured, so the selected pen stays as it is for later
        // records.
        CanvasPen pen = FCurrentPen;
        pen.Color = FBKColor;
        item->SetPen(pen);
      }
      AddDocumentItem(std::move(item));
      return true;
    }
    case emr::LINETO: {
      if (!v.Has(8, 8)) return true;
      const TPoint to = v.Point(8);
      if (FProcessShape) {
        auto item = newShape(TkwShapeType::stLine);
        const TkwPoint points[] = {MapPoint(FCurrentPathPoint.X, FCurrentPathPoint.Y), MapPoint(to.X, to.Y)};
        item->SetPoints(points);
        // Join and cap belong to the pen selected.
        item->SetPenJoinStyle(FCurrentPenJoinStyle);
        item->SetPenCapStyle(FCurrentPenCapStyle);
        AddDocumentItem(std::move(item));
      }
      // Kept in logical units and updated even when no line was made, so the next record that
      // continues from here starts at the right place under whatever mapping then applies.
      FCurrentPathPoint = to;
      FUpdatePathX = 0;
      return true;
    }
    case emr::POLYBEZIER: case emr::POLYGON: case emr::POLYLINE: case emr::POLYBEZIERTO: case emr::POLYLINETO:
    case emr::POLYBEZIER16: case emr::POLYGON16: case emr::POLYLINE16: case emr::POLYBEZIERTO16:
    case emr::POLYLINETO16: {
      const bool small = IsSmall(type);
      // Folds the 16-bit types onto their 32-bit twins, which run in the same order: POLYLINETO16
      // (89) gives 89 - 85 + 2 = 6, POLYLINETO.
      const std::uint32_t kind = small ? type - emr::POLYBEZIER16 + emr::POLYBEZIER : type;
      const bool bezier = kind == emr::POLYBEZIER || kind == emr::POLYBEZIERTO;
      const bool to = kind == emr::POLYBEZIERTO || kind == emr::POLYLINETO;
      if (!v.Has(24, 4)) return true;
      const std::uint32_t count = v.U32(24);
      // A zero count must stop here, because `source[count - 1]` below would wrap around.
      if (count == 0 || !v.Bytes(28, count, small ? 4 : 8)) return true;
      const TPointArray source{v, 28, small};
      if (bezier || FProcessShape) {
        TkwPoints points;
        points.reserve(std::size_t(count) + (to ? 1 : 0));
        // The "to" forms leave out their starting point. A POLYBEZIERTO with 3 points thus becomes
        // 4: the start, two control points and the end.
        if (to) points.push_back(MapPoint(FCurrentPathPoint.X, FCurrentPathPoint.Y));
        for (std::uint32_t i = 0; i < count; ++i) points.push_back(MapPoint(source[i].X, source[i].Y));
        auto item = newShape(bezier ? TkwShapeType::stPolyBezier
                             : kind == emr::POLYGON ? TkwShapeType::stPolygon
                                                    : TkwShapeType::stPolyLine);
        item->SetPoints(points);
        AddDocumentItem(std::move(item));
      }
      if (to) {
        // Taken from the record unmapped, since the current point is mapped only when it's used.
        FCurrentPathPoint = source[count - 1];
        FUpdatePathX = 0;
      }
      return true;
    }
    case emr::POLYPOLYLINE: case emr::POLYPOLYGON: case emr::POLYPOLYLINE16: case emr::POLYPOLYGON16: {
      if (!FProcessShape || !v.Has(24, 8)) return true;
      const bool small = IsSmall(type);
      const std::uint32_t polys = v.U32(24), total = v.U32(28);
      // The counts must fit the record and add up to the points, which must fit after them.
      if (polys == 0 || !v.Bytes(32, polys, 4)) return true;
      // Summed in 64 bits so that huge counts can't wrap to a matching total: two counts of
      // 0x80000001 would add up to 2 in 32 bits.
      std::uint64_t sum = 0;
      for (std::uint32_t i = 0; i < polys; ++i) sum += v.U32(32 + 4 * std::size_t(i));
      // The points start right after the counts: with 2 polylines, at 32 + 8 = 40.
      const std::size_t pointsAt = 32 + 4 * std::size_t(polys);
      if (sum != total || total == 0 || !v.Bytes(pointsAt, total, small ? 4 : 8)) return true;
      const TPointArray source{v, pointsAt, small};
      if (type == emr::POLYPOLYLINE || type == emr::POLYPOLYLINE16) {
        auto item = std::make_shared<TkwPolyShapeItem>();
        // Runs on across the polylines: with counts 2 and 3 the first takes points 0 and 1, the
        // second 2 to 4.
        std::size_t next = 0;
        for (std::uint32_t i = 0; i < polys; ++i) {
          const std::uint32_t n = v.U32(32 + 4 * std::size_t(i));
          auto shape = std::make_unique<TkwShapeItem>(true, TkwShapeType::stPolyLine);
          shape->SetPen(FCurrentPen);
          shape->SetBrush(FCurrentBrush);
          TkwPoints points;
          points.reserve(n);
          for (std::uint32_t k = 0; k < n; ++k, ++next) points.push_back(MapPoint(source[next].X, source[next].Y));
          shape->SetPoints(points);
          item->AddShape(std::move(shape));
        }
        AddDocumentItem(std::move(item));
      } else {
        auto item = std::make_shared<TkwPolyPolygonItem>();
        item->SetPen(FCurrentPen);
        item->SetBrush(FCurrentBrush);
        item->SetFillAlternate(fillAlternate);
        // Keep this order. `SetNoPoints` and `SetPoints` are given no size, so the number of
        // polygons has to be set before the first and the counts before the second.
        item->SetNoPoly(int(polys));
        item->SetNoPoints();
        // Slot 0 holds the total and the count of polygon i goes to slot i + 1.
        item->GetNoPoints()[0] = int(total);
        for (std::uint32_t i = 0; i < polys; ++i) item->GetNoPoints()[i + 1] = int(v.U32(32 + 4 * std::size_t(i)));
        item->SetPoints();
        for (std::uint32_t i = 0; i < total; ++i) item->GetPointArray()[i] = MapPoint(source[i].X, source[i].Y);
        AddDocumentItem(std::move(item));
      }
      return true;
    }
    case emr::POLYDRAW:
    case emr::POLYDRAW16: {
      if (!v.Has(24, 4)) return true;
      const bool small = type == emr::POLYDRAW16;
      const std::uint32_t count = v.U32(24);
      // The point types follow the points inside the record.
      const std::size_t typesAt = 28 + std::size_t(count) * (small ? 4 : 8);
      // With 5 small points the types start at 28 + 20 = 48, and the record must reach 53.
      if (count == 0 || !v.Bytes(28, count, small ? 4 : 8) || !v.Has(typesAt, count)) return true;
      const TPointArray source{v, 28, small};
      auto item = std::make_shared<TkwPolyDrawItem>();
      item->SetNoPoints(int(count));
      item->SetPoints();
      for (std::uint32_t i = 0; i < count; ++i) {
        item->GetPoints()[i] = MapPoint(source[i].X, source[i].Y);
        item->GetOperations()[i] = v.U8(typesAt + i);
      }
      AddDocumentItem(std::move(item));
      return true;
    }
    case emr::BEGINPATH: case emr::ENDPATH: case emr::CLOSEFIGURE: case emr::ABORTPATH: case emr::FILLPATH:
    case emr::STROKEANDFILLPATH: case emr::STROKEPATH: case emr::SELECTCLIPPATH: {
      // Path records become markers in the item list; the figures between BEGINPATH and ENDPATH
      // are added as ordinary items by the other cases, so the list order carries the path.
      auto item = std::make_shared<TkwPathItem>();
      switch (type) {
        case emr::BEGINPATH: item->SetPathOperation(TkwPathOperation::poBeginPath); break;
        case emr::ENDPATH: item->SetPathOperation(TkwPathOperation::poEndPath); break;
        case emr::CLOSEFIGURE: item->SetPathOperation(TkwPathOperation::poCloseFigure); break;
        case emr::ABORTPATH: item->SetPathOperation(TkwPathOperation::poAbortPath); break;
        case emr::FILLPATH:
        case emr::STROKEANDFILLPATH:
          item->SetPathOperation(type == emr::FILLPATH ? TkwPathOperation::poFillPath
                                                       : TkwPathOperation::poStrokeAndFillPath);
          item->SetFillAlternate(fillAlternate);
          item->SetPen(FCurrentPen);
          item->SetPenGeometry(FCurrentPenGeometry);
          item->SetBrush(FCurrentBrush);
          // The pending opacity and blend mode serve one fill or stroke: reading them puts back
          // 100 and Normal, so they don't leak into the next path.
          item->SetOpacity(std::exchange(FNextOpacity, 100));
          item->SetBlendMode(std::exchange(FNextBlendMode, BlendMode::Normal));
          break;
        case emr::STROKEPATH:
          item->SetPathOperation(TkwPathOperation::poStrokePath);
          item->SetPen(FCurrentPen);
          item->SetPenGeometry(FCurrentPenGeometry);
          item->SetBrush(FCurrentBrush);
          item->SetOpacity(std::exchange(FNextOpacity, 100));
          item->SetBlendMode(std::exchange(FNextBlendMode, BlendMode::Normal));
          break;
        default:
          // SELECTCLIPPATH. Leaving here drops the item before the clip level is counted, so the
          // count matches the items added.
          if (!v.Has(8, 4)) return true;
          item->SetPathOperation(TkwPathOperation::poSelectClipPath);
          item->SetMode(v.U32(8));
          item->SetFillAlternate(fillAlternate);
          ++FClipItems;  // a clip level that a restore takes back
          break;
      }
      AddDocumentItem(std::move(item));
      return true;
    }
    case emr::INTERSECTCLIPRECT: {
      if (!v.Has(8, 16)) return true;
      // The member keeps page pixels without the start offset, while the item's rectangle gets the
      // offset added and is rounded.
      const TkwRect page = RectToPage(v.Rect(8));
      FIsClipRect = true;
      FClipRect = page;
      auto item = std::make_shared<TkwClipItem>();
      item->SetMode(emr::RGN_AND);
      item->SetPen(FCurrentPen);
      item->SetBrush(FCurrentBrush);
      item->SetRects(1);
      item->SetRect(0, {RoundInt(page.Left + FStartX), RoundInt(page.Top + FStartY), RoundInt(page.Right + FStartX),
                        RoundInt(page.Bottom + FStartY)});
      AddClipItem(std::move(item));
      return true;
    }
    case emr::EXTSELECTCLIPRGN: {
      if (!v.Has(8, 8)) return true;
      const std::uint32_t cbRgnData = v.U32(8), mode = v.U32(12);
      if (cbRgnData == 0) {
        // The default clipping: every clip level made since the last save goes.
        FClipRect = TkwRect{};
        // At least one restore is emitted even when no clip was counted; three counted clips give
        // three.
        const int levels = std::max(FClipItems, 1);
        FClipItems = 0;
        for (int i = 0; i < levels; ++i) AddRestoreClipItem();
        return true;
      }
      // The region data starts at 16 with a 32-byte header, whose rectangle count is at 24 and
      // bounds at 32; the rectangles follow at 48.
      if (cbRgnData < 32 || !v.Has(16, cbRgnData)) return true;
      const std::uint32_t count = v.U32(24);
      // Dividing avoids the overflow that multiplying a huge count by 16 could cause: 64 bytes of
      // data allow (64 - 32) / 16 = 2 rectangles.
      if (count > (cbRgnData - 32) / 16) return true;
      auto item = std::make_shared<TkwClipItem>();
      item->SetMode(mode);
      item->SetPen(FCurrentPen);
      item->SetBrush(FCurrentBrush);
      if (count == 0) {
        // An empty region clips everything away where it replaces or narrows the clip.
        if (mode != emr::RGN_AND && mode != emr::RGN_COPY) return true;
        item->SetRects(1);
      } else if (count == 1) {
        FIsClipRect = true;
        const TRect r = v.Rect(48);
        // Region coordinates are already device units, so they're stored without mapping and, as
        // this member requires, without the start offset.
        FClipRect = {double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)};
        item->SetRects(1);
        item->SetRect(0, regionRect(32));
      } else {
        // Slot 0 bounds the region; its rectangles follow from slot 1.
        item->SetRects(int(count) + 1);
        item->SetRect(0, regionRect(32));
        for (std::uint32_t i = 0; i < count; ++i) item->SetRect(int(i) + 1, regionRect(48 + 16 * std::size_t(i)));
      }
      AddClipItem(std::move(item));
      return true;
    }
    case emr::FILLRGN: {
      if (!FProcessShape || !v.Has(8, 28)) return true;
      const std::uint32_t cbRgnData = v.U32(24), ihBrush = v.U32(28);
      if (cbRgnData < 32 || !v.Has(32, cbRgnData)) return true;
      // The region data begins at 32 here, after the bounds, size and brush index, which puts its
      // count at 40 and its rectangles at 64.
      const std::uint32_t count = v.U32(40);
      if (count > (cbRgnData - 32) / 16) return true;
      const TkwGDIOBJ* object = GetObject(ihBrush);
      // An index with no object falls back to FGDIOBJ; if that is null too, the shapes keep the
      // brush they were constructed with.
      if (!object) object = FGDIOBJ;
      // A region fill has no outline, so its rectangles get a clear pen of width 0 instead of the
      // selected one.
      CanvasPen pen;
      pen.Style = CanvasPenStyle::Clear;
      pen.Width = 0;
      // Each rectangle of the region becomes a shape of its own; a count of 0 adds nothing.
      for (std::uint32_t i = 0; i < count; ++i) {
        const TRect r = regionRect(64 + 16 * std::size_t(i));
        auto item = std::make_shared<TkwShapeItem>(true, TkwShapeType::stRectangle);
        item->SetPen(pen);
        if (object) item->SetBrush(object->FBrush);
        const TkwPoint points[] = {{double(r.Left), double(r.Top)}, {double(r.Right), double(r.Bottom)}};
        item->SetPoints(points);
        AddDocumentItem(std::move(item));
      }
      return true;
    }
    case emr::EOF_: {
      auto item = std::make_shared<TkwEOFItem>();
      item->SetStatus(true);
      // The clip rectangle's flag is dropped with the end of the metafile; FClipRect itself keeps
      // its last value.
      FIsClipRect = false;
      AddDocumentItem(std::move(item));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kw::writer
