#include "kwvPDFFontProgram.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string_view>
#include <utility>

namespace kw::writer {
namespace {

constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBA;
constexpr int kMaxComponentDepth = 16;
constexpr int kMaxTables = 256;
constexpr std::uint64_t kMaxCodes = 0x110000;
constexpr std::uint16_t kArg1And2AreWords = 0x0001;
constexpr std::uint16_t kWeHaveAScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kWeHaveAnXAndYScale = 0x0040;
constexpr std::uint16_t kWeHaveATwoByTwo = 0x0080;

constexpr std::uint32_t Tag(std::string_view t) noexcept {
  return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
         std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]);
}

constexpr std::array<std::uint32_t, 10> kRequiredTables = {Tag("cmap"), Tag("cvt "), Tag("fpgm"), Tag("glyf"),
                                                          Tag("head"), Tag("hhea"), Tag("hmtx"), Tag("loca"),
                                                          Tag("maxp"), Tag("prep")};

// Reading past the end of the font; caught where a public routine gives up.
struct BadFont {};

class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> data) noexcept : FData(data) {}
  std::size_t Size() const noexcept { return FData.size(); }
  std::uint16_t U16(std::size_t at) const {
    Need(at, 2);
    return std::uint16_t(FData[at] << 8 | FData[at + 1]);
  }
  std::uint32_t U32(std::size_t at) const {
    Need(at, 4);
    return std::uint32_t(FData[at]) << 24 | std::uint32_t(FData[at + 1]) << 16 | std::uint32_t(FData[at + 2]) << 8 |
           FData[at + 3];
  }
  std::span<const std::uint8_t> Sub(std::size_t at, std::size_t count) const {
    Need(at, count);
    return FData.subspan(at, count);
  }

 private:
  void Need(std::size_t at, std::size_t count) const {
    if (at > FData.size() || count > FData.size() - at) throw BadFont{};
  }
  std::span<const std::uint8_t> FData;
};

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v >> 16);
  PutU16(out, v & 0xFFFF);
}

void SetU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = std::uint8_t(v >> 24);
  out[at + 1] = std::uint8_t(v >> 16);
  out[at + 2] = std::uint8_t(v >> 8);
  out[at + 3] = std::uint8_t(v);
}

// The tables of the font whose directory starts at dirOffset, by tag; table offsets count from the start
// of the file, as in a collection.
std::map<std::uint32_t, std::span<const std::uint8_t>> ReadDirectory(const Bytes& bytes, std::size_t dirOffset) {
  std::map<std::uint32_t, std::span<const std::uint8_t>> tables;
  const int count = bytes.U16(dirOffset + 4);
  if (count > kMaxTables) throw BadFont{};
  for (int i = 0; i < count; ++i) {
    const std::size_t record = dirOffset + 12 + std::size_t(i) * 16;
    const std::uint32_t tag = bytes.U32(record);
    tables.emplace(tag, bytes.Sub(bytes.U32(record + 8), bytes.U32(record + 12)));
  }
  return tables;
}

std::size_t FaceDirectory(const Bytes& bytes, int faceIndex) {
  if (bytes.U32(0) != Tag("ttcf")) {
    if (faceIndex != 0) throw BadFont{};
    return 0;
  }
  const std::uint32_t count = bytes.U32(8);
  if (faceIndex < 0 || std::uint32_t(faceIndex) >= count) throw BadFont{};
  return bytes.U32(12 + std::size_t(faceIndex) * 4);
}

// The largest power of two not above count, and its exponent: the binary-search fields of a font's table
// directory and of a format 4 cmap.
std::pair<std::uint32_t, std::uint32_t> SearchRange(std::size_t count) {
  std::uint32_t power = 1, log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  return {power, log2};
}

