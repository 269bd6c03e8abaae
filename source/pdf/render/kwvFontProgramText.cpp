/*
 * Turns the raw bytes of an embedded font program into lookup maps while the object is
 * constructed; afterwards the query methods read only those maps, so the bytes need not outlive
 * the constructor. The constructor picks a route from the first bytes: an sfnt is walked table by
 * table, while a bare CFF program goes straight to the CFF reader, which also serves the CFF table
 * inside an sfnt. All parsing rests on the small big-endian readers at the top, which give zero
 * instead of reading past the end. A parser that meets a broken structure stops and keeps what
 * earlier steps stored.
 */
#include "kwvFontProgramText.h"

#include <algorithm>
#include <optional>

#include "kwvPDAdobeGlyphList.h"
#include "kwvTrueTypeTables.h"
#include "kwvType1CFFCharsets.h"

namespace kw {

namespace {

// No program maps more codes than this; a cmap that claims more is cut there, as is one that makes more
// steps.
constexpr std::size_t kMaxMappings = 1 << 17;
constexpr std::size_t kMaxSteps = 1 << 21;
// Nor names more glyphs.
constexpr std::size_t kMaxGlyphs = 65536;

using Bytes = std::span<const std::uint8_t>;

// A zero can mean either a stored zero or a read past the end, so a caller that must tell them
// apart has to compare the size itself, as ReadIndex does.
std::uint32_t U16(Bytes data, std::size_t at) {
  return at + 2 <= data.size() ? static_cast<std::uint32_t>(data[at] << 8 | data[at + 1]) : 0;
}

std::uint32_t U32(Bytes data, std::size_t at) {
  return at + 4 <= data.size() ? (U16(data, at) << 16 | U16(data, at + 2)) : 0;
}

// Reads a big-endian number of 1 to 4 bytes; bytes past the end count as zero. The bytes 01 2C
// with size 2 give 300.
std::uint32_t UN(Bytes data, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | (at + i < data.size() ? data[at + i] : 0);
  return value;
}

// Clamps instead of failing: a start past the end gives an empty span and a length that is too
// long is cut. Subtracting from the size avoids the overflow that adding at and length could
// cause.
Bytes Sub(Bytes data, std::size_t at, std::size_t length) {
  if (at > data.size()) return {};
  return data.subspan(at, std::min(length, data.size() - at));
}

// Every code -> glyph pair of a cmap subtable of format 0, 4, 6 or 12 (glyph 0 left out).
template <typename F>
void ForEachMapping(Bytes sub, F&& add) {
  std::size_t count = 0;
  std::size_t steps = 0;
  const auto put = [&](std::uint32_t code, std::uint32_t glyph) {
    if (glyph != 0 && glyph < kMaxGlyphs && count < kMaxMappings) {
      add(code, static_cast<int>(glyph));
      ++count;
    }
    // Steps also count codes that add nothing. Without them a huge range whose codes all lead to
    // glyph 0 or to glyphs out of range would never reach the mapping limit.
    return count < kMaxMappings && ++steps < kMaxSteps;
  };
  switch (U16(sub, 0)) {
    case 0:
      // The result of put can be ignored here, as 256 codes cannot reach either limit.
      for (std::uint32_t code = 0; code < 256 && 6 + code < sub.size(); ++code) put(code, sub[6 + code]);
      break;
    case 4: {
      // The field holds twice the segment count. The four parallel arrays follow one another, with
      // two padding bytes after the first: for 2 segments, ends is at 14, starts at 20, deltas at
      // 24 and ranges at 28.
      const std::size_t segments = U16(sub, 6) / 2;
      const std::size_t ends = 14;
      const std::size_t starts = ends + 2 * segments + 2;
      const std::size_t deltas = starts + 2 * segments;
      const std::size_t ranges = deltas + 2 * segments;
      if (ranges + 2 * segments > sub.size()) return;
      for (std::size_t s = 0; s < segments; ++s) {
        const std::uint32_t end = U16(sub, ends + 2 * s);
        const std::uint32_t start = U16(sub, starts + 2 * s);
        const std::uint32_t delta = U16(sub, deltas + 2 * s);
        const std::uint32_t rangeOffset = U16(sub, ranges + 2 * s);
        // The code is wider than 16 bits, so the loop still ends when end is 0xFFFF. That value
        // itself only marks the closing segment and is left out.
        for (std::uint32_t code = start; code <= end && code != 0xFFFF; ++code) {
          std::uint32_t glyph = 0;
          if (rangeOffset == 0) {
            // The delta works modulo 65536, which lets it be negative: code 0x41 with delta 0xFFE0
            // gives 0x10021, masked to glyph 0x21.
            glyph = (code + delta) & 0xFFFF;
          } else {
            // The offset counts from the position of its own entry in the ranges array. With
            // ranges at 28, segment 0, an offset of 4 and the third code of the segment, the glyph
            // is read at 28 + 4 + 4 = 36.
            const std::size_t at = ranges + 2 * s + rangeOffset + 2 * (code - start);
            // Leaves this segment only; a later one may still point inside the table.
            if (at + 2 > sub.size()) break;
            glyph = U16(sub, at);
            // A stored 0 means a missing glyph and must stay 0, so the delta is not added to it.
            if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
          }
          if (!put(code, glyph)) return;
        }
      }
      break;
    }
    case 6: {
      const std::uint32_t first = U16(sub, 6);
      const std::uint32_t entries = U16(sub, 8);
      for (std::uint32_t i = 0; i < entries && 10 + 2 * i + 2 <= sub.size(); ++i)
        if (!put(first + i, U16(sub, 10 + 2 * i))) return;
      break;
    }
    case 12: {
      const std::uint32_t groups = U32(sub, 12);
      for (std::uint32_t g = 0; g < groups && 16 + 12 * std::size_t(g) + 12 <= sub.size(); ++g) {
        const std::size_t at = 16 + 12 * std::size_t(g);
        const std::uint32_t start = U32(sub, at);
        // The cap at the last Unicode code point also keeps the loop below finite: with an end of
        // 0xFFFFFFFF the 32-bit code would wrap to 0 and never pass it.
        const std::uint32_t end = std::min<std::uint32_t>(U32(sub, at + 4), 0x10FFFF);
        const std::uint32_t glyph = U32(sub, at + 8);
        for (std::uint32_t code = start; code <= end; ++code)
          if (!put(code, glyph + (code - start))) return;
      }
      break;
    }
    default: break;
  }
}

// A CFF INDEX: its items' spans and the offset just past it.
struct TIndex {
  // Views into the bytes passed to ReadIndex, valid only as long as those are.
  std::vector<Bytes> Items;
  std::size_t End = 0;
  // Tells an empty but well-formed INDEX from one that could not be read. When it is false, Items
  // may be partly filled and End is not set.
  bool Valid = false;
};

TIndex ReadIndex(Bytes data, std::size_t at) {
  TIndex index;
  const std::uint32_t count = U16(data, at);
  if (at + 2 > data.size()) return index;
  // An empty INDEX is the two count bytes alone, with no offset size or offsets after them.
  if (count == 0) {
    index.End = at + 2;
    index.Valid = true;
    return index;
  }
  const int offSize = at + 2 < data.size() ? data[at + 2] : 0;
  if (offSize < 1 || offSize > 4) return index;
  const std::size_t offsets = at + 3;
  // Offsets count from the byte before the item data, so the first is normally 1. An INDEX at 4
  // with 2 items and one-byte offsets has its offsets at 7 and its base at 7 + 3 - 1 = 9, which
  // puts the first item at 10.
  const std::size_t base = offsets + (std::size_t(count) + 1) * offSize - 1;
  if (base >= data.size()) return index;
  std::uint32_t previous = UN(data, offsets, offSize);
  index.Items.reserve(std::min<std::size_t>(count, data.size()));
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t next = UN(data, offsets + std::size_t(i) * offSize, offSize);
    // Offsets must not go down or lead past the data; the difference taken below would otherwise
    // wrap or the span overrun.
    if (next < previous || base + next > data.size()) return index;
    index.Items.push_back(data.subspan(base + previous, next - previous));
    previous = next;
  }
  // The last offset marks the end of the data, where ReadCFF expects the next INDEX to begin.
  index.End = base + previous;
  index.Valid = true;
  return index;
}

// The integer operands of a top DICT's operators (two-byte operators as 1200 + the second byte).
std::unordered_map<int, std::vector<double>> ReadDict(Bytes dict) {
  std::unordered_map<int, std::vector<double>> entries;
  std::vector<double> operands;
  std::size_t i = 0;
  while (i < dict.size()) {
    const int b = dict[i];
    if (b <= 21) {
      int op = b;
      ++i;
      if (b == 12) {
        op = 1200 + (i < dict.size() ? dict[i] : 0);
        ++i;
      }
      // An operator takes all operands collected before it, and a repeated operator replaces its
      // earlier entry. The clear gives the moved-from vector a known state.
      entries[op] = std::move(operands);
      operands.clear();
    } else if (b == 28) {
      // The cast brings back the sign: FF 9C reads as -100.
      operands.push_back(static_cast<std::int16_t>(U16(dict, i + 1)));
      i += 3;
    } else if (b == 29) {
      operands.push_back(static_cast<std::int32_t>(U32(dict, i + 1)));
      i += 5;
    } else if (b == 30) {
      // A real: skipped to its end nibble; no entry read here needs its value.
      ++i;
      while (i < dict.size() && (dict[i] & 0x0F) != 0x0F && (dict[i] & 0xF0) != 0xF0) ++i;
      ++i;
      // A placeholder, so that the operands around a real keep their positions.
      operands.push_back(0);
    } else if (b >= 32 && b <= 246) {
      operands.push_back(b - 139);
      ++i;
    } else if (b >= 247 && b <= 250) {
      // Two-byte positive numbers run from 108 (247, 0) to 1131 (250, 255); the next branch
      // mirrors them from -108 to -1131.
      operands.push_back((b - 247) * 256 + (i + 1 < dict.size() ? dict[i + 1] : 0) + 108);
      i += 2;
    } else if (b >= 251 && b <= 254) {
      operands.push_back(-(b - 251) * 256 - (i + 1 < dict.size() ? dict[i + 1] : 0) - 108);
      i += 2;
    } else {
      ++i;
    }
    // Keeps the operand list bounded in data that never reaches an operator.
    if (operands.size() > 48) operands.clear();
  }
  return entries;
}

}  // namespace

