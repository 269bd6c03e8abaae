#include "kwvCanvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include "Canvas.h"
#include "DrawingDevice.h"
#include "EmfPlayer.h"
#include "EmfRecorder.h"
#include "Metafile.h"
#include "GraphicsExceptions.h"
#include "ImageCodecs.h"
#include "JpegCodec.h"

namespace kw {

namespace {

TColor ColorOf(const TkwRGBColor& color) noexcept { return color.ToColorRef(); }

// Giving a clear brush a colour makes it solid again.
void SetBrushColor(Canvas& canvas, TColor color) {
  canvas.GetBrush().Color = color;
  if (canvas.GetBrush().Style == CanvasBrushStyle::Clear) canvas.GetBrush().Style = CanvasBrushStyle::Solid;
}

double EmPixels(const TkwFont& font) noexcept { return font.Size * 96.0 / 72.0; }

bool IsControl(char16_t c) noexcept { return c == 0x07 || (c >= 0x0A && c <= 0x0D); }

}  // namespace

TkwVCLCanvas::TkwVCLCanvas() { CreateCanvas(); }

TkwVCLCanvas::TkwVCLCanvas(TObject* surface) : TkwBaseCanvas(surface) {
  // A null surface is refused too: nothing could be drawn or measured on it.
  FCanvas = dynamic_cast<Canvas*>(surface);
  if (FCanvas == nullptr) throw EInvalidCast();
}

TkwVCLCanvas::~TkwVCLCanvas() = default;

void TkwVCLCanvas::CreateCanvas() {
  FOwnCanvas.reset();
  FMetaFile = std::make_unique<Metafile>();
  FOwnCanvas = CreateMetafileCanvas(*FMetaFile);
  FCanvas = FOwnCanvas.get();
}

Metafile* TkwVCLCanvas::FinishMetafile() {
  if (FMetaFile == nullptr) return nullptr;
  // A fresh canvas without a backend keeps measuring after the recording is closed.
  const Font font = FOwnCanvas->GetFont();
  FOwnCanvas = std::make_unique<Canvas>();
  FOwnCanvas->SetFont(font);
  FCanvas = FOwnCanvas.get();
  return FMetaFile.get();
}

void TkwVCLCanvas::SelectFont() {
  const TkwFont& source = *GetFont();
  Font& font = FCanvas->GetFont();
  font.SetName(source.Name);
  font.SetSize(source.Size);
  FontStyles style;
  if (source.Style.Contains(TkwFontStyle::fsBold)) style.Include(FontStyle::Bold);
  if (source.Style.Contains(TkwFontStyle::fsItalic)) style.Include(FontStyle::Italic);
  if (source.Style.Contains(TkwFontStyle::fsUnderline)) style.Include(FontStyle::Underline);
  if (source.Style.Contains(TkwFontStyle::fsStrikeOut)) style.Include(FontStyle::StrikeOut);
  font.SetStyle(style);
}

TSize TkwVCLCanvas::Measure(const UnicodeString& text) {
  if (GetFont() == nullptr) return {};
  SelectFont();
  // The face's em is whole pixels; the layout measures at the exact size.
  return FCanvas->LayoutTextExtent(text, EmPixels(*GetFont()));
}

double TkwVCLCanvas::MeasureWidth(const UnicodeString& text) {
  if (GetFont() == nullptr) return 0;
  SelectFont();
  return FCanvas->LayoutTextWidth(text, EmPixels(*GetFont()));
}

double TkwVCLCanvas::MeasureHeight(const UnicodeString&) {
  if (GetFont() == nullptr) return 0;
  SelectFont();
  return FCanvas->GetFontFace().GetLayoutLineHeight(EmPixels(*GetFont()));
}

std::unique_ptr<Stream> TkwVCLCanvas::GetImageStream(std::span<const std::uint8_t>) { return nullptr; }

void TkwVCLCanvas::DrawString(const UnicodeString& text, int left, int top, bool isHighlighted) {
  if (text.size() == 1 && IsControl(text[0])) return;
  if (GetFont() == nullptr || GetPen() == nullptr || (isHighlighted && GetBrush() == nullptr)) return;
  UnicodeString shown = text;
  for (char16_t& c : shown)
    if (IsControl(c)) c = u' ';
  SelectFont();
  FCanvas->GetFont().SetColor(ColorOf(GetPen()->Color));
  if (isHighlighted)
    SetBrushColor(*FCanvas, ColorOf(GetBrush()->Color));
  else
    FCanvas->GetBrush().Style = CanvasBrushStyle::Clear;
  // Glyphs go where the layout measured them, so a justified line ends at its margin.
  FCanvas->LayoutTextOut(left, top, shown, EmPixels(*GetFont()));
}

void TkwVCLCanvas::DrawImage(Stream* stream, const TRect& rect) {
  if (stream == nullptr) return;
  stream->SetPosition(0);
  std::vector<std::uint8_t> data = stream->ReadRemaining();
  // A JPEG is offered whole as its data to a device that keeps it so (a metafile, for a writer that keeps
  // its bytes); the others draw its pixels.
  if (const std::optional<JpegInfo> info = ReadJpegInfo(data);
      info && IsKeepableJpeg(*info) && FCanvas->GetBackend() != nullptr) {
    JpegPicture picture{std::move(data), *info};
    const TPointF dest[3] = {{double(rect.Left), double(rect.Top)},
                             {double(rect.Right), double(rect.Top)},
                             {double(rect.Left), double(rect.Bottom)}};
    const TRectF src{0, 0, double(info->Width), double(info->Height)};
    bool kept = false;
    FCanvas->GetBackend()->WithDevice([&](DrawingDevice& device) { kept = device.DrawJpeg(picture, dest, src, 1); });
    if (kept) return;
    data = std::move(picture.Data);
  }
  Bitmap image;
  try {
    image = DecodeImage(data);
  } catch (const EImageError&) {
    // Metafiles are played into the rectangle; data that is no picture at all draws nothing, as an
    // unreadable image does on the page.
    Metafile metafile;
    try {
      metafile.LoadFromBytes(data);
    } catch (const Exception&) {
      return;
    }
    PlayMetafile(metafile, *FCanvas, rect);
    return;
  }
  FCanvas->StretchDraw(rect, image);
}

void AdjustPicture(Bitmap& picture, double contrast, double brightness) {
  if (picture.GetFormat() != PixelFormat::Argb32) picture = picture.ConvertTo(PixelFormat::Argb32);
  contrast = std::isfinite(contrast) ? std::clamp(contrast, 0.0, 100.0) : 1.0;
  brightness = std::isfinite(brightness) ? std::clamp(brightness, -1.0, 1.0) : 0.0;
  std::array<std::uint8_t, 256> map{};
  for (int v = 0; v < 256; ++v)
    map[v] = static_cast<std::uint8_t>(
        std::clamp(std::lround((v - 128.0) * contrast + 128.0 + brightness * 255.0), 0L, 255L));
  for (int y = 0; y < picture.GetHeight(); ++y) {
    std::span<std::uint8_t> row = picture.ScanLine(y);
    for (std::size_t x = 0; x + 4 <= row.size(); x += 4) {
      // A native-endian 0xAARRGGBB word.
      Argb pixel;
      std::memcpy(&pixel, row.data() + x, 4);
      pixel = MakeArgb(AlphaOf(pixel), map[RedOf(pixel)], map[GreenOf(pixel)], map[BlueOf(pixel)]);
      std::memcpy(row.data() + x, &pixel, 4);
    }
  }
}

void TkwVCLCanvas::DrawAdjustedImage(Stream* stream, const TRect& rect, double contrast, double brightness) {
  if (stream == nullptr) return;
  stream->SetPosition(0);
  const std::vector<std::uint8_t> data = stream->ReadRemaining();
  Bitmap image;
  try {
    image = DecodeImage(data);
    AdjustPicture(image, contrast, brightness);
  } catch (const EImageError&) {
    DrawImage(stream, rect);
    return;
  }
  FCanvas->StretchDraw(rect, image);
}

void TkwVCLCanvas::DrawLine(TPoint startPoint, TPoint endPoint) {
  if (GetPen() == nullptr) return;
  FCanvas->GetPen().Width = GetPen()->Width;
  FCanvas->GetPen().Color = ColorOf(GetPen()->Color);
  FCanvas->MoveTo(startPoint.X, startPoint.Y);
  FCanvas->LineTo(endPoint.X, endPoint.Y);
}

void TkwVCLCanvas::DrawRect(const TRect& rect, bool isFill, bool isStroke) {
  if (GetBrush() != nullptr) SetBrushColor(*FCanvas, ColorOf(GetBrush()->Color));
  if (isFill) FCanvas->FillRect(rect);
  if (!isStroke) return;
  if (GetPen() != nullptr) SetBrushColor(*FCanvas, ColorOf(GetPen()->Color));
  FCanvas->FrameRect(rect);
  // A wider pen fills its band along the inside of the edges, no deeper than half the rectangle.
  const int band = std::min({GetPen() != nullptr ? GetPen()->Width : 1, (rect.Right - rect.Left) / 2,
                             (rect.Bottom - rect.Top) / 2});
  if (band > 1) {
    FCanvas->FillRect({rect.Left, rect.Top, rect.Right, rect.Top + band});
    FCanvas->FillRect({rect.Left, rect.Bottom - band, rect.Right, rect.Bottom});
    FCanvas->FillRect({rect.Left, rect.Top, rect.Left + band, rect.Bottom});
    FCanvas->FillRect({rect.Right - band, rect.Top, rect.Right, rect.Bottom});
  }
  if (rect.Right - rect.Left < 2 || rect.Bottom - rect.Top < 2 || FCanvas->GetBackend() == nullptr ||
      FCanvas->GetBrush().Style != CanvasBrushStyle::Solid)
    return;
  // And stroked along the same one-unit band: drawn smaller than a unit a pixel, the four fills can miss
  // every pixel centre of a side, where a stroke keeps one device pixel. The fills stay for targets without
  // pixels (a written PDF), where a pen that thin becomes a hairline.
  const TColor rgb = ColorToRGB(FCanvas->GetBrush().Color);
  Pen pen(MakeArgb(255, std::uint8_t(rgb), std::uint8_t(rgb >> 8), std::uint8_t(rgb >> 16)), 1);
  Path frame;
  frame.AddRectangle({rect.Left + 0.5, rect.Top + 0.5, rect.Right - 0.5, rect.Bottom - 0.5});
  FCanvas->GetBackend()->WithDevice([&](DrawingDevice& device) { device.DrawPath(pen, frame); });
}

void TkwVCLCanvas::DrawEllipse(const TRect& rect, bool isFill, bool isStroke) {
  const CanvasPen pen = FCanvas->GetPen();
  const CanvasBrush brush = FCanvas->GetBrush();
  if (isFill && GetBrush() != nullptr)
    FCanvas->SetBrush(CanvasBrush{ColorOf(GetBrush()->Color), CanvasBrushStyle::Solid});
  else
    FCanvas->GetBrush().Style = CanvasBrushStyle::Clear;
  if (isStroke && GetPen() != nullptr)
    FCanvas->SetPen(CanvasPen{ColorOf(GetPen()->Color), std::max(GetPen()->Width, 1), CanvasPenStyle::Solid});
  else
    FCanvas->GetPen().Style = CanvasPenStyle::Clear;
  FCanvas->Ellipse(rect);
  FCanvas->SetPen(pen);
  FCanvas->SetBrush(brush);
}

void TkwVCLCanvas::DrawPath(std::span<const TkwPathPoint> points, bool isFill, bool isStroke) {
  const bool fill = isFill && GetBrush() != nullptr;
  const bool stroke = isStroke && GetPen() != nullptr;
  if ((!fill && !stroke) || FCanvas->GetBackend() == nullptr) return;
  Path path(FillMode::Alternate);
  bool started = false;
  TPointF last, start;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TkwPathPoint& point = points[i];
    const TPointF at{point.X, point.Y};
    switch (point.Kind) {
      case TkwPathPointKind::ppMoveTo:
        path.StartFigure();
        started = true;
        last = start = at;
        break;
      case TkwPathPointKind::ppLineTo:
        if (!started) break;
        path.AddLine(last, at);
        last = at;
        break;
      case TkwPathPointKind::ppCurveTo:
        // Three curve points in a row make one curve.
        if (!started || i + 2 >= points.size() || points[i + 1].Kind != TkwPathPointKind::ppCurveTo ||
            points[i + 2].Kind != TkwPathPointKind::ppCurveTo)
          break;
        path.AddBezier(last, at, {points[i + 1].X, points[i + 1].Y}, {points[i + 2].X, points[i + 2].Y});
        last = {points[i + 2].X, points[i + 2].Y};
        i += 2;
        break;
      case TkwPathPointKind::ppClose:
        // Drawing goes on from the figure's start.
        if (started) path.CloseFigure();
        last = start;
        break;
    }
  }
  if (path.GetPointCount() == 0) return;
  const auto argb = [](const TkwRGBColor& color) { return MakeArgb(255, color.Red, color.Green, color.Blue); };
  FCanvas->GetBackend()->WithDevice([&](DrawingDevice& device) {
    if (fill) device.FillPath(Brush(argb(GetBrush()->Color)), path);
    if (stroke) device.DrawPath(Pen(argb(GetPen()->Color), std::max(GetPen()->Width, 1)), path);
  });
}