// A font from its tables in tag order, with checksums and the head table's adjustment computed.
std::vector<std::uint8_t> AssembleFont(std::map<std::uint32_t, std::vector<std::uint8_t>> tables) {
  // The head's checksum counts its adjustment as 0.
  if (const auto head = tables.find(Tag("head")); head != tables.end() && head->second.size() >= 12)
    SetU32(head->second, 8, 0);
  const auto n = std::uint32_t(tables.size());
  const auto [power, log2] = SearchRange(n);
  std::vector<std::uint8_t> out;
  PutU32(out, 0x00010000);
  PutU16(out, n);
  PutU16(out, power * 16);
  PutU16(out, log2);
  PutU16(out, n * 16 - power * 16);
  std::size_t offset = 12 + std::size_t(n) * 16;
  std::size_t headAt = 0;
  for (const auto& [tag, data] : tables) {
    PutU32(out, tag);
    PutU32(out, TableChecksum(data));
    PutU32(out, std::uint32_t(offset));
    PutU32(out, std::uint32_t(data.size()));
    offset += (data.size() + 3) & ~std::size_t(3);
  }
  for (const auto& [tag, data] : tables) {
    if (tag == Tag("head")) headAt = out.size();
    out.insert(out.end(), data.begin(), data.end());
    out.resize((out.size() + 3) & ~std::size_t(3), 0);
  }
  if (headAt != 0 && tables.at(Tag("head")).size() >= 12) SetU32(out, headAt + 8, kChecksumMagic - TableChecksum(out));
  return out;
}

// Calls visit with the byte offset of each component record of a composite glyph; nothing for a simple or
// empty one. The record's glyph index lies two bytes past its offset.
template <typename Visit>
void ForEachComponent(std::span<const std::uint8_t> glyph, Visit visit) {
  if (glyph.size() < 10) return;
  const Bytes bytes(glyph);
  if (std::int16_t(bytes.U16(0)) >= 0) return;
  std::size_t at = 10;
  for (;;) {
    const std::uint16_t flags = bytes.U16(at);
    visit(at, bytes.U16(at + 2));
    at += 4 + ((flags & kArg1And2AreWords) ? 4 : 2);
    if (flags & kWeHaveAScale)
      at += 2;
    else if (flags & kWeHaveAnXAndYScale)
      at += 4;
    else if (flags & kWeHaveATwoByTwo)
      at += 8;
    if (!(flags & kMoreComponents)) break;
  }
}

// The components of a composite glyph; nothing for a simple or empty one.
std::vector<std::uint16_t> Components(std::span<const std::uint8_t> glyph) {
  std::vector<std::uint16_t> components;
  ForEachComponent(glyph, [&](std::size_t, std::uint16_t component) { components.push_back(component); });
  return components;
}

// The glyf and loca of a font, read with the head's loca format and the maxp's glyph count.
struct Outlines {
  std::span<const std::uint8_t> Glyf;
  std::vector<std::uint32_t> Loca;  // byte offsets, numGlyphs + 1
  bool LongLoca = false;

  std::span<const std::uint8_t> Glyph(std::size_t index) const {
    if (index + 1 >= Loca.size()) return {};
    const std::uint32_t start = Loca[index], end = Loca[index + 1];
    if (end <= start || end > Glyf.size()) return {};
    return Glyf.subspan(start, end - start);
  }
};

Outlines ReadOutlines(const std::map<std::uint32_t, std::span<const std::uint8_t>>& tables) {
  const auto head = tables.find(Tag("head")), maxp = tables.find(Tag("maxp")), loca = tables.find(Tag("loca")),
             glyf = tables.find(Tag("glyf"));
  if (head == tables.end() || maxp == tables.end() || loca == tables.end() || glyf == tables.end()) throw BadFont{};
  Outlines outlines;
  outlines.Glyf = glyf->second;
  outlines.LongLoca = Bytes(head->second).U16(50) == 1;
  const std::size_t count = Bytes(maxp->second).U16(4);
  const Bytes locaBytes(loca->second);
  outlines.Loca.reserve(count + 1);
  for (std::size_t i = 0; i <= count; ++i)
    outlines.Loca.push_back(outlines.LongLoca ? locaBytes.U32(i * 4) : std::uint32_t(locaBytes.U16(i * 2)) * 2);
  return outlines;
}

