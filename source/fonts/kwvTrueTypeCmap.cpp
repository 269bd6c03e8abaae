#include "kwvTrueTypeCmap.h"

#include <algorithm>

namespace kw {
namespace {

// Overlapping format 4 segments can make one subtable revisit the code space many times over; well-formed
// subtables visit each code once, so this bound only ever cuts malformed ones short.
constexpr int kMaxFormat4Codes = 1 << 18;

constexpr int kSymbolBase = 0xF000;

// A subtable's bytes, for the values found at computed positions. A position outside them holds no glyph.
class TSubtableBytes {
 public:
  TSubtableBytes(TkwTrueTypeReader& r, std::int64_t start, std::int64_t length) : FStart(start) {
    const std::int64_t saved = r.GetPosition();
    r.SetPosition(start);
    FBytes = r.Bytes(length);
    r.SetPosition(saved);
  }
  int U16At(std::int64_t position) const noexcept {
    const std::int64_t i = position - FStart;
    if (i < 0 || i + 1 >= static_cast<std::int64_t>(FBytes.size())) return 0;
    return FBytes[static_cast<std::size_t>(i)] << 8 | FBytes[static_cast<std::size_t>(i) + 1];
  }

 private:
  std::int64_t FStart;
  TkwByteArray FBytes;
};

bool IsUnicodeSubtable(const TkwTrueTypeCmapEncodingTable& table) noexcept {
  return table.PlatformID == 0 || (table.PlatformID == 3 && (table.EncodingID == 1 || table.EncodingID == 10));
}

bool IsUnicodeEncoding(EncodingType encoding) noexcept {
  return encoding <= EncodingType::Unicode_2_0_Full || encoding == EncodingType::Microsoft_Unicode_BMPonly ||
         encoding == EncodingType::Microsoft_Unicode_Full;
}

}  // namespace

void TkwTrueTypeCmapEncodingTable::Map(std::uint32_t code, int glyph) {
  if (glyph != 0) characterCodeToGlyphId.try_emplace(code, static_cast<std::uint16_t>(glyph));
}

int TkwTrueTypeCmapEncodingTable::GetGlyph(std::uint32_t code) const noexcept {
  const auto it = characterCodeToGlyphId.find(code);
  return it == characterCodeToGlyphId.end() ? 0 : it->second;
}

void TkwTrueTypeCmapEncodingTable::Read(TkwTrueTypeReader& r, std::int64_t tableOffset, int glyphCount) {
  const std::int64_t start = tableOffset + Offset;
  r.SetPosition(start);
  Format = r.U16();
  switch (Format) {
    case 0: ReadFormat0(r); break;
    case 2: ReadFormat2(r, start); break;
    case 4: ReadFormat4(r, start, glyphCount); break;
    case 6: ReadFormat6(r); break;
    default: break;  // other formats map nothing
  }
}

void TkwTrueTypeCmapEncodingTable::ReadFormat0(TkwTrueTypeReader& r) {
  format0 = std::make_unique<TkwTrueTypeCmapFormat0>();
  format0->Format = Format;
  format0->Length = r.U16();
  format0->Version = r.U16();
  for (std::uint8_t& b : format0->GlyphIdArray) b = r.U8();
  for (std::uint32_t code = 0; code < 256; ++code) Map(code, format0->GlyphIdArray[code]);
}

void TkwTrueTypeCmapEncodingTable::ReadFormat2(TkwTrueTypeReader& r, std::int64_t start) {
  constexpr std::int64_t kSubHeadersAt = 518;
  format2 = std::make_unique<TkwTrueTypeCmapFormat2>();
  TkwTrueTypeCmapFormat2& f = *format2;
  f.Format = Format;
  f.Length = r.U16();
  f.Version = r.U16();
  int maxKey = 0;
  for (int& key : f.SubHeaderKeys) maxKey = std::max(maxKey, key = r.U16());
  const int count = maxKey / 8 + 1;
  f.SubHeaders.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    TkwTrueTypeCmapFormat2SubHeader& sub = f.SubHeaders.emplace_back();
    sub.FirstCode = r.U16();
    sub.EntryCount = r.U16();
    sub.IdDelta = r.U16();
    sub.IdRangeOffset = r.U16();
  }
  const std::int64_t glyphs = (f.Length - kSubHeadersAt - 8 * std::int64_t{count}) / 2;
  for (std::int64_t i = 0; i < glyphs; ++i) f.GlyphIndexArray.push_back(r.U16());
  const TSubtableBytes bytes(r, start, std::max<std::int64_t>(f.Length, r.GetPosition() - start));

  const auto lookup = [&](int k, int low) {
    const TkwTrueTypeCmapFormat2SubHeader& sub = f.SubHeaders[static_cast<std::size_t>(k)];
    if (low < sub.FirstCode || low >= sub.FirstCode + sub.EntryCount) return 0;
    const std::int64_t field = start + kSubHeadersAt + 8 * std::int64_t{k} + 6;
    const int value = bytes.U16At(field + sub.IdRangeOffset + 2 * (low - sub.FirstCode));
    return value == 0 ? 0 : (value + sub.IdDelta) % 65536;
  };
  for (int high = 0; high < 256; ++high) {
    const int k = f.SubHeaderKeys[static_cast<std::size_t>(high)] / 8;
    if (k == 0) {
      Map(static_cast<std::uint32_t>(high), lookup(0, high));
      continue;
    }
    for (int low = 0; low < 256; ++low) Map(static_cast<std::uint32_t>(high * 256 + low), lookup(k, low));
  }
}

