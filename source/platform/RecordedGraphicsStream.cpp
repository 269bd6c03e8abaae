// The serialised form of recorded graphics. All numbers are little-endian; reals are IEEE doubles.
//
//   header: "KWRG", u16 version, u16 flags (0), u64 length of the body that follows
//   body:   bounds (4 reals)
//           u32 n, n matrices (6 reals)
//           u32 n, n paths: u8 fill mode, u32 points, points (2 reals each), one type byte per point
//           u32 n, n pens: u32 colour, real width, u8 join, real miter limit, u8 start cap, u8 end cap,
//                          real dash offset, u32 dashes, dashes (reals)
//           n u8 pen blend modes                                                          (version 5 on)
//           u32 n, n brushes: u8 kind, then u32 colour (solid); u8 style, u32 fore, u32 back (hatch);
//                             6 reals transform, bitmap (pattern)
//           n u8 brush blend modes                                                        (version 5 on)
//           u32 n, n bitmaps: u32 width, u32 height, width * height premultiplied 0xAARRGGBB words
//           u32 n, n image draws: u32 bitmap, 6 reals corners, 4 reals source rectangle, real alpha
//           u32 n, n glyph draws: u32 path (the outline), 6 reals placement            (version 2 on)
//           u32 n, n font names: u32 units, UTF-16 units                                 (version 3 on)
//           n u16 font traits: pitch-and-family byte, 0x100 bold, 0x200 italic          (version 4 on)
//           u32 n, n text units (UTF-16); u32 n, n text glyphs: u32 glyph draw, u32 first unit,
//                              u32 units, u32 font, real em, real advance              (version 3 on),
//                              real width                                              (version 5 on)
//           u32 n, n commands: u8 op, then per op: u32 matrix | u32 token | u8 combine mode, u32 path |
//                              nothing | u8 mode | u32 colour | u32 brush or pen, u32 path | u32 image draw |
//                              u32 brush, u32 glyph draw
//
// Version 1 has no glyph draws and no glyph op; it is still read.
// Bitmaps are stored raw so a bitmap's size is checked against the bytes at hand before it is allocated.

#include "RecordedGraphics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "JpegCodec.h"
#include "Streams.h"

namespace kw {
namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'W', 'R', 'G'};
constexpr std::uint16_t kVersion = 5;
constexpr std::size_t kHeaderSize = 16;

// Appends size bytes of a little-endian value in one step.
void PutBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}
void PutU8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
template <typename T>
void PutLittle(std::vector<std::uint8_t>& out, T v) {
  if constexpr (std::endian::native == std::endian::little) {
    PutBytes(out, &v, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof v; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  }
}
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) { PutLittle(out, v); }
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) { PutLittle(out, v); }
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) { PutLittle(out, v); }
void PutReal(std::vector<std::uint8_t>& out, double v) { PutU64(out, std::bit_cast<std::uint64_t>(v)); }
void PutMatrix(std::vector<std::uint8_t>& out, const Matrix& m) {
  for (double v : {m.M11(), m.M12(), m.M21(), m.M22(), m.Dx(), m.Dy()}) PutReal(out, v);
}
void PutRect(std::vector<std::uint8_t>& out, const TRectF& r) {
  for (double v : {r.Left, r.Top, r.Right, r.Bottom}) PutReal(out, v);
}
void PutCount(std::vector<std::uint8_t>& out, std::size_t n) { PutU32(out, std::uint32_t(n)); }

void PutBitmap(std::vector<std::uint8_t>& out, const Bitmap& image) {
  // Pixels are written premultiplied, four bytes each, whatever the format held.
  const Bitmap converted = image.GetFormat() == PixelFormat::PArgb32 ? Bitmap() : image.ConvertTo(PixelFormat::PArgb32);
  const Bitmap& b = converted.IsEmpty() ? image : converted;
  PutU32(out, std::uint32_t(b.GetWidth()));
  PutU32(out, std::uint32_t(b.GetHeight()));
  for (int y = 0; y < b.GetHeight(); ++y) {
    const auto row = b.ScanLine(y);
    if constexpr (std::endian::native == std::endian::little) {
      PutBytes(out, row.data(), std::size_t(b.GetWidth()) * 4);
      continue;
    }
    for (int x = 0; x < b.GetWidth(); ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, row.data() + std::size_t(x) * 4, 4);
      PutU32(out, pixel);
    }
  }
}