TkwFontProgramText::TkwFontProgramText(std::span<const std::uint8_t> program) {
  const std::uint32_t tag = U32(program, 0);
  if (tag == 0x74746366) {  // 'ttcf': the collection's first font
    // The whole program is passed on with the font's start, because table offsets in a collection
    // count from the beginning of the file.
    ReadSfnt(program, U32(program, 12));
  } else if (tag == 0x00010000 || tag == 0x74727565 || tag == 0x4F54544F) {  // 1.0, 'true', 'OTTO'
    ReadSfnt(program, 0);
  } else if (program.size() > 4 && program[0] == 1) {
    ReadCFF(program);
  }
}

void TkwFontProgramText::ReadSfnt(Bytes data, std::size_t start) {
  const std::uint32_t tables = U16(data, start + 4);
  for (std::uint32_t i = 0; i < tables; ++i) {
    const std::size_t record = start + 12 + 16 * std::size_t(i);
    // A directory that is cut short keeps the tables already read.
    if (record + 16 > data.size()) return;
    const std::uint32_t tag = U32(data, record);
    const Bytes table = Sub(data, U32(data, record + 8), U32(data, record + 12));
    // The post and CFF readers both fill FNames. Where a format 2.0 post table and a CFF table
    // both give names, the one later in the directory replaces the other's.
    if (tag == 0x636D6170) ReadCmap(table);         // 'cmap'
    else if (tag == 0x706F7374) ReadPost(table);    // 'post'
    else if (tag == 0x43464620) ReadCFF(table);     // 'CFF '
  }
}

