// Image items of the PDF engine as image XObjects (Flate, JPEG or CCITT, with a soft mask for pictures that
// keep their alpha), their placement and frames, and the page background picture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include "Exceptions.h"
#include "ImageCodecs.h"
#include "JpegCodec.h"
#include "kwvCustomPDFEngine.h"
#include "kwvUtils.h"

namespace kw::writer {
namespace {

constexpr const char* kCRLF = "\r\n";

std::string Num(double value) { return TkwCustomPDFEngine::FloatToPDFStr(value); }

bool IsCCITT(TkwOutputImageFormat format) noexcept {
  return format == TkwOutputImageFormat::ifCCITT3 || format == TkwOutputImageFormat::ifCCITT4;
}

bool HasAlphaFormat(const Bitmap& bitmap) noexcept {
  return bitmap.GetFormat() == PixelFormat::PArgb32 || bitmap.GetFormat() == PixelFormat::Argb32;
}

bool IsOpaque(const Bitmap& bitmap) noexcept {
  if (!HasAlphaFormat(bitmap)) return true;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const auto row = bitmap.ScanLine(y);
    for (std::size_t x = 0; x < std::size_t(bitmap.GetWidth()); ++x) {
      if (row[4 * x + 3] != 255) return false;  // the word's high byte: alpha
    }
  }
  return true;
}

// The pixel's colour, read straight from its word when it is opaque or clear (a 32-bit format).
Argb OpaqueOrClearPixel(const Bitmap& bitmap, int x, int y) noexcept {
  if (!HasAlphaFormat(bitmap)) return bitmap.GetPixel(x, y);
  Argb raw;
  std::memcpy(&raw, bitmap.ScanLine(y).data() + 4 * std::size_t(x), 4);
  return AlphaOf(raw) == 255 || AlphaOf(raw) == 0 ? raw : bitmap.GetPixel(x, y);
}

// The one colour of a picture whose pixels are either clear or opaque in that colour, with some of each: it
// is written as a stencil painted in that colour. nullopt for any other picture.
std::optional<Argb> StencilColour(const Bitmap& bitmap) {
  if (!HasAlphaFormat(bitmap)) return std::nullopt;
  std::optional<Argb> colour;
  bool clear = false;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      // Opaque and clear pixels read the same in either 32-bit format.
      const Argb c = OpaqueOrClearPixel(bitmap, x, y);
      const unsigned a = AlphaOf(c);
      if (a == 0) {
        clear = true;
      } else if (a != 255 || (colour && *colour != c)) {
        return std::nullopt;
      } else {
        colour = c;
      }
    }
  }
  return clear ? colour : std::nullopt;
}

// Whether every pixel is opaque black or opaque white: such a picture keeps one bit a pixel.
// For a one-bit picture whose two colours are black and white: whether its index 1 is white.
std::optional<bool> OneBitWhite(const Bitmap& bitmap) {
  if (bitmap.GetFormat() != PixelFormat::Indexed1 || bitmap.GetPalette().size() < 2) return std::nullopt;
  const Argb black = MakeArgb(255, 0, 0, 0), white = MakeArgb(255, 255, 255, 255);
  const Argb zero = bitmap.GetPalette()[0] | 0xFF000000, one = bitmap.GetPalette()[1] | 0xFF000000;
  if ((zero == black || zero == white) && (one == black || one == white) && zero != one) return one == white;
  return std::nullopt;
}

bool IsBlackAndWhite(const Bitmap& bitmap) {
  if (OneBitWhite(bitmap)) return true;
  if (bitmap.GetFormat() == PixelFormat::Rgb24) {
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
      const auto row = bitmap.ScanLine(y).first(std::size_t(bitmap.GetWidth()) * 3);
      if (!std::all_of(row.begin(), row.end(), [](std::uint8_t v) { return v == 0 || v == 255; })) return false;
      for (std::size_t i = 0; i < row.size(); i += 3)
        if (row[i] != row[i + 1] || row[i] != row[i + 2]) return false;
    }
    return true;
  }
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const Argb c = OpaqueOrClearPixel(bitmap, x, y);
      if (c != MakeArgb(255, 0, 0, 0) && c != MakeArgb(255, 255, 255, 255)) return false;
    }
  }
  return true;
}

