/*
 * Turns bitmaps into the picture data an RTF document can carry: JPEG, PNG or a bitmap inside a
 * Windows metafile. The PNG path gathers the rows in memory, compresses them as one zlib stream,
 * cuts that into chunks and closes each chunk with a CRC. The metafile path splits its result: the
 * bitmap goes into the caller's stream and the records before it come back as hexadecimal text.
 */
#include "kwRTFImageEncoders.h"

#include <zlib.h>

#include <vector>

#include "JpegCodec.h"
#include "BmpCodec.h"
#include "kwExceptions.h"

namespace kw::rtf {

namespace {

constexpr std::uint8_t kPNGSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};

// Each entry is its index after eight shift steps: 128 shifts down to 1 in seven, and the eighth
// leaves 0xEDB88320.
TkwCRC32Table MakeCRC32Table() noexcept {
  TkwCRC32Table table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// Length, type, data and the CRC of type and data.
void WriteChunk(TkwExtMemStream& png, std::string_view type, std::span<const std::uint8_t> data) {
  // A separate stream, because CalcCRC32 reads a stream from its start and the CRC must not cover
  // the length.
  TkwExtMemStream crcData;
  crcData.WriteString(type);
  crcData.WriteByteArray(data);
  png.WriteULong(static_cast<std::uint32_t>(data.size()));
  png.WriteString(type);
  png.WriteByteArray(data);
  png.WriteULong(CalcCRC32(crcData, PNGCRC32Table()));
}

// Most significant byte first, as PNG requires: 300 becomes 00 00 01 2C.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Low byte first, two digits a byte: 300 in two bytes is "2C01". Higher bytes are dropped.
AnsiString HexLE(std::uint32_t value, int bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  AnsiString out;
  for (int i = 0; i < bytes; ++i, value >>= 8) {
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
  }
  return out;
}

}  // namespace

std::unique_ptr<MemoryStream> CompressStream(Stream& source, int level) {
  source.SetPosition(0);
  const std::vector<std::uint8_t> input = source.ReadRemaining();
  // The upper bound for this input size, so the buffer suffices; compress2 then sets size to the
  // length actually written.
  uLongf size = compressBound(static_cast<uLong>(input.size()));
  std::vector<std::uint8_t> output(size);
  if (compress2(output.data(), &size, input.data(), static_cast<uLong>(input.size()), level) != Z_OK)
    throw ExCompressionError();
  auto result = std::make_unique<MemoryStream>();
  result->WriteBuffer(output.data(), size);
  result->SetPosition(0);
  return result;
}

std::unique_ptr<MemoryStream> BitmapToJPEGStream(const Bitmap& bitmap, int quality) {
  auto result = std::make_unique<MemoryStream>();
  if (bitmap.GetHeight() == 1)
    EncodeJpeg(bitmap.Stretch(bitmap.GetWidth(), 2), *result, quality);
  else
    EncodeJpeg(bitmap, *result, quality);
  result->SetPosition(0);
  return result;
}

const TkwCRC32Table& PNGCRC32Table() noexcept {
  static const TkwCRC32Table table = MakeCRC32Table();
  return table;
}

std::uint32_t CalcCRC32(Stream& stream, const TkwCRC32Table& table) {
  stream.SetPosition(0);
  std::uint32_t crc = 0xFFFFFFFFu;
  std::uint8_t buffer[4096];
  for (std::size_t got; (got = stream.Read(buffer, sizeof buffer)) > 0;) {
    for (std::size_t i = 0; i < got; ++i) crc = table[(crc ^ buffer[i]) & 0xFF] ^ (crc >> 8);
  }
  stream.SetPosition(0);
  return crc ^ 0xFFFFFFFFu;
}

void WritePNGImageData(TkwExtMemStream& png, std::span<const std::uint8_t> compressed) {
  // 25000 bytes make two full chunks and a last one of 4520.
  const std::size_t full = compressed.size() / kPNGDataChunkSize;
  for (std::size_t i = 0; i < full; ++i)
    WriteChunk(png, "IDAT", compressed.subspan(i * kPNGDataChunkSize, kPNGDataChunkSize));
  WriteChunk(png, "IDAT", compressed.subspan(full * kPNGDataChunkSize));
}

std::unique_ptr<TkwExtMemStream> BitmapToPNGStream(const Bitmap& bitmap, std::uint32_t transparentColor) {
  auto png = std::make_unique<TkwExtMemStream>();
  png->WriteByteArray(kPNGSignature);

  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(bitmap.GetWidth()));
  PutU32(header, static_cast<std::uint32_t>(bitmap.GetHeight()));
  header.insert(header.end(), {8, 2, 0, 0, 0});
  WriteChunk(*png, "IHDR", header);

  // A tRNS sample takes two bytes even at 8 bits a channel, hence the zeros. The chunk has to
  // stand before the image data.
  const std::uint8_t transparent[6] = {0, static_cast<std::uint8_t>(transparentColor),
                                       0, static_cast<std::uint8_t>(transparentColor >> 8),
                                       0, static_cast<std::uint8_t>(transparentColor >> 16)};
  WriteChunk(*png, "tRNS", transparent);

  MemoryStream raw;
  // Byte 0 of each row is the PNG filter type and stays 0 (none), so pixels start at index 1.
  std::vector<std::uint8_t> row(1 + 3 * static_cast<std::size_t>(bitmap.GetWidth()));
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    std::size_t at = 1;
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const Argb c = bitmap.GetPixel(x, y);
      row[at++] = RedOf(c);
      row[at++] = GreenOf(c);
      row[at++] = BlueOf(c);
    }
    raw.WriteBuffer(row.data(), row.size());
  }
  const auto compressed = CompressStream(raw, Z_BEST_COMPRESSION);
  WritePNGImageData(*png, compressed->GetBytes());
  WriteChunk(*png, "IEND", {});
  png->SetPosition(0);
  return png;
}

AnsiString BitmapToWMFHex(Stream& stream, const Bitmap& bitmap) {
  const std::int64_t start = stream.GetPosition();
  EncodeBmp(bitmap, stream);
  stream.SetPosition(start + 2);
  std::uint8_t size[4];
  stream.ReadBuffer(size, 4);
  // The BMP size field is little-endian. The top byte is widened first, as shifting it as an int
  // could reach the sign bit.
  const std::uint32_t fileSize = size[0] | size[1] << 8 | size[2] << 16 | std::uint32_t{size[3]} << 24;
  // The DIB is the file less 7 words of file header, and the record head adds 14: a 70-byte file
  // gives 35 - 7 + 14 = 42.
  const std::uint32_t record = fileSize / 2 + 7;  // the stretch-DIB record in 16-bit words
  const auto h = static_cast<std::uint32_t>(bitmap.GetHeight());
  const auto w = static_cast<std::uint32_t>(bitmap.GetWidth());
  // Height before width, since metafile records store their parameters in reverse order.
  const AnsiString extent = HexLE(h, 2) + HexLE(w, 2);
  stream.SetPosition(start + 14);
  // The 36 words besides the bitmap record are the header (9), four records of 5, one of 4 and the
  // end record (3).
  return "010009000003" + HexLE(record + 36, 4) + "0000" + HexLE(record, 4) +
         "0000050000000b0200000000050000000c02" + extent +
         "05000000090200000000050000000102ffffff000400000007010300" + HexLE(record, 4) + "430f2000cc000000" +
         extent + "00000000" + extent + "00000000\r\n";
}

}  // namespace kw::rtf