void TkwFontProgramText::ReadCmap(Bytes table) {
  const std::uint32_t count = std::min<std::uint32_t>(U16(table, 2), 64);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t record = 4 + 8 * std::size_t(i);
    const std::uint32_t platform = U16(table, record);
    const std::uint32_t encoding = U16(table, record + 2);
    // The view runs to the end of the cmap table, not to the subtable's declared length;
    // ForEachMapping checks its reads against that end.
    const Bytes sub = Sub(table, U32(table, record + 4), table.size());
    if (platform == 3 && encoding == 0) {
      // emplace keeps the first glyph stored for a code, so an earlier subtable wins over a later
      // one of the same kind.
      ForEachMapping(sub, [&](std::uint32_t code, int glyph) { FSymbolGlyphs.emplace(code, glyph); });
    } else if (platform == 1 && encoding == 0) {
      ForEachMapping(sub, [&](std::uint32_t code, int glyph) { FMacGlyphs.emplace(code, glyph); });
    } else if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
      ForEachMapping(sub, [&](std::uint32_t code, int glyph) {
        // Surrogates are no characters by themselves, and TextOfGlyph would otherwise put out a
        // lone half.
        if (code >= 0xD800 && code <= 0xDFFF) return;
        FUnicodeGlyphs.emplace(code, glyph);
        const auto [at, added] = FUnicodeOfGlyph.emplace(glyph, static_cast<char32_t>(code));
        // Of several characters of one glyph the lowest: U+0020 rather than U+00A0.
        if (!added && code < at->second) at->second = static_cast<char32_t>(code);
      });
    }
  }
}