// Rows of one bit a pixel, each starting on a byte: set where set(pixel) holds.
template <typename Predicate>
std::vector<std::uint8_t> PackedBits(const Bitmap& bitmap, Predicate set) {
  const std::size_t stride = (std::size_t(bitmap.GetWidth()) + 7) / 8;
  std::vector<std::uint8_t> out(stride * std::size_t(bitmap.GetHeight()), 0);
  if (const std::optional<bool> white = OneBitWhite(bitmap)) {
    // The rows as they are, or inverted, by what the predicate makes of index 1's colour.
    const bool copy = set(*white ? MakeArgb(255, 255, 255, 255) : MakeArgb(255, 0, 0, 0));
    const bool zero = set(*white ? MakeArgb(255, 0, 0, 0) : MakeArgb(255, 255, 255, 255));
    if (copy != zero) {
      for (int y = 0; y < bitmap.GetHeight(); ++y) {
        const std::uint8_t* in = bitmap.ScanLine(y).data();
        std::uint8_t* row = out.data() + stride * std::size_t(y);
        for (std::size_t i = 0; i < stride; ++i) row[i] = copy ? in[i] : std::uint8_t(~in[i]);
      }
      return out;
    }
  }
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    std::uint8_t* row = out.data() + stride * std::size_t(y);
    if (bitmap.GetFormat() == PixelFormat::Rgb24) {
      const std::uint8_t* p = bitmap.ScanLine(y).data();
      for (int x = 0; x < bitmap.GetWidth(); ++x, p += 3)
        if (set(MakeArgb(255, p[2], p[1], p[0]))) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
      continue;
    }
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      if (set(OpaqueOrClearPixel(bitmap, x, y))) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
  }
  return out;
}

// The colour of a pixel as 8-bit RGB: transparent parts laid over white, or their own colour.
void PixelRGB(Argb c, bool keepColour, std::uint8_t* out) noexcept {
  const unsigned a = AlphaOf(c);
  const std::uint8_t rgb[3] = {RedOf(c), GreenOf(c), BlueOf(c)};
  for (int i = 0; i < 3; ++i) {
    out[i] = keepColour || a == 255 ? rgb[i] : std::uint8_t((rgb[i] * a + 255 * (255 - a) + 127) / 255);
  }
}

std::vector<std::uint8_t> Compressed(std::span<const std::uint8_t> data, const TkwCompression& compression) {
  MemoryStream packed;
  TkwCustomPDFEngine::CompressStream(data, packed, compression.GetLevel(), compression.GetEnabled());
  return packed.TakeData();
}

// Wholly clear pixels of out (alpha's clear ones) take the colour of the nearest pixel before them in their
// row that shows (after them for the row's first ones), rows with none that of the nearest row with some:
// a lossy encoder then blurs no colour the mask hides into the edges it lets through.
void BleedIntoClear(const Bitmap& alpha, Bitmap& out) {
  const int w = out.GetWidth(), h = out.GetHeight();
  const auto clear = [&](int x, int y) { return alpha.ScanLine(y)[4 * std::size_t(x) + 3] == 0; };
  std::vector<char> shows(std::size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = out.ScanLine(y).data();
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x) {
      if (!clear(x, y)) {
        if (first < 0) first = x;
        last = x;
      } else if (last >= 0) {
        std::memcpy(row + 3 * std::size_t(x), row + 3 * std::size_t(last), 3);
      }
    }
    if (first < 0) continue;
    for (int x = 0; x < first; ++x) std::memcpy(row + 3 * std::size_t(x), row + 3 * std::size_t(first), 3);
    shows[std::size_t(y)] = 1;
  }
  const auto firstShowing = std::find(shows.begin(), shows.end(), 1);
  if (firstShowing == shows.end()) return;
  int from = int(firstShowing - shows.begin());
  for (int y = 0; y < h; ++y) {
    if (shows[std::size_t(y)]) {
      from = y;
    } else {
      std::memcpy(out.ScanLine(y).data(), out.ScanLine(from).data(), std::size_t(w) * 3);
    }
  }
}

// An Rgb24 copy for encoders that drop alpha: transparent parts laid over white, or their own colour (the
// colour of the nearest pixel that shows where they are wholly clear).
Bitmap OverWhite(const Bitmap& bitmap, bool keepColour = false) {
  if (!HasAlphaFormat(bitmap)) return bitmap.ConvertTo(PixelFormat::Rgb24);
  Bitmap out(bitmap.GetWidth(), bitmap.GetHeight(), PixelFormat::Rgb24);
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      std::uint8_t rgb[3];
      PixelRGB(bitmap.GetPixel(x, y), keepColour, rgb);
      out.SetPixel(x, y, MakeArgb(255, rgb[0], rgb[1], rgb[2]));
    }
  }
  if (keepColour) BleedIntoClear(bitmap, out);
  return out;
}

}  // namespace

