#include "JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

#include "GraphicsExceptions.h"
#include "Streams.h"

namespace kw {
namespace {

constexpr long kMaxDecoderMemory = 1L << 30;

enum class JpegStatus { Ok, Corrupt, TooLarge };

struct ErrorManager {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
  unsigned char* Buffer;       // encoder output, owned by the library's malloc
  unsigned long BufferSize;
  // Decoding damaged data as far as it goes: warnings are no errors, and an error while rows come out
  // keeps the rows that came out.
  bool Lenient;
  bool Damaged;       // the data ended early or rows were lost
  bool Reading;       // rows are being read
  JDIMENSION Blank;   // the first row whose data was lost for good; the rows from it are left blank
};

[[noreturn]] void OnJpegError(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorManager*>(c->err)->Jump, 1); }

// The first output row of the row of MCUs being decoded.
JDIMENSION RowBeingDecoded(j_decompress_ptr d) {
#if JPEG_LIB_VERSION >= 70
  const int blockRows = d->min_DCT_v_scaled_size;
#else
  const int blockRows = d->min_DCT_scaled_size;
#endif
  return JDIMENSION(std::min<std::uint64_t>(std::uint64_t(d->input_iMCU_row) * unsigned(d->max_v_samp_factor) *
                                                unsigned(blockRows),
                                            d->output_height));
}

// A file cut short is reported as a warning and padded with gray; strictly we treat it as the corruption it
// is. Leniently, a single scan that runs out of data (its end, or a marker amid data without restart markers
// to resume at) loses the rest of its rows from the row of MCUs where that happened. Other bad data is
// decoded as the library makes it out, both ways.
void OnJpegMessage(j_common_ptr c, int level) {
  if (level >= 0) return;
  auto& err = *reinterpret_cast<ErrorManager*>(c->err);
  const int code = c->err->msg_code;
  if (!err.Lenient) {
    if (code == JWRN_JPEG_EOF) OnJpegError(c);
    return;
  }
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  const bool dataEnds = code == JWRN_JPEG_EOF || (code == JWRN_HIT_MARKER && d->restart_interval == 0);
  if (code == JWRN_JPEG_EOF) err.Damaged = true;
  if (err.Reading && dataEnds && !jpeg_has_multiple_scans(d)) {
    err.Blank = std::min(err.Blank, RowBeingDecoded(d));
    err.Damaged = true;
  }
}

void OnJpegOutput(j_common_ptr) {}

void InitErrors(ErrorManager& err, bool lenient = false) {
  jpeg_std_error(&err.Pub);
  err.Pub.error_exit = OnJpegError;
  err.Pub.emit_message = OnJpegMessage;
  err.Pub.output_message = OnJpegOutput;
  err.Buffer = nullptr;
  err.BufferSize = 0;
  err.Lenient = lenient;
  err.Damaged = false;
  err.Reading = false;
  err.Blank = ~JDIMENSION{0};
}

// Blank (white) rows from first on.
void BlankRows(Bitmap& out, JDIMENSION first) {
  for (int y = int(std::min<JDIMENSION>(first, JDIMENSION(out.GetHeight()))); y < out.GetHeight(); ++y) {
    const std::span<std::uint8_t> row = out.ScanLine(y);
    std::fill(row.begin(), row.end(), std::uint8_t{255});
  }
}

std::uint8_t Mul255(unsigned a, unsigned b) { return std::uint8_t((a * b + 127) / 255); }

// step: 3 for Rgb24 rows, 4 for 32-bit rows (their alpha set opaque).
void CmykRowToBgr(const JSAMPLE* src, std::uint8_t* dst, JDIMENSION width, bool inverted, int step) {
  for (JDIMENSION x = 0; x < width; ++x, src += 4, dst += step) {
    // Inverted data stores the complement of each ink, which is already the light that gets through.
    const unsigned c = inverted ? src[0] : 255u - src[0];
    const unsigned m = inverted ? src[1] : 255u - src[1];
    const unsigned y = inverted ? src[2] : 255u - src[2];
    const unsigned k = inverted ? src[3] : 255u - src[3];
    dst[0] = Mul255(y, k);
    dst[1] = Mul255(m, k);
    dst[2] = Mul255(c, k);
    if (step == 4) dst[3] = 255;
  }
}

// No C++ object with a destructor may live in this frame: errors arrive by longjmp.
// minWidth, minHeight: 0, or the least size worth decoding at, which lets the library scale down by eighths.
// width, height: receive the size the data declares. damaged: nullptr to fail on damaged data, else decodes
// it as far as it goes (ErrorManager::Lenient) and tells whether it was damaged. format: Rgb24, or a 32-bit
// format for opaque pixels. sampled (strict decoding only): a picture decoded larger than minWidth x minHeight
// either way comes out at exactly that size, each pixel the decoded one nearest to its centre (as
// Bitmap::Stretch picks them), the rows picked as they are decoded.
JpegStatus DecodeCore(const std::uint8_t* data, std::size_t size, int minWidth, int minHeight, Bitmap* out,
                      int* width, int* height, bool* damaged, PixelFormat format = PixelFormat::Rgb24,
                      bool sampled = false) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  InitErrors(err, damaged != nullptr);
  cinfo.err = &err.Pub;
  if (setjmp(err.Jump)) {
    const JDIMENSION rowsRead = cinfo.output_scanline;
    jpeg_destroy_decompress(&cinfo);
    if (!err.Lenient || !err.Reading) return JpegStatus::Corrupt;
    BlankRows(*out, std::min(rowsRead, err.Blank));
    *damaged = true;
    return JpegStatus::Ok;
  }
  jpeg_create_decompress(&cinfo);
  // Progressive files keep every coefficient in memory; past this the library fails instead of allocating.
  cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  *width = int(std::min<JDIMENSION>(cinfo.image_width, JPEG_MAX_DIMENSION));
  *height = int(std::min<JDIMENSION>(cinfo.image_height, JPEG_MAX_DIMENSION));
  // Progressive and multi-scan files hold the coefficients of the whole frame before the first row comes
  // out. Huffman-coded data takes at least one bit for each data unit of each component: data too short for
  // the units its frame declares is not decoded, rather than costing the memory of the frame.
  if (!cinfo.arith_code && (cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components)) {
    std::uint64_t units = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci)
      units += std::uint64_t(cinfo.comp_info[ci].width_in_blocks) * cinfo.comp_info[ci].height_in_blocks;
    if (units > std::uint64_t(size) * 8) {
      jpeg_destroy_decompress(&cinfo);
      return JpegStatus::Corrupt;
    }
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool inverted = cmyk && cinfo.saw_Adobe_marker;
  const bool wide = format != PixelFormat::Rgb24;
  cinfo.out_color_space = cmyk ? JCS_CMYK : wide ? JCS_EXT_BGRA : JCS_EXT_BGR;
  if (minWidth > 0 && minHeight > 0) {
    // The smallest of 1/8, 2/8, 4/8 and 8/8 that keeps the size asked for.
    cinfo.scale_denom = 8;
    for (unsigned num = 1; num <= 8; num *= 2) {
      cinfo.scale_num = num;
      if (std::uint64_t(cinfo.image_width) * num >= std::uint64_t(minWidth) * 8 &&
          std::uint64_t(cinfo.image_height) * num >= std::uint64_t(minHeight) * 8)
        break;
    }
  }
  jpeg_calc_output_dimensions(&cinfo);
  if (cinfo.output_width == 0 || cinfo.output_height == 0 ||
      std::uint64_t(cinfo.output_width) * cinfo.output_height > Bitmap::kMaxPixels) {
    jpeg_destroy_decompress(&cinfo);
    return JpegStatus::TooLarge;
  }
  jpeg_start_decompress(&cinfo);
  const JDIMENSION decodedWidth = cinfo.output_width;
  const JDIMENSION decodedHeight = cinfo.output_height;
  sampled = sampled && damaged == nullptr && minWidth > 0 && minHeight > 0 &&
            (decodedWidth > JDIMENSION(minWidth) || decodedHeight > JDIMENSION(minHeight));
  const int outWidth = sampled ? minWidth : int(decodedWidth);
  const int outHeight = sampled ? minHeight : int(decodedHeight);
  // Strict decoding fills every row or fails; damaged data leaves rows as they are before blanking them.
  *out = damaged == nullptr ? Bitmap::Unfilled(outWidth, outHeight, format) : Bitmap(outWidth, outHeight, format);
  if (cinfo.density_unit == 1 || cinfo.density_unit == 2) {
    const double scale = cinfo.density_unit == 2 ? 2.54 : 1.0;
    if (cinfo.X_density && cinfo.Y_density) out->SetResolution(cinfo.X_density * scale, cinfo.Y_density * scale);
  }
  JSAMPARRAY buffer = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                          cinfo.output_width * 4, 1)
                           : nullptr;
  err.Reading = true;
  if (sampled) {
    // Decoded rows pass through one row of their own; the library's pools free it and the column table.
    const int step = wide ? 4 : 3;
    auto* const pool = reinterpret_cast<j_common_ptr>(&cinfo);
    JSAMPARRAY decoded = cmyk ? buffer : (*cinfo.mem->alloc_sarray)(pool, JPOOL_IMAGE, decodedWidth * step, 1);
    JSAMPARRAY converted = cmyk ? (*cinfo.mem->alloc_sarray)(pool, JPOOL_IMAGE, decodedWidth * step, 1) : decoded;
    auto* const columns = static_cast<JDIMENSION*>(
        (*cinfo.mem->alloc_large)(pool, JPOOL_IMAGE, std::size_t(outWidth) * sizeof(JDIMENSION)));
    for (int x = 0; x < outWidth; ++x)
      columns[x] = JDIMENSION((2 * std::uint64_t(x) + 1) * decodedWidth / (2 * std::uint64_t(outWidth))) * step;
    for (int y = 0; y < outHeight; ++y) {
      const auto wanted = JDIMENSION((2 * std::uint64_t(y) + 1) * decodedHeight / (2 * std::uint64_t(outHeight)));
      while (cinfo.output_scanline <= wanted) {
        jpeg_read_scanlines(&cinfo, decoded, 1);
        if (cmyk) CmykRowToBgr(decoded[0], converted[0], decodedWidth, inverted, step);
      }
      std::uint8_t* row = out->GetBits() + std::size_t(y) * std::size_t(out->GetStride());
      const JSAMPLE* const picked = converted[0];
      if (wide) {
        for (int x = 0; x < outWidth; ++x, row += 4) std::memcpy(row, picked + columns[x], 4);
      } else {
        for (int x = 0; x < outWidth; ++x, row += 3) std::memcpy(row, picked + columns[x], 3);
      }
    }
    // The rows after the last picked are decoded all the same: bad data there fails as in a whole decoding.
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, decoded, 1);
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    std::uint8_t* row = out->GetBits() + std::size_t(cinfo.output_scanline) * std::size_t(out->GetStride());
    if (cmyk) {
      jpeg_read_scanlines(&cinfo, buffer, 1);
      CmykRowToBgr(buffer[0], row, cinfo.output_width, inverted, wide ? 4 : 3);
    } else {
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (damaged != nullptr) {
    BlankRows(*out, err.Blank);
    *damaged = err.Damaged;
  }
  return JpegStatus::Ok;
}