void PutPath(std::vector<std::uint8_t>& out, FillMode mode, std::span<const TPointF> points,
             std::span<const std::uint8_t> types) {
  PutU8(out, std::uint8_t(mode));
  PutCount(out, points.size());
  static_assert(sizeof(TPointF) == 2 * sizeof(double));
  if constexpr (std::endian::native == std::endian::little) {
    PutBytes(out, points.data(), points.size() * sizeof(TPointF));
  } else {
    for (const TPointF& p : points) {
      PutReal(out, p.X);
      PutReal(out, p.Y);
    }
  }
  PutBytes(out, types.data(), types.size());
}

void PutPen(std::vector<std::uint8_t>& out, const Pen& pen) {
  PutU32(out, pen.GetColor());
  PutReal(out, pen.GetWidth());
  PutU8(out, std::uint8_t(pen.GetLineJoin()));
  PutReal(out, pen.GetMiterLimit());
  PutU8(out, std::uint8_t(pen.GetStartCap()));
  PutU8(out, std::uint8_t(pen.GetEndCap()));
  PutReal(out, pen.GetDashOffset());
  PutCount(out, pen.GetDashPattern().size());
  for (double d : pen.GetDashPattern()) PutReal(out, d);
}

void PutBrush(std::vector<std::uint8_t>& out, const Brush& brush) {
  PutU8(out, std::uint8_t(brush.GetKind()));
  switch (brush.GetKind()) {
    case BrushKind::Solid: PutU32(out, brush.GetColor()); break;
    case BrushKind::Hatch:
      PutU8(out, std::uint8_t(brush.GetHatchStyle()));
      PutU32(out, brush.GetColor());
      PutU32(out, brush.GetBackColor());
      break;
    case BrushKind::Pattern:
      PutMatrix(out, brush.GetTransform());
      PutBitmap(out, *brush.GetPattern());
      break;
  }
}

// Bounds-checked reading of one body; offsets in errors count from the start of the recording.
class BodyReader {
 public:
  BodyReader(std::span<const std::uint8_t> data, std::uint64_t base) noexcept : FData(data), FBase(base) {}

  std::size_t GetRemaining() const noexcept { return FData.size() - FPos; }
  [[noreturn]] void Fail(const char* message) const { throw ERecordedGraphicsError(message, FBase + FPos); }

  std::uint8_t U8() {
    Need(1);
    return FData[FPos++];
  }
  std::uint16_t U16() {
    Need(2);
    const std::uint16_t v = std::uint16_t(FData[FPos] | FData[FPos + 1] << 8);
    FPos += 2;
    return v;
  }
  std::uint32_t U32() {
    Need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(FData[FPos + i]) << (8 * i);
    FPos += 4;
    return v;
  }
  std::uint64_t U64() {
    Need(8);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(FData[FPos + i]) << (8 * i);
    FPos += 8;
    return v;
  }
  // Non-finite numbers would put the drawing back end into an error state; no writer produces them.
  double Real() {
    const double v = std::bit_cast<double>(U64());
    if (!std::isfinite(v)) {
      FPos -= 8;
      Fail(kMsgInvalidRecordedGraphics);
    }
    return v;
  }
  template <typename E>
  E Enum(unsigned count) {
    const std::uint8_t v = U8();
    if (v >= count) {
      --FPos;
      Fail(kMsgInvalidRecordedGraphics);
    }
    return E(v);
  }
  // A count of items of at least minSize bytes each, checked against what is left.
  std::size_t Count(std::size_t minSize) {
    const std::uint32_t n = U32();
    if (n > GetRemaining() / minSize) {
      FPos -= 4;
      Fail(kMsgRecordedGraphicsTruncated);
    }
    return n;
  }
  std::uint32_t Index(std::size_t size) {
    const std::uint32_t v = U32();
    if (v >= size) {
      FPos -= 4;
      Fail(kMsgInvalidRecordedGraphics);
    }
    return v;
  }
  Matrix ReadMatrix() {
    const double m11 = Real(), m12 = Real(), m21 = Real(), m22 = Real(), dx = Real(), dy = Real();
    return Matrix(m11, m12, m21, m22, dx, dy);
  }
  TRectF ReadRect() {
    const double l = Real(), t = Real(), r = Real(), b = Real();
    return {l, t, r, b};
  }
  TPointF ReadPoint() {
    const double x = Real(), y = Real();
    return {x, y};
  }