// --- Services ---

std::unique_ptr<MemoryStream> TkwCustomPDFEngine::EncodeCCITT(const Bitmap& bitmap, TkwOutputImageFormat format) {
  return nullptr;
}

std::string TkwCustomPDFEngine::GetImageFilter(TkwOutputImageFormat format) const {
  switch (format) {
    case TkwOutputImageFormat::ifBMP: return FCompression->GetEnabled() ? "/Filter/FlateDecode" : "";
    case TkwOutputImageFormat::ifJPEG: return "/Filter/DCTDecode";
    case TkwOutputImageFormat::ifCCITT3:
    case TkwOutputImageFormat::ifCCITT4: return "/Filter[/CCITTFaxDecode]";
    default: return {};
  }
}

std::unique_ptr<MemoryStream> TkwCustomPDFEngine::BitmapToRGB(const Bitmap& bitmap, bool keepColour) {
  auto stream = std::make_unique<MemoryStream>();
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  std::vector<std::uint8_t>& out = stream->GetData();
  out.resize(std::size_t(w) * std::size_t(h) * 3);
  std::uint8_t* at = out.data();
  for (int y = 0; y < h; ++y) {
    if (bitmap.GetFormat() == PixelFormat::Rgb24) {
      const std::uint8_t* row = bitmap.ScanLine(y).data();
      for (int x = 0; x < w; ++x, row += 3, at += 3) {
        at[0] = row[2], at[1] = row[1], at[2] = row[0];
      }
      continue;
    }
    for (int x = 0; x < w; ++x, at += 3) PixelRGB(bitmap.GetPixel(x, y), keepColour, at);
  }
  return stream;
}

void TkwCustomPDFEngine::WriteImageObject(int objNo, const std::string& entries, std::vector<std::uint8_t> data) {
  EncryptStream(data, 0, objNo);
  std::string text = GetObjHeader(objNo) + kCRLF + "<< " + entries + "/Length " + std::to_string(data.size()) + ">>" +
                     kCRLF + "stream" + kCRLF;
  text.append(reinterpret_cast<const char*>(data.data()), data.size());
  text += std::string(kCRLF) + "endstream" + kCRLF + "endobj" + kCRLF;
  BufferImageObject(text, objNo);
}

int TkwCustomPDFEngine::WriteSoftMask(const Bitmap& bitmap) {
  // PDF/A-1 forbids soft masks: such pictures are written opaque.
  if (GetPDFPreferences().GetVersion() == TkwPDFSubVersion::sPDFA_VER1B || IsOpaque(bitmap)) return 0;
  std::vector<std::uint8_t> alpha(std::size_t(bitmap.GetWidth()) * std::size_t(bitmap.GetHeight()));
  std::size_t i = 0;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) alpha[i++] = AlphaOf(bitmap.GetPixel(x, y));
  }
  const int objNo = NextObjNo();
  WriteImageObject(objNo,
                   "/Type/XObject/Subtype/Image/Width " + std::to_string(bitmap.GetWidth()) + "/Height " +
                       std::to_string(bitmap.GetHeight()) + "/BitsPerComponent 8/ColorSpace/DeviceGray" +
                       GetImageFilter(TkwOutputImageFormat::ifBMP),
                   Compressed(alpha, *FCompression));
  return objNo;
}

std::string TkwCustomPDFEngine::AddImageVariant(const TkwImageItem& item, int objNo) {
  const std::size_t index = std::size_t(item.GetIndexNo());
  auto& variants = FImageSettings[index];
  auto variant = std::make_unique<TkwPDFImageSettings>();
  variant->Assign(item.GetSettings());
  variant->SetObjNo(objNo);
  const TkwRect& display = item.GetDisplayRect();
  variant->SetDisplayWidth(display.Right - display.Left);
  variant->SetDisplayHeight(display.Bottom - display.Top);
  variant->SetImageWidth(item.GetWidth());
  variant->SetImageHeight(item.GetHeight());
  variants.push_back(std::move(variant));
  return std::to_string(index) + "_" + std::to_string(variants.size() - 1);
}

