#include "kwvTavuByteReaders.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kwExceptions.h"

namespace kw {

// ---------------------------------------------------------------------------------------------------------
// TkwByteArrayReader

void TkwByteArrayReader::Close() noexcept {
  FFontArr = {};
  FFilePointer = 0;
}

int TkwByteArrayReader::Read() noexcept {
  if (FFilePointer < 0 || FFilePointer >= ALength()) return -1;
  return FFontArr[static_cast<std::size_t>(FFilePointer++)];
}

int TkwByteArrayReader::Read(std::span<std::uint8_t> bytes) noexcept {
  if (FFilePointer < 0 || FFilePointer >= ALength()) return 0;
  const auto available = static_cast<std::size_t>(ALength() - FFilePointer);
  const std::size_t count = std::min(bytes.size(), available);
  std::memcpy(bytes.data(), FFontArr.data() + FFilePointer, count);
  FFilePointer += static_cast<std::int64_t>(count);
  return static_cast<int>(count);
}

int TkwByteArrayReader::Read(std::span<std::uint8_t> bytes, int off, int len) {
  if (off < 0 || len < 0 || static_cast<std::size_t>(off) > bytes.size() ||
      static_cast<std::size_t>(len) > bytes.size() - static_cast<std::size_t>(off))
    throw EArgumentOutOfRangeException();
  return Read(bytes.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(len)));
}

// The multi-byte reads combine Read() results as they come, -1 included, in wrapping arithmetic.
std::int16_t TkwByteArrayReader::ReadShort() noexcept {
  const int b1 = Read();
  const int b2 = Read();
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b1 * 256 + b2));
}

int TkwByteArrayReader::ReadUnsignedShort() noexcept {
  const int b1 = Read();
  const int b2 = Read();
  return b1 * 256 + b2;
}

std::int32_t TkwByteArrayReader::ReadInt() noexcept {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value * 256u + static_cast<std::uint32_t>(Read());
  return static_cast<std::int32_t>(value);
}

std::int64_t TkwByteArrayReader::ReadLong() noexcept {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value * 256u + static_cast<std::uint64_t>(static_cast<std::int64_t>(Read()));
  return static_cast<std::int64_t>(value);
}

std::uint32_t TkwByteArrayReader::ReadOffset(int offSize) noexcept {
  std::uint32_t value = 0;
  for (int i = 0; i < offSize; ++i) value = value * 256u + static_cast<std::uint32_t>(Read());
  return value;
}

TkwByteArray TkwByteArrayReader::ReadBytes(int len) {
  if (len <= 0) return {};
  // Padding past the end is tolerated, but no request may exceed what the whole data could supply: the
  // length usually comes from the file.
  if (static_cast<std::uint64_t>(len) > FFontArr.size())
    throw ExInvalidBuffer(static_cast<std::uint64_t>(std::max<std::int64_t>(FFilePointer, 0)));
  TkwByteArray out(static_cast<std::size_t>(len));
  for (std::uint8_t& b : out) b = static_cast<std::uint8_t>(ReadByte());
  return out;
}

TkwByteArray TkwByteArrayReader::ReadFully() {
  TkwByteArray out;
  if (FFilePointer >= 0 && FFilePointer < ALength())
    out.assign(FFontArr.begin() + FFilePointer, FFontArr.end());
  FFilePointer = ALength();
  return out;
}

int TkwByteArrayReader::SkipBytes(int num) noexcept {
  if (FFilePointer > ALength() - num) {
    FFilePointer = ALength();
    return 0;
  }
  FFilePointer += num;
  return num;
}

UnicodeString TkwByteArrayReader::GetString() const { return BytesToString(FFontArr); }

UnicodeString TkwByteArrayReader::ReadLine() {
  UnicodeString line;
  for (;;) {
    const int b = Read();
    if (b < 0 || b == '\n') break;
    if (b == '\r') {
      const int next = Read();
      if (next >= 0 && next != '\n') --FFilePointer;
      break;
    }
    line.push_back(static_cast<char16_t>(b));
  }
  return line;
}

// ---------------------------------------------------------------------------------------------------------
// TkwBinaryReader

TkwBinaryReader::TkwBinaryReader(Stream& stream, TkwTextEncoding encoding)
    : FEncoding(encoding), FStream(&stream) {}

