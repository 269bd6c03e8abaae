/*
 * Turns a bitmap, a metafile or a kept picture file into RTF text. Encode and EncodeInline both go
 * through EncodePict, which writes the sizes and then asks EncodeData for the blip word and the
 * data. A graphic that keeps its file skips rendering; otherwise the output format in the settings
 * decides whether RenderBitmap or RenderMetafile draws it, and the result goes out as raw bytes or
 * hexadecimal. The drawn size comes from Width and Height or from the graphic itself, while the
 * size named in the RTF comes from the display rectangle, so the two are set separately.
 */
#include "kwRTFPicture.h"

#include <cmath>

#include "Canvas.h"
#include "EmfPlayer.h"
#include "EmfRecorder.h"
#include "RasterCanvas.h"
#include "kwRTFImageEncoders.h"
#include "kwRTFUtils.h"
#include "kwvConvUtils.h"

namespace kw::rtf {

namespace {

// The Aldus placeable header some WMF files start with.
constexpr std::size_t kPlaceableHeaderSize = 22;

// The tRNS colour of written PNGs: white (the top byte is not a colour).
constexpr std::uint32_t kPNGTransparentColor = 0x1FFFFFFF;

// The cast does not check the range: the value has to be a pixel count that fits an int.
int Whole(double value) { return static_cast<int>(RTFWholeNumber(value)); }

CanvasBrush ToCanvasBrush(const TkwRTFBrush& brush) {
  return {ColorToRGB(brush.Color),
          brush.Style == TkwBrushStyle::bsClear ? CanvasBrushStyle::Clear : CanvasBrushStyle::Solid};
}

PixelFormat DirectFormat(PixelFormat format) { return IsIndexed(format) ? PixelFormat::Rgb24 : format; }

// Mixes one colour channel by alpha; the 127 makes the integer division round to the nearest
// value. With top 200, below 100 and alpha 128 the sum is 25600 + 12700 + 127 = 38427, which gives
// 150.
std::uint8_t Over(std::uint8_t top, std::uint8_t below, unsigned alpha) {
  return static_cast<std::uint8_t>((top * alpha + below * (255 - alpha) + 127) / 255);
}

// A bitmap graphic over the background at width x height, without the raster canvas: its surfaces stop at
// 32767 pixels a side, which bitmaps may pass.
Bitmap ComposeBitmap(const Bitmap& source, int width, int height, const CanvasBrush& brush) {
  const Bitmap stretched =
      source.GetWidth() == width && source.GetHeight() == height ? Bitmap() : source.Stretch(width, height);
  // The empty placeholder spares a copy: a source that already has the target size is read
  // directly.
  const Bitmap& sized = stretched.IsEmpty() ? source : stretched;
  // The brush colour holds red in its lowest byte, so its bytes are reordered for Argb: 0x0000FF
  // becomes opaque red. A clear brush gives 0, alpha included, and so adds no opacity.
  const Argb background = brush.Style == CanvasBrushStyle::Solid
                              ? MakeArgb(255, brush.Color & 0xFF, (brush.Color >> 8) & 0xFF, (brush.Color >> 16) & 0xFF)
                              : 0;
  Bitmap out(width, height, PixelFormat::Argb32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Argb c = sized.GetPixel(x, y);
      const unsigned a = AlphaOf(c);
      // Opaque pixels are copied without blending. Over a solid brush the others end up opaque as
      // well: alpha 100 gives 100 + 255 * 155 / 255 = 255.
      out.SetPixel(x, y, a == 255 ? c
                         : MakeArgb(static_cast<std::uint8_t>(a + AlphaOf(background) * (255 - a) / 255),
                                    Over(RedOf(c), RedOf(background), a), Over(GreenOf(c), GreenOf(background), a),
                                    Over(BlueOf(c), BlueOf(background), a)));
    }
  }
  return out;
}

}  // namespace

TkwRTFGraphic::TkwRTFGraphic(Bitmap bitmap) : FBitmap(std::make_shared<const Bitmap>(std::move(bitmap))) {}

TkwRTFGraphic::TkwRTFGraphic(Metafile metafile)
    : FMetafile(std::make_shared<const Metafile>(std::move(metafile))) {}