// --- Image items ---

void TkwCustomPDFEngine::RenderImage(TkwImageItem& item) {
  if (!GetItemsToRender().Contains(TkwItemsToRenderKind::irImage) || item.GetIndexNo() < 0) return;
  const TkwGraphic* resource = GetImageResource(item.GetIndexNo());
  if (!resource || !resource->GetBitmap() || resource->GetBitmap()->IsEmpty()) return;
  const Bitmap& picture = *resource->GetBitmap();
  const std::size_t index = std::size_t(item.GetIndexNo());
  if (FImageSettings.size() <= index) FImageSettings.resize(index + 1);
  TkwImageSettings& settings = item.GetSettings();
  TkwOutputImageFormat format = settings.GetOutputImageFormat();
  // CCITT pictures are 1-bit: the variants they can share are the 1-bit ones.
  if (IsCCITT(format)) settings.SetImagePixelFormat(PixelFormat::Indexed1);
  const auto& variants = FImageSettings[index];
  for (std::size_t j = 0; j < variants.size(); ++j) {
    if (variants[j]->IsEqual(item, picture.GetWidth(), picture.GetHeight())) {
      WriteContent(PlaceImage(std::to_string(index) + "_" + std::to_string(j), item));
      return;
    }
  }

  // A picture that keeps its alpha is prepared without the brush beneath, to be written with a soft mask.
  const bool alpha = HasAlphaFormat(picture) && !IsCCITT(format) &&
                     GetPDFPreferences().GetVersion() != TkwPDFSubVersion::sPDFA_VER1B;
  Bitmap prepared;
  const Bitmap* asIs = nullptr;
  if (alpha) {
    const EngineBrush brush = item.GetBrush();
    const PixelFormat pixelFormat = settings.GetImagePixelFormat();
    EngineBrush clear = brush;
    clear.Style = CanvasBrushStyle::Clear;
    item.SetBrush(clear);
    settings.SetImagePixelFormat(PixelFormat::PArgb32);
    if (!(asIs = PreparedImageAsIs(item))) prepared = PrepareImageBitmap(item);
    item.SetBrush(brush);
    settings.SetImagePixelFormat(pixelFormat);
  } else if (!(asIs = PreparedImageAsIs(item))) {
    prepared = PrepareImageBitmap(item);
  }
  const Bitmap& bitmap = asIs ? *asIs : prepared;
  if (bitmap.IsEmpty()) return;

  // A stencil stays a stencil in its colour, and a black and white picture keeps one bit a pixel.
  if (!IsCCITT(format) && WriteOneBitImage(item, bitmap, alpha)) return;

  std::vector<std::uint8_t> data;
  int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (IsCCITT(format)) {
    if (std::unique_ptr<MemoryStream> coded = EncodeCCITT(bitmap, format)) {
      data = coded->TakeData();
    } else {
      format = TkwOutputImageFormat::ifBMP;
    }
  }
  const int softMask = alpha ? WriteSoftMask(bitmap) : 0;
  // A grey picture is written grey: one component a pixel.
  const bool gray = !IsCCITT(format) && softMask == 0 && IsGrayIndexed8(bitmap) && bitmap.GetHeight() > 1;
  if (format == TkwOutputImageFormat::ifJPEG && gray) {
    MemoryStream jpeg;
    EncodeGrayJpeg(bitmap, jpeg, std::clamp(settings.GetJPEGQuality(), 1, 100));
    data = jpeg.TakeData();
  } else if (format == TkwOutputImageFormat::ifJPEG) {
    const auto jpeg = BitmapToStream(OverWhite(bitmap, softMask > 0), true, settings.GetJPEGQuality());
    data = jpeg->TakeData();
    // The encoder may have changed the size (a picture one pixel high is doubled).
    if (const auto info = ReadJpegInfo(data)) width = info->Width, height = info->Height;
  } else if (format == TkwOutputImageFormat::ifBMP && gray) {
    std::vector<std::uint8_t> rows(std::size_t(width) * std::size_t(height));
    std::uint8_t value[256] = {};
    for (std::size_t i = 0; i < 256 && i < bitmap.GetPalette().size(); ++i) value[i] = GreenOf(bitmap.GetPalette()[i]);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* in = bitmap.ScanLine(y).data();
      std::uint8_t* out = rows.data() + std::size_t(y) * std::size_t(width);
      for (int x = 0; x < width; ++x) out[x] = value[in[x]];
    }
    data = Compressed(rows, *FCompression);
  } else if (format == TkwOutputImageFormat::ifBMP) {
    data = Compressed(BitmapToRGB(bitmap, softMask > 0)->GetBytes(), *FCompression);
  }

  const int objNo = NextObjNo();
  const std::string key = AddImageVariant(item, objNo);
  std::string entries = "/Type/XObject/Subtype/Image/Name/Img" + key + "/Width " + std::to_string(width) +
                        "/Height " + std::to_string(height) + "/BitsPerComponent " + (IsCCITT(format) ? "1" : "8") +
                        GetImageFilter(format);
  if (IsCCITT(format)) {
    entries += "/ColorSpace/DeviceGray /DecodeParms [<</K " +
               std::string(format == TkwOutputImageFormat::ifCCITT3 ? "0" : "-1") + " /Columns " +
               std::to_string(width) + " /Rows " + std::to_string(height) + " >>]";
  } else {
    entries += gray ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB";
  }
  if (softMask > 0) entries += "/SMask " + GetObjRef(softMask);
  WriteImageObject(objNo, entries, std::move(data));
  WriteContent(PlaceImage(key, item));
}