// gray: src holds one byte a pixel (an Indexed8 bitmap's rows read as grey values).
bool EncodeCore(const Bitmap& src, int quality, ErrorManager& err, bool gray = false) {
  jpeg_compress_struct cinfo;
  InitErrors(err);
  cinfo.err = &err.Pub;
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &err.Buffer, &err.BufferSize);
  cinfo.image_width = JDIMENSION(src.GetWidth());
  cinfo.image_height = JDIMENSION(src.GetHeight());
  cinfo.input_components = gray ? 1 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.density_unit = 1;
  cinfo.X_density = UINT16(std::clamp(src.GetDpiX(), 1.0, 65535.0));
  cinfo.Y_density = UINT16(std::clamp(src.GetDpiY(), 1.0, 65535.0));
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(src.GetBits() + std::size_t(cinfo.next_scanline) * std::size_t(src.GetStride()));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

void EncodeToStream(const Bitmap& src, int quality, Stream& stream, bool gray = false) {
  ErrorManager err;
  const bool ok = EncodeCore(src, std::clamp(quality, 1, 100), err, gray);
  // The library allocates the output with malloc and keeps it even when compression fails.
  const std::unique_ptr<unsigned char, decltype(&std::free)> owned(err.Buffer, &std::free);
  if (!ok) throw EImageError(kMsgImageEncode);
  stream.WriteBuffer(err.Buffer, err.BufferSize);
}

}  // namespace