// The kind is not checked against the bytes. It has to match them, because EncodeFile chooses the
// blip word from the kind alone.
TkwRTFGraphic::TkwRTFGraphic(Bitmap bitmap, std::vector<std::uint8_t> file, TkwRTFPictureFile kind)
    : FBitmap(std::make_shared<const Bitmap>(std::move(bitmap))),
      FFile(std::make_shared<const std::vector<std::uint8_t>>(std::move(file))), FFileKind(kind) {}

TkwRTFGraphic::TkwRTFGraphic(Metafile metafile, std::vector<std::uint8_t> file, TkwRTFPictureFile kind)
    : FMetafile(std::make_shared<const Metafile>(std::move(metafile))),
      FFile(std::make_shared<const std::vector<std::uint8_t>>(std::move(file))), FFileKind(kind) {}

int TkwRTFGraphic::GetWidth() const noexcept {
  return FBitmap ? FBitmap->GetWidth() : FMetafile ? FMetafile->GetWidth() : 0;
}

int TkwRTFGraphic::GetHeight() const noexcept {
  return FBitmap ? FBitmap->GetHeight() : FMetafile ? FMetafile->GetHeight() : 0;
}

// An image that exists but is empty counts as nothing to draw, so this can raise even when
// IsEmpty, which tests only the pointers, returns false.
void TkwRTFGraphic::Draw(Canvas& canvas, const TRect& rect) const {
  if (FBitmap && !FBitmap->IsEmpty()) {
    canvas.StretchDraw(rect, *FBitmap);
  } else if (FMetafile && !FMetafile->IsEmpty()) {
    PlayMetafile(*FMetafile, canvas, rect);
  } else {
    throw ERTFPictureError();
  }
}

// The factor is twips per pixel, the inverse of pixels per twip, and replaces the member's initial
// value. With a factor of 15, R turns 96 pixels into 1440 twips.
TkwRTFPicture::TkwRTFPicture(const TkwRTFGraphic& graphic, TkwRTFHeader& header)
    : FRTFFactor(1 / UnitToPixelFactor(TkwUnitType::muTwips)), FGraphic(graphic), FHeader(header) {}

long long TkwRTFPicture::R(double value) const { return RTFWholeNumber(value * FRTFFactor); }

std::optional<Bitmap> TkwRTFPicture::RenderBitmap() {
  // This changes the stored settings, not a copy, so a later RenderMetafile on the same picture
  // sees Stretch on and fills its whole area.
  if (!FSettings.GetAutoSize()) FSettings.SetStretch(true);
  const bool autoSize = FSettings.GetAutoSize();
  const int width = autoSize ? Whole(FWidth) : FGraphic.GetWidth();
  const int height = autoSize ? Whole(FHeight) : FGraphic.GetHeight();
  try {
    // The check stands inside the try so that a size it refuses with an Exception ends as an empty
    // result, like a failed drawing.
    Bitmap::CheckSize(width, height);
    if (const Bitmap* source = FGraphic.GetBitmap(); source != nullptr && !source->IsEmpty())
      return ComposeBitmap(*source, width, height, ToCanvasBrush(FBrush))
          .ConvertTo(DirectFormat(FSettings.GetImagePixelFormat()));
    // Reached by metafiles and by graphics without a usable bitmap. With nothing to draw at all,
    // Draw raises and the catch below returns an empty result.
    Bitmap bitmap(width, height, PixelFormat::PArgb32);
    {
      // The canvas lives in its own block so that it is destroyed before the bitmap under it is
      // converted.
      Canvas canvas(std::make_unique<RasterCanvasBackend>(bitmap));
      canvas.SetBrush(ToCanvasBrush(FBrush));
      canvas.FillRect({0, 0, width, height});
      FGraphic.Draw(canvas, {0, 0, width, height});
    }
    return bitmap.ConvertTo(DirectFormat(FSettings.GetImagePixelFormat()));
  } catch (const Exception&) {
    return std::nullopt;
  }
}