std::set<std::uint16_t> Close(const Outlines& outlines, const std::set<std::uint16_t>& glyphs) {
  std::set<std::uint16_t> closed(glyphs);
  closed.insert(0);
  std::vector<std::uint16_t> frontier(closed.begin(), closed.end());
  for (int depth = 0; depth <= kMaxComponentDepth && !frontier.empty(); ++depth) {
    std::vector<std::uint16_t> next;
    for (const std::uint16_t glyph : frontier) {
      std::vector<std::uint16_t> components;
      try {
        components = Components(outlines.Glyph(glyph));
      } catch (const BadFont&) {
        continue;  // a composite cut short keeps the components read so far out
      }
      for (const std::uint16_t c : components)
        if (c + 1u < outlines.Loca.size() && closed.insert(c).second) next.push_back(c);
    }
    frontier = std::move(next);
  }
  return closed;
}

}  // namespace

std::uint32_t TableChecksum(std::span<const std::uint8_t> data) noexcept {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < data.size() ? data[i + k] : 0);
    sum += word;
  }
  return sum;
}

bool IsFontCollection(std::span<const std::uint8_t> data) noexcept {
  return data.size() >= 4 && data[0] == 't' && data[1] == 't' && data[2] == 'c' && data[3] == 'f';
}

std::vector<std::uint8_t> ExtractFontFace(std::span<const std::uint8_t> data, int faceIndex) {
  try {
    const Bytes bytes(data);
    const std::size_t directory = FaceDirectory(bytes, faceIndex);
    if (!IsFontCollection(data)) {
      (void)ReadDirectory(bytes, directory);  // the records lie within the data
      return {data.begin(), data.end()};
    }
    std::map<std::uint32_t, std::vector<std::uint8_t>> tables;
    for (const auto& [tag, table] : ReadDirectory(bytes, directory)) tables.emplace(tag, std::vector(table.begin(), table.end()));
    if (tables.empty()) return {};
    return AssembleFont(tables);
  } catch (const BadFont&) {
    return {};
  }
}

std::set<std::uint16_t> CloseGlyphSet(std::span<const std::uint8_t> font, const std::set<std::uint16_t>& glyphs) {
  try {
    const Bytes bytes(font);
    return Close(ReadOutlines(ReadDirectory(bytes, 0)), glyphs);
  } catch (const BadFont&) {
    return {};
  }
}