Bitmap DecodeJpeg(std::span<const std::uint8_t> data) {
  int width = 0;
  int height = 0;
  return DecodeJpegScaled(data, 0, 0, width, height);
}

Bitmap DecodeDamagedJpeg(std::span<const std::uint8_t> data, bool& damaged) {
  Bitmap out;
  int width = 0;
  int height = 0;
  damaged = false;
  switch (DecodeCore(data.data(), data.size(), 0, 0, &out, &width, &height, &damaged)) {
    case JpegStatus::Ok: return out;
    case JpegStatus::TooLarge: throw EImageTooLarge();
    case JpegStatus::Corrupt: break;
  }
  throw EInvalidImage();
}

Bitmap DecodeJpegScaled(std::span<const std::uint8_t> data, int minWidth, int minHeight, int& width, int& height,
                        PixelFormat format) {
  if (format != PixelFormat::Rgb24 && format != PixelFormat::Argb32 && format != PixelFormat::PArgb32)
    throw EPixelFormatError();
  Bitmap out;
  width = height = 0;
  switch (DecodeCore(data.data(), data.size(), minWidth, minHeight, &out, &width, &height, nullptr, format)) {
    case JpegStatus::Ok: return out;
    case JpegStatus::TooLarge: throw EImageTooLarge();
    case JpegStatus::Corrupt: break;
  }
  throw EInvalidImage();
}