bool TkwCustomPDFEngine::WriteOneBitImage(const TkwImageItem& item, const Bitmap& bitmap, bool alpha) {
  const std::optional<Argb> stencil = alpha ? StencilColour(bitmap) : std::nullopt;
  if (!stencil && !IsBlackAndWhite(bitmap)) return false;
  std::string entries = "/Width " + std::to_string(bitmap.GetWidth()) + "/Height " +
                        std::to_string(bitmap.GetHeight()) + "/BitsPerComponent 1";
  std::vector<std::uint8_t> bits;
  if (stencil) {
    // Samples of 0 are painted.
    entries += "/ImageMask true";
    bits = PackedBits(bitmap, [](Argb c) { return AlphaOf(c) == 0; });
  } else {
    entries += "/ColorSpace/DeviceGray";
    bits = PackedBits(bitmap, [](Argb c) { return RedOf(c) != 0; });
  }
  const int objNo = NextObjNo();
  const std::string key = AddImageVariant(item, objNo);
  WriteImageObject(objNo, "/Type/XObject/Subtype/Image/Name/Img" + key + entries +
                              GetImageFilter(TkwOutputImageFormat::ifBMP),
                   Compressed(bits, *FCompression));
  if (stencil) {
    const Argb c = *stencil;
    FStencilFills[key] = GetCSForFill(ColorToPDFRGB(TColor(RedOf(c)) | TColor(GreenOf(c)) << 8 |
                                                    TColor(BlueOf(c)) << 16));
  }
  WriteContent(PlaceImage(key, item));
  return true;
}

void TkwCustomPDFEngine::RenderImageStream(TkwImageStream& item) {
  if (!GetItemsToRender().Contains(TkwItemsToRenderKind::irImage) || item.GetIndexNo() < 0) return;
  const std::size_t index = std::size_t(item.GetIndexNo());
  // The list only grows: variants written for other resources stay listed for the pages that use them.
  if (FImageSettings.size() <= index) FImageSettings.resize(index + 1);
  if (!FImageSettings[index].empty()) {
    // One resource index is one stream: its object is written once.
    WriteContent(PlaceImage(std::to_string(index) + "_0", item));
    return;
  }
  const std::span<const std::uint8_t> bytes = item.GetStream().GetBytes();
  std::vector<std::uint8_t> data;
  std::string entries;
  if (const auto info = ReadJpegInfo(bytes)) {
    const char* space = info->Components == 1 ? "DeviceGray" : info->Components == 3 ? "DeviceRGB" : "DeviceCMYK";
    entries = "/Width " + std::to_string(info->Width) + "/Height " + std::to_string(info->Height) +
              "/BitsPerComponent 8/ColorSpace/" + space;
    if (info->Components == 4 && info->Adobe) entries += "/Decode [1 0 1 0 1 0 1 0]";
    entries += "/Filter/DCTDecode";
    data.assign(bytes.begin(), bytes.end());
  } else {
    // Data that no JPEG reader takes is decoded here and written as RGB rows.
    Bitmap bitmap;
    try {
      bitmap = DecodeImage(bytes);
    } catch (const std::exception&) {
      return;
    }
    if (bitmap.IsEmpty()) return;
    entries = "/Width " + std::to_string(bitmap.GetWidth()) + "/Height " + std::to_string(bitmap.GetHeight()) +
              "/BitsPerComponent 8/ColorSpace/DeviceRGB" + GetImageFilter(TkwOutputImageFormat::ifBMP);
    data = Compressed(BitmapToRGB(bitmap)->GetBytes(), *FCompression);
  }
  const int objNo = NextObjNo();
  const std::string key = AddImageVariant(item, objNo);
  WriteImageObject(objNo, "/Type/XObject/Subtype/Image/Name/Img" + key + entries, std::move(data));
  WriteContent(PlaceImage(key, item));
}