namespace {

// maxp, hhea and hmtx for a font cut to its first count glyphs: numGlyphs and numberOfHMetrics at most
// count, and the metrics of the glyphs cut off dropped. False when the tables are too short to hold their
// counts.
bool ShortenGlyphTables(std::map<std::uint32_t, std::vector<std::uint8_t>>& tables, std::size_t count) {
  const auto maxp = tables.find(Tag("maxp"));
  const auto hhea = tables.find(Tag("hhea"));
  const auto hmtx = tables.find(Tag("hmtx"));
  if (maxp == tables.end() || maxp->second.size() < 6) return false;
  const auto u16 = [](const std::vector<std::uint8_t>& t, std::size_t at) { return unsigned(t[at] << 8 | t[at + 1]); };
  const auto set16 = [](std::vector<std::uint8_t>& t, std::size_t at, std::size_t v) {
    t[at] = std::uint8_t(v >> 8);
    t[at + 1] = std::uint8_t(v & 0xFF);
  };
  if (u16(maxp->second, 4) <= count) return true;
  set16(maxp->second, 4, count);
  if (hhea == tables.end() || hhea->second.size() < 36 || hmtx == tables.end()) return true;
  const std::size_t metrics = std::min<std::size_t>(u16(hhea->second, 34), count);
  const std::size_t length = metrics * 4 + (count - metrics) * 2;
  if (hmtx->second.size() < length) return false;
  set16(hhea->second, 34, metrics);
  hmtx->second.resize(length);
  return true;
}

// --- The cmap of a subset ---

// Character codes of one subtable and the glyphs they reach.
using CodeMap = std::map<std::uint32_t, std::uint16_t>;
using KeepGlyph = std::function<bool(std::uint32_t glyph)>;

// The mappings of the subtable at `at` that reach a glyph kept; false for a format that is not read (only
// 0, 4, 6 and 12 are). Raises BadFont for ranges out of order, which the caller answers with the source's
// table.
bool ReadSubtable(const Bytes& cmap, std::size_t at, const KeepGlyph& keep, std::uint16_t& format, CodeMap& codes) {
  format = cmap.U16(at);
  const auto add = [&](std::uint32_t code, std::uint32_t glyph) {
    if (keep(glyph)) codes.emplace(code, std::uint16_t(glyph));
  };
  switch (format) {
    case 0:
      for (std::uint32_t code = 0; code < 256; ++code) add(code, cmap.Sub(at + 6 + code, 1)[0]);
      return true;
    case 4: {
      const std::size_t segments = cmap.U16(at + 6) / 2;
      const std::size_t ends = at + 14, starts = ends + segments * 2 + 2, deltas = starts + segments * 2,
                        offsets = deltas + segments * 2;
      std::uint32_t next = 0;  // segments ascend without overlap, so each code is read once
      for (std::size_t i = 0; i < segments; ++i) {
        const std::uint32_t start = cmap.U16(starts + i * 2), end = cmap.U16(ends + i * 2);
        if (start < next || end < start) throw BadFont{};
        next = end + 1;
        const std::uint16_t delta = cmap.U16(deltas + i * 2);
        const std::size_t rangeOffset = cmap.U16(offsets + i * 2);
        for (std::uint32_t code = start; code <= end; ++code) {
          std::uint32_t glyph = code;
          if (rangeOffset != 0) {
            glyph = cmap.U16(offsets + i * 2 + rangeOffset + (code - start) * 2);
            if (glyph == 0) continue;
          }
          add(code, (glyph + delta) & 0xFFFF);
        }
      }
      return true;
    }
    case 6: {
      const std::uint32_t first = cmap.U16(at + 6), count = cmap.U16(at + 8);
      for (std::uint32_t i = 0; i < count; ++i) add(first + i, cmap.U16(at + 10 + i * 2));
      return true;
    }
    case 12: {
      const std::uint32_t groups = cmap.U32(at + 12);
      if (groups > (cmap.Size() - at) / 12) throw BadFont{};
      // Groups ascend without overlap, and no more codes are walked than Unicode has.
      std::uint64_t next = 0, walked = 0;
      for (std::uint32_t i = 0; i < groups; ++i) {
        const std::size_t group = at + 16 + std::size_t(i) * 12;
        const std::uint64_t start = cmap.U32(group), end = cmap.U32(group + 4), glyph = cmap.U32(group + 8);
        if (start < next || end < start) throw BadFont{};
        next = end + 1;
        for (std::uint64_t code = start; code <= end && glyph + (code - start) <= 0xFFFF; ++code) {
          if (++walked > kMaxCodes) throw BadFont{};
          add(std::uint32_t(code), std::uint32_t(glyph + (code - start)));
        }
      }
      return true;
    }
    default:
      return false;
  }
}

// A format 4 subtable of ranges of consecutive codes reaching consecutive glyphs; empty when it would
// not fit the format's 16-bit length.
std::vector<std::uint8_t> Format4(const CodeMap& codes) {
  struct Segment {
    std::uint32_t Start, End;
    std::uint16_t Delta;
  };
  std::vector<Segment> segments;
  for (const auto& [code, glyph] : codes) {
    if (code >= 0xFFFF) break;
    const auto delta = std::uint16_t(glyph - code);
    if (!segments.empty() && segments.back().End + 1 == code && segments.back().Delta == delta)
      segments.back().End = code;
    else
      segments.push_back({code, code, delta});
  }
  segments.push_back({0xFFFF, 0xFFFF, 1});
  const std::size_t length = 16 + segments.size() * 8;
  if (length > 0xFFFF) return {};
  const auto [power, log2] = SearchRange(segments.size());
  std::vector<std::uint8_t> sub;
  PutU16(sub, 4);
  PutU16(sub, std::uint32_t(length));
  PutU16(sub, 0);  // language
  PutU16(sub, std::uint32_t(segments.size() * 2));
  PutU16(sub, power * 2);
  PutU16(sub, log2);
  PutU16(sub, std::uint32_t(segments.size() * 2 - power * 2));
  for (const Segment& s : segments) PutU16(sub, s.End);
  PutU16(sub, 0);  // reserved
  for (const Segment& s : segments) PutU16(sub, s.Start);
  for (const Segment& s : segments) PutU16(sub, s.Delta);
  for (std::size_t i = 0; i < segments.size(); ++i) PutU16(sub, 0);  // range offsets
  return sub;
}

// A format 12 subtable of groups of consecutive codes reaching consecutive glyphs.
std::vector<std::uint8_t> Format12(const CodeMap& codes) {
  std::vector<std::array<std::uint32_t, 3>> groups;  // start, end, first glyph
  for (const auto& [code, glyph] : codes) {
    if (!groups.empty() && groups.back()[1] + 1 == code && groups.back()[2] + (code - groups.back()[0]) == glyph)
      groups.back()[1] = code;
    else
      groups.push_back({code, code, glyph});
  }
  std::vector<std::uint8_t> sub;
  PutU16(sub, 12);
  PutU16(sub, 0);
  PutU32(sub, std::uint32_t(16 + groups.size() * 12));
  PutU32(sub, 0);  // language
  PutU32(sub, std::uint32_t(groups.size()));
  for (const auto& group : groups)
    for (const std::uint32_t v : group) PutU32(sub, v);
  return sub;
}

// A subtable in the source's format holding the codes given; formats 0 and 6 keep their code ranges.
std::vector<std::uint8_t> WriteSubtable(std::uint16_t format, const CodeMap& codes) {
  std::vector<std::uint8_t> sub;
  switch (format) {
    case 0:
      PutU16(sub, 0);
      PutU16(sub, 262);
      PutU16(sub, 0);
      for (std::uint32_t code = 0; code < 256; ++code) {
        const auto found = codes.find(code);
        sub.push_back(found != codes.end() ? std::uint8_t(found->second) : 0);
      }
      return sub;
    case 6: {
      const std::uint32_t first = codes.empty() ? 0 : codes.begin()->first;
      const std::uint32_t count = codes.empty() ? 0 : codes.rbegin()->first - first + 1;
      PutU16(sub, 6);
      PutU16(sub, 10 + count * 2);
      PutU16(sub, 0);
      PutU16(sub, first);
      PutU16(sub, count);
      for (std::uint32_t code = first; code < first + count; ++code) {
        const auto found = codes.find(code);
        PutU16(sub, found != codes.end() ? found->second : 0);
      }
      return sub;
    }
    case 4: return Format4(codes);
    default: return Format12(codes);
  }
}

// The source's cmap with each subtable it can read reduced to the codes that reach a kept glyph; subtables
// of other formats are dropped. The source's own table when none can be read or the reduced one cannot be
// written.
std::vector<std::uint8_t> ReduceCharacterMap(std::span<const std::uint8_t> source, const KeepGlyph& keep) {
  const std::vector<std::uint8_t> unchanged(source.begin(), source.end());
  try {
    const Bytes cmap(source);
    const std::size_t count = cmap.U16(2);
    std::vector<std::pair<std::uint32_t, std::size_t>> records;  // platform and encoding, subtable
    std::vector<std::vector<std::uint8_t>> subtables;
    std::map<std::uint32_t, std::size_t> written;  // source offset -> subtable
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t record = 4 + i * 8;
      const std::uint32_t offset = cmap.U32(record + 4);
      auto known = written.find(offset);
      if (known == written.end()) {
        std::uint16_t format = 0;
        CodeMap codes;
        if (!ReadSubtable(cmap, offset, keep, format, codes)) continue;
        std::vector<std::uint8_t> sub = WriteSubtable(format, codes);
        if (sub.empty()) return unchanged;
        known = written.emplace(offset, subtables.size()).first;
        subtables.push_back(std::move(sub));
      }
      records.emplace_back(cmap.U32(record), known->second);
    }
    if (records.empty()) return unchanged;
    std::vector<std::uint8_t> out;
    PutU16(out, 0);
    PutU16(out, std::uint32_t(records.size()));
    std::vector<std::size_t> at(subtables.size());
    std::size_t offset = 4 + records.size() * 8;
    for (std::size_t i = 0; i < subtables.size(); ++i) {
      at[i] = offset;
      offset += subtables[i].size();
    }
    for (const auto& [id, sub] : records) {
      PutU32(out, id);
      PutU32(out, std::uint32_t(at[sub]));
    }
    for (const auto& sub : subtables) out.insert(out.end(), sub.begin(), sub.end());
    return out;
  } catch (const BadFont&) {
    return unchanged;
  }
}

}  // namespace

