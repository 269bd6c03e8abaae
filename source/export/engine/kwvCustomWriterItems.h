#pragma once

// The items an export engine records, one per drawing call, and the containers that hold them: bands and
// pages, the saved engine state, image digests and table-of-contents entries. The engine and the metafile
// interpreter fill the items; writers read them.
//
// Every coordinate and length is in engine pixels from the page's top-left corner, Y growing downwards.
// Items own their tools (font, pen, brush, settings) by value; a tool setter copies the given tool and never
// keeps it. Items are not copyable and not thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "Fonts.h"
#include "Geometry.h"
#include "Object.h"
#include "Streams.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwvClasses.h"
#include "kwvCustomWriterSettings.h"
#include "kwvUtils.h"

namespace kw::writer {

class TkwCustomDocumentEngine;

struct TkwPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TkwPoint&, const TkwPoint&) = default;
};
using TkwPoints = std::vector<TkwPoint>;

[[nodiscard]] constexpr TkwPoint MakePoint(double x, double y) noexcept { return {x, y}; }

enum class TkwShapeType : std::uint8_t {
  stLine, stRectangle, stRoundRect, stEllipse, stPolygon, stPolyLine, stArc, stChord, stPie, stPolyBezier
};
enum class TkwPathOperation : std::uint8_t {
  poBeginPath, poEndPath, poCloseFigure, poAbortPath, poFillPath, poStrokeAndFillPath, poStrokePath,
  poSelectClipPath
};
enum class TBiDiMode : std::uint8_t { bdLeftToRight, bdRightToLeft };

// A brush as items record it: the canvas brush plus, for a pattern brush, its tile bitmap. Copies share the
// bitmap, which nobody changes once it is set.
struct EngineBrush : CanvasBrush {
  std::shared_ptr<const Bitmap> Pattern;
  // A hatch's background colour, where it is drawn with an opaque background.
  std::optional<TColor> HatchBackground{};
  friend bool operator==(const EngineBrush&, const EngineBrush&) = default;
};

// Common base of the recorded items; writers tell items apart by their class.
class TkwDocumentItem : public TObject {
 public:
  TkwDocumentItem() = default;
  TkwDocumentItem(const TkwDocumentItem&) = delete;
  TkwDocumentItem& operator=(const TkwDocumentItem&) = delete;
};

// A run of text at a point, one line per entry of Lines.
class TkwTextItem : public TkwDocumentItem {
 public:
  TkwTextItem() = default;

