#pragma once

// The drawable page and the document base that every document type derives from, a navigation target,
// the big-endian memory stream of font tables, and the library's list of wide strings.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kwClasses.h"

namespace kw {

class Canvas;

// A page of a document type: paints itself filling width x height pixels of the canvas, turned by
// rotation degrees clockwise (0, 90, 180, 270, -90, -180 or -270).
class TkwBasePage : public TkwPage {
 public:
  using TkwDocItem::Draw;
  virtual void Draw(Canvas& canvas, int width, int height, int xDPI, int yDPI, int rotation);
};

// A place to go to in a document: a 1-based page and a point of it in pixels at 96 per inch, measured from
// the top left of the page as it is shown before the viewer's own rotation.
struct TkwPageDestination {
  int PageNumber = 0;
  int X = 0;
  int Y = 0;
};

// The document base: adds taking the pages of another document.
class TkwBaseDocument : public TkwBaseDocumentHandler {
 public:
  using TkwBaseDocumentHandler::Assign;
  // Takes the pages of sourceDocument named by pageRange (empty: all pages).
  virtual void Assign(TkwBaseDocument& sourceDocument, const UnicodeString& pageRange);
  // Whether the loaded file was damaged and the load went on with what could be read of it.
  virtual bool GetIsRepaired() { return false; }
};

// Memory stream with big-endian integer reads and writes and zero padding to a multiple of 4 bytes, the
// shape of TrueType tables. Reads past the end raise ExInvalidBuffer with the position of the read.
class TkwExtMemStream : public MemoryStream {
 public:
  using MemoryStream::MemoryStream;

  std::uint8_t ReadByte();
  std::int16_t ReadShort();
  std::uint16_t ReadUShort();
  std::int32_t ReadLong();
  std::uint32_t ReadULong();
  // The next `length` bytes as they are; a negative length reads nothing.
  std::string ReadString(int length);
  // Fills `target` with `count` bytes after skipping `skip` bytes; answers the bytes read.
  int ReadByteArray(std::span<std::uint8_t> target, int count, int skip);

  void WriteByte(std::uint8_t value);
  void WriteShort(std::int16_t value);
  void WriteUShort(std::uint16_t value);
  void WriteLong(std::int32_t value);
  void WriteULong(std::uint32_t value);
  void WriteString(std::string_view value);
  void WriteByteArray(std::span<const std::uint8_t> values);
  void WriteUShortArray(std::span<const std::uint16_t> values);
  void WriteULongArray(std::span<const std::uint32_t> values);

  // Moves the position by numBytes, kept within 0 .. Size; answers 0.
  int SkipBytes(int numBytes);
  // Moves to the end and appends zero bytes up to a multiple of 4.
  void PadTo4Bytes();
  std::int64_t GetPadSize() const noexcept { return FPadSize; }

 private:
  void ReadExact(std::uint8_t* out, std::size_t count);
  std::int64_t FPadSize = 0;
};

// The library's list of wide strings. Accessors never raise: out-of-range indexes give the empty text or
// do nothing.
class TWideStrings {
 public:
  int Count() const noexcept { return static_cast<int>(FWideStringList.size()); }
  int Add(const WideString& s);
  WideString Get(int index) const;
  void Put(int index, const WideString& s);
  void Insert(int index, const WideString& s);
  WideString Delete(int index);
  void Clear() noexcept { FWideStringList.clear(); }
  int IndexOf(const WideString& s) const noexcept;
  int IndexOfIgnoreCase(const WideString& s) const noexcept;
  // Replaces the list by the lines of value (CR, LF or CR LF end a line; no empty last line).
  void SetTextStr(const WideString& value);
  // The rest of the stream as UTF-16 little-endian text, split into lines; a byte-order mark stays.
  void LoadFromStream(Stream& stream);
  void LoadFromFile(const std::string& fileName);

 private:
  std::vector<WideString> FWideStringList;
};

// Base of the export engines. About and Version are published for designers but fixed: writing them does
// nothing, and the base leaves both empty. The owner is not owned.
class TkwBaseComponent : public TObject {
 public:
  explicit TkwBaseComponent(TObject* owner = nullptr) : FOwner(owner) {}
  TkwBaseComponent(const TkwBaseComponent&) = delete;
  TkwBaseComponent& operator=(const TkwBaseComponent&) = delete;

  TObject* GetOwner() const noexcept { return FOwner; }
  const UnicodeString& GetAbout() const noexcept { return FAbout; }
  const UnicodeString& GetVersion() const noexcept { return FVersion; }
  void SetAbout(const UnicodeString&) noexcept {}
  void SetVersion(const UnicodeString&) noexcept {}

 private:
  TObject* FOwner;
  UnicodeString FAbout;
  UnicodeString FVersion;
};

}  // namespace kw