std::vector<std::uint8_t> SubsetFontProgram(std::span<const std::uint8_t> font, const std::set<std::uint16_t>& glyphs) {
  try {
    const Bytes bytes(font);
    const auto source = ReadDirectory(bytes, 0);
    const Outlines outlines = ReadOutlines(source);
    const std::set<std::uint16_t> kept = Close(outlines, glyphs);
    std::vector<std::uint8_t> glyf, loca;
    // The glyphs after the last one kept go altogether: their loca and hmtx entries would only be padding.
    const std::size_t count = std::min<std::size_t>(outlines.Loca.size() - 1, std::size_t(*kept.rbegin()) + 1);
    for (std::size_t i = 0; i <= count; ++i) {
      if (outlines.LongLoca)
        PutU32(loca, std::uint32_t(glyf.size()));
      else
        PutU16(loca, std::uint32_t(glyf.size() / 2));
      if (i == count) break;
      if (!kept.contains(std::uint16_t(i))) continue;
      const auto glyph = outlines.Glyph(i);
      glyf.insert(glyf.end(), glyph.begin(), glyph.end());
      if (glyf.size() % 2 != 0) glyf.push_back(0);  // short offsets count words
    }
    if (!outlines.LongLoca && glyf.size() / 2 > 0xFFFF) return {};
    std::map<std::uint32_t, std::vector<std::uint8_t>> tables;
    for (const std::uint32_t tag : kRequiredTables) {
      if (tag == Tag("glyf")) {
        tables.emplace(tag, std::move(glyf));
      } else if (tag == Tag("loca")) {
        tables.emplace(tag, std::move(loca));
      } else if (const auto it = source.find(tag); it == source.end()) {
      } else if (tag == Tag("cmap")) {
        // Only the codes of glyphs kept, or empty anyway (a blank): the others would reach emptied or cut-off
        // glyphs.
        tables.emplace(tag, ReduceCharacterMap(it->second, [&](std::uint32_t glyph) {
                         return glyph != 0 && glyph < count &&
                                (kept.contains(std::uint16_t(glyph)) || outlines.Glyph(glyph).empty());
                       }));
      } else {
        tables.emplace(tag, std::vector<std::uint8_t>(it->second.begin(), it->second.end()));
      }
    }
    if (!ShortenGlyphTables(tables, count)) return {};
    return AssembleFont(tables);
  } catch (const BadFont&) {
    return {};
  }
}