Bitmap DecodeJpegFitted(std::span<const std::uint8_t> data, int fitWidth, int fitHeight, int& width, int& height,
                        PixelFormat format) {
  if (format != PixelFormat::Rgb24 && format != PixelFormat::Argb32 && format != PixelFormat::PArgb32)
    throw EPixelFormatError();
  Bitmap out;
  width = height = 0;
  switch (DecodeCore(data.data(), data.size(), fitWidth, fitHeight, &out, &width, &height, nullptr, format, true)) {
    case JpegStatus::Ok: return out;
    case JpegStatus::TooLarge: throw EImageTooLarge();
    case JpegStatus::Corrupt: break;
  }
  throw EInvalidImage();
}

void EncodeJpeg(const Bitmap& bitmap, Stream& stream, int quality) {
  if (bitmap.IsEmpty()) throw EImageError(kMsgInvalidImageSize);
  const Bitmap rgb = bitmap.GetFormat() == PixelFormat::Rgb24 ? Bitmap() : bitmap.ConvertTo(PixelFormat::Rgb24);
  EncodeToStream(rgb.IsEmpty() ? bitmap : rgb, quality, stream);
}

bool IsGrayIndexed8(const Bitmap& bitmap) noexcept {
  if (bitmap.GetFormat() != PixelFormat::Indexed8 || bitmap.GetPalette().empty()) return false;
  return std::all_of(bitmap.GetPalette().begin(), bitmap.GetPalette().end(), [](Argb c) {
    return AlphaOf(c) == 255 && RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c);
  });
}

void EncodeGrayJpeg(const Bitmap& bitmap, Stream& stream, int quality) {
  if (bitmap.IsEmpty()) throw EImageError(kMsgInvalidImageSize);
  Bitmap gray(bitmap.GetWidth(), bitmap.GetHeight(), PixelFormat::Indexed8);
  if (bitmap.GetFormat() == PixelFormat::Indexed8) {
    // Through the palette, once per value.
    std::uint8_t value[256] = {};
    const std::vector<Argb>& palette = bitmap.GetPalette();
    for (std::size_t i = 0; i < 256 && i < palette.size(); ++i) value[i] = GreenOf(palette[i]);
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
      const std::uint8_t* in = bitmap.ScanLine(y).data();
      std::uint8_t* out = gray.ScanLine(y).data();
      for (int x = 0; x < bitmap.GetWidth(); ++x) out[x] = value[in[x]];
    }
  } else {
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
      std::uint8_t* out = gray.ScanLine(y).data();
      for (int x = 0; x < bitmap.GetWidth(); ++x) out[x] = GreenOf(bitmap.GetPixel(x, y));
    }
  }
  EncodeToStream(gray, quality, stream, true);
}

std::optional<JpegInfo> ReadJpegInfo(std::span<const std::uint8_t> data) {
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  JpegInfo info;
  std::size_t pos = 2;
  while (pos + 2 <= data.size()) {
    if (data[pos] != 0xFF) return std::nullopt;
    const std::uint8_t marker = data[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    pos += 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a segment
    if (marker == 0xD9 || marker == 0xDA || pos + 2 > data.size()) return std::nullopt;
    const std::size_t length = std::size_t(data[pos]) << 8 | data[pos + 1];
    if (length < 2 || length > data.size() - pos) return std::nullopt;
    if (marker == 0xEE && length >= 7 && std::memcmp(&data[pos + 2], "Adobe", 5) == 0) info.Adobe = true;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 8) return std::nullopt;
      info.Frame = marker;
      info.Precision = data[pos + 2];
      info.Height = data[pos + 3] << 8 | data[pos + 4];
      info.Width = data[pos + 5] << 8 | data[pos + 6];
      info.Components = data[pos + 7];
      // The Adobe marker comes before the frame in the files that carry it; look a little further anyway.
      for (std::size_t p = pos + length; p + 11 <= data.size() && !info.Adobe;
           p += 2 + (std::size_t(data[p + 2]) << 8 | data[p + 3])) {
        if (data[p] != 0xFF || data[p + 1] == 0xDA) break;
        if (data[p + 1] == 0xEE && std::memcmp(&data[p + 4], "Adobe", 5) == 0) info.Adobe = true;
      }
      const bool usable = info.Width > 0 && info.Height > 0 &&
                          (info.Components == 1 || info.Components == 3 || info.Components == 4);
      return usable ? std::optional(info) : std::nullopt;
    }
    pos += length;
  }
  return std::nullopt;
}

Bitmap JpegPixels(const JpegPicture& picture) {
  try {
    return DecodeJpeg(picture.Data).ConvertTo(PixelFormat::PArgb32);
  } catch (const Exception&) {
    return Bitmap();
  }
}

}  // namespace kw