// --- Placement ---

std::string TkwCustomPDFEngine::PlaceImage(const std::string& key, const TkwImageItem& item) {
  const TkwImageSettings& settings = item.GetSettings();
  const double width = item.GetWidth() == 0 ? 1 : item.GetWidth();
  const double height = item.GetHeight() == 0 ? 1 : item.GetHeight();
  const double w = std::fabs(width), h = std::fabs(height);
  const double fx = PixelToPointX(1), fy = PixelToPointY(0, 1);
  const int page = GetCurrentPage();
  std::string text;
  if (settings.GetIsFrame()) text += DrawImageFrame(item) + kCRLF;
  if (const auto& placed = item.GetPlacement()) {
    // The unit square's top edge (v = 1) is the picture's first row.
    const TkwPoint& o = placed->Origin;
    const TkwPoint &across = placed->XAxis, &down = placed->YAxis;
    text += std::string(kCRLF) + "q" + kCRLF + Num(across.X * fx) + " " + Num(-across.Y * fy) + " " +
            Num(-down.X * fx) + " " + Num(down.Y * fy) + " " + Num(PixelToPointX(o.X + down.X)) + " " +
            Num(PixelToPointY(page, o.Y + down.Y)) + " cm" + kCRLF;
  } else if (settings.GetInclination() % 360 == 0) {
    // A negative size mirrors the picture inside its cell.
    const double a = width < 0 ? -w * fx : w * fx, d = height < 0 ? -h * fy : h * fy;
    const double e = PixelToPointX(width < 0 ? item.GetX() + w : item.GetX());
    const double f = PixelToPointY(page, height < 0 ? item.GetY() : item.GetY() + h);
    text += std::string(kCRLF) + "q" + kCRLF + Num(a) + " 0 0 " + Num(d) + " " + Num(e) + " " + Num(f) + " cm" + kCRLF;
  } else {
    const TkwRect& display = item.GetDisplayRect();
    const double theta = settings.GetInclination() * std::numbers::pi / 180.0;
    const double dx = item.GetX() - display.Left, dy = item.GetY() + h - display.Top;
    const double dist = std::sqrt(dx * dx + dy * dy);
    const double e = theta + std::atan2(dx, dy);
    text += std::string(kCRLF) + "q 1 0 0 1 " + Num(PixelToPointX(std::sin(e) * dist + display.Left)) + " " +
            Num(PixelToPointY(page, std::cos(e) * dist + display.Top)) + " cm" + "\r";
    text += Num(std::cos(theta)) + " " + Num(std::sin(theta)) + " " + Num(-std::sin(theta)) + " " +
            Num(std::cos(theta)) + " 0 0 cm" + "\r";
    text += Num(w * fx) + " 0 0 " + Num(h * fy) + " 0 0 cm" + "\r";
    if (width < 0) text += "-1 0 0 1 1 0 cm\r";
    if (height < 0) text += "1 0 0 -1 0 1 cm\r";
  }
  if (settings.GetOpacity() < 100) text += AddOpacityGState(settings.GetOpacity()) + kCRLF;
  if (const auto fill = FStencilFills.find(key); fill != FStencilFills.end()) text += fill->second + kCRLF;
  return text + "/Img" + key + " Do" + kCRLF + "Q";
}