void TkwVCLCanvas::PushRotation(TPoint centre, int degrees) {
  FTurns.push_back(FTurn);
  const double angle = degrees * 3.14159265358979323846 / 180;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double x = centre.X;
  const double y = centre.Y;
  // Clockwise on the page (y grows downwards) about the centre, then the turn already in force.
  FTurn = Matrix(c, s, -s, c, x - x * c + y * s, y - x * s - y * c) * FTurn;
  if (FCanvas->GetBackend() != nullptr) FCanvas->GetBackend()->SetCanvasTransform(FTurn);
}

void TkwVCLCanvas::PopRotation() {
  if (FTurns.empty()) return;
  FTurn = FTurns.back();
  FTurns.pop_back();
  if (FCanvas->GetBackend() != nullptr) FCanvas->GetBackend()->SetCanvasTransform(FTurn);
}

void TkwVCLCanvas::PushClip(const TRect& rect) {
  const std::optional<TRect> current = FCanvas->GetClipRect();
  FClips.push_back(current);
  TRect clip = rect;
  if (current) {
    clip.Left = std::max(clip.Left, current->Left);
    clip.Top = std::max(clip.Top, current->Top);
    clip.Right = std::min(clip.Right, current->Right);
    clip.Bottom = std::min(clip.Bottom, current->Bottom);
  }
  // Nothing is left to draw in: an empty rectangle, never an inverted one.
  clip.Right = std::max(clip.Right, clip.Left);
  clip.Bottom = std::max(clip.Bottom, clip.Top);
  FCanvas->SetClipRect(clip);
}

void TkwVCLCanvas::PopClip() {
  if (FClips.empty()) return;
  const std::optional<TRect> previous = FClips.back();
  FClips.pop_back();
  if (previous)
    FCanvas->SetClipRect(*previous);
  else
    FCanvas->ResetClipRect();
}

void RegisterCanvasClass() noexcept { SetDefaultCanvasClass(CanvasClassOf<TkwVCLCanvas>()); }

}  // namespace kw