  double GetX() const noexcept { return FX; }
  double GetY() const noexcept { return FY; }
  void SetX(double value) noexcept { FX = value; }
  void SetY(double value) noexcept { FY = value; }
  TWideStrings& GetLines() noexcept { return FLines; }
  const TWideStrings& GetLines() const noexcept { return FLines; }
  // Degrees, counter-clockwise.
  int GetRotationAngle() const noexcept { return FRotationAngle; }
  void SetRotationAngle(int value) noexcept { FRotationAngle = value; }
  // Height < 0 is the em height in pixels, > 0 the cell height; metafile text relies on the sign.
  const Font& GetFont() const noexcept { return FFont; }
  void SetFont(const Font& value) { FFont = value; }
  // Background; a Clear style means none.
  const EngineBrush& GetBrush() const noexcept { return FBrush; }
  void SetBrush(const EngineBrush& value) { FBrush = value; }
  const TkwTextEffects& GetTextEffects() const noexcept { return FTextEffects; }
  void SetTextEffects(const TkwTextEffects& value) { FTextEffects.Assign(value); }
  bool GetIsClipRect() const noexcept { return FIsClipRect; }
  // Switching the clip off also clears ClipRect.
  void SetIsClipRect(bool value) noexcept;
  const TkwRect& GetClipRect() const noexcept { return FClipRect; }
  void SetClipRect(const TkwRect& value) noexcept { FClipRect = value; }
  TkwHAlignment GetAlignment() const noexcept { return FAlignment; }
  void SetAlignment(TkwHAlignment value) noexcept { FAlignment = value; }
  bool GetIsFromMetafile() const noexcept { return FIsFromMetafile; }
  void SetIsFromMetafile(bool value) noexcept { FIsFromMetafile = value; }
  // The text holds characters above U+00FF.
  bool GetIsWideString() const noexcept { return FIsWideString; }
  void SetIsWideString(bool value) noexcept { FIsWideString = value; }
  TBiDiMode GetBiDiMode() const noexcept { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode value) noexcept { FBiDiMode = value; }
  // The advance of each character; empty when not given.
  std::vector<double>& GetCharSpaceArray() noexcept { return FCharSpaceArray; }
  const std::vector<double>& GetCharSpaceArray() const noexcept { return FCharSpaceArray; }
  // Beside the advances, each character's glyph width without the spacing set after it; empty when not given.
  std::vector<double>& GetCharWidthArray() noexcept { return FCharWidthArray; }
  const std::vector<double>& GetCharWidthArray() const noexcept { return FCharWidthArray; }
  // Metafile text under a scaling or turning transform, as drawn: the em height in pixels with its
  // fraction (0: the font's height stands), the glyphs' width against their height, and the baseline's
  // angle in degrees, counter-clockwise.
  double GetEmHeight() const noexcept { return FEmHeight; }
  void SetEmHeight(double value) noexcept { FEmHeight = value; }
  double GetHorizontalScale() const noexcept { return FHorizontalScale; }
  void SetHorizontalScale(double value) noexcept { FHorizontalScale = value; }
  double GetExactAngle() const noexcept { return FExactAngle; }
  void SetExactAngle(double value) noexcept { FExactAngle = value; }
  // The font the metafile named, where the item's font took another face's name; empty: the item's.
  const UnicodeString& GetSourceFontName() const noexcept { return FSourceFontName; }
  void SetSourceFontName(UnicodeString value) { FSourceFontName = std::move(value); }

 private:
  double FX = 0;
  double FY = 0;
  TWideStrings FLines;
  int FRotationAngle = 0;
  Font FFont;
  EngineBrush FBrush;
  TkwTextEffects FTextEffects;
  bool FIsClipRect = false;
  TkwRect FClipRect;
  TkwHAlignment FAlignment = TkwHAlignment::haLeft;
  bool FIsFromMetafile = false;
  bool FIsWideString = false;
  TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
  std::vector<double> FCharSpaceArray;
  std::vector<double> FCharWidthArray;
  double FEmHeight = 0;
  double FHorizontalScale = 1;
  double FExactAngle = 0;
  UnicodeString FSourceFontName;
};

// Text laid out inside a box, with a frame drawn by Pen.
class TkwTextBoxItem : public TkwTextItem {
 public:
  TkwTextBoxItem() = default;

  double GetBoxWidth() const noexcept { return FBoxWidth; }
  void SetBoxWidth(double value) noexcept { FBoxWidth = value; }
  double GetBoxheight() const noexcept { return FBoxHeight; }
  void SetBoxheight(double value) noexcept { FBoxHeight = value; }
  const TkwFrame& GetFrame() const noexcept { return FFrame; }
  void SetFrame(const TkwFrame& value) { FFrame.Assign(value); }
  TkwHAlignment GetHAlign() const noexcept { return FHAlign; }
  void SetHAlign(TkwHAlignment value) noexcept { FHAlign = value; }
  TkwVAlignment GetVAlign() const noexcept { return FVAlign; }
  void SetVAlign(TkwVAlignment value) noexcept { FVAlign = value; }
  const CanvasPen& GetPen() const noexcept { return FPen; }
  void SetPen(const CanvasPen& value) noexcept { FPen = value; }

 private:
  double FBoxWidth = 0;
  double FBoxHeight = 0;
  TkwFrame FFrame;
  TkwHAlignment FHAlign = TkwHAlignment::haLeft;
  TkwVAlignment FVAlign = TkwVAlignment::vaTop;
  CanvasPen FPen;
};

// A bitmap of the engine's image resources placed on the page. Width and Height may be negative for a
// mirrored image. The settings have the item as parent, so their output format is never checked against
// an engine.
class TkwImageItem : public TkwDocumentItem {
 public:
  TkwImageItem() = default;
  // Placed at the normalised rectangle: corners in any order.
  explicit TkwImageItem(const TkwRect& imageRect);

