#pragma once

// The two byte readers of the font-program readers: a big-endian reader over bytes in memory (CFF) and a
// little-endian reader over a stream (TrueType tables, Type 1 text).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "kwvTavuCore.h"

namespace kw {

// Reads bytes in memory, most significant byte first. End of data is not an error: Read() answers -1 and
// the reads built on it carry that value on (ReadShort of two -1 bytes gives -257), as font parsers
// expect. The position may be set anywhere; reads outside the data answer -1. The data is not copied and
// must outlive the reader. Raises only ExInvalidBuffer, for a ReadBytes longer than the whole data.
class TkwByteArrayReader {
 public:
  explicit TkwByteArrayReader(std::span<const std::uint8_t> fontByteArr) noexcept : FFontArr(fontByteArr) {}
  virtual ~TkwByteArrayReader() = default;

  // Drops the data; later reads answer -1.
  void Close() noexcept;

  std::int64_t GetFilePointer() const noexcept { return FFilePointer; }
  void SetFilePointer(std::int64_t newPosition) noexcept { FFilePointer = newPosition; }
  void Seek(std::int64_t pos) noexcept { FFilePointer = pos; }
  std::int64_t ALength() const noexcept { return static_cast<std::int64_t>(FFontArr.size()); }
  bool HasRemaining() const noexcept { return FFilePointer < ALength(); }

  // The byte at the position (0..255), advancing; -1 outside the data, without moving.
  int Read() noexcept;
  // Copies bytes.size() bytes from the position; answers how many were available and copied.
  int Read(std::span<std::uint8_t> bytes) noexcept;
  // Copies len bytes into bytes[off..]; a target range outside bytes raises EArgumentOutOfRangeException.
  int Read(std::span<std::uint8_t> bytes, int off, int len);

  int ReadByte() noexcept { return Read(); }
  int ReadUnsignedByte() noexcept { return Read(); }
  int ReadCard8() noexcept { return Read(); }
  int ReadOffSize() noexcept { return Read(); }
  bool ReadBoolean() noexcept { return Read() != 0; }
  std::int16_t ReadShort() noexcept;
  int ReadUnsignedShort() noexcept;
  int ReadCard16() noexcept { return ReadUnsignedShort(); }
  int ReadSID() noexcept { return ReadUnsignedShort(); }
  char16_t ReadChar() noexcept { return static_cast<char16_t>(ReadUnsignedShort()); }
  std::int32_t ReadInt() noexcept;
  std::int64_t ReadLong() noexcept;
  float ReadFloat() noexcept { return static_cast<float>(ReadInt()); }
  double ReadDouble() noexcept { return static_cast<double>(ReadLong()); }
  // offSize bytes as an unsigned number (wrapping past 32 bits).
  std::uint32_t ReadOffset(int offSize) noexcept;
  // len bytes; bytes past the end of the data read as 255. A negative len gives none.
  TkwByteArray ReadBytes(int len);
  // The bytes from the position to the end; the position moves to the end.
  TkwByteArray ReadFully();
  // Moves the position by num unless that passes the end: then it stops at the end and answers 0.
  int SkipBytes(int num) noexcept;
  // The whole data, one character per byte through the ANSI code page.
  UnicodeString GetString() const;
  // Up to LF, CR or CR LF (consumed, not returned); one character per byte, U+0000..U+00FF. At the end of
  // the data with nothing read: the empty string.
  UnicodeString ReadLine();

 private:
  std::span<const std::uint8_t> FFontArr;
  std::int64_t FFilePointer = 0;
};

// Text encodings of the little-endian reader's character reads.
enum class TkwTextEncoding { UTF8, ANSI, Unicode /* UTF-16 little-endian */ };

// Reads a stream least significant byte first. ReadByte, ReadCardinal and ReadUInt32 answer 0 at the end
// of the stream; the other fixed-size reads raise EReadError when the stream runs out; character and
// string reads raise tavu::EStreamError; argument checks raise tavu::EArgumentOutOfRangeException.
// Not thread-safe.
class TkwBinaryReader {
 public:
  // Reads a stream the caller keeps alive.
  explicit TkwBinaryReader(Stream& stream, TkwTextEncoding encoding = TkwTextEncoding::UTF8);
  // Reads and owns a stream; a null stream raises tavu::EArgumentNilException.
  explicit TkwBinaryReader(std::unique_ptr<Stream> stream, TkwTextEncoding encoding = TkwTextEncoding::UTF8);
  // Opens the file for reading and owns it; raises EFOpenError when it cannot be opened.
  TkwBinaryReader(const std::string& filename, TkwTextEncoding encoding);
  TkwBinaryReader(const TkwBinaryReader&) = delete;
  TkwBinaryReader& operator=(const TkwBinaryReader&) = delete;
  virtual ~TkwBinaryReader() = default;

  virtual Stream& GetBaseStream() { return *FStream; }
  virtual int ReadPackedLength();
  // Frees an owned stream; the reader then reads as if at the end of an empty stream.
  virtual void Close();
  // The next character without consuming it, or -1 at the end.
  virtual int PeekChar();
  // One character: a UTF-16 unit, or a full code point for UTF-8 beyond the BMP; -1 at the end. Malformed
  // UTF-8 gives U+FFFD.
  virtual int Read();
  // Up to count UTF-16 units into buffer[index..]; answers how many.
  virtual int Read(std::span<char16_t> buffer, int index, int count);
  // Up to count bytes into buffer[index..]; answers how many.
  virtual int Read(std::span<std::uint8_t> buffer, int index, int count);
  virtual bool ReadBoolean();
  virtual std::uint8_t ReadByte();
  virtual TkwByteArray ReadBytes(int count);
  // Read() as a character; the end of the stream raises tavu::EStreamError.
  virtual char32_t ReadChar();
  virtual UnicodeString ReadChars(int count);
  virtual double ReadDouble();
  virtual std::int8_t ReadShortInt();
  virtual std::int32_t ReadInteger();
  virtual std::int64_t ReadInt64();
  virtual std::int16_t ReadSmallInt();
  virtual float ReadSingle();
  // A 7-bit packed length, then that many bytes decoded through the encoding.
  virtual UnicodeString ReadString();
  virtual std::uint16_t ReadWord();
  virtual std::uint32_t ReadCardinal();
  virtual std::uint64_t ReadUInt64();

  std::int8_t ReadSByte() { return ReadShortInt(); }
  std::int16_t ReadInt16() { return ReadSmallInt(); }
  std::uint16_t ReadUInt16() { return ReadWord(); }
  std::int32_t ReadInt32() { return ReadInteger(); }
  std::uint32_t ReadUInt32();

  TkwTextEncoding GetEncoding() const noexcept { return FEncoding; }

 private:
  std::int64_t Remaining();
  template <typename T>
  T ReadLittleEndian();
  // One character as UTF-16 units into out (one or two); 0 at the end.
  int ReadCharUnits(char16_t out[2]);
  int ReadUtf8CodePoint();

  TkwTextEncoding FEncoding;
  std::unique_ptr<Stream> FOwned;
  MemoryStream FClosed;  // stands in for an owned stream after Close
  Stream* FStream;
};

}  // namespace kw