TkwBinaryReader::TkwBinaryReader(std::unique_ptr<Stream> stream, TkwTextEncoding encoding)
    : FEncoding(encoding), FOwned(std::move(stream)), FStream(FOwned.get()) {
  if (!FOwned) throw tavu::EArgumentNilException();
}

TkwBinaryReader::TkwBinaryReader(const std::string& filename, TkwTextEncoding encoding)
    : TkwBinaryReader(std::make_unique<FileStream>(filename, FileMode::OpenRead), encoding) {}

void TkwBinaryReader::Close() {
  if (!FOwned) return;
  FStream = &FClosed;
  FOwned.reset();
}

std::int64_t TkwBinaryReader::Remaining() {
  return std::max<std::int64_t>(FStream->GetSize() - FStream->GetPosition(), 0);
}

template <typename T>
T TkwBinaryReader::ReadLittleEndian() {
  std::uint8_t bytes[sizeof(T)];
  FStream->ReadBuffer(bytes, sizeof bytes);
  std::make_unsigned_t<T> value = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<decltype(value)>((value << 8) | bytes[i]);
  return static_cast<T>(value);
}

std::uint8_t TkwBinaryReader::ReadByte() {
  std::uint8_t b = 0;
  if (FStream->Read(&b, 1) != 1) return 0;
  return b;
}

std::uint32_t TkwBinaryReader::ReadCardinal() {
  if (Remaining() < 4) return 0;
  return ReadLittleEndian<std::uint32_t>();
}

std::uint32_t TkwBinaryReader::ReadUInt32() { return ReadCardinal(); }

bool TkwBinaryReader::ReadBoolean() { return ReadLittleEndian<std::uint8_t>() != 0; }
std::int8_t TkwBinaryReader::ReadShortInt() { return ReadLittleEndian<std::int8_t>(); }
std::int16_t TkwBinaryReader::ReadSmallInt() { return ReadLittleEndian<std::int16_t>(); }
std::uint16_t TkwBinaryReader::ReadWord() { return ReadLittleEndian<std::uint16_t>(); }
std::int32_t TkwBinaryReader::ReadInteger() { return ReadLittleEndian<std::int32_t>(); }
std::int64_t TkwBinaryReader::ReadInt64() { return ReadLittleEndian<std::int64_t>(); }
std::uint64_t TkwBinaryReader::ReadUInt64() { return ReadLittleEndian<std::uint64_t>(); }
float TkwBinaryReader::ReadSingle() { return std::bit_cast<float>(ReadLittleEndian<std::uint32_t>()); }
double TkwBinaryReader::ReadDouble() { return std::bit_cast<double>(ReadLittleEndian<std::uint64_t>()); }

TkwByteArray TkwBinaryReader::ReadBytes(int count) {
  if (count < 0) throw tavu::EArgumentOutOfRangeException(kMsgCountNegative);
  // The count often comes from the file: allocate only what the stream can still give.
  TkwByteArray out(static_cast<std::size_t>(std::min<std::int64_t>(count, Remaining())));
  out.resize(FStream->Read(out.data(), out.size()));
  return out;
}

int TkwBinaryReader::Read(std::span<std::uint8_t> buffer, int index, int count) {
  if (index < 0) throw tavu::EArgumentOutOfRangeException(kMsgIndexNegative);
  if (count < 0) throw tavu::EArgumentOutOfRangeException(kMsgCountNegative);
  if (static_cast<std::size_t>(index) > buffer.size() ||
      static_cast<std::size_t>(count) > buffer.size() - static_cast<std::size_t>(index))
    throw tavu::EArgumentOutOfRangeException(kMsgInvalidOffLen);
  return static_cast<int>(FStream->Read(buffer.data() + index, static_cast<std::size_t>(count)));
}

int TkwBinaryReader::ReadUtf8CodePoint() {
  std::uint8_t lead = 0;
  if (FStream->Read(&lead, 1) != 1) return -1;
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07u;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    std::uint8_t next = 0;
    if (FStream->Read(&next, 1) != 1) return -1;  // the stream ends inside the character
    if ((next & 0xC0) != 0x80) {
      FStream->Seek(-1, SeekOrigin::Current);  // the byte starts the next character
      return 0xFFFD;
    }
    cp = (cp << 6) | (next & 0x3Fu);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return static_cast<int>(cp);
}