Metafile TkwRTFPicture::RenderMetafile() {
  const int graphicWidth = FGraphic.GetWidth();
  const int graphicHeight = FGraphic.GetHeight();
  int width = Whole(FWidth);
  int height = Whole(FHeight);
  // One unusable side discards both: Width 200 and Height 0 with a 64 x 48 graphic give a 64 x 48
  // metafile, not 200 x 48.
  if (width <= 0 || height <= 0) width = graphicWidth, height = graphicHeight;
  Metafile metafile;
  metafile.SetWidth(width);
  metafile.SetHeight(height);
  {
    const std::unique_ptr<Canvas> canvas = CreateMetafileCanvas(metafile);
    TRect rect{0, 0, graphicWidth, graphicHeight};
    if (FSettings.GetAutoSize() || FSettings.GetStretch()) {
      rect = {0, 0, width, height};
    } else if (FSettings.GetCenter()) {
      // A 100 x 50 graphic in a 300 x 200 area starts at 100, 75 and ends at 200, 125. A graphic
      // larger than the area gets a negative left or top and sticks out evenly on both sides.
      const int left = Whole((width - graphicWidth) / 2.0);
      const int top = Whole((height - graphicHeight) / 2.0);
      rect = {left, top, left + graphicWidth, top + graphicHeight};
    }
    // Errors are not caught here, unlike in RenderBitmap; EncodeData turns them into
    // ERTFPictureError.
    FGraphic.Draw(*canvas, rect);
  }
  return metafile;
}

AnsiString TkwRTFPicture::EncodeFile(const std::vector<std::uint8_t>& file) const {
  std::span<const std::uint8_t> data(file);
  AnsiString blip;
  switch (FGraphic.GetFileKind()) {
    case TkwRTFPictureFile::pfPNG: blip = "\\pngblip"; break;
    case TkwRTFPictureFile::pfJPEG: blip = "\\jpegblip"; break;
    case TkwRTFPictureFile::pfEMF: blip = "\\emfblip"; break;
    case TkwRTFPictureFile::pfWMF:
      blip = "\\wmetafile8";
      // RTF holds the metafile from its own header on: the placeable header before it is left out.
      if (data.size() >= kPlaceableHeaderSize && data[0] == 0xD7 && data[1] == 0xCD && data[2] == 0xC6 && data[3] == 0x9A)
        data = data.subspan(kPlaceableHeaderSize);
      break;
  }
  // The count after \bin tells the reader how many raw bytes follow, so braces and backslashes
  // among them are not read as RTF. It is taken after the placeable header is cut: a 122 byte file
  // with that header gives \bin100. Exactly one blank may stand before the data.
  if (FGraphicDataInBinary) {
    AnsiString out = blip + "\\bin" + std::to_string(data.size()) + " ";
    out.append(data.begin(), data.end());
    return out;
  }
  return blip + " " + BytesToHex(data);
}