// Format 2.0 names only: formats 1.0 (the standard order) and 3.0 name nothing beyond the glyph order.
void TkwFontProgramText::ReadPost(Bytes table) {
  if (U32(table, 0) == 0x00010000) {
    for (int glyph = 0; glyph < 258; ++glyph) FNames.emplace_back(StandardMacGlyphName(glyph));
    return;
  }
  // Returning before FNames is touched leaves names from a CFF table in place.
  if (U32(table, 0) != 0x00020000) return;
  const std::size_t glyphs = std::min<std::size_t>(U16(table, 32), kMaxGlyphs);
  const std::size_t indexes = 34;
  std::size_t at = indexes + 2 * glyphs;
  if (at > table.size()) return;
  std::vector<std::string> strings;
  while (at < table.size() && strings.size() < kMaxGlyphs) {
    const std::size_t length = table[at];
    // A string that runs past the table ends the list; glyphs that refer to it or beyond stay
    // unnamed.
    if (at + 1 + length > table.size()) break;
    strings.emplace_back(reinterpret_cast<const char*>(table.data() + at + 1), length);
    at += 1 + length;
  }
  FNames.assign(glyphs, std::string());
  for (std::size_t glyph = 0; glyph < glyphs; ++glyph) {
    // Indexes below 258 pick a standard Macintosh name, higher ones the table's own strings: 260
    // is strings[2].
    const std::uint32_t index = U16(table, indexes + 2 * glyph);
    if (index < 258)
      FNames[glyph] = std::string(StandardMacGlyphName(static_cast<int>(index)));
    else if (index - 258 < strings.size())
      FNames[glyph] = strings[index - 258];
  }
}