  double GetX() const noexcept { return FX; }
  double GetY() const noexcept { return FY; }
  double GetWidth() const noexcept { return FWidth; }
  double GetHeight() const noexcept { return FHeight; }
  void SetX(double value) noexcept { FX = value; }
  void SetY(double value) noexcept { FY = value; }
  void SetWidth(double value) noexcept { FWidth = value; }
  void SetHeight(double value) noexcept { FHeight = value; }
  // Index into the engine's image resources.
  int GetIndexNo() const noexcept { return FIndexNo; }
  void SetIndexNo(int value) noexcept { FIndexNo = value; }
  const TkwFrame& GetFrame() const noexcept { return FFrame; }
  void SetFrame(const TkwFrame& value) { FFrame.Assign(value); }
  const CanvasPen& GetPen() const noexcept { return FPen; }
  void SetPen(const CanvasPen& value) noexcept { FPen = value; }
  const EngineBrush& GetBrush() const noexcept { return FBrush; }
  void SetBrush(const EngineBrush& value) { FBrush = value; }
  TkwImageSettings& GetSettings() noexcept { return FSettings; }
  const TkwImageSettings& GetSettings() const noexcept { return FSettings; }
  void SetSettings(const TkwImageSettings& value) { FSettings.Assign(value); }
  const TkwRect& GetDisplayRect() const noexcept { return FDisplayRect; }
  void SetDisplayRect(const TkwRect& value) noexcept { FDisplayRect = value; }
  // A picture turned, slanted or mirrored on the page: where its top-left corner goes (Origin) and the page
  // vectors along its top edge (XAxis) and down its left edge (YAxis). Empty for a picture upright in its
  // rectangle.
  struct TPlacement {
    TkwPoint Origin, XAxis, YAxis;
  };
  const std::optional<TPlacement>& GetPlacement() const noexcept { return FPlacement; }
  void SetPlacement(const std::optional<TPlacement>& value) noexcept { FPlacement = value; }

 private:
  double FX = 0;
  double FY = 0;
  double FWidth = 0;
  double FHeight = 0;
  int FIndexNo = 0;
  std::optional<TPlacement> FPlacement;
  TkwFrame FFrame;
  CanvasPen FPen;
  EngineBrush FBrush;
  TkwImageSettings FSettings{this};
  TkwRect FDisplayRect;
};

// An image already encoded (JPEG data, a saved graphic) that the writer passes through.
class TkwImageStream : public TkwImageItem {
 public:
  TkwImageStream() = default;
  explicit TkwImageStream(const TkwRect& imageRect) : TkwImageItem(imageRect) {}

  MemoryStream& GetStream() noexcept { return FStream; }
  const MemoryStream& GetStream() const noexcept { return FStream; }
  int GetImageWidth() const noexcept { return FImageWidth; }
  int GetImageHeight() const noexcept { return FImageHeight; }
  void SetImageWidth(int value) noexcept { FImageWidth = value; }
  void SetImageHeight(int value) noexcept { FImageHeight = value; }

 private:
  MemoryStream FStream;
  int FImageWidth = 0;
  int FImageHeight = 0;
};

// One vector shape. Its points by type: a line's two ends; two opposite corners of a rectangle or
// ellipse; a round rectangle's corners and then the corner ellipse's width and height as a third point;
// an arc, chord or pie's box corners and then the start and end points; the vertices of a polygon,
// polyline or poly-Bezier (a start point and three points per segment). A shape made without fill has no
// brush at all.
class TkwShapeItem : public TkwDocumentItem {
 public:
  TkwShapeItem(bool isFill, TkwShapeType shapeType);