 private:
  void Need(std::size_t count) const {
    if (count > GetRemaining()) Fail(kMsgRecordedGraphicsTruncated);
  }

  std::span<const std::uint8_t> FData;
  std::uint64_t FBase;
  std::size_t FPos = 0;
};

Bitmap ReadBitmap(BodyReader& r) {
  const std::uint32_t w = r.U32(), h = r.U32();
  if (w == 0 || h == 0 || std::uint64_t(w) * h > Bitmap::kMaxPixels) r.Fail(kMsgInvalidRecordedGraphics);
  if (std::uint64_t(w) * h > r.GetRemaining() / 4) r.Fail(kMsgRecordedGraphicsTruncated);
  Bitmap b(int(w), int(h), PixelFormat::PArgb32);
  for (int y = 0; y < int(h); ++y) {
    std::uint8_t* row = b.ScanLine(y).data();
    for (int x = 0; x < int(w); ++x) {
      std::uint32_t pixel = r.U32();
      // A colour above its alpha is not premultiplied; clamping keeps every later blend in range.
      const std::uint32_t a = pixel >> 24;
      for (int shift = 0; shift < 24; shift += 8)
        if ((pixel >> shift & 0xFF) > a) pixel = (pixel & ~(0xFFu << shift)) | a << shift;
      std::memcpy(row + std::size_t(x) * 4, &pixel, 4);
    }
  }
  return b;
}

Path ReadPath(BodyReader& r) {
  const FillMode fillMode = r.Enum<FillMode>(2);
  const std::size_t n = r.Count(17);
  std::vector<TPointF> points(n);
  for (TPointF& p : points) p = r.ReadPoint();
  std::vector<std::uint8_t> types(n);
  for (std::uint8_t& t : types) t = r.U8();
  return Path(std::move(points), std::move(types), fillMode);
}

Pen ReadPen(BodyReader& r) {
  const Argb color = r.U32();
  Pen pen(color, r.Real());
  pen.SetLineJoin(r.Enum<LineJoin>(3));
  pen.SetMiterLimit(r.Real());
  const LineCap start = r.Enum<LineCap>(3);
  pen.SetLineCap(start, r.Enum<LineCap>(3));
  pen.SetDashOffset(r.Real());
  std::vector<double> dashes(r.Count(8));
  for (double& d : dashes) d = r.Real();
  pen.SetDashPattern(dashes);
  return pen;
}

Brush ReadBrush(BodyReader& r) {
  switch (r.Enum<BrushKind>(3)) {
    case BrushKind::Solid: return Brush(r.U32());
    case BrushKind::Hatch: {
      const HatchStyle style = r.Enum<HatchStyle>(6);
      const Argb fore = r.U32();
      return Brush::Hatch(style, fore, r.U32());
    }
    case BrushKind::Pattern: {
      const Matrix transform = r.ReadMatrix();
      return Brush::Pattern(ReadBitmap(r), transform);
    }
  }
  return Brush();
}

}  // namespace

std::size_t RecordedGraphics::WrittenSize() const noexcept {
  std::size_t size = 32 + 8 * 4 + FMatrices.size() * 48 + FPaths.size() * 5 + FPoints.size() * 17 +
                     FImageDraws.size() * 92 + FGlyphDraws.size() * 52 + FCommands.size() * 9 +
                     FTextGlyphs.size() * 40 + FTextUnits.size() * 2 + 12;
  for (const std::u16string& name : FFontNames) size += 6 + name.size() * 2;
  for (const Pen& p : FPens) size += 36 + p.GetDashPattern().size() * 8;
  for (const Brush& b : FBrushes) {
    size += 11;
    if (b.GetKind() == BrushKind::Pattern && b.GetPattern() != nullptr)
      size += 56 + std::size_t(b.GetPattern()->GetWidth()) * std::size_t(b.GetPattern()->GetHeight()) * 4;
  }
  for (std::size_t i = 0; i < FImages.size(); ++i) {
    const auto& b = FImages[i];
    const std::size_t pixels = b != nullptr ? std::size_t(b->GetWidth()) * std::size_t(b->GetHeight())
                                            : std::size_t(FJpegs[i]->Info.Width) * std::size_t(FJpegs[i]->Info.Height);
    size += 8 + pixels * 4;
  }
  return size;
}