namespace {

// A cmap of one (3,1) format 4 subtable mapping each character to its glyph, one segment per character.
std::vector<std::uint8_t> CharacterMap(const std::map<char16_t, std::uint16_t>& characters) {
  std::vector<std::pair<char16_t, std::uint16_t>> pairs;
  for (const auto& [ch, glyph] : characters)
    if (ch != 0xFFFF) pairs.emplace_back(ch, glyph);
  const std::size_t segments = pairs.size() + 1;  // and the closing segment at U+FFFF
  const auto [power, log2] = SearchRange(segments);
  std::vector<std::uint8_t> sub;
  PutU16(sub, 4);
  PutU16(sub, std::uint32_t(16 + segments * 8));
  PutU16(sub, 0);  // language
  PutU16(sub, std::uint32_t(segments * 2));
  PutU16(sub, power * 2);
  PutU16(sub, log2);
  PutU16(sub, std::uint32_t(segments * 2 - power * 2));
  for (const auto& [ch, glyph] : pairs) PutU16(sub, ch);  // end codes
  PutU16(sub, 0xFFFF);
  PutU16(sub, 0);  // reserved
  for (const auto& [ch, glyph] : pairs) PutU16(sub, ch);  // start codes
  PutU16(sub, 0xFFFF);
  for (const auto& [ch, glyph] : pairs) PutU16(sub, std::uint16_t(glyph - ch));  // deltas, modulo 65536
  PutU16(sub, 1);
  for (std::size_t i = 0; i < segments; ++i) PutU16(sub, 0);  // range offsets
  std::vector<std::uint8_t> cmap;
  PutU16(cmap, 0);
  PutU16(cmap, 1);
  PutU16(cmap, 3);
  PutU16(cmap, 1);
  PutU32(cmap, 12);
  cmap.insert(cmap.end(), sub.begin(), sub.end());
  return cmap;
}

}  // namespace

