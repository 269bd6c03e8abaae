#include "Wmf.h"

#include <algorithm>
#include <cmath>

#include "EmfReader.h"
#include "EmfRecords.h"

namespace kw {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kMaxSlots = 4096;

// Little-endian writer of EMF records.
class EmfWriter {
 public:
  void Begin(std::uint32_t type) {
    FStart = FBytes.size();
    U32(type);
    U32(0);
  }
  void End() {
    while (FBytes.size() % 4) FBytes.push_back(0);
    const auto size = std::uint32_t(FBytes.size() - FStart);
    for (int i = 0; i < 4; ++i) FBytes[FStart + 4 + i] = std::uint8_t(size >> (8 * i));
    ++FRecords;
  }
  void Record(std::uint32_t type, std::initializer_list<std::int32_t> values) {
    Begin(type);
    for (auto v : values) U32(std::uint32_t(v));
    End();
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) FBytes.push_back(std::uint8_t(v >> (8 * i)));
  }
  void U16(std::uint16_t v) { FBytes.insert(FBytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
  void Bytes(std::span<const std::uint8_t> b) { FBytes.insert(FBytes.end(), b.begin(), b.end()); }
  std::vector<std::uint8_t>& Data() { return FBytes; }
  std::uint32_t Records() const { return FRecords; }

 private:
  std::vector<std::uint8_t> FBytes;
  std::size_t FStart = 0;
  std::uint32_t FRecords = 0;
};

// Turns WMF records into EMF records. WMF objects go into the lowest free slot; slot n becomes EMF index n+1.
class Converter {
 public:
  explicit Converter(EmfWriter& out) : FOut(out) {}
  void Record(std::uint16_t function, const EmfRecordView& p);

 private:
  std::int32_t S(const EmfRecordView& p, std::size_t word) const { return p.I16(2 * word); }
  std::uint32_t NewSlot() {
    const auto it = std::find(FSlots.begin(), FSlots.end(), false);
    const std::size_t slot = std::size_t(it - FSlots.begin());
    if (slot == FSlots.size()) {
      if (FSlots.size() >= kMaxSlots) return 0;
      FSlots.push_back(true);
    } else {
      *it = true;
    }
    return std::uint32_t(slot + 1);
  }
  void Points(std::uint32_t type, const EmfRecordView& p, std::size_t at, std::size_t count);
  void Text(const EmfRecordView& p, bool extended);
  void Dib(const EmfRecordView& p, std::uint16_t function);
  void BrushBlit(const EmfRecordView& p, std::uint16_t function);

  EmfWriter& FOut;
  std::vector<bool> FSlots;
};

void Converter::Points(std::uint32_t type, const EmfRecordView& p, std::size_t at, std::size_t count) {
  FOut.Begin(type);
  for (int i = 0; i < 4; ++i) FOut.U32(0);
  FOut.U32(std::uint32_t(count));
  for (std::size_t i = 0; i < count; ++i) {
    FOut.U16(p.U16(at + 4 * i));
    FOut.U16(p.U16(at + 4 * i + 2));
  }
  FOut.End();
}

void Converter::Text(const EmfRecordView& p, bool extended) {
  std::int32_t x, y;
  std::size_t count, at;
  std::uint32_t options = 0;
  TRect rect{};
  if (extended) {
    y = S(p, 0), x = S(p, 1), count = p.U16(4), options = p.U16(6);
    at = 8;
    if (options & (emr::ETO_OPAQUE | emr::ETO_CLIPPED)) {
      rect = {S(p, 4), S(p, 5), S(p, 6), S(p, 7)};
      at = 16;
    }
  } else {
    count = p.U16(0);
    at = 2;
    const std::size_t after = at + (count + 1) / 2 * 2;
    y = S(p, after / 2), x = S(p, after / 2 + 1);
  }
  const auto chars = p.Bytes(at, count);
  if (!chars) return;
  const std::size_t dxAt = at + (count + 1) / 2 * 2;
  const bool hasDx = extended && p.Bytes(dxAt, count, 2).has_value();
  const std::uint32_t stringAt = 76, dxOffset = std::uint32_t(76 + (count + 3) / 4 * 4);
  FOut.Begin(emr::EXTTEXTOUTA);
  for (int i = 0; i < 4; ++i) FOut.U32(0);
  FOut.U32(1);
  FOut.U32(0);
  FOut.U32(0);
  FOut.U32(std::uint32_t(x));
  FOut.U32(std::uint32_t(y));
  FOut.U32(std::uint32_t(count));
  FOut.U32(stringAt);
  FOut.U32(options & (emr::ETO_OPAQUE | emr::ETO_CLIPPED));
  for (int v : {rect.Left, rect.Top, rect.Right, rect.Bottom}) FOut.U32(std::uint32_t(v));
  FOut.U32(hasDx ? dxOffset : 0);
  FOut.Bytes(*chars);
  while ((FOut.Data().size() % 4) != 0) FOut.Data().push_back(0);
  if (hasDx)
    for (std::size_t i = 0; i < count; ++i) FOut.U32(std::uint32_t(std::int32_t(p.I16(dxAt + 2 * i))));
  FOut.End();
}

// A blit without a bitmap combines the selected brush with the destination: a source-less EMR_BITBLT.
void Converter::BrushBlit(const EmfRecordView& p, std::uint16_t function) {
  // PATBLT: rop, height, width, y, x. The bitmap-less blits put source fields and a reserved word first.
  const std::size_t w = function == 0x061D ? 2 : (function >> 8) == 0x09 ? 5 : 7;
  const std::int32_t dstH = S(p, w), dstW = S(p, w + 1), dstY = S(p, w + 2), dstX = S(p, w + 3);
  FOut.Begin(emr::BITBLT);
  for (int i = 0; i < 4; ++i) FOut.U32(0);
  for (std::int32_t v : {dstX, dstY, dstW, dstH}) FOut.U32(std::uint32_t(v));
  FOut.U32(p.U32(0));
  FOut.U32(0);
  FOut.U32(0);
  for (std::uint32_t v : {0x3F800000u, 0u, 0u, 0x3F800000u, 0u, 0u}) FOut.U32(v);  // identity transform
  for (int i = 0; i < 6; ++i) FOut.U32(0);  // background, usage and no bitmap
  FOut.End();
}

void Converter::Dib(const EmfRecordView& p, std::uint16_t function) {
  // Parameters run backwards: the raster operation first, the destination last, then the DIB.
  std::uint32_t rop = p.U32(0);
  std::size_t w = 2;
  std::int32_t srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX;
  if (function == 0x0F43) {  // STRETCHDIB: rop, usage, srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX
    w = 3;
  }
  if (function == 0x0940) {  // DIBBITBLT: rop, srcY, srcX, height, width, dstY, dstX
    srcY = S(p, w), srcX = S(p, w + 1), dstH = S(p, w + 2), dstW = S(p, w + 3), dstY = S(p, w + 4), dstX = S(p, w + 5);
    srcH = dstH, srcW = dstW;
    w += 6;
  } else {
    srcH = S(p, w), srcW = S(p, w + 1), srcY = S(p, w + 2), srcX = S(p, w + 3);
    dstH = S(p, w + 4), dstW = S(p, w + 5), dstY = S(p, w + 6), dstX = S(p, w + 7);
    w += 8;
  }
  const std::size_t dibAt = 2 * w;
  if (!p.Has(dibAt, 40)) return;
  const std::uint32_t headerSize = p.U32(dibAt);
  const std::uint16_t bitCount = headerSize == 12 ? p.U16(dibAt + 10) : p.U16(dibAt + 14);
  std::uint32_t colors = headerSize == 12 ? 0 : p.U32(dibAt + 32);
  if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
  const std::uint32_t compression = headerSize >= 40 ? p.U32(dibAt + 16) : 0;
  std::size_t bmiSize = std::size_t(headerSize) + colors * (headerSize == 12 ? 3 : 4);
  if (compression == 3 && headerSize == 40) bmiSize += 12;  // bit-field masks
  if (headerSize < 12 || bmiSize > p.GetSize() - dibAt) return;
  const std::size_t bitsSize = p.GetSize() - dibAt - bmiSize;
  FOut.Begin(emr::STRETCHDIBITS);
  for (int i = 0; i < 4; ++i) FOut.U32(0);
  for (std::int32_t v : {dstX, dstY, srcX, srcY, srcW, srcH}) FOut.U32(std::uint32_t(v));
  FOut.U32(80);
  FOut.U32(std::uint32_t(bmiSize));
  FOut.U32(std::uint32_t(80 + bmiSize));
  FOut.U32(std::uint32_t(bitsSize));
  FOut.U32(0);
  FOut.U32(rop);
  FOut.U32(std::uint32_t(dstW));
  FOut.U32(std::uint32_t(dstH));
  FOut.Bytes(*p.Bytes(dibAt, p.GetSize() - dibAt));
  FOut.End();
}

void Converter::Record(std::uint16_t function, const EmfRecordView& p) {
  switch (function) {
    case 0x0201: FOut.Record(emr::SETBKCOLOR, {std::int32_t(p.U32(0))}); break;
    case 0x0102: FOut.Record(emr::SETBKMODE, {p.U16(0)}); break;
    case 0x0104: FOut.Record(emr::SETROP2, {p.U16(0)}); break;
    case 0x0106: FOut.Record(emr::SETPOLYFILLMODE, {p.U16(0)}); break;
    case 0x0107: FOut.Record(emr::SETSTRETCHBLTMODE, {p.U16(0)}); break;
    case 0x0209: FOut.Record(emr::SETTEXTCOLOR, {std::int32_t(p.U32(0))}); break;
    case 0x012E: FOut.Record(emr::SETTEXTALIGN, {p.U16(0)}); break;
    case 0x020B: FOut.Record(emr::SETWINDOWORGEX, {S(p, 1), S(p, 0)}); break;
    case 0x020C: FOut.Record(emr::SETWINDOWEXTEX, {S(p, 1), S(p, 0)}); break;
    case 0x0220: FOut.Record(emr::OFFSETCLIPRGN, {S(p, 1), S(p, 0)}); break;
    case 0x0213: FOut.Record(emr::LINETO, {S(p, 1), S(p, 0)}); break;
    case 0x0214: FOut.Record(emr::MOVETOEX, {S(p, 1), S(p, 0)}); break;
    case 0x0415: FOut.Record(emr::EXCLUDECLIPRECT, {S(p, 3), S(p, 2), S(p, 1), S(p, 0)}); break;
    case 0x0416: FOut.Record(emr::INTERSECTCLIPRECT, {S(p, 3), S(p, 2), S(p, 1), S(p, 0)}); break;
    case 0x0418: FOut.Record(emr::ELLIPSE, {S(p, 3), S(p, 2), S(p, 1), S(p, 0)}); break;
    case 0x041B: FOut.Record(emr::RECTANGLE, {S(p, 3), S(p, 2), S(p, 1), S(p, 0)}); break;
    case 0x061C: FOut.Record(emr::ROUNDRECT, {S(p, 5), S(p, 4), S(p, 3), S(p, 2), S(p, 1), S(p, 0)}); break;
    case 0x0817: case 0x081A: case 0x0830:
      FOut.Record(function == 0x0817 ? emr::ARC : function == 0x081A ? emr::PIE : emr::CHORD,
                  {S(p, 7), S(p, 6), S(p, 5), S(p, 4), S(p, 3), S(p, 2), S(p, 1), S(p, 0)});
      break;
    case 0x001E: FOut.Record(emr::SAVEDC, {}); break;
    case 0x0127: FOut.Record(emr::RESTOREDC, {S(p, 0)}); break;
    case 0x0324: case 0x0325: {
      const std::size_t n = p.U16(0);
      if (p.Bytes(2, n, 4)) Points(function == 0x0324 ? emr::POLYGON16 : emr::POLYLINE16, p, 2, n);
      break;
    }
    case 0x0538: {  // POLYPOLYGON: count, the counts, then every point
      const std::size_t polys = p.U16(0);
      if (!p.Bytes(2, polys, 2)) break;
      std::size_t total = 0;
      for (std::size_t i = 0; i < polys; ++i) total += p.U16(2 + 2 * i);
      const std::size_t at = 2 + 2 * polys;
      if (!p.Bytes(at, total, 4)) break;
      FOut.Begin(emr::POLYPOLYGON16);
      for (int i = 0; i < 4; ++i) FOut.U32(0);
      FOut.U32(std::uint32_t(polys));
      FOut.U32(std::uint32_t(total));
      for (std::size_t i = 0; i < polys; ++i) FOut.U32(p.U16(2 + 2 * i));
      FOut.Bytes(*p.Bytes(at, total, 4));
      FOut.End();
      break;
    }
    case 0x0521: Text(p, false); break;
    case 0x0A32: Text(p, true); break;
    case 0x061D: BrushBlit(p, function); break;
    case 0x0922: case 0x0940: case 0x0B23: case 0x0B41:
      // The high byte of the function is the parameter word count of the form without a bitmap.
      if (p.GetSize() == 2u * (function >> 8)) BrushBlit(p, function);
      else if (function & 0x40) Dib(p, function);
      break;
    case 0x0F43: Dib(p, function); break;
    case 0x012D: {
      const std::uint16_t slot = p.U16(0);
      if (slot < FSlots.size() && FSlots[slot]) FOut.Record(emr::SELECTOBJECT, {slot + 1});
      break;
    }
    case 0x01F0: {
      const std::uint16_t slot = p.U16(0);
      if (slot < FSlots.size() && FSlots[slot]) {
        FSlots[slot] = false;
        FOut.Record(emr::DELETEOBJECT, {slot + 1});
      }
      break;
    }
    case 0x02FA: {  // pen: style, width (x, y), colour
      const std::uint32_t index = NewSlot();
      if (index) FOut.Record(emr::CREATEPEN, {std::int32_t(index), p.U16(0), S(p, 1), 0, std::int32_t(p.U32(6))});
      break;
    }
    case 0x02FC: {  // brush: style, colour, hatch
      const std::uint32_t index = NewSlot();
      if (index) FOut.Record(emr::CREATEBRUSHINDIRECT, {std::int32_t(index), p.U16(0), std::int32_t(p.U32(2)), p.U16(6)});
      break;
    }
    case 0x02FB: {  // font: 16-bit LOGFONT with an 8-bit face name
      const std::uint32_t index = NewSlot();
      if (!index) break;
      FOut.Begin(emr::EXTCREATEFONTINDIRECTW);
      FOut.U32(index);
      for (int i = 0; i < 5; ++i) FOut.U32(std::uint32_t(S(p, std::size_t(i))));
      for (std::size_t i = 10; i < 18; ++i) FOut.Data().push_back(p.U8(i));
      bool ended = false;
      for (std::size_t i = 0; i < 32; ++i) {
        const std::uint8_t c = ended ? 0 : p.U8(18 + i);
        ended = ended || c == 0 || !p.Has(18 + i, 1);
        FOut.U16(ended ? 0 : c);
      }
      FOut.End();
      break;
    }
    case 0x0142: {  // DIB pattern brush: style, usage, DIB
      const std::uint32_t index = NewSlot();
      if (!index || !p.Has(4, 40)) break;
      const auto dib = *p.Bytes(4, p.GetSize() - 4);
      const EmfRecordView h(dib);
      const std::uint16_t bits = h.U16(14);
      std::uint32_t colors = h.U32(32);
      if (colors == 0 && bits <= 8) colors = 1u << bits;
      const std::size_t bmi = std::size_t(h.U32(0)) + colors * 4;
      if (h.U32(0) < 40 || bmi > dib.size()) break;
      FOut.Begin(emr::CREATEDIBPATTERNBRUSHPT);
      FOut.U32(index);
      FOut.U32(p.U16(2));
      FOut.U32(32);
      FOut.U32(std::uint32_t(bmi));
      FOut.U32(std::uint32_t(32 + bmi));
      FOut.U32(std::uint32_t(dib.size() - bmi));
      FOut.Bytes(dib);
      FOut.End();
      break;
    }
    case 0x00F7: case 0x01F9: case 0x06FF: NewSlot(); break;  // palettes, bitmap brushes, regions: kept as slots
    default: break;
  }
}

}  // namespace

std::vector<std::uint8_t> ConvertWmfToEmf(std::span<const std::uint8_t> wmf) {
  EmfRecordView view(wmf);
  std::size_t at = 0;
  TRect box{0, 0, 0, 0};
  int inch = 0;
  if (view.U32(0) == kPlaceableKey) {
    box = {view.I16(6), view.I16(8), view.I16(10), view.I16(12)};
    inch = view.U16(14);
    at = 22;
  }
  // The plain header: type 1 or 2, header size 9 words.
  if (!view.Has(at, 18) || (view.U16(at) != 1 && view.U16(at) != 2) || view.U16(at + 2) != 9)
    throw EInvalidMetafile();
  std::size_t pos = at + 18;
  EmfWriter out;
  out.Data().resize(108);
  // The picture's logical box maps to its size in pixels at 96 dpi; without a placeable header the window
  // the file sets is taken one logical unit to one pixel.
  if (inch == 0) {
    for (std::size_t scan = pos; scan + 10 <= wmf.size();) {
      const std::uint32_t words = view.U32(scan);
      if (words < 3 || words > (wmf.size() - scan) / 2) break;
      if (view.U16(scan + 4) == 0x020C) box.Right = box.Left + view.I16(scan + 8), box.Bottom = box.Top + view.I16(scan + 6);
      if (view.U16(scan + 4) == 0x020B) {
        const int w = box.Right - box.Left, h = box.Bottom - box.Top;
        box = {view.I16(scan + 8), view.I16(scan + 6), view.I16(scan + 8) + w, view.I16(scan + 6) + h};
      }
      scan += std::size_t(words) * 2;
    }
    inch = 96;
  }
  const double w = std::abs(box.Right - box.Left) * 96.0 / inch, h = std::abs(box.Bottom - box.Top) * 96.0 / inch;
  const int pw = std::max(1, int(std::lround(std::min(w, 1e6)))), ph = std::max(1, int(std::lround(std::min(h, 1e6))));
  out.Record(emr::SETMAPMODE, {std::int32_t(emr::MM_ANISOTROPIC)});
  out.Record(emr::SETWINDOWORGEX, {box.Left, box.Top});
  out.Record(emr::SETWINDOWEXTEX, {box.Right - box.Left != 0 ? box.Right - box.Left : 1,
                                   box.Bottom - box.Top != 0 ? box.Bottom - box.Top : 1});
  out.Record(emr::SETVIEWPORTEXTEX, {pw, ph});
  Converter converter(out);
  while (pos + 6 <= wmf.size()) {
    const std::uint32_t words = view.U32(pos);
    if (words < 3 || words > (wmf.size() - pos) / 2) break;
    const std::uint16_t function = view.U16(pos + 4);
    if (function == 0) break;
    converter.Record(function, EmfRecordView(wmf.subspan(pos + 6, std::size_t(words) * 2 - 6)));
    pos += std::size_t(words) * 2;
  }
  out.Record(emr::EOF_, {0, 16, 20});
  auto& bytes = out.Data();
  EmfWriter header;
  const std::int32_t fw = std::int32_t(std::lround(pw * 2540.0 / 96)), fh = std::int32_t(std::lround(ph * 2540.0 / 96));
  for (std::int32_t v : {1, 108, 0, 0, pw - 1, ph - 1, 0, 0, fw, fh})
    header.U32(std::uint32_t(v));
  header.U32(emr::kHeaderSignature);
  header.U32(0x10000);
  header.U32(std::uint32_t(bytes.size()));
  header.U32(out.Records() + 1);
  header.U16(std::uint16_t(kMaxSlots + 1));
  header.U16(0);
  for (std::uint32_t v : {0u, 0u, 0u, 1920u, 1440u, 508u, 381u, 0u, 0u, 0u, 508000u, 381000u}) header.U32(v);
  std::copy(header.Data().begin(), header.Data().end(), bytes.begin());
  return std::move(bytes);
}

}  // namespace kw