void RecordedGraphics::Write(std::vector<std::uint8_t>& out) const {
  out.reserve(out.size() + WrittenSize());
  PutRect(out, FBounds);
  PutCount(out, FMatrices.size());
  for (const Matrix& m : FMatrices) PutMatrix(out, m);
  PutCount(out, FPaths.size());
  for (const PathRun& run : FPaths)
    PutPath(out, run.Mode, std::span(FPoints).subspan(run.First, run.Count),
            std::span(FTypes).subspan(run.First, run.Count));
  PutCount(out, FPens.size());
  for (const Pen& p : FPens) PutPen(out, p);
  for (const Pen& p : FPens) PutU8(out, std::uint8_t(p.GetBlendMode()));
  PutCount(out, FBrushes.size());
  for (const Brush& b : FBrushes) PutBrush(out, b);
  for (const Brush& b : FBrushes) PutU8(out, std::uint8_t(b.GetBlendMode()));
  PutCount(out, FImages.size());
  // A JPEG kept as its data goes as its pixels (a 1 x 1 clear one for data that does not decode).
  for (std::size_t i = 0; i < FImages.size(); ++i) {
    if (FImages[i] != nullptr) {
      PutBitmap(out, *FImages[i]);
      continue;
    }
    Bitmap pixels = JpegPixels(*FJpegs[i]);
    if (pixels.IsEmpty()) pixels = Bitmap(1, 1, PixelFormat::PArgb32);
    PutBitmap(out, pixels);
  }
  PutCount(out, FImageDraws.size());
  for (const ImageDraw& d : FImageDraws) {
    PutU32(out, d.Image);
    for (const TPointF& p : d.Dest) {
      PutReal(out, p.X);
      PutReal(out, p.Y);
    }
    PutRect(out, d.Src);
    PutReal(out, d.Alpha);
  }
  PutCount(out, FGlyphDraws.size());
  for (const GlyphDraw& d : FGlyphDraws) {
    PutU32(out, d.Outline);
    PutMatrix(out, d.Place);
  }
  PutCount(out, FFontNames.size());
  for (const std::u16string& name : FFontNames) {
    PutCount(out, name.size());
    for (char16_t unit : name) PutU16(out, unit);
  }
  for (std::size_t i = 0; i < FFontNames.size(); ++i) PutU16(out, i < FFontTraits.size() ? FFontTraits[i] : 0);
  PutCount(out, FTextUnits.size());
  for (char16_t unit : FTextUnits) PutU16(out, unit);
  PutCount(out, FTextGlyphs.size());
  for (const TextGlyph& t : FTextGlyphs) {
    PutU32(out, t.Glyph);
    PutU32(out, t.TextFirst);
    PutU32(out, t.TextCount);
    PutU32(out, t.Font);
    PutReal(out, t.EmSize);
    PutReal(out, t.Advance);
    PutReal(out, t.Width);
  }
  PutCount(out, FCommands.size());
  for (const Command& c : FCommands) {
    PutU8(out, std::uint8_t(c.Kind));
    switch (c.Kind) {
      case Op::SetTransform:
      case Op::Save:
      case Op::Restore:
      case Op::Clear:
      case Op::DrawImage: PutU32(out, c.Arg); break;
      case Op::SetClip:
        PutU8(out, c.Mode);
        PutU32(out, c.Arg);
        break;
      case Op::ResetClip: break;
      case Op::SetSmoothing:
      case Op::SetInterpolation:
      case Op::SetPixelOffset: PutU8(out, c.Mode); break;
      case Op::FillPath:
      case Op::DrawPath:
      case Op::FillGlyph:
      case Op::FillGlyphText:
        PutU32(out, c.Resource);
        PutU32(out, c.Arg);
        break;
    }
  }
}