  // nullptr when the shape is not filled.
  const EngineBrush* GetBrush() const noexcept { return FBrush ? &*FBrush : nullptr; }
  // Ignored on a shape without fill: it stays unfilled.
  void SetBrush(const EngineBrush& value);
  const CanvasPen& GetPen() const noexcept { return FPen; }
  void SetPen(const CanvasPen& value) noexcept { FPen = value; }
  TkwShapeType GetShapeType() const noexcept { return FShapeType; }
  void SetShapeType(TkwShapeType value) noexcept { FShapeType = value; }
  // Copies the points; NoPoints becomes their number.
  void SetPoints(std::span<const TkwPoint> points);
  [[nodiscard]] TkwPoints GetPoints() const { return FPoints; }
  int GetNoPoints() const noexcept { return FNoPoints; }
  TkwPenJoinStyle GetPenJoinStyle() const noexcept { return FPenJoinStyle; }
  void SetPenJoinStyle(TkwPenJoinStyle value) noexcept { FPenJoinStyle = value; }
  TkwPenCapStyle GetPenCapStyle() const noexcept { return FPenCapStyle; }
  void SetPenCapStyle(TkwPenCapStyle value) noexcept { FPenCapStyle = value; }
  const TkwLineArtSettings& GetLineArtSettings() const noexcept { return FLineArtSettings; }
  void SetLineArtSettings(const TkwLineArtSettings& value) { FLineArtSettings.Assign(value); }

 private:
  std::optional<EngineBrush> FBrush;
  CanvasPen FPen;
  TkwShapeType FShapeType;
  TkwPoints FPoints;
  int FNoPoints = 0;
  TkwPenJoinStyle FPenJoinStyle = TkwPenJoinStyle::pjsNone;
  TkwPenCapStyle FPenCapStyle = TkwPenCapStyle::pcsNone;
  TkwLineArtSettings FLineArtSettings;
};

// Several shapes drawn as one figure (a poly-polyline); owns its parts.
class TkwPolyShapeItem : public TkwDocumentItem {
 public:
  TkwPolyShapeItem() = default;

  void AddShape(std::unique_ptr<TkwShapeItem> shape) { FShapes.push_back(std::move(shape)); }
  const std::vector<std::unique_ptr<TkwShapeItem>>& GetShapes() const noexcept { return FShapes; }
  // Even-odd filling.
  bool GetFillAlternate() const noexcept { return FFillAlternate; }
  void SetFillAlternate(bool value) noexcept { FFillAlternate = value; }

 private:
  std::vector<std::unique_ptr<TkwShapeItem>> FShapes;
  bool FFillAlternate = false;
};

// Several polygons filled as one. NoPoints entry 0 is the total number of points, entries 1 to NoPoly the
// count of each polygon; Points holds all points, polygon after polygon. Fill in order: SetNoPoly,
// SetNoPoints, the counts, SetPoints, the points.
class TkwPolyPolygonItem : public TkwDocumentItem {
 public:
  TkwPolyPolygonItem() = default;

  const EngineBrush& GetBrush() const noexcept { return FBrush; }
  void SetBrush(const EngineBrush& value) { FBrush = value; }
  const CanvasPen& GetPen() const noexcept { return FPen; }
  void SetPen(const CanvasPen& value) noexcept { FPen = value; }
  int GetNoPoly() const noexcept { return FNoPoly; }
  void SetNoPoly(int value) noexcept { FNoPoly = value; }
  // Even-odd filling when true, winding otherwise.
  bool GetFillAlternate() const noexcept { return FFillAlternate; }
  void SetFillAlternate(bool value) noexcept { FFillAlternate = value; }
  // Sizes the counts to NoPoly + 1 entries (one for a negative NoPoly).
  void SetNoPoints();
  std::span<int> GetNoPoints() noexcept { return FNoPoints; }
  std::span<const int> GetNoPoints() const noexcept { return FNoPoints; }
  // Sizes the points to the total in NoPoints entry 0 (none when that is missing or negative).
  void SetPoints();
  std::span<TkwPoint> GetPointArray() noexcept { return FPoints; }
  std::span<const TkwPoint> GetPointArray() const noexcept { return FPoints; }
  // Point `position` of the flat list; false, and point untouched, below 0 or not below the total or the
  // points held.
  bool GetPoints(int position, TkwPoint& point) const noexcept;

 private:
  EngineBrush FBrush;
  CanvasPen FPen;
  int FNoPoly = 0;
  bool FFillAlternate = false;
  std::vector<int> FNoPoints;
  TkwPoints FPoints;
};

