// Both font byte readers driven by arbitrary bytes: the first byte picks the reads, the rest is the data.
#include <cstddef>
#include <cstdint>

#include "kwExceptions.h"
#include "kwvTavuByteReaders.h"

namespace {

void ArrayReads(std::span<const std::uint8_t> data, std::uint8_t plan) {
  kw::TkwByteArrayReader reader(data);
  for (int round = 0; round < 64 && reader.HasRemaining(); ++round) {
    switch ((plan + round) % 8) {
      case 0: (void)reader.ReadLine(); break;
      case 1: (void)reader.ReadOffset(reader.ReadOffSize()); break;
      case 2: (void)reader.ReadLong(); break;
      case 3:
        try {
          (void)reader.ReadBytes(reader.ReadCard16());
        } catch (const kw::ExInvalidBuffer&) {
        }
        break;
      case 4: reader.Seek(reader.GetFilePointer() + reader.ReadShort()); break;
      case 5: (void)reader.SkipBytes(reader.ReadInt()); break;
      case 6: {
        std::uint8_t buffer[16];
        (void)reader.Read(buffer);
        break;
      }
      default: (void)reader.ReadFully(); break;
    }
  }
}

void StreamReads(std::span<const std::uint8_t> data, std::uint8_t plan) {
  kw::MemoryStream stream(data);
  kw::TkwBinaryReader reader(stream, static_cast<kw::TkwTextEncoding>(plan % 3));
  for (int round = 0; round < 64 && stream.GetPosition() < stream.GetSize(); ++round) {
    try {
      switch ((plan / 3 + round) % 6) {
        case 0: (void)reader.ReadString(); break;
        case 1: (void)reader.ReadChars(reader.ReadByte()); break;
        case 2: (void)reader.PeekChar(); (void)reader.Read(); break;
        case 3: (void)reader.ReadBytes(static_cast<int>(reader.ReadCardinal() & 0x7FFFFFFF)); break;
        case 4: (void)reader.ReadDouble(); break;
        default: {
          char16_t chars[8];
          (void)reader.Read(chars, reader.ReadByte() % 8, 4);
          break;
        }
      }
    } catch (const kw::TkwTavuException&) {
    } catch (const kw::EReadError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  ArrayReads(bytes, data[0]);
  StreamReads(bytes, data[0]);
  return 0;
}