void TkwTrueTypeCmapEncodingTable::ReadFormat4(TkwTrueTypeReader& r, std::int64_t start, int glyphCount) {
  format4 = std::make_unique<TkwTrueTypeCmapFormat4>();
  TkwTrueTypeCmapFormat4& f = *format4;
  f.Format = Format;
  f.Length = r.U16();
  f.Version = r.U16();
  f.SegCount = r.U16() / 2;
  f.SearchRange = r.U16();
  f.EntrySelector = r.U16();
  f.RangeShift = r.U16();
  const auto readArray = [&](std::vector<std::uint16_t>& values, std::int64_t count) {
    values.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(r.GetRemaining() / 2, 0, count)));
    for (std::int64_t i = 0; i < count; ++i) values.push_back(r.U16());
  };
  readArray(f.EndCount, f.SegCount);
  f.ReservePad = r.U16();
  readArray(f.StartCount, f.SegCount);
  readArray(f.IdDelta, f.SegCount);
  readArray(f.IdRangeOffset, f.SegCount);
  readArray(f.GlyphIdArray, std::max<std::int64_t>(f.Length / 2 - 4 * std::int64_t{f.SegCount} - 8, 0));
  const TSubtableBytes bytes(r, start, std::max<std::int64_t>(f.Length, r.GetPosition() - start));

  const std::int64_t rangeOffsetsAt = start + 16 + 6 * std::int64_t{f.SegCount};
  int budget = kMaxFormat4Codes;
  for (int m = 0; m < f.SegCount; ++m) {
    const int s = f.StartCount[static_cast<std::size_t>(m)];
    const int e = f.EndCount[static_cast<std::size_t>(m)];
    const int d = f.IdDelta[static_cast<std::size_t>(m)];
    const int ro = f.IdRangeOffset[static_cast<std::size_t>(m)];
    if (s == 0xFFFF || e == 0xFFFF || e < s) continue;
    if ((budget -= e - s + 1) < 0) break;
    for (int c = s; c <= e; ++c) {
      int glyph = 0;
      if (ro == 0) {
        glyph = (d + c) % 65536;
      } else {
        const int value = bytes.U16At(rangeOffsetsAt + 2 * m + ro + 2 * (c - s));
        if (value != 0) glyph = (d + value) % 65536;
      }
      if (glyph < glyphCount) Map(static_cast<std::uint32_t>(c), glyph);
    }
  }
}

void TkwTrueTypeCmapEncodingTable::ReadFormat6(TkwTrueTypeReader& r) {
  format6 = std::make_unique<TkwTrueTypeCmapFormat6>();
  TkwTrueTypeCmapFormat6& f = *format6;
  f.Format = Format;
  f.Length = r.U16();
  f.Version = r.U16();
  f.FirstCode = r.U16();
  f.EntryCount = r.U16();
  f.GlyphIdArray.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(r.GetRemaining() / 2, 0, f.EntryCount)));
  for (int j = 0; j < f.EntryCount; ++j) {
    f.GlyphIdArray.push_back(r.U16());
    Map(static_cast<std::uint32_t>(f.FirstCode + j), f.GlyphIdArray.back());
  }
}

void TkwTrueTypeCmapTable::Read(TkwTrueTypeReader& r, std::int64_t offset, int glyphCount) {
  r.SetPosition(offset);
  Version = r.U16();
  NumOfEncodingTables = r.U16();
  const int count = std::min(NumOfEncodingTables, kMaxEncodingTables);
  std::uint32_t previousOffset = 0;
  for (int i = 0; i < count; ++i) {
    auto table = std::make_unique<TkwTrueTypeCmapEncodingTable>();
    table->PlatformID = r.U16();
    table->EncodingID = r.U16();
    table->Offset = r.AtEnd() ? previousOffset : r.U32();
    previousOffset = table->Offset;
    table->encoding = table->GetKnownEncoding().value_or(EncodingType::Unicode_1_0);
    EncodingTables.push_back(std::move(table));
  }
  for (const auto& table : EncodingTables) table->Read(r, offset, glyphCount);
}

const TkwTrueTypeCmapEncodingTable* TkwTrueTypeCmapTable::Select(EncodingType encoding) const noexcept {
  if (EncodingTables.empty() || encoding == EncodingType::Standard || encoding == EncodingType::Expert)
    return nullptr;
  for (const auto& table : EncodingTables)
    if (table->GetKnownEncoding() == encoding) return table.get();
  if (IsUnicodeEncoding(encoding))
    for (const auto& table : EncodingTables)
      if (IsUnicodeSubtable(*table)) return table.get();
  return EncodingTables.front().get();
}

int TkwTrueTypeCmapTable::GetGlyphID(std::uint32_t code, EncodingType encoding) const noexcept {
  const TkwTrueTypeCmapEncodingTable* table = Select(encoding);
  if (!table) return 0;
  const int glyph = table->GetGlyph(code);
  if (glyph != 0 || code > 255) return glyph;
  const bool symbol = encoding == EncodingType::Microsoft_Symbol || (table->PlatformID == 3 && table->EncodingID == 0);
  return symbol ? table->GetGlyph(kSymbolBase + code) : 0;
}

}  // namespace kw