int TkwBinaryReader::Read() {
  // A failing stream must not leave the reader inside a character.
  const std::int64_t start = FStream->GetPosition();
  struct TRewind {
    Stream& S;
    std::int64_t Pos;
    bool Armed = true;
    ~TRewind() {
      if (Armed) S.SetPosition(Pos);
    }
  } rewind{*FStream, start};
  int result = -1;
  switch (FEncoding) {
    case TkwTextEncoding::ANSI: {
      std::uint8_t b = 0;
      if (FStream->Read(&b, 1) == 1) result = AnsiCharToWide(b);
      break;
    }
    case TkwTextEncoding::Unicode: {
      std::uint8_t b[2] = {};
      if (FStream->Read(b, 2) == 2) result = b[0] | (b[1] << 8);
      break;
    }
    case TkwTextEncoding::UTF8: result = ReadUtf8CodePoint(); break;
  }
  rewind.Armed = false;
  return result;
}

int TkwBinaryReader::ReadCharUnits(char16_t out[2]) {
  const int c = Read();
  if (c < 0) return 0;
  if (c <= 0xFFFF) {
    out[0] = static_cast<char16_t>(c);
    return 1;
  }
  out[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  return 2;
}

int TkwBinaryReader::PeekChar() {
  const std::int64_t start = FStream->GetPosition();
  const int c = Read();
  FStream->SetPosition(start);
  return c;
}

int TkwBinaryReader::Read(std::span<char16_t> buffer, int index, int count) {
  if (index < 0) throw tavu::EArgumentOutOfRangeException(kMsgIndexNegative);
  if (count < 0) throw tavu::EArgumentOutOfRangeException(kMsgCountNegative);
  if (static_cast<std::size_t>(index) > buffer.size() ||
      static_cast<std::size_t>(count) > buffer.size() - static_cast<std::size_t>(index))
    throw tavu::EArgumentOutOfRangeException(kMsgInvalidOffLen);
  int done = 0;
  while (done < count) {
    const std::int64_t start = FStream->GetPosition();
    char16_t units[2];
    const int n = ReadCharUnits(units);
    if (n == 0) break;
    if (n > count - done) {  // a surrogate pair that does not fit stays for the next read
      FStream->SetPosition(start);
      break;
    }
    for (int i = 0; i < n; ++i) buffer[static_cast<std::size_t>(index + done++)] = units[i];
  }
  return done;
}

char32_t TkwBinaryReader::ReadChar() {
  const int c = Read();
  if (c < 0) throw tavu::EStreamError(kMsgReadPastEnd);
  return static_cast<char32_t>(c);
}

UnicodeString TkwBinaryReader::ReadChars(int count) {
  if (count < 0) throw tavu::EArgumentOutOfRangeException(kMsgCountNegative);
  UnicodeString text;
  text.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, Remaining())));
  while (static_cast<int>(text.size()) < count) {
    char16_t units[2];
    const int n = ReadCharUnits(units);
    if (n == 0) break;
    text.append(units, static_cast<std::size_t>(n));
  }
  return text;
}

int TkwBinaryReader::ReadPackedLength() {
  std::uint32_t value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    const std::uint8_t b = ReadByte();
    value |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return static_cast<int>(value);
  }
  throw tavu::EStreamError(kMsgInvalid7BitInt);
}

UnicodeString TkwBinaryReader::ReadString() {
  const int length = ReadPackedLength();
  if (length < 0) throw tavu::EStreamError(kMsgInvalidStringLength);
  if (length == 0) return {};
  if (length > Remaining()) throw tavu::EStreamError(kMsgReadPastEnd);
  TkwByteArray bytes(static_cast<std::size_t>(length));
  if (FStream->Read(bytes.data(), bytes.size()) != bytes.size()) throw tavu::EStreamError(kMsgReadPastEnd);
  switch (FEncoding) {
    case TkwTextEncoding::ANSI: return BytesToString(bytes);
    case TkwTextEncoding::Unicode: {
      UnicodeString text(bytes.size() / 2, u'\0');
      for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      return text;
    }
    case TkwTextEncoding::UTF8: break;
  }
  return UTF8ToUnicode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kw