AnsiString TkwRTFPicture::EncodeData() {
  // A kept file returns before the format switch, so neither the brush nor the stretch and centre
  // settings affect it.
  if (const std::vector<std::uint8_t>* file = FGraphic.GetFile()) return EncodeFile(*file);
  std::unique_ptr<Stream> stream;
  AnsiString blip;
  AnsiString header;  // the metafile records before a bitmap
  bool metafileBitmap = false;
  const auto png = [&](const Bitmap& bitmap) {
    blip = "\\pngblip";
    stream = BitmapToPNGStream(bitmap, kPNGTransparentColor);
  };
  try {
    switch (FSettings.GetOutputImageFormat()) {
      case TkwOutputImageFormat::ifJPEG: {
        const std::optional<Bitmap> bitmap = RenderBitmap();
        if (!bitmap) throw ERTFPictureError();
        blip = "\\jpegblip";
        stream = BitmapToJPEGStream(*bitmap, FSettings.GetJPEGQuality());
        break;
      }
      case TkwOutputImageFormat::ifPNG: {
        const std::optional<Bitmap> bitmap = RenderBitmap();
        // A failed PNG does not raise: the stream stays null and the blip word alone is returned
        // below, so the picture keeps its place without data.
        if (bitmap)
          png(*bitmap);
        else
          blip = "\\pngblip";
        break;
      }
      case TkwOutputImageFormat::ifMetafile: {
        const Metafile metafile = RenderMetafile();
        blip = "\\emfblip";
        stream = std::make_unique<MemoryStream>();
        metafile.SaveToStream(*stream);
        // Saving leaves the position behind the written bytes, and ReadRemaining reads from the
        // position on; without the rewind no data would be read.
        stream->SetPosition(0);
        break;
      }
      default: {
        const std::optional<Bitmap> bitmap = RenderBitmap();
        if (!bitmap) throw ERTFPictureError();
        // The metafile records hold sizes in signed 16-bit words.
        if (bitmap->GetWidth() > kWMFMaxSide || bitmap->GetHeight() > kWMFMaxSide) {
          png(*bitmap);
          break;
        }
        blip = "\\wmetafile8";
        // From here on the output consists of three parts: the header text returned by
        // BitmapToWMFHex, the stream's bytes as hexadecimal, and the trailer.
        metafileBitmap = true;
        stream = std::make_unique<MemoryStream>();
        header = BitmapToWMFHex(*stream, *bitmap);
        break;
      }
    }
  } catch (const ERTFPictureError&) {
    // Passed on unchanged; the handler below gives other exceptions the same type, so that the
    // paragraph has one kind of failure to handle when it leaves a picture out.
    throw;
  } catch (const Exception&) {
    throw ERTFPictureError();
  }
  if (!stream) return blip;
  const std::vector<std::uint8_t> data = stream->ReadRemaining();
  AnsiString out = blip + "\\picbmp\\picbpp4 ";
  // A metafile with a bitmap is written as hexadecimal whatever is asked: its header text and end record
  // only exist in that form.
  if (FGraphicDataInBinary && !metafileBitmap) {
    out += "\\bin" + std::to_string(data.size()) + " ";
    out.append(data.begin(), data.end());
  } else {
    out += header + BytesToHex(data);
    if (metafileBitmap) out += kWMFTrailerHex;
  }
  return out;
}

AnsiString TkwRTFPicture::EncodePict() {
  const TkwRect& r = FDisplayRect;
  const AnsiString width = std::to_string(R(r.Right - r.Left));
  const AnsiString height = std::to_string(R(r.Bottom - r.Top));
  AnsiString picw = width;
  AnsiString pich = height;
  // A metafile file's "\picw" and "\pich" give its extent in hundredths of a millimetre.
  if (FGraphic.GetFile() != nullptr &&
      (FGraphic.GetFileKind() == TkwRTFPictureFile::pfWMF || FGraphic.GetFileKind() == TkwRTFPictureFile::pfEMF)) {
    const double perTwip = 2540.0 / 1440.0;
    // The extent is converted from the rounded twips, so it agrees with \picwgoal: 96 pixels at a
    // factor of 15 give 1440 twips and 2540 hundredths of a millimetre, one inch.
    picw = std::to_string(RTFWholeNumber(R(r.Right - r.Left) * perTwip));
    pich = std::to_string(RTFWholeNumber(R(r.Bottom - r.Top) * perTwip));
  }
  return "{\\pict\\picw" + picw + "\\pich" + pich + "\\picwgoal" + width + "\\pichgoal" + height + EncodeData() +
         "}";
}

// Only the size of the display rectangle counts here; its position is not written.
AnsiString TkwRTFPicture::EncodeInline() { return EncodePict(); }

// The picture data stands in the shape's pib property. \shpwr3 lets the text run as if the shape
// were not there, so BehindText alone decides which of the two covers the other; it is written
// both as \shpfblwtxt and as fBehindDocument, which have to agree.
AnsiString TkwRTFPicture::Encode() {
  const TkwRect& r = FDisplayRect;
  const bool behind = FSettings.GetBehindText();
  const AnsiString pict = EncodePict();
  return "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(R(r.Left)) + "\\shptop" + std::to_string(R(r.Top)) +
         "\\shpright" + std::to_string(R(r.Right)) + "\\shpbottom" + std::to_string(R(r.Bottom)) +
         "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt" +
         (behind ? "1" : "0") + "\\shpz0" +
         "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}{\\sp{\\sn pib}{\\sv" +
         pict + "}}" + "{\\sp{\\sn pibFlags}{\\sv 2}}{\\sp{\\sn fRecolorFillAsPicture}{\\sv 0}}" +
         "{\\sp{\\sn fUseShapeAnchor}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fBehindDocument}{\\sv " +
         (behind ? "1" : "0") + "}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}}}";
}

}  // namespace kw::rtf