// The font names, the text units and the glyphs that show them, each checked against the pools.
template <typename Reader>
static void ReadTextGlyphsInto(Reader& r, std::uint16_t version, std::vector<std::u16string>& names,
                               std::vector<std::uint16_t>& traits, std::vector<char16_t>& units,
                               std::size_t glyphDraws, auto& glyphs) {
  names.resize(r.Count(4));
  for (std::u16string& name : names) {
    name.resize(r.Count(2));
    for (char16_t& unit : name) unit = char16_t(r.U16());
  }
  traits.assign(names.size(), 0);
  if (version >= 4)
    for (std::uint16_t& trait : traits) trait = std::uint16_t(r.U16());
  units.resize(r.Count(2));
  for (char16_t& unit : units) unit = char16_t(r.U16());
  glyphs.resize(r.Count(32));
  for (auto& t : glyphs) {
    t.Glyph = r.Index(glyphDraws);
    t.TextFirst = r.U32();
    t.TextCount = r.U32();
    if (t.TextFirst > units.size() || t.TextCount > units.size() - t.TextFirst) r.Fail(kMsgInvalidRecordedGraphics);
    t.Font = r.Index(names.size());
    t.EmSize = r.Real();
    if (!(t.EmSize > 0)) r.Fail(kMsgInvalidRecordedGraphics);
    t.Advance = r.Real();
    if (version >= 5) t.Width = std::max(0.0, r.Real());
  }
}

void RecordedGraphics::Read(std::span<const std::uint8_t> body, std::uint64_t base, std::uint16_t version) {
  BodyReader r(body, base);
  RecordedGraphics g(r.ReadRect());
  g.FMatrices.resize(r.Count(48));
  for (Matrix& m : g.FMatrices) m = r.ReadMatrix();
  const std::size_t paths = r.Count(5);
  g.FPaths.reserve(paths);
  for (std::size_t i = 0; i < paths; ++i) g.AddPath(ReadPath(r));
  const std::size_t pens = r.Count(35);
  g.FPens.reserve(pens);
  for (std::size_t i = 0; i < pens; ++i) {
    g.FPens.push_back(ReadPen(r));
    g.FHeldBytes += g.FPens.back().GetDashPattern().size() * sizeof(double);
  }
  if (version >= 5)
    for (Pen& pen : g.FPens) pen.SetBlendMode(r.Enum<BlendMode>(kBlendModeCount));
  const std::size_t brushes = r.Count(5);
  g.FBrushes.reserve(brushes);
  for (std::size_t i = 0; i < brushes; ++i) g.FBrushes.push_back(ReadBrush(r));
  if (version >= 5)
    for (Brush& brush : g.FBrushes) brush.SetBlendMode(r.Enum<BlendMode>(kBlendModeCount));
  const std::size_t images = r.Count(12);
  g.FImages.reserve(images);
  for (std::size_t i = 0; i < images; ++i) {
    g.FImages.push_back(std::make_shared<const Bitmap>(ReadBitmap(r)));
    g.FHeldBytes += std::size_t(g.FImages.back()->GetStride()) * std::size_t(g.FImages.back()->GetHeight());
  }
  g.FImageDraws.resize(r.Count(92));
  for (ImageDraw& d : g.FImageDraws) {
    d.Image = r.Index(g.FImages.size());
    for (TPointF& p : d.Dest) p = r.ReadPoint();
    d.Src = r.ReadRect();
    d.Alpha = r.Real();
  }
  if (version >= 2) {
    g.FGlyphDraws.resize(r.Count(52));
    for (GlyphDraw& d : g.FGlyphDraws) {
      d.Outline = r.Index(g.FPaths.size());
      d.Place = r.ReadMatrix();
    }
  }
  if (version >= 3)
    ReadTextGlyphsInto(r, version, g.FFontNames, g.FFontTraits, g.FTextUnits, g.FGlyphDraws.size(), g.FTextGlyphs);
  g.FCommands.resize(r.Count(1));
  const Op lastOp = version >= 3 ? Op::FillGlyphText : version >= 2 ? Op::FillGlyph : Op::DrawImage;
  for (Command& c : g.FCommands) {
    c.Kind = r.Enum<Op>(unsigned(lastOp) + 1);
    switch (c.Kind) {
      case Op::SetTransform: c.Arg = r.Index(g.FMatrices.size()); break;
      case Op::Save:
      case Op::Restore:
      case Op::Clear: c.Arg = r.U32(); break;
      case Op::DrawImage: c.Arg = r.Index(g.FImageDraws.size()); break;
      case Op::SetClip:
        c.Mode = std::uint8_t(r.Enum<CombineMode>(2));
        c.Arg = r.Index(g.FPaths.size());
        break;
      case Op::ResetClip: break;
      case Op::SetSmoothing: c.Mode = std::uint8_t(r.Enum<SmoothingMode>(5)); break;
      case Op::SetInterpolation: c.Mode = std::uint8_t(r.Enum<InterpolationMode>(8)); break;
      case Op::SetPixelOffset: c.Mode = std::uint8_t(r.Enum<PixelOffsetMode>(5)); break;
      case Op::FillPath:
        c.Resource = r.Index(g.FBrushes.size());
        c.Arg = r.Index(g.FPaths.size());
        break;
      case Op::DrawPath:
        c.Resource = r.Index(g.FPens.size());
        c.Arg = r.Index(g.FPaths.size());
        break;
      case Op::FillGlyph:
        c.Resource = r.Index(g.FBrushes.size());
        c.Arg = r.Index(g.FGlyphDraws.size());
        break;
      case Op::FillGlyphText:
        c.Resource = r.Index(g.FBrushes.size());
        c.Arg = r.Index(g.FTextGlyphs.size());
        break;
    }
  }
  if (r.GetRemaining() != 0) r.Fail(kMsgInvalidRecordedGraphics);
  *this = std::move(g);
}