// A figure given as points with one drawing operation each, as metafile point types: move-to 6, line-to
// 2, Bezier-to 4, each possibly with close-figure 1 added.
class TkwPolyDrawItem : public TkwDocumentItem {
 public:
  TkwPolyDrawItem() = default;

  const EngineBrush& GetBrush() const noexcept { return FBrush; }
  void SetBrush(const EngineBrush& value) { FBrush = value; }
  const CanvasPen& GetPen() const noexcept { return FPen; }
  void SetPen(const CanvasPen& value) noexcept { FPen = value; }
  int GetNoPoints() const noexcept { return FNoPoints; }
  void SetNoPoints(int value) noexcept { FNoPoints = value; }
  // Sizes the operations and the points to NoPoints (none when it is negative).
  void SetPoints();
  std::span<std::uint8_t> GetOperations() noexcept { return FOperations; }
  std::span<const std::uint8_t> GetOperations() const noexcept { return FOperations; }
  std::span<TkwPoint> GetPoints() noexcept { return FPoints; }
  std::span<const TkwPoint> GetPoints() const noexcept { return FPoints; }

 private:
  EngineBrush FBrush;
  CanvasPen FPen;
  int FNoPoints = 0;
  std::vector<std::uint8_t> FOperations;
  TkwPoints FPoints;
};

// A change of the clipping region. With more than one rectangle, rectangle 0 bounds the region and the
// parts follow from 1. Mode as metafile region modes: 1 intersect, 2 union, 3 exclusive-or, 4 difference,
// 5 copy. Restore returns to the clipping saved before the last clip item.
class TkwClipItem : public TkwDocumentItem {
 public:
  TkwClipItem() = default;

  const EngineBrush& GetBrush() const noexcept { return FBrush; }
  void SetBrush(const EngineBrush& value) { FBrush = value; }
  const CanvasPen& GetPen() const noexcept { return FPen; }
  void SetPen(const CanvasPen& value) noexcept { FPen = value; }
  bool GetRestore() const noexcept { return FRestore; }
  void SetRestore(bool value) noexcept { FRestore = value; }
  int GetNoRects() const noexcept { return FNoRects; }
  std::uint32_t GetMode() const noexcept { return FMode; }
  void SetMode(std::uint32_t value) noexcept { FMode = value; }
  // Sets NoRects and sizes the rectangles to it (a negative count is taken as none).
  void SetRects(int count);
  // An empty rectangle outside the rectangles held.
  TRect GetRects(int position) const noexcept;
  // Ignored outside the rectangles held.
  void SetRect(int position, const TRect& rect) noexcept;

 private:
  EngineBrush FBrush;
  CanvasPen FPen;
  bool FRestore = false;
  int FNoRects = 0;
  std::uint32_t FMode = 0;
  std::vector<TRect> FClipRects;
};

// The end of a replayed metafile.
class TkwEOFItem : public TkwDocumentItem {
 public:
  TkwEOFItem() = default;
  bool GetStatus() const noexcept { return FStatus; }
  void SetStatus(bool value) noexcept { FStatus = value; }

 private:
  bool FStatus = false;
};

// A geometric pen's width and dashes in page pixels as its record gives them, before the pen's width is
// rounded to whole pixels; a width of -1 where the pen gives none (a cosmetic pen), no dashes where it is not
// dashed by its own lengths.
struct TkwPenGeometry {
  double Width = -1;
  std::vector<double> Dashes;
};

// One path operation; the shapes recorded between a begin-path and an end-path item form the path.
class TkwPathItem : public TkwDocumentItem {
 public:
  TkwPathItem() = default;

