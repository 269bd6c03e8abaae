#include "kwvClasses.h"

#include "Exceptions.h"
#include "kwExceptions.h"

namespace kw {

void TkwBasePage::Draw(Canvas&, int, int, int, int, int) { throw EAbstractError(); }

void TkwBaseDocument::Assign(TkwBaseDocument&, const UnicodeString&) { throw EAbstractError(); }

// TkwExtMemStream

void TkwExtMemStream::ReadExact(std::uint8_t* out, std::size_t count) {
  const std::int64_t position = GetPosition();
  const std::int64_t size = GetSize();
  if (position > size || static_cast<std::int64_t>(count) > size - position)
    throw ExInvalidBuffer(static_cast<std::uint64_t>(position));
  Read(out, count);
}

std::uint8_t TkwExtMemStream::ReadByte() {
  std::uint8_t b = 0;
  ReadExact(&b, 1);
  return b;
}

std::uint16_t TkwExtMemStream::ReadUShort() {
  std::uint8_t b[2];
  ReadExact(b, 2);
  return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::int16_t TkwExtMemStream::ReadShort() { return static_cast<std::int16_t>(ReadUShort()); }

std::uint32_t TkwExtMemStream::ReadULong() {
  std::uint8_t b[4];
  ReadExact(b, 4);
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

std::int32_t TkwExtMemStream::ReadLong() { return static_cast<std::int32_t>(ReadULong()); }

std::string TkwExtMemStream::ReadString(int length) {
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  ReadExact(reinterpret_cast<std::uint8_t*>(out.data()), out.size());
  return out;
}

int TkwExtMemStream::ReadByteArray(std::span<std::uint8_t> target, int count, int skip) {
  if (skip != 0) SkipBytes(skip);
  if (count <= 0) return 0;
  if (static_cast<std::size_t>(count) > target.size()) throw ExInvalidBuffer(static_cast<std::uint64_t>(GetPosition()));
  ReadExact(target.data(), static_cast<std::size_t>(count));
  return count;
}

void TkwExtMemStream::WriteByte(std::uint8_t value) { WriteBuffer(&value, 1); }

void TkwExtMemStream::WriteUShort(std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  WriteBuffer(b, 2);
}

void TkwExtMemStream::WriteShort(std::int16_t value) { WriteUShort(static_cast<std::uint16_t>(value)); }

void TkwExtMemStream::WriteULong(std::uint32_t value) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                             static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  WriteBuffer(b, 4);
}

void TkwExtMemStream::WriteLong(std::int32_t value) { WriteULong(static_cast<std::uint32_t>(value)); }

void TkwExtMemStream::WriteString(std::string_view value) { WriteBuffer(value.data(), value.size()); }

void TkwExtMemStream::WriteByteArray(std::span<const std::uint8_t> values) {
  WriteBuffer(values.data(), values.size());
}

void TkwExtMemStream::WriteUShortArray(std::span<const std::uint16_t> values) {
  for (std::uint16_t v : values) WriteUShort(v);
}

void TkwExtMemStream::WriteULongArray(std::span<const std::uint32_t> values) {
  for (std::uint32_t v : values) WriteULong(v);
}

int TkwExtMemStream::SkipBytes(int numBytes) {
  std::int64_t target = GetPosition() + numBytes;
  if (target < 0) target = 0;
  if (target > GetSize()) target = GetSize();
  SetPosition(target);
  return 0;
}

void TkwExtMemStream::PadTo4Bytes() {
  Seek(0, SeekOrigin::End);
  const std::int64_t rest = GetSize() % 4;
  FPadSize = rest == 0 ? 0 : 4 - rest;
  static constexpr std::uint8_t kZeros[4] = {0, 0, 0, 0};
  WriteBuffer(kZeros, static_cast<std::size_t>(FPadSize));
}

// TWideStrings

int TWideStrings::Add(const WideString& s) {
  FWideStringList.push_back(s);
  return Count() - 1;
}

WideString TWideStrings::Get(int index) const {
  if (index < 0 || index >= Count()) return {};
  return FWideStringList[static_cast<std::size_t>(index)];
}

void TWideStrings::Put(int index, const WideString& s) {
  if (index == Count()) {
    Add(s);
  } else if (index >= 0 && index < Count()) {
    FWideStringList[static_cast<std::size_t>(index)] = s;
  }
}

void TWideStrings::Insert(int index, const WideString& s) {
  if (index < 0 || index > Count()) return;
  FWideStringList.insert(FWideStringList.begin() + index, s);
}

WideString TWideStrings::Delete(int index) {
  if (index >= 0 && index < Count()) FWideStringList.erase(FWideStringList.begin() + index);
  return {};
}

int TWideStrings::IndexOf(const WideString& s) const noexcept {
  for (int i = 0; i < Count(); ++i)
    if (FWideStringList[static_cast<std::size_t>(i)] == s) return i;
  return -1;
}

int TWideStrings::IndexOfIgnoreCase(const WideString& s) const noexcept {
  for (int i = 0; i < Count(); ++i)
    if (SameTextAscii(FWideStringList[static_cast<std::size_t>(i)], s)) return i;
  return -1;
}

void TWideStrings::SetTextStr(const WideString& value) {
  Clear();
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < value.size()) {
    const char16_t c = value[i];
    if (c == u'\r' || c == u'\n') {
      FWideStringList.push_back(value.substr(start, i - start));
      if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < value.size()) FWideStringList.push_back(value.substr(start));
}

void TWideStrings::LoadFromStream(Stream& stream) {
  const std::vector<std::uint8_t> bytes = stream.ReadRemaining();
  WideString text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  SetTextStr(text);
}

void TWideStrings::LoadFromFile(const std::string& fileName) {
  FileStream file(fileName, FileMode::OpenRead);
  LoadFromStream(file);
}

}  // namespace kw
