#pragma once

// The record interpreter behind PlayEmf, shared by the files that hold its handlers. Not a public unit.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Bitmap.h"
#include "Brush.h"
#include "DrawingDevice.h"
#include "EmfReader.h"
#include "EmfRecords.h"
#include "Path.h"
#include "Pen.h"
#include "RectRegion.h"

namespace kw {

class FontFace;

namespace emfplay {

// A colour as records carry it: 0x00BBGGRR.
using ColorRef = std::uint32_t;

struct PenObject {
  std::uint32_t Style = emr::PS_SOLID;  // the style, cap, join and type bits
  double Width = 0;                     // logical units; 0 is one pixel
  ColorRef Color = 0;
  bool Cosmetic = true;
  std::vector<double> UserDashes;  // logical units
};

struct BrushObject {
  std::uint32_t Style = emr::BS_SOLID;
  ColorRef Color = 0xFFFFFF;
  std::uint32_t Hatch = 0;
  std::shared_ptr<const Bitmap> Pattern;
};

struct FontObject {
  int Height = 0;
  int Width = 0;
  int Escapement = 0;  // tenths of a degree, counter-clockwise
  int Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  std::uint8_t Charset = 1;
  std::u16string FaceName = u"Arial";
};

struct PaletteObject {
  std::vector<ColorRef> Entries;
};

using GdiObject = std::variant<std::monostate, PenObject, BrushObject, FontObject, PaletteObject>;

// Everything SaveDC keeps. Clip is in device units: the region intersected with every path.
struct DcState {
  std::uint32_t MapMode = emr::MM_TEXT;
  TPoint WindowOrg, ViewportOrg;
  TSize WindowExt{1, 1}, ViewportExt{1, 1};
  Matrix World;
  PenObject Pen;
  BrushObject Brush;
  FontObject Font;
  PaletteObject Palette;
  ColorRef TextColor = 0;
  ColorRef BkColor = 0xFFFFFF;
  std::uint32_t BkMode = emr::OPAQUE;
  std::uint32_t TextAlign = 0;
  std::uint32_t PolyFillMode = 1;  // alternate
  std::uint32_t Rop2 = 13;         // copy pen
  bool ArcClockwise = false;
  double MiterLimit = 10;
  TPointF CurrentPos;  // logical
  RectRegion ClipRegion = RectRegion::Everywhere();
  std::vector<Path> ClipPaths;
};

// Interprets one metafile's records onto a device. Device coordinates (the recording device's pixels) map
// to the device's space through the output matrix. Not thread-safe; lives for one playback.
class Playback {
 public:
  Playback(DrawingDevice& device, const Matrix& output, TSize refPixels, TSize refMillimeters,
           std::uint32_t handles);
  // Throws the platform's exceptions for records it cannot use; the caller skips the record.
  void Play(const EmfRecord& record);

 private:
  // Coordinates.
  Matrix PageToDevice() const;
  Matrix LogicalToDevice() const { return FState.World * PageToDevice(); }
  TPointF ToDevice(TPointF p) const { return LogicalToDevice().TransformPoint(p); }
  double DeviceScale() const;

  // Drawing.
  void SyncClip();
  std::optional<Pen> MakePen() const;
  std::optional<Brush> MakeBrush(const BrushObject& brush) const;
  std::optional<Brush> CurrentBrush() const { return MakeBrush(FState.Brush); }
  // devicePath is in device units; it joins the open path bracket instead when one is open.
  void Output(Path devicePath, bool fill, bool stroke);
  void FillWith(const Brush& brush, const Path& devicePath);
  Path LogicalPath(const Path& logical) const;

  // Handlers (EmfPlayer.cpp).
  void PolyRecord(const EmfRecordView& v, std::uint32_t type);
  void PolyPolyRecord(const EmfRecordView& v, std::uint32_t type);
  void PolyDraw(const EmfRecordView& v, bool small);
  void Shape(const EmfRecordView& v, std::uint32_t type);
  void ArcRecord(const EmfRecordView& v, std::uint32_t type);
  void PathRecord(std::uint32_t type, const EmfRecordView& v);
  void ClipRecord(const EmfRecordView& v, std::uint32_t type);
  void CombineClip(const RectRegion& region, RegionOp op);
  void CombineClip(const Path& devicePath, RegionOp op);
  void RegionRecord(const EmfRecordView& v, std::uint32_t type);
  void SetMapRecord(const EmfRecordView& v, std::uint32_t type);
  void RestoreDC(int which);

  // Objects (EmfPlayerObjects.cpp).
  void CreateObject(const EmfRecordView& v, std::uint32_t type);
  void SelectObject(std::uint32_t index);
  void DeleteObject(std::uint32_t index);
  void SelectStock(std::uint32_t stock);
  GdiObject* ObjectAt(std::uint32_t index);

  // Text and bitmaps (EmfPlayerOutput.cpp).
  void TextRecord(const EmfRecordView& v, bool wide);
  void BltRecord(const EmfRecordView& v, std::uint32_t type);
  void StretchDibRecord(const EmfRecordView& v);
  void SetDibRecord(const EmfRecordView& v);
  void DrawBitmap(const Bitmap& image, TRectF destLogical, TRectF src, std::uint32_t rop, double alpha);

  DrawingDevice& FDevice;
  Matrix FOutput;
  double FPixelsPerMmX, FPixelsPerMmY;
  DcState FState;
  std::vector<DcState> FSaved;
  std::vector<GdiObject> FObjects;  // index 0 is never used
  bool FInPath = false;
  Path FPath;  // device units
  bool FClipDirty = true;
  std::shared_ptr<const FontFace> FFace;  // cache for the last text record
  bool FUnseenText = false;  // the record just played was the opacity comment for text of opacity 0
};

// Reads the DIB of a record (header at offBmi, pixels at offBits); nullopt when it is absent or unusable.
std::optional<Bitmap> ReadRecordDib(const EmfRecordView& v, std::size_t offBmiField, std::size_t cbBmiField,
                                    std::size_t offBitsField, std::size_t cbBitsField, bool keepAlpha = false,
                                    std::uint32_t scanLines = 0);
// Whether the DIB at the record's header offset is stored bottom-up.
bool DibIsBottomUp(const EmfRecordView& v, std::size_t offBmiField);
inline Argb ToArgb(ColorRef c, std::uint8_t alpha = 255) noexcept {
  return MakeArgb(alpha, std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16));
}

}  // namespace emfplay
}  // namespace kw