  // nullptr until set.
  const EngineBrush* GetBrush() const noexcept { return FBrush ? &*FBrush : nullptr; }
  void SetBrush(const EngineBrush& value) { FBrush = value; }
  const CanvasPen* GetPen() const noexcept { return FPen ? &*FPen : nullptr; }
  void SetPen(const CanvasPen& value) { FPen = value; }
  TkwPathOperation GetPathOperation() const noexcept { return FPathOperation; }
  void SetPathOperation(TkwPathOperation value) noexcept { FPathOperation = value; }
  // For a select-clip-path operation, the region mode as in TkwClipItem.
  std::uint32_t GetMode() const noexcept { return FMode; }
  void SetMode(std::uint32_t value) noexcept { FMode = value; }
  bool GetFillAlternate() const noexcept { return FFillAlternate; }
  void SetFillAlternate(bool value) noexcept { FFillAlternate = value; }
  // Percent (0 .. 100) of the fill or stroke.
  int GetOpacity() const noexcept { return FOpacity; }
  void SetOpacity(int value) noexcept { FOpacity = value < 0 ? 0 : value > 100 ? 100 : value; }
  // How the fill or stroke combines with what lies beneath.
  BlendMode GetBlendMode() const noexcept { return FBlendMode; }
  void SetBlendMode(BlendMode value) noexcept { FBlendMode = value; }
  // The stroking pen's own width and dashes, beside the rounded pen.
  const TkwPenGeometry& GetPenGeometry() const noexcept { return FPenGeometry; }
  void SetPenGeometry(TkwPenGeometry value) { FPenGeometry = std::move(value); }

 private:
  std::optional<EngineBrush> FBrush;
  std::optional<CanvasPen> FPen;
  TkwPenGeometry FPenGeometry;
  TkwPathOperation FPathOperation = TkwPathOperation::poBeginPath;
  std::uint32_t FMode = 0;
  bool FFillAlternate = false;
  int FOpacity = 100;
  BlendMode FBlendMode = BlendMode::Normal;
};

// A paragraph recorded as a box of text with its formatting.
class TkwParagraphItem : public TkwDocumentItem {
 public:
  TkwParagraphItem() = default;

  double GetX() const noexcept { return FX; }
  double GetY() const noexcept { return FY; }
  double GetWidth() const noexcept { return FWidth; }
  double GetHeight() const noexcept { return FHeight; }
  void SetX(double value) noexcept { FX = value; }
  void SetY(double value) noexcept { FY = value; }
  void SetWidth(double value) noexcept { FWidth = value; }
  void SetHeight(double value) noexcept { FHeight = value; }
  const Font& GetFont() const noexcept { return FFont; }
  void SetFont(const Font& value) { FFont = value; }
  const EngineBrush& GetBrush() const noexcept { return FBrush; }
  void SetBrush(const EngineBrush& value) { FBrush = value; }
  TWideStrings& GetLines() noexcept { return FLines; }
  const TWideStrings& GetLines() const noexcept { return FLines; }
  TkwTextFormatting& GetSettings() noexcept { return FSettings; }
  const TkwTextFormatting& GetSettings() const noexcept { return FSettings; }
  void SetSettings(const TkwTextFormatting& value) { FSettings.Assign(value); }
  const TkwTextEffects& GetTextEffects() const noexcept { return FTextEffects; }
  void SetTextEffects(const TkwTextEffects& value) { FTextEffects.Assign(value); }

 private:
  double FX = 0;
  double FY = 0;
  double FWidth = 0;
  double FHeight = 0;
  Font FFont;
  EngineBrush FBrush;
  TWideStrings FLines;
  TkwTextFormatting FSettings;
  TkwTextEffects FTextEffects;
};

// A table column. The Width setter calls OnChange with the stored width, which the handler may adjust.
class TkwColumn : public TObject {
 public:
  using TkwOnChangeValue = std::function<void(double& value)>;

  TkwColumn() = default;
  TkwColumn(const TkwColumn&) = delete;
  TkwColumn& operator=(const TkwColumn&) = delete;

  double GetWidth() const noexcept { return FWidth; }
  void SetWidth(double value);
  TkwHAlignment GetAlignment() const noexcept { return FAlignment; }
  void SetAlignment(TkwHAlignment value) noexcept { FAlignment = value; }
  const WideString& GetTitle() const noexcept { return FTitle; }
  void SetTitle(WideString value) { FTitle = std::move(value); }
  void SetOnchange(TkwOnChangeValue handler) { FOnchange = std::move(handler); }

