#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Streams.h"
#include "kwvObject.h"

namespace kw {

using TBytes = std::vector<std::uint8_t>;

// What a stream reports itself to be: a plain byte source, one of the decoding filters, the crypt stream,
// or stWeird for windows and filters that cannot decode.
enum class TkwStreamType : std::uint8_t {
  stFile, stASCIIHex, stASCII85, stLZW, stRunLength, stCCITTFax, stDCT, stFlate, stJBIG2, stJPX, stCrypt, stWeird
};

// Byte stream of the PDF layer: one byte of look-ahead (LookChar) next to GetChar, reads that answer -1 at
// the end instead of raising, and a reference count so that one data stream can back several stream
// objects. A new stream holds one reference; whoever brings the count to 0 frees it (Release).
// Positions are absolute positions in the underlying platform stream. Not thread-safe.
// Raises kiln::ExOutofMemory when a buffer cannot be allocated and kiln::ExInvalidBuffer when a caller's
// buffer is too small for the requested count.
class TkwStream : public TkwObject {
 public:
  TkwStream() = default;
  ~TkwStream() override;

  // Writes the first `count` bytes of buffer (never more than it holds); answers the number written.
  virtual std::size_t Write(std::span<const std::uint8_t> buffer, std::size_t count) = 0;
  // The next byte 0..255 without consuming it, or -1 at the end.
  virtual int LookChar() = 0;
  virtual int GetChar() = 0;
  virtual std::int64_t GetPosition() = 0;
  // The innermost byte source of a decoder chain.
  virtual TkwStream* GetBaseStream() = 0;
  virtual TkwStream* GetUndecodedStream() = 0;
  virtual std::int64_t GetSize() = 0;
  // Restarts reading at the beginning.
  virtual void Reset() = 0;
  virtual void SetPosition(std::int64_t position, SeekOrigin direction) = 0;
  // Reads up to count bytes into the first count characters of buffer, which the caller has sized; bytes
  // that did not come are set to 0. Answers the number read.
  virtual std::size_t Read(std::string& buffer, std::size_t count);
  // Reads up to count bytes and writes them to outStream.
  virtual std::size_t Read(TkwStream& outStream, std::size_t count);
  // Up to count bytes, stored from index 0; buffer grows when it is shorter than the bytes read.
  virtual std::size_t Read(TBytes& buffer, std::size_t count);
  virtual std::size_t Write(std::string_view buffer);
  virtual std::size_t Write(std::uint8_t byte);
  virtual std::size_t Write(TkwStream& outStream, std::size_t count);
  // The platform stream behind this one, or nullptr.
  virtual Stream* GetTStream();
  virtual void Close();
  // A line ends at LF or CR LF (the LF stays unread); a lone CR is part of the line. At most count bytes
  // are consumed; buffer grows when needed.
  virtual void ReadLine(TBytes& buffer, int count);
  virtual int ReadRawChar();
  virtual TkwStreamType GetType() = 0;

  // Copies the whole rest of stream (count only sizes the first buffer) through Write; answers Write's
  // answer.
  std::size_t CopyFrom(TkwStream& stream, std::size_t count);
  int IncRef() noexcept { return ++FRef; }
  int DecRef() noexcept { return --FRef; }
  int GetRefCount() const noexcept { return FRef; }
  // Gives up one reference of stream and frees it when that was the last; nullptr is ignored.
  static void Release(TkwStream* stream) noexcept;

 private:
  int FRef = 1;
};

// Holds one reference of a stream for a scope (tests, short-lived readers).
class TkwStreamRef {
 public:
  explicit TkwStreamRef(TkwStream* stream = nullptr) noexcept : FStream(stream) {}
  TkwStreamRef(const TkwStreamRef&) = delete;
  TkwStreamRef& operator=(const TkwStreamRef&) = delete;
  ~TkwStreamRef() { TkwStream::Release(FStream); }
  TkwStream* get() const noexcept { return FStream; }
  TkwStream* operator->() const noexcept { return FStream; }
  // Hands the reference to the caller.
  TkwStream* release() noexcept {
    TkwStream* stream = FStream;
    FStream = nullptr;
    return stream;
  }

 private:
  TkwStream* FStream;
};

}  // namespace kw