void RecordedGraphics::SaveToStream(Stream& stream) const {
  std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
  PutU16(out, kVersion);
  PutU16(out, 0);
  PutU64(out, 0);
  Write(out);
  const std::uint64_t length = out.size() - kHeaderSize;
  for (int i = 0; i < 8; ++i) out[8 + i] = std::uint8_t(length >> (8 * i));
  stream.WriteBytes(out);
}

namespace {

// The body length the header announces, and its version; raises for a header that is not ours.
std::uint64_t ReadHeader(std::span<const std::uint8_t> header, std::uint16_t& version) {
  if (header.size() < kHeaderSize) throw ERecordedGraphicsError(kMsgRecordedGraphicsTruncated, header.size());
  if (!std::equal(std::begin(kMagic), std::end(kMagic), header.begin()))
    throw ERecordedGraphicsError(kMsgInvalidRecordedGraphics, 0);
  version = std::uint16_t(header[4] | header[5] << 8);
  if (version < 1 || version > kVersion) throw ERecordedGraphicsError(kMsgRecordedGraphicsVersion, 4);
  std::uint64_t length = 0;
  for (int i = 0; i < 8; ++i) length |= std::uint64_t(header[8 + i]) << (8 * i);
  return length;
}

}  // namespace

std::size_t RecordedGraphics::LoadFromBytes(std::span<const std::uint8_t> data) {
  std::uint16_t version = 0;
  const std::uint64_t length = ReadHeader(data.first(std::min(data.size(), kHeaderSize)), version);
  if (length > data.size() - kHeaderSize) throw ERecordedGraphicsError(kMsgRecordedGraphicsTruncated, data.size());
  Read(data.subspan(kHeaderSize, std::size_t(length)), kHeaderSize, version);
  return kHeaderSize + std::size_t(length);
}

void RecordedGraphics::LoadFromStream(Stream& stream) {
  std::uint8_t header[kHeaderSize];
  const std::size_t got = stream.Read(header, kHeaderSize);
  std::uint16_t version = 0;
  const std::uint64_t length = ReadHeader({header, got}, version);
  const std::int64_t position = stream.GetPosition();
  const std::int64_t available = std::max<std::int64_t>(stream.GetSize() - position, 0);
  if (length > std::uint64_t(available)) throw ERecordedGraphicsError(kMsgRecordedGraphicsTruncated, got);
  std::vector<std::uint8_t> body(static_cast<std::size_t>(length));
  if (stream.Read(body.data(), body.size()) != body.size())
    throw ERecordedGraphicsError(kMsgRecordedGraphicsTruncated, got);
  Read(body, kHeaderSize, version);
}

}  // namespace kw
