#include "TiffCodec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "GraphicsExceptions.h"
#include "Streams.h"

namespace kw {
namespace {

// Caps any one allocation the TIFF library makes for strips and tiles; the pixel raster is ours.
constexpr tmsize_t kMaxLibraryAlloc = tmsize_t{256} << 20;

// Backing store of a TIFF opened on memory: read-only over the caller's bytes, or a growing buffer.
struct MemoryFile {
  std::span<const std::uint8_t> Input;
  std::vector<std::uint8_t>* Output = nullptr;
  std::uint64_t Pos = 0;
  bool Failed = false;  // set by the error handler

  std::uint64_t Size() const noexcept { return Output ? Output->size() : Input.size(); }
  const std::uint8_t* Data() const noexcept { return Output ? Output->data() : Input.data(); }
};

MemoryFile& FileOf(thandle_t h) { return *static_cast<MemoryFile*>(h); }

tmsize_t OnRead(thandle_t h, void* buffer, tmsize_t size) {
  MemoryFile& f = FileOf(h);
  if (size <= 0 || f.Pos >= f.Size()) return 0;
  const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), f.Size() - f.Pos);
  std::memcpy(buffer, f.Data() + f.Pos, std::size_t(n));
  f.Pos += n;
  return tmsize_t(n);
}

tmsize_t OnWrite(thandle_t h, void* buffer, tmsize_t size) {
  MemoryFile& f = FileOf(h);
  if (!f.Output || size < 0) return -1;
  const std::uint64_t end = f.Pos + std::uint64_t(size);
  if (end > f.Output->size()) f.Output->resize(std::size_t(end));
  std::memcpy(f.Output->data() + f.Pos, buffer, std::size_t(size));
  f.Pos = end;
  return size;
}

toff_t OnSeek(thandle_t h, toff_t offset, int whence) {
  MemoryFile& f = FileOf(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = f.Pos;
  if (whence == SEEK_END) base = f.Size();
  // Offsets are unsigned; a "negative" one wraps and is refused.
  if (offset > std::uint64_t(INT64_MAX) - base) return toff_t(-1);
  f.Pos = base + offset;
  return f.Pos;
}

int OnClose(thandle_t) { return 0; }
toff_t OnSize(thandle_t h) { return FileOf(h).Size(); }
int OnMap(thandle_t, void**, toff_t*) { return 0; }
void OnUnmap(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char*, va_list) {
  static_cast<MemoryFile*>(user)->Failed = true;
  return 1;  // handled: keep the library quiet
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Open(MemoryFile& file, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAlloc);
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &file);
  TIFF* tif = TIFFClientOpenExt("memory", mode, &file, OnRead, OnWrite, OnSeek, OnClose, OnSize, OnMap, OnUnmap,
                                options);
  TIFFOpenOptionsFree(options);
  return tif;
}

struct TiffCloser {
  void operator()(TIFF* t) const noexcept { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

double ReadDpi(TIFF* tif, ttag_t tag, std::uint16_t unit) {
  float value = 0;
  if (!TIFFGetField(tif, tag, &value) || !(value > 0) || unit == RESUNIT_NONE) return 96;
  return unit == RESUNIT_CENTIMETER ? value * 2.54 : value;
}

void WriteFrame(TIFF* tif, const Bitmap& frame, int page, int pages) {
  const Bitmap converted = frame.GetFormat() == PixelFormat::PArgb32 ? frame.ConvertTo(PixelFormat::Argb32) : Bitmap();
  const Bitmap& src = converted.IsEmpty() ? frame : converted;
  const PixelFormat format = src.GetFormat();
  const int samples = IsIndexed(format) ? 1 : format == PixelFormat::Rgb24 ? 3 : 4;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(src.GetWidth()));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(src.GetHeight()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(IsIndexed(format) ? BitsPerPixel(format) : 8));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(samples));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(src.GetDpiX()));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(src.GetDpiY()));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  if (pages > 1) {
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, std::uint16_t(page), std::uint16_t(pages));
  }
  std::vector<std::uint16_t> map[3];
  if (IsIndexed(format)) {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    const std::size_t count = std::size_t(1) << BitsPerPixel(format);
    for (std::size_t i = 0; i < count; ++i) {
      const Argb c = i < src.GetPalette().size() ? src.GetPalette()[i] : MakeArgb(255, 0, 0, 0);
      map[0].push_back(std::uint16_t(RedOf(c) * 257));
      map[1].push_back(std::uint16_t(GreenOf(c) * 257));
      map[2].push_back(std::uint16_t(BlueOf(c) * 257));
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
  } else {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    if (samples == 4) {
      const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
    }
  }
  std::vector<std::uint8_t> row(std::size_t(src.GetStride()));
  for (int y = 0; y < src.GetHeight(); ++y) {
    const auto line = src.ScanLine(y);
    std::copy(line.begin(), line.end(), row.begin());
    if (!IsIndexed(format))  // stored blue first; TIFF wants red first
      for (std::size_t x = 0; x < std::size_t(src.GetWidth()); ++x) std::swap(row[x * samples], row[x * samples + 2]);
    if (TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) < 0) throw EImageError(kMsgImageEncode);
  }
  if (!TIFFWriteDirectory(tif)) throw EImageError(kMsgImageEncode);
}

}  // namespace

