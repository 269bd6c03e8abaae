#pragma once

// Recording canvas and device drawing as enhanced-metafile records.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "DrawingDevice.h"

namespace kw {

class Metafile;

// A canvas backend and drawing device that writes EMF records in MM_TEXT at 96 dpi: pens, brushes and
// fonts as objects (each distinct one created once and kept to the end), lines and shapes, POLYGON16 and
// POLYLINE16, EXTTEXTOUTW with the advances of the canvas's face, opaque pictures as STRETCHDIBITS with
// 24-bit pixels (1-bit for black and white ones, 8-bit for grey ones) and the others as ALPHABLEND with
// premultiplied 32-bit pixels, paths, and clips inside
// SAVEDC/RESTOREDC. A translucent fill, stroke or text is preceded by the opacity comment (emr::kOpacityComment), a
// fill or stroke in a blend mode by the blend comment (emr::kBlendComment). Device drawing goes out as paths (and its text as
// EXTTEXTOUTW) under a world transform, with coordinates in sixteenths so fractions survive. Close (or destruction) writes the header
// (bounds, frame, handle count) and EMR_EOF into the target, which must outlive the recorder. The frame is
// the target's set size, or the bounds of what was drawn. Not thread-safe.
class EmfRecorder : public CanvasBackend, public DrawingDevice {
 public:
  explicit EmfRecorder(Metafile& target);
  ~EmfRecorder() override;
  EmfRecorder(const EmfRecorder&) = delete;
  EmfRecorder& operator=(const EmfRecorder&) = delete;

  // Finishes the metafile; later drawing is ignored.
  void Close();

  void Line(TPoint from, TPoint to, const CanvasPen& pen) override;
  void Polyline(std::span<const TPoint> points, const CanvasPen& pen) override;
  void FillRect(const TRect& rect, const CanvasBrush& brush) override;
  void FrameRect(const TRect& rect, const CanvasBrush& brush) override;
  void Rectangle(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) override;
  void Ellipse(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) override;
  void Polygon(std::span<const TPoint> points, const CanvasPen& pen, const CanvasBrush& brush) override;
  void TextOut(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
               const CanvasBrush& brush) override;
  void TextOutSpaced(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
                     const CanvasBrush& brush, std::span<const int> advances) override;
  void StretchDraw(const TRect& rect, const Bitmap& image) override;
  void SetClipRect(const TRect* rect) override;
  // As a world transform under everything recorded after it.
  void SetCanvasTransform(const Matrix& m) override;
  void WithDevice(const std::function<void(DrawingDevice&)>& draw) override;

  void SetTransform(const Matrix& m) override;
  void SetClip(std::span<const Path> paths) override;
  void FillPath(const Brush& brush, const Path& path) override;
  void DrawPath(const Pen& pen, const Path& path) override;
  void DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) override;
  // A JPEG drawn whole at full opacity goes as its own data, a STRETCHDIBITS of BI_JPEG; false for others.
  bool DrawJpeg(const JpegPicture& picture, const TPointF (&dest)[3], const TRectF& src, double alpha) override;
  // EXTTEXTOUTW under a world transform that places the glyph space, in sixteenths like paths.
  bool DrawText(const DeviceText& text) override;

 private:
  enum Slot { kPen, kBrush, kFont, kSlotCount };

  void Begin(std::uint32_t type);
  void End();
  void Simple(std::uint32_t type, std::initializer_list<std::uint32_t> values);
  // Creates the object once (by its record body) and selects it.
  void SelectCreated(Slot slot, std::uint32_t type, const std::vector<std::uint8_t>& body);
  void SelectStock(Slot slot, std::uint32_t stock);
  void SelectCanvasPen(const CanvasPen& pen);
  void SelectCanvasBrush(const CanvasBrush& brush);
  void SelectBrush(const Brush& brush);
  void SelectFont(const Font& font, int height);
  void SetState(std::uint32_t& tracked, std::uint32_t type, std::uint32_t value);
  void EnsureWorld(const Matrix& world);
  void PopClip(int& depth);
  void WritePath(const Path& path);
  // STRETCHDIBITS for an opaque picture drawn at full opacity, ALPHABLEND for any other.
  void WriteDib(const Bitmap& image, const TRect& src, const TRectF& dest, double alpha = 1);
  void WriteAlphaBlend(const Bitmap& image, const TRect& src, const TRectF& dest, double alpha);
  // Begins a STRETCHDIBITS record copying a width x height source onto dest: its fields and bitmap header,
  // then room (zeroed) for the colour table of colours entries and bits bytes of bits, whose offset in
  // FBytes it answers. End finishes the record.
  std::size_t BeginStretchDib(int width, int height, const TRectF& dest, int depth, std::uint32_t compression,
                              std::uint32_t colours, std::size_t bits);
  // Sets the world transform that maps a width x height source rectangle at the origin onto the
  // parallelogram dest (upper-left, upper-right, lower-left) through the device transform; false when it
  // cannot be inverted.
  bool PlaceSource(double width, double height, const TPointF (&dest)[3], Matrix& world);
  // The opacity comment for the next fill or stroke, when color is not opaque.
  void WriteOpacity(Argb color);
  void WriteBlendMode(BlendMode mode);
  void Extend(const TRectF& deviceBounds);
  void Extend(std::span<const TPoint> points, int grow);

  Metafile& FTarget;
  std::vector<std::uint8_t> FBytes;
  std::size_t FRecordStart = 0;
  std::uint32_t FRecords = 0;
  bool FClosed = false;
  std::map<std::string, std::uint32_t> FObjects;  // record type and body -> handle
  std::uint32_t FNextHandle = 1;
  std::uint32_t FSelected[kSlotCount] = {};
  // The font SelectFont selected last, with its height and handle.
  Font FLastFont;
  int FLastFontHeight = 0;
  std::uint32_t FLastFontHandle = 0;
  std::uint32_t FTextColor = 0, FBkColor = 0xFFFFFF, FBkMode = 2, FFillMode = 1, FTextAlign = 0;
  Matrix FWorld;
  Matrix FCanvasWorld;      // what SetCanvasTransform set: the world of canvas calls
  Matrix FDeviceTransform;  // the DrawingDevice's current transform
  Matrix FWorldAtCanvasClip, FWorldAtDeviceClip;
  int FCanvasClipDepth = 0;
  int FDeviceClipDepth = 0;
  bool FHasBounds = false;
  TRectF FBounds;
};

// A canvas recording into target through an EmfRecorder; the recording completes when the canvas is freed.
[[nodiscard]] std::unique_ptr<Canvas> CreateMetafileCanvas(Metafile& target);

}  // namespace kw