 private:
  double FWidth = 0;
  TkwHAlignment FAlignment = TkwHAlignment::haLeft;
  WideString FTitle;
  TkwOnChangeValue FOnchange;
};

// A table: its columns, row heights and, per row, the cell items, all owned. RowCount is the index of the
// last row, -1 before the first. The engine is not owned.
class TkwTableItem : public TkwDocumentItem {
 public:
  using TkwItemList = std::vector<std::unique_ptr<TkwDocumentItem>>;

  TkwTableItem(int noColumns, TkwCustomDocumentEngine* parent);

  TkwCustomDocumentEngine* GetParent() const noexcept { return FParent; }
  double GetX() const noexcept { return FX; }
  double GetY() const noexcept { return FY; }
  void SetX(double value) noexcept { FX = value; }
  void SetY(double value) noexcept { FY = value; }
  int GetRowCount() const noexcept { return FRowCount; }
  int GetColCount() const noexcept { return FColCount; }
  const Font& GetFont() const noexcept { return FFont; }
  void SetFont(const Font& value) { FFont = value; }
  const EngineBrush& GetBrush() const noexcept { return FBrush; }
  void SetBrush(const EngineBrush& value) { FBrush = value; }
  const CanvasPen& GetPen() const noexcept { return FPen; }
  void SetPen(const CanvasPen& value) noexcept { FPen = value; }
  // Whole pixels, one per row.
  const std::vector<int>& GetRowHeights() const noexcept { return FRowHeights; }
  // Appends an empty row of the given height; RowCount grows by one.
  void AddRow(int height);
  // Nothing outside 0 .. RowCount.
  void SetRowHeight(int index, int height) noexcept {
    if (index >= 0 && std::size_t(index) < FRowHeights.size()) FRowHeights[std::size_t(index)] = height;
  }
  // The engine's number of the table, given when it is ended; -1 before.
  int GetTableNumber() const noexcept { return FTableNumber; }
  void SetTableNumber(int value) noexcept { FTableNumber = value; }
  // Every column's width set to the settings' stored column width first.
  const std::vector<std::unique_ptr<TkwColumn>>& GetColumnsList();
  // nullptr outside 0 .. ColCount - 1.
  TkwColumn* GetColumn(int index) const noexcept;
  // nullptr outside 0 .. RowCount.
  TkwItemList* GetRowItems(int index) noexcept;
  TkwTableSettings& GetSettings() noexcept { return FSettings; }
  const TkwTableSettings& GetSettings() const noexcept { return FSettings; }
  void SetSettings(const TkwTableSettings& value) { FSettings.Assign(value); }
  double GetMaxWidth() const noexcept { return FMaxWidth; }
  double GetMaxHeight() const noexcept { return FMaxHeight; }
  void SetMaxWidth(double value) noexcept { FMaxWidth = value; }
  void SetMaxHeight(double value) noexcept { FMaxHeight = value; }
  const TkwTextEffects& GetTextEffects() const noexcept { return FTextEffects; }
  void SetTextEffects(const TkwTextEffects& value) { FTextEffects.Assign(value); }
  // The title height (when the title is enabled) plus the heights of all rows.
  double CalculateRowHeight() const noexcept;

 private:
  TkwCustomDocumentEngine* FParent;
  double FX = 0;
  double FY = 0;
  int FRowCount = -1;
  int FColCount;
  Font FFont;
  EngineBrush FBrush;
  CanvasPen FPen;
  std::vector<int> FRowHeights;
  std::vector<std::unique_ptr<TkwColumn>> FColumns;
  std::vector<TkwItemList> FRowItemsList;
  TkwTableSettings FSettings;
  double FMaxWidth = 0;
  double FMaxHeight = 0;
  TkwTextEffects FTextEffects;
  int FTableNumber = -1;
};

// The items of one band (header, footer, watermark, stamp) or page, in recording order. Text items go to
// the text list only when the engine keeps text apart. The band holds its items; a table that spans pages
// is held by each of its pages and goes with the last one.
class TkwBandItem : public TObject {
 public:
  using TkwSharedItems = std::vector<std::shared_ptr<TkwDocumentItem>>;