struct TiffDecoder::Impl {
  MemoryFile File;
  TiffPtr Tif;
};

TiffDecoder::TiffDecoder(std::span<const std::uint8_t> data) : FImpl(std::make_unique<Impl>()) {
  FImpl->File.Input = data;
  FImpl->Tif.reset(Open(FImpl->File, "rm"));
  if (!FImpl->Tif) throw EInvalidImage();
  const tdir_t count = TIFFNumberOfDirectories(FImpl->Tif.get());
  if (count == 0) throw EInvalidImage();
  FFrameCount = int(std::min<tdir_t>(count, 65535));
}

TiffDecoder::~TiffDecoder() = default;

TiffFrameInfo TiffDecoder::GetFrameInfo(int index) {
  if (index < 0 || index >= FFrameCount) throw EImageError(kMsgFrameIndex);
  TIFF* tif = FImpl->Tif.get();
  if (!TIFFSetDirectory(tif, tdir_t(index))) throw EInvalidImage();
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  Bitmap::CheckSize(width, height);
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  return {int(width), int(height), ReadDpi(tif, TIFFTAG_XRESOLUTION, unit), ReadDpi(tif, TIFFTAG_YRESOLUTION, unit)};
}

Bitmap TiffDecoder::DecodeFrame(int index) {
  if (index < 0 || index >= FFrameCount) throw EImageError(kMsgFrameIndex);
  TIFF* tif = FImpl->Tif.get();
  FImpl->File.Failed = false;
  if (!TIFFSetDirectory(tif, tdir_t(index))) throw EInvalidImage();
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  Bitmap::CheckSize(width, height);
  char message[1024];
  if (!TIFFRGBAImageOK(tif, message)) throw EUnsupportedImage();
  Bitmap out(int(width), int(height), PixelFormat::PArgb32);
  auto* raster = reinterpret_cast<std::uint32_t*>(out.GetBits());
  if (!TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1) || FImpl->File.Failed)
    throw EInvalidImage();
  // The library packs red in the low byte; our words keep blue there. Colour is clamped to alpha because
  // files that claim associated alpha do not always honour it.
  for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i) {
    const std::uint32_t p = raster[i];
    const std::uint8_t a = std::uint8_t(TIFFGetA(p));
    raster[i] = MakeArgb(a, std::min<std::uint8_t>(std::uint8_t(TIFFGetR(p)), a),
                         std::min<std::uint8_t>(std::uint8_t(TIFFGetG(p)), a),
                         std::min<std::uint8_t>(std::uint8_t(TIFFGetB(p)), a));
  }
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  out.SetResolution(ReadDpi(tif, TIFFTAG_XRESOLUTION, unit), ReadDpi(tif, TIFFTAG_YRESOLUTION, unit));
  return out;
}

void EncodeTiff(std::span<const Bitmap* const> frames, Stream& stream) {
  if (frames.empty()) throw EImageError(kMsgImageEncode);
  std::vector<std::uint8_t> bytes;
  MemoryFile file;
  file.Output = &bytes;
  {
    TiffPtr tif(Open(file, "w"));
    if (!tif) throw EImageError(kMsgImageEncode);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (!frames[i] || frames[i]->IsEmpty()) throw EImageError(kMsgInvalidImageSize);
      WriteFrame(tif.get(), *frames[i], int(i), int(frames.size()));
    }
  }  // closing writes the last directory links
  if (file.Failed) throw EImageError(kMsgImageEncode);
  stream.WriteBytes(bytes);
}

void EncodeTiff(const Bitmap& bitmap, Stream& stream) {
  const Bitmap* frames[] = {&bitmap};
  EncodeTiff(frames, stream);
}

}  // namespace kw