void TkwFontProgramText::ReadCFF(Bytes data) {
  if (data.size() < 4) return;
  // The third header byte is the header's size, hence the start of the first INDEX. The INDEXes
  // carry no pointers to one another, so each must be read to find the next, even the names, which
  // are not used otherwise.
  const TIndex names = ReadIndex(data, data[2]);
  if (!names.Valid) return;
  const TIndex tops = ReadIndex(data, names.End);
  if (!tops.Valid || tops.Items.empty()) return;
  const TIndex strings = ReadIndex(data, tops.End);
  if (!strings.Valid) return;
  const auto top = ReadDict(tops.Items[0]);
  // Set before the remaining checks: if one of them fails for a CID-keyed program, GlyphOfCID
  // finds no CID and gives -1.
  FCIDKeyed = top.contains(1230);  // ROS
  const auto entry = [&](int op) -> std::optional<double> {
    const auto at = top.find(op);
    if (at == top.end() || at->second.empty()) return std::nullopt;
    return at->second.back();
  };
  const std::optional<double> charStrings = entry(17);
  // The range is checked while the value is still a double, as converting a negative one to an
  // unsigned type is undefined.
  if (!charStrings || *charStrings < 0 || *charStrings >= double(data.size())) return;
  const TIndex glyphIndex = ReadIndex(data, static_cast<std::size_t>(*charStrings));
  if (!glyphIndex.Valid) return;
  // The charset does not state its own length; the number of charstrings decides how many ids are
  // read from it.
  const std::size_t glyphs = std::min(glyphIndex.Items.size(), kMaxGlyphs);
  // Glyph by glyph, the SID (or CID) the charset gives it; glyph 0 is .notdef.
  std::vector<int> ids(glyphs, 0);
  const double charset = entry(15).value_or(0);
  // Values 0 to 2 stand for predefined charsets; only larger ones are offsets into the data.
  if (charset <= 2) {
    if (charset == 0 && !FCIDKeyed)  // the ISOAdobe charset: SID = glyph
      for (std::size_t g = 0; g < glyphs && g <= 228; ++g) ids[g] = static_cast<int>(g);
  } else if (charset < double(data.size())) {
    std::size_t at = static_cast<std::size_t>(charset);
    const int format = data[at++];
    std::size_t g = 1;
    if (format == 0) {
      for (; g < glyphs && at + 2 <= data.size(); ++g, at += 2) ids[g] = static_cast<int>(U16(data, at));
    } else if (format == 1 || format == 2) {
      while (g < glyphs && at + (format == 1 ? 3 : 4) <= data.size()) {
        const std::uint32_t first = U16(data, at);
        // The number of ids after the first: first 10 with left 2 gives 10, 11 and 12 to three
        // glyphs. Format 2 differs from format 1 only in storing this in two bytes.
        const std::uint32_t left = format == 1 ? data[at + 2] : U16(data, at + 2);
        at += format == 1 ? 3 : 4;
        for (std::uint32_t k = 0; k <= left && g < glyphs; ++k, ++g) ids[g] = static_cast<int>(first + k);
      }
    }
  }
  if (FCIDKeyed) {
    // If a CID occurs twice, emplace keeps the lower glyph.
    for (std::size_t g = 0; g < glyphs; ++g) FGlyphOfCID.emplace(ids[g], static_cast<int>(g));
    return;
  }
  FNames.assign(glyphs, std::string());
  for (std::size_t g = 1; g < glyphs; ++g) {
    const int sid = ids[g];
    if (sid < kCFFStandardStringCount)
      FNames[g] = std::string(TkwCFFStandardStrings::GetName(sid));
    else if (static_cast<std::size_t>(sid - kCFFStandardStringCount) < strings.Items.size()) {
      // SIDs past the standard strings index the program's own String INDEX from 0. The name is
      // copied, since the span points into the caller's bytes.
      const Bytes name = strings.Items[static_cast<std::size_t>(sid - kCFFStandardStringCount)];
      FNames[g] = std::string(reinterpret_cast<const char*>(name.data()), name.size());
    }
  }
}

int TkwFontProgramText::GlyphOfCode(std::uint8_t code) const {
  // Symbol fonts often place their codes in a private range, so byte 0x41 is tried as 0x41,
  // 0xF041, 0xF141 and 0xF241, and the first hit wins.
  for (const std::uint32_t key : {std::uint32_t(code), 0xF000u + code, 0xF100u + code, 0xF200u + code})
    if (const auto at = FSymbolGlyphs.find(key); at != FSymbolGlyphs.end()) return at->second;
  if (const auto at = FMacGlyphs.find(code); at != FMacGlyphs.end()) return at->second;
  if (const auto at = FUnicodeGlyphs.find(code); at != FUnicodeGlyphs.end()) return at->second;
  return -1;
}

int TkwFontProgramText::GlyphOfCID(int cid) const {
  if (!FCIDKeyed) return cid;
  const auto at = FGlyphOfCID.find(cid);
  return at != FGlyphOfCID.end() ? at->second : -1;
}

UnicodeString TkwFontProgramText::TextOfGlyph(int glyph) const {
  UnicodeString text;
  // Covers .notdef and the -1 of GlyphOfCode and GlyphOfCID, so their results can be passed in
  // unchecked.
  if (glyph <= 0) return text;
  if (const auto at = FUnicodeOfGlyph.find(glyph); at != FUnicodeOfGlyph.end()) {
    const char32_t c = at->second;
    if (c >= 0x10000) {
      // Splits the character into a UTF-16 surrogate pair: U+1D400 less 0x10000 is 0xD400, which
      // gives D835 and DC00.
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else if (c >= 0x20 || c == 0x09) {
      text.push_back(static_cast<char16_t>(c));
    }
    // A control character other than a tab leaves the text empty, and the glyph's name is then
    // tried.
    if (!text.empty()) return text;
  }
  if (static_cast<std::size_t>(glyph) < FNames.size() && !FNames[static_cast<std::size_t>(glyph)].empty())
    text = GlyphNameToText(FNames[static_cast<std::size_t>(glyph)], false);
  return text;
}

}  // namespace kw