std::string TkwCustomPDFEngine::DrawImageFrame(const TkwImageItem& item) {
  const TkwImageSettings& settings = item.GetSettings();
  const TkwRect& r = item.GetDisplayRect();
  const int page = GetCurrentPage();
  const double theta = settings.GetInclination() * std::numbers::pi / 180.0;
  const double x0 = PixelToPointX(r.Left), y0 = PixelToPointY(page, r.Top);
  const double W = PixelToPointX(r.Right - r.Left), H = PixelToPointY(0, r.Bottom - r.Top);
  const double x1 = x0 + W * std::cos(theta), y1 = y0 + W * std::sin(theta);
  const double x3 = x0 + H * std::sin(theta), y3 = y0 - H * std::cos(theta);
  const double x2 = x1 + x3 - x0, y2 = y1 + y3 - y0;
  const auto pt = [](double x, double y) { return Num(x) + " " + Num(y); };
  const std::string path =
      pt(x0, y0) + " m " + pt(x3, y3) + " l " + pt(x2, y2) + " l " + pt(x1, y1) + " l " + pt(x0, y0) + " l ";
  std::string text;
  const EngineBrush& brush = item.GetBrush();
  const std::string colour = ColorToPDFRGB(brush.Color);
  if (brush.Style == CanvasBrushStyle::Clear) {
    // No background, at the PDF/A levels too.
  } else if (IsPDFALevel(GetPDFPreferences().GetVersion())) {
    // Hatches fill solid there: the pattern colour space is not the ICC-based one.
    text += std::string(kCRLF) + "q" + kCRLF + "/CS0 cs " + colour + " scn" + kCRLF + path + kCRLF + "f" + kCRLF + "Q";
  } else if (brush.Style == CanvasBrushStyle::Solid && !brush.Pattern) {
    text += std::string(kCRLF) + "q" + kCRLF + GetCSForFill(colour) + kCRLF + path + kCRLF + "f" + kCRLF + "Q";
  } else {
    text += std::string(kCRLF) + "q" + kCRLF + HatchFillText(brush) + kCRLF + path + kCRLF + "h" + kCRLF + "f" + kCRLF +
            "Q";
  }
  const CanvasPen& pen = item.GetPen();
  if (!settings.GetIsFrame() || pen.Style == CanvasPenStyle::Clear) return text;
  text += std::string(kCRLF) + "q" + kCRLF + GetPenStyleStr(pen.Style) + Num(pen.Width * GetPixelToPointMultiplier()) +
          " w" + "\r" + GetCSForStroke(ColorToPDFRGB(pen.Color));
  const TkwFrame& frame = item.GetFrame();
  if (frame.GetIsLeft() && frame.GetIsTop() && frame.GetIsRight() && frame.GetIsBottom()) {
    return text + kCRLF + path + kCRLF + " s Q";
  }
  const std::pair<bool, std::pair<std::string, std::string>> sides[] = {
      {frame.GetIsLeft(), {pt(x3, y3), pt(x0, y0)}},
      {frame.GetIsTop(), {pt(x0, y0), pt(x1, y1)}},
      {frame.GetIsRight(), {pt(x1, y1), pt(x2, y2)}},
      {frame.GetIsBottom(), {pt(x2, y2), pt(x3, y3)}},
  };
  bool any = false;
  for (const auto& [on, ends] : sides) {
    if (!on) continue;
    text += std::string(kCRLF) + ends.first + " m " + kCRLF + ends.second + " l ";
    any = true;
  }
  return text + kCRLF + (any ? "S" : "") + kCRLF + "Q";
}

// --- Background picture ---

int TkwCustomPDFEngine::WriteBackgroundImage(const Bitmap& bitmap) {
  const TkwOutputImageFormat format = GetImageSettings().GetOutputImageFormat();
  std::vector<std::uint8_t> data;
  std::string filter;
  int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (format == TkwOutputImageFormat::ifJPEG) {
    data = BitmapToStream(OverWhite(bitmap), true, GetImageSettings().GetJPEGQuality())->TakeData();
    if (const auto info = ReadJpegInfo(data)) width = info->Width, height = info->Height;
    filter = GetImageFilter(format);
  } else {
    // Every other format is written as RGB rows: no PDF filter reads GIF data.
    data = Compressed(BitmapToRGB(bitmap)->GetBytes(), *FCompression);
    filter = GetImageFilter(TkwOutputImageFormat::ifBMP);
  }
  const int objNo = NextObjNo();
  WriteImageObject(objNo,
                   std::string(kCRLF) + "/Type/XObject/Subtype/Image/Name/Img0/Width " + std::to_string(width) +
                       "/Height " + std::to_string(height) + "/BitsPerComponent 8/ColorSpace/DeviceRGB" + filter,
                   std::move(data));
  return objNo;
}

}  // namespace kw::writer
