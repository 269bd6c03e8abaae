#pragma once

// The canvas implementation that document items draw on: a platform Canvas handed in by the caller, or a
// surface of its own.

#include <memory>
#include <optional>
#include <vector>

#include "Matrix.h"
#include "kwClasses.h"

namespace kw {

class Bitmap;
class Canvas;
class Metafile;

// Draws document items on a Canvas. Over a handed-in canvas it draws there and never frees it; made without
// one (or after CreateCanvas) it owns a metafile and a canvas recording into it, which measures text at
// 96 dpi; the metafile is complete once the canvas is freed (or CreateCanvas starts a new one). Pen, font and
// brush follow TkwBaseCanvas: an operation whose attribute is not set does nothing. Not thread-safe.
class TkwVCLCanvas : public TkwBaseCanvas {
 public:
  TkwVCLCanvas();
  // Raises EInvalidCast unless surface is a Canvas.
  explicit TkwVCLCanvas(TObject* surface);
  ~TkwVCLCanvas() override;

  // With the font's unhinted advances and line height at its exact size in points.
  TSize Measure(const UnicodeString& text) override;
  double MeasureWidth(const UnicodeString& text) override;
  double MeasureHeight(const UnicodeString& text) override;
  // Always null: this canvas offers no image stream.
  std::unique_ptr<Stream> GetImageStream(std::span<const std::uint8_t> bytes) override;
  // In the pen colour, each glyph where Measure places it; highlighted text gets an opaque background in the
  // brush colour.
  void DrawString(const UnicodeString& text, int left, int top, bool isHighlighted) override;
  // Decodes any supported image format from the stream's start; undecodable data draws nothing.
  void DrawImage(Stream* stream, const TRect& rect) override;
  // A metafile or data that is no raster picture draws as DrawImage draws it.
  void DrawAdjustedImage(Stream* stream, const TRect& rect, double contrast, double brightness) override;
  void DrawLine(TPoint startPoint, TPoint endPoint) override;
  void DrawRect(const TRect& rect, bool isFill, bool isStroke) override;
  // In the pen's width when stroked.
  void DrawEllipse(const TRect& rect, bool isFill, bool isStroke) override;
  // In the pen's width when stroked; through the surface's device, so a surface without one draws nothing.
  void DrawPath(std::span<const TkwPathPoint> points, bool isFill, bool isStroke) override;
  // Through the surface's canvas transform: a surface that cannot turn draws unturned.
  void PushRotation(TPoint centre, int degrees) override;
  void PopRotation() override;
  void PushClip(const TRect& rect) override;
  void PopClip() override;
  void CreateCanvas() override;

  Canvas* GetCanvas() const noexcept { return FCanvas; }
  // The own surface's metafile; null over a handed-in canvas. Its bytes are written when this canvas is
  // destroyed, or by FinishMetafile.
  Metafile* GetMetafile() const noexcept { return FMetaFile.get(); }
  // Completes the own metafile and stops recording; later drawing goes nowhere. Null over a handed-in canvas.
  Metafile* FinishMetafile();

 private:
  void SelectFont();

  Canvas* FCanvas = nullptr;              // drawn on; FOwnCanvas or the caller's
  std::unique_ptr<Metafile> FMetaFile;    // declared before FOwnCanvas: the recording canvas goes first
  std::unique_ptr<Canvas> FOwnCanvas;
  std::vector<std::optional<TRect>> FClips;  // the clip in force before each PushClip still open
  std::vector<Matrix> FTurns;                 // the turn in force before each PushRotation still open
  Matrix FTurn;
};

// Each colour channel v of the picture becomes (v - 128) x contrast + 128 + brightness x 255, rounded and
// kept within 0..255 (contrast from 0 to 100, brightness from -1 to 1); alpha stays. The picture becomes
// Argb32.
void AdjustPicture(Bitmap& picture, double contrast, double brightness);

// Installs TkwVCLCanvas as the default canvas class.
void RegisterCanvasClass() noexcept;

}  // namespace kw