std::vector<std::uint8_t> CompactFontProgram(std::span<const std::uint8_t> font, const std::set<std::uint16_t>& glyphs,
                                             const std::map<char16_t, std::uint16_t>& characters,
                                             std::vector<std::uint16_t>& order) {
  order.clear();
  try {
    const Bytes bytes(font);
    const auto source = ReadDirectory(bytes, 0);
    const Outlines outlines = ReadOutlines(source);
    const std::set<std::uint16_t> kept = Close(outlines, glyphs);
    std::map<std::uint16_t, std::uint16_t> renumbered;
    for (const std::uint16_t glyph : kept) {
      if (glyph + 1u >= outlines.Loca.size()) continue;
      renumbered.emplace(glyph, std::uint16_t(order.size()));
      order.push_back(glyph);
    }
    // Outlines in the new order, with the components of composite glyphs renumbered; always long offsets.
    std::vector<std::uint8_t> glyf, loca;
    for (const std::uint16_t old : order) {
      PutU32(loca, std::uint32_t(glyf.size()));
      const auto glyph = outlines.Glyph(old);
      const std::size_t at = glyf.size();
      glyf.insert(glyf.end(), glyph.begin(), glyph.end());
      ForEachComponent(glyph, [&](std::size_t offset, std::uint16_t component) {
        const auto found = renumbered.find(component);
        const std::uint16_t renamed = found != renumbered.end() ? found->second : 0;
        glyf[at + offset + 2] = std::uint8_t(renamed >> 8);
        glyf[at + offset + 3] = std::uint8_t(renamed);
      });
      if (glyf.size() % 4 != 0) glyf.resize((glyf.size() + 3) & ~std::size_t(3), 0);
    }
    PutU32(loca, std::uint32_t(glyf.size()));
    // Every glyph's advance and left side bearing, in the new order.
    const auto hhea = source.find(Tag("hhea")), hmtx = source.find(Tag("hmtx"));
    if (hhea == source.end() || hmtx == source.end()) return {};
    const std::size_t metrics = Bytes(hhea->second).U16(34);
    if (metrics == 0) return {};
    const Bytes widths(hmtx->second);
    std::vector<std::uint8_t> newHmtx;
    for (const std::uint16_t old : order) {
      const std::size_t metricAt = std::min<std::size_t>(old, metrics - 1);
      PutU16(newHmtx, widths.U16(metricAt * 4));
      PutU16(newHmtx, old < metrics ? widths.U16(std::size_t(old) * 4 + 2)
                                    : widths.U16(metrics * 4 + (std::size_t(old) - metrics) * 2));
    }
    std::map<char16_t, std::uint16_t> mapped;
    for (const auto& [ch, glyph] : characters)
      if (const auto found = renumbered.find(glyph); found != renumbered.end() && found->second != 0)
        mapped.emplace(ch, found->second);
    std::map<std::uint32_t, std::vector<std::uint8_t>> tables;
    for (const std::uint32_t tag : kRequiredTables) {
      if (tag == Tag("glyf")) {
        tables.emplace(tag, std::move(glyf));
      } else if (tag == Tag("loca")) {
        tables.emplace(tag, std::move(loca));
      } else if (tag == Tag("hmtx")) {
        tables.emplace(tag, std::move(newHmtx));
      } else if (tag == Tag("cmap")) {
        tables.emplace(tag, CharacterMap(mapped));
      } else if (const auto it = source.find(tag); it != source.end()) {
        tables.emplace(tag, std::vector<std::uint8_t>(it->second.begin(), it->second.end()));
      }
    }
    auto& head = tables[Tag("head")];
    auto& newHhea = tables[Tag("hhea")];
    auto& maxp = tables[Tag("maxp")];
    if (head.size() < 54 || newHhea.size() < 36 || maxp.size() < 6) return {};
    head[50] = 0;
    head[51] = 1;  // long loca offsets
    const auto count = std::uint16_t(order.size());
    for (auto* table : {&newHhea, &maxp}) {
      const std::size_t at = table == &maxp ? 4 : 34;
      (*table)[at] = std::uint8_t(count >> 8);
      (*table)[at + 1] = std::uint8_t(count);
    }
    return AssembleFont(tables);
  } catch (const BadFont&) {
    order.clear();
    return {};
  }
}

}  // namespace kw::writer