  TkwBandItem() = default;
  TkwBandItem(const TkwBandItem&) = delete;
  TkwBandItem& operator=(const TkwBandItem&) = delete;

  TkwSharedItems& GetDocumentItems() noexcept { return FDocumentItems; }
  const TkwSharedItems& GetDocumentItems() const noexcept { return FDocumentItems; }
  TkwSharedItems& GetTextItems() noexcept { return FTextItems; }
  const TkwSharedItems& GetTextItems() const noexcept { return FTextItems; }
  // The running vertical offset that paragraphs advance.
  double GetOffsetY() const noexcept { return FOffsetY; }
  void SetOffsetY(double value) noexcept { FOffsetY = value; }

 private:
  TkwSharedItems FDocumentItems;
  TkwSharedItems FTextItems;
  double FOffsetY = 0;
};

// One recorded page with a copy of the page settings it was opened with (engine pixels, factor 1). The
// engine is not owned.
class TkwPageItem : public TkwBandItem {
 public:
  explicit TkwPageItem(TkwCustomDocumentEngine* parent) : FParent(parent) {}

  TkwCustomDocumentEngine* GetParent() const noexcept { return FParent; }
  TkwPageSettings& GetSettings() noexcept { return FSettings; }
  const TkwPageSettings& GetSettings() const noexcept { return FSettings; }
  void SetSettings(const TkwPageSettings& value) { FSettings.Assign(value); }

 private:
  TkwCustomDocumentEngine* FParent;
  TkwPageSettings FSettings;
};

// One saved drawing state of an engine: copies of its tools and settings.
class TkwEngineState : public TObject {
 public:
  TkwEngineState() = default;
  TkwEngineState(const TkwEngineState&) = delete;
  TkwEngineState& operator=(const TkwEngineState&) = delete;

  Font& GetFont() noexcept { return FFont; }
  CanvasPen& GetPen() noexcept { return FPen; }
  EngineBrush& GetBrush() noexcept { return FBrush; }
  TkwImageSettings& GetImageSettings() noexcept { return FImageSettings; }
  TkwTextFormatting& GetTextFormatting() noexcept { return FTextFormatting; }
  TkwTableSettings& GetTableSettings() noexcept { return FTableSettings; }
  TkwPageSettings& GetPage() noexcept { return FPage; }
  TkwTextEffects& GetTextEffects() noexcept { return FTextEffects; }

 private:
  Font FFont;
  CanvasPen FPen;
  EngineBrush FBrush;
  TkwImageSettings FImageSettings{this};
  TkwTextFormatting FTextFormatting;
  TkwTableSettings FTableSettings;
  TkwPageSettings FPage;
  TkwTextEffects FTextEffects;
};

// The digest of one image resource.
class TkwHashValue {
 public:
  const MD5Digest& GetHashValue() const noexcept { return FHashValue; }
  MD5Digest& GetHashValue() noexcept { return FHashValue; }
  void SetHashValue(const MD5Digest& value) noexcept { FHashValue = value; }

 private:
  MD5Digest FHashValue{};
};

// One table-of-contents entry: the target's page and position on it, and the index of the parent entry
// (-1 for a top entry).
class TkwTOCItem {
 public:
  const WideString& GetTitle() const noexcept { return FTitle; }
  void SetTitle(WideString value) { FTitle = std::move(value); }
  int GetPageNumber() const noexcept { return FPageNumber; }
  void SetPageNumber(int value) noexcept { FPageNumber = value; }
  int GetParentNode() const noexcept { return FParentNode; }
  void SetParentNode(int value) noexcept { FParentNode = value; }
  double GetX() const noexcept { return FX; }
  double GetY() const noexcept { return FY; }
  void SetX(double value) noexcept { FX = value; }
  void SetY(double value) noexcept { FY = value; }
  const UnicodeString& GetURL() const noexcept { return FURL; }
  void SetURL(UnicodeString value) { FURL = std::move(value); }

 private:
  WideString FTitle;
  int FPageNumber = 0;
  int FParentNode = -1;
  double FX = 0;
  double FY = 0;
  UnicodeString FURL;
};

}  // namespace kw::writer
