/*
 * Turns drawing calls into enhanced metafile records appended to one byte buffer, FBytes, which
 * Close completes with a header and hands to the target metafile. Canvas calls write whole pixels
 * under the canvas transform, while device paths and text are written in sixteenths of a unit
 * under a world transform that scales them back. Each call first brings the transform, selected
 * objects and modes up to date, writing a record only where the tracked value differs, and then
 * adds its own record and widens the bounds. Clips are kept between SAVEDC and RESTOREDC, so
 * dropping one also resets the tracked state. After Close the drawing calls write nothing.
 */
#include "EmfRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EmfRecords.h"
#include "Fonts.h"
#include "JpegCodec.h"
#include "Metafile.h"

namespace kw {

namespace {

// A coordinate of 2.3 is stored as 37, which plays back as 2.3125. The scale 1/16 is exact in
// binary, so it adds no error of its own.
constexpr double kSub = 16;  // device drawing is written in sixteenths
// Marks a tracked state as not known. Colours are masked to 24 bits and the modes are small
// numbers, so no value being set equals it and the next SetState writes its record.
constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
// The reference device: 96 dpi exactly (1920 px = 508 mm, 1440 px = 381 mm).
constexpr int kRefPixelsX = 1920, kRefPixelsY = 1440, kRefMmX = 508, kRefMmY = 381;

// Appends the low byte first, whatever the byte order of the machine.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  const std::size_t at = out.size();
  out.resize(at + 2);
  out[at] = std::uint8_t(v);
  out[at + 1] = std::uint8_t(v >> 8);
}
void PutF(std::vector<std::uint8_t>& out, double v) {
  const float f = float(v);
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  Put32(out, bits);
}
// Overwrites four bytes already in the buffer; at + 4 must not exceed its size.
void Patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}

// Rounds to the nearest integer, with ties going to even in the default rounding mode: 2.5 gives 2
// and 3.5 gives 4. NaN and infinities give 0, and the clamp keeps the conversion inside the 32-bit
// range, where it is defined.
std::int32_t ToInt(double v) noexcept {
  if (!std::isfinite(v)) return 0;
  return std::int32_t(std::clamp(std::nearbyint(v), -2147483000.0, 2147483000.0));
}

std::uint32_t ColorRefOf(TColor color) noexcept { return ColorToRGB(color) & 0xFFFFFF; }
// A COLORREF holds red in its low byte: red 0x12, green 0x34 and blue 0x56 give 0x563412. Alpha
// has no place in it and is written separately by WriteOpacity.
std::uint32_t ColorRefOfArgb(Argb c) noexcept { return std::uint32_t(RedOf(c)) | GreenOf(c) << 8 | BlueOf(c) << 16; }

// Styles not listed give 0, GDI's horizontal hatch. A solid brush gets 0 as well, where the field
// is ignored.
std::uint32_t HatchOf(CanvasBrushStyle style) noexcept {
  switch (style) {
    case CanvasBrushStyle::Vertical: return 1;
    case CanvasBrushStyle::FDiagonal: return 2;
    case CanvasBrushStyle::BDiagonal: return 3;
    case CanvasBrushStyle::Cross: return 4;
    case CanvasBrushStyle::DiagCross: return 5;
    default: return 0;
  }
}

// Whether every pixel of the area is opaque; formats without alpha always are.
// Room for count more bytes and the records that follow, so that the bytes of a large picture are moved
// once, not again at the next small record.
void Reserve(std::vector<std::uint8_t>& bytes, std::size_t count) {
  if (bytes.capacity() - bytes.size() >= count) return;
  // The headroom is half the present size but at least 65536 bytes: a buffer of 1,000,000 bytes
  // asked for 3,000,000 more reserves 4,500,000.
  bytes.reserve(bytes.size() + count + std::max<std::size_t>(bytes.size() / 2, 1 << 16));
}

// Looks at the fourth byte of each pixel and stops at the first that is not 255. WriteDib uses the
// answer to choose between a plain and an alpha-blended picture record.
bool IsOpaque(const Bitmap& image, const TRect& area) {
  const PixelFormat format = image.GetFormat();
  if (format != PixelFormat::Argb32 && format != PixelFormat::PArgb32) return true;
  for (int y = area.Top; y < area.Bottom; ++y) {
    const auto line = image.ScanLine(y);
    for (int x = area.Left; x < area.Right; ++x)
      if (line[std::size_t(x) * 4 + 3] != 255) return false;
  }
  return true;
}

// The pixels of row y from left to right as blue, green and red bytes at out.
void RowBgr(const Bitmap& image, int y, int left, int right, std::uint8_t* out) {
  // The caller provides three bytes at out for each pixel from left up to, but not including,
  // right. Formats without a case of their own go through GetPixel, one pixel at a time.
  const auto line = image.ScanLine(y);
  switch (image.GetFormat()) {
    case PixelFormat::Rgb24:
      std::copy_n(line.data() + std::size_t(left) * 3, std::size_t(right - left) * 3, out);
      break;
    case PixelFormat::Argb32:
    case PixelFormat::PArgb32:  // opaque here: premultiplying changes nothing
      for (const std::uint8_t* p = line.data() + std::size_t(left) * 4; left < right; ++left, p += 4, out += 3)
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
      break;
    default:
      for (int x = left; x < right; ++x, out += 3) {
        const Argb c = image.GetPixel(x, y);
        out[0] = BlueOf(c), out[1] = GreenOf(c), out[2] = RedOf(c);
      }
  }
}

// The bits a pixel the area's opaque pixels need without loss: 1 when each is black or white, 8 when each is
// grey, else 24. row: room for one row of the area as RowBgr makes it.
int DibDepth(const Bitmap& image, const TRect& area, std::vector<std::uint8_t>& row) {
  // The depth only rises. Black and white pixels leave it at 1, a grey of 128 raises it to 8, and
  // a pixel such as 10, 10, 11 ends the scan with 24.
  int depth = 1;
  for (int y = area.Top; y < area.Bottom && depth < 24; ++y) {
    RowBgr(image, y, area.Left, area.Right, row.data());
    // The whole of row is scanned, so its size must be exactly three times the width of the area;
    // a longer one would bring stale bytes into the decision.
    for (std::size_t i = 0; i < row.size(); i += 3) {
      const std::uint8_t b = row[i];
      if (row[i + 1] != b || row[i + 2] != b) return 24;
      if (b != 0 && b != 255) depth = 8;
    }
  }
  return depth;
}

bool Fits16(std::span<const TPoint> points) noexcept {
  return std::all_of(points.begin(), points.end(), [](TPoint p) {
    return p.X >= -32768 && p.X <= 32767 && p.Y >= -32768 && p.Y <= 32767;
  });
}

}  // namespace

// Keeps a reference to target, which must outlive the recorder because the destructor may still
// write to it through Close.
EmfRecorder::EmfRecorder(Metafile& target) : FTarget(target) {
  FBytes.resize(108);  // the header is written on Close
  // The reserved header counts as the first record.
  FRecords = 1;
  Simple(emr::SETMAPMODE, {emr::MM_TEXT});
}

// Completes the metafile if nobody closed the recorder before; a second Close does nothing.
EmfRecorder::~EmfRecorder() { Close(); }

// Starts a record with a size of zero that End fills in. There is one FRecordStart, so records
// cannot nest: state changes and selections have to be written before Begin or after End.
void EmfRecorder::Begin(std::uint32_t type) {
  FRecordStart = FBytes.size();
  Put32(FBytes, type);
  Put32(FBytes, 0);
}

// Pads before measuring, so the stored size includes the padding: a record with 13 bytes written
// becomes 16. Padding the whole buffer aligns the record too, since the header's 108 bytes and
// each finished record are multiples of 4.
void EmfRecorder::End() {
  while (FBytes.size() % 4 != 0) FBytes.push_back(0);
  Patch32(FBytes, FRecordStart + 4, std::uint32_t(FBytes.size() - FRecordStart));
  ++FRecords;
}

void EmfRecorder::Simple(std::uint32_t type, std::initializer_list<std::uint32_t> values) {
  Begin(type);
  for (std::uint32_t v : values) Put32(FBytes, v);
  End();
}

// Writes the record only when the value changes. The tracked field has to match what playback
// would have at this point, which is why PopClip resets these fields.
void EmfRecorder::SetState(std::uint32_t& tracked, std::uint32_t type, std::uint32_t value) {
  if (tracked == value) return;
  tracked = value;
  Simple(type, {value});
}

// Finds or creates the object with exactly this record type and body, then selects it into the
// slot. Objects are not deleted during the recording, so a handle stays valid and equal pens,
// brushes or fonts share one creation record.
void EmfRecorder::SelectCreated(Slot slot, std::uint32_t type, const std::vector<std::uint8_t>& body) {
  // The key is the four type bytes followed by the body. The type is needed because two kinds of
  // object could have the same body bytes.
  std::string key(4, '\0');
  for (int i = 0; i < 4; ++i) key[std::size_t(i)] = char(type >> (8 * i));
  key.append(body.begin(), body.end());
  auto it = FObjects.find(key);
  if (it == FObjects.end()) {
    const std::uint32_t index = FNextHandle++;
    Begin(type);
    // The handle comes first in the record, ahead of the body. It is left out of the key, as
    // otherwise no two objects would ever match.
    Put32(FBytes, index);
    FBytes.insert(FBytes.end(), body.begin(), body.end());
    End();
    it = FObjects.emplace(std::move(key), index).first;
  }
  // After PopClip the slot holds 0, so an object found in the cache is still selected again.
  if (FSelected[slot] != it->second) {
    FSelected[slot] = it->second;
    Simple(emr::SELECTOBJECT, {it->second});
  }
}

void EmfRecorder::SelectStock(Slot slot, std::uint32_t stock) {
  // The flag marks the number as a predefined object, which needs no creation record and takes no
  // handle.
  const std::uint32_t index = emr::kStockObject | stock;
  if (FSelected[slot] == index) return;
  FSelected[slot] = index;
  Simple(emr::SELECTOBJECT, {index});
}

void EmfRecorder::SelectCanvasPen(const CanvasPen& pen) {
  // A clear pen draws nothing, so a stock object is selected and no pen is created.
  if (pen.Style == CanvasPenStyle::Clear) return SelectStock(kPen, 8);
  std::vector<std::uint8_t> body;
  Put32(body, std::uint32_t(pen.Style));
  // The width is stored as a point of which GDI uses only x, hence the zero written after it.
  // Negative widths become 0.
  Put32(body, std::uint32_t(std::max(pen.Width, 0)));
  Put32(body, 0);
  Put32(body, ColorRefOf(pen.Color));
  SelectCreated(kPen, emr::CREATEPEN, body);
}

void EmfRecorder::SelectCanvasBrush(const CanvasBrush& brush) {
  if (brush.Style == CanvasBrushStyle::Clear) return SelectStock(kBrush, 5);
  // The body is built apart from FBytes because it also serves as the cache key, and so that mode
  // records can be written while it is being put together.
  std::vector<std::uint8_t> body;
  const bool hatched = brush.Style != CanvasBrushStyle::Solid;
  Put32(body, hatched ? emr::BS_HATCHED : emr::BS_SOLID);
  Put32(body, ColorRefOf(brush.Color));
  Put32(body, HatchOf(brush.Style));
  if (hatched) SetState(FBkMode, emr::SETBKMODE, emr::TRANSPARENT);  // canvas hatches have no background
  SelectCreated(kBrush, emr::CREATEBRUSHINDIRECT, body);
}

void EmfRecorder::SelectBrush(const Brush& brush) {
  std::vector<std::uint8_t> body;
  switch (brush.GetKind()) {
    case BrushKind::Solid:
      Put32(body, emr::BS_SOLID);
      Put32(body, ColorRefOfArgb(brush.GetColor()));
      Put32(body, 0);
      return SelectCreated(kBrush, emr::CREATEBRUSHINDIRECT, body);
    case BrushKind::Hatch:
      Put32(body, emr::BS_HATCHED);
      Put32(body, ColorRefOfArgb(brush.GetColor()));
      Put32(body, std::uint32_t(brush.GetHatchStyle()));
      // A hatch with a fully transparent back colour leaves the gaps unpainted; otherwise the gaps
      // take the background colour, so the mode and that colour must be set before the fill is
      // written.
      if (AlphaOf(brush.GetBackColor()) == 0) {
        SetState(FBkMode, emr::SETBKMODE, emr::TRANSPARENT);
      } else {
        SetState(FBkMode, emr::SETBKMODE, emr::OPAQUE);
        SetState(FBkColor, emr::SETBKCOLOR, ColorRefOfArgb(brush.GetBackColor()));
      }
      return SelectCreated(kBrush, emr::CREATEBRUSHINDIRECT, body);
    case BrushKind::Pattern: {
      const Bitmap& pattern = *brush.GetPattern();
      // Rows are padded to four bytes: a pattern 5 pixels wide has 15 bytes of colour and a stride
      // of 16.
      const std::size_t stride = (std::size_t(pattern.GetWidth()) * 3 + 3) / 4 * 4;
      Put32(body, emr::kDibRgbColors);
      Put32(body, 32);  // the DIB header follows this body's six fields
      Put32(body, 40);
      // The bits follow the 40-byte DIB header that starts at 32, so they are at 72 from the start
      // of the record. These offsets count the type, size and handle that SelectCreated writes in
      // front of the body.
      Put32(body, 72);
      Put32(body, std::uint32_t(stride * std::size_t(pattern.GetHeight())));
      // DIB header and bottom-up rows.
      Put32(body, 40);
      Put32(body, std::uint32_t(pattern.GetWidth()));
      Put32(body, std::uint32_t(pattern.GetHeight()));
      Put16(body, 1);
      Put16(body, 24);
      for (int i = 0; i < 6; ++i) Put32(body, 0);
      // A positive height in the DIB header means bottom-up rows, so the last row goes first.
      for (int y = pattern.GetHeight() - 1; y >= 0; --y) {
        const std::size_t start = body.size();
        for (int x = 0; x < pattern.GetWidth(); ++x) {
          const Argb c = pattern.GetPixel(x, y);
          body.insert(body.end(), {BlueOf(c), GreenOf(c), RedOf(c)});
        }
        // Zero padding also keeps the key stable: equal patterns give equal bodies and share one
        // brush.
        body.resize(start + stride, 0);
      }
      return SelectCreated(kBrush, emr::CREATEDIBPATTERNBRUSHPT, body);
    }
  }
}

// Has to run before a drawing record is begun, as it may write a record itself. The six values are
// stored as floats, while the comparison uses the matrix at full precision.
void EmfRecorder::EnsureWorld(const Matrix& world) {
  if (FWorld == world) return;
  FWorld = world;
  Begin(emr::SETWORLDTRANSFORM);
  for (double v : {world.M11(), world.M12(), world.M21(), world.M22(), world.Dx(), world.Dy()}) PutF(FBytes, v);
  End();
}

void EmfRecorder::Extend(const TRectF& r) {
  // One NaN or infinite edge drops the whole rectangle; taken in, it could spoil the bounds for
  // the rest of the recording.
  if (!(std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom))) return;
  // The first rectangle replaces the bounds instead of joining them, or the initial value would be
  // included.
  if (!FHasBounds) {
    FBounds = r;
    FHasBounds = true;
    return;
  }
  FBounds = {std::min(FBounds.Left, r.Left), std::min(FBounds.Top, r.Top), std::max(FBounds.Right, r.Right),
             std::max(FBounds.Bottom, r.Bottom)};
}

// Takes the smallest rectangle around the points and widens it by grow on each side. Rectangular
// shapes pass just two opposite corners, in either order.
void EmfRecorder::Extend(std::span<const TPoint> points, int grow) {
  if (points.empty()) return;
  TRectF r{double(points[0].X), double(points[0].Y), double(points[0].X), double(points[0].Y)};
  for (const TPoint p : points)
    r = {std::min(r.Left, double(p.X)), std::min(r.Top, double(p.Y)), std::max(r.Right, double(p.X)),
         std::max(r.Bottom, double(p.Y))};
  Extend(TRectF{r.Left - grow, r.Top - grow, r.Right + grow, r.Bottom + grow});
}

// Canvas calls: integer pixels under the identity transform.

void EmfRecorder::Line(TPoint from, TPoint to, const CanvasPen& pen) {
  if (FClosed) return;
  EnsureWorld(FCanvasWorld);
  SelectCanvasPen(pen);
  Simple(emr::MOVETOEX, {std::uint32_t(from.X), std::uint32_t(from.Y)});
  Simple(emr::LINETO, {std::uint32_t(to.X), std::uint32_t(to.Y)});
  const TPoint points[] = {from, to};
  // Half the pen width, rounded up, lies on each side of the line: widths 1, 2 and 3 grow the
  // bounds by 1, 1 and 2.
  Extend(points, (pen.Width + 1) / 2);
}

void EmfRecorder::Polyline(std::span<const TPoint> points, const CanvasPen& pen) {
  if (FClosed || points.size() < 2) return;
  EnsureWorld(FCanvasWorld);
  SelectCanvasPen(pen);
  // When both coordinates of every point fit 16 bits, the short form takes four bytes a point
  // instead of eight. One point outside the range puts the whole line in the long form.
  const bool small = Fits16(points);
  Begin(small ? emr::POLYLINE16 : emr::POLYLINE);
  // The record's bounds rectangle, which comes before the point count.
  for (int i = 0; i < 4; ++i) Put32(FBytes, 0);
  const std::size_t boundsAt = FRecordStart + 8;
  Put32(FBytes, std::uint32_t(points.size()));
  for (const TPoint p : points) {
    if (small) {
      // The cast keeps the two's complement bits, so -1 is stored as 0xFFFF and reads back as -1
      // when taken as signed.
      Put16(FBytes, std::uint16_t(p.X));
      Put16(FBytes, std::uint16_t(p.Y));
    } else {
      Put32(FBytes, std::uint32_t(p.X));
      Put32(FBytes, std::uint32_t(p.Y));
    }
  }
  End();
  Extend(points, (pen.Width + 1) / 2);
  (void)boundsAt;
}

void EmfRecorder::Polygon(std::span<const TPoint> points, const CanvasPen& pen, const CanvasBrush& brush) {
  if (FClosed || points.size() < 2) return;
  EnsureWorld(FCanvasWorld);
  SelectCanvasPen(pen);
  SelectCanvasBrush(brush);
  // Mode 1 is the alternate rule: where the outline crosses itself, areas enclosed an even number
  // of times stay empty.
  SetState(FFillMode, emr::SETPOLYFILLMODE, 1);
  const bool small = Fits16(points);
  Begin(small ? emr::POLYGON16 : emr::POLYGON);
  for (int i = 0; i < 4; ++i) Put32(FBytes, 0);
  Put32(FBytes, std::uint32_t(points.size()));
  for (const TPoint p : points) {
    if (small) {
      Put16(FBytes, std::uint16_t(p.X));
      Put16(FBytes, std::uint16_t(p.Y));
    } else {
      Put32(FBytes, std::uint32_t(p.X));
      Put32(FBytes, std::uint32_t(p.Y));
    }
  }
  End();
  Extend(points, (pen.Width + 1) / 2);
}

void EmfRecorder::FillRect(const TRect& rect, const CanvasBrush& brush) {
  // A clear brush leaves no trace, neither a record nor a change of the bounds.
  if (FClosed || brush.Style == CanvasBrushStyle::Clear) return;
  EnsureWorld(FCanvasWorld);
  // The null pen leaves the rectangle without an outline.
  SelectStock(kPen, 8);
  SelectCanvasBrush(brush);
  Simple(emr::RECTANGLE, {std::uint32_t(rect.Left), std::uint32_t(rect.Top), std::uint32_t(rect.Right),
                          std::uint32_t(rect.Bottom)});
  const TPoint corners[] = {{rect.Left, rect.Top}, {rect.Right, rect.Bottom}};
  Extend(corners, 0);
}

void EmfRecorder::FrameRect(const TRect& r, const CanvasBrush& brush) {
  // FillRect checks FClosed, so only empty and inverted rectangles are turned away here.
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  FillRect({r.Left, r.Top, r.Right, r.Top + 1}, brush);
  FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, brush);
  // The side strips leave out the rows of the top and bottom strips. For 0, 0, 10, 5 the strips
  // are 0, 0, 10, 1 and 0, 4, 10, 5, then 0, 1, 1, 4 and 9, 1, 10, 4, so no pixel is filled twice.
  FillRect({r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, brush);
  FillRect({r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, brush);
}

void EmfRecorder::Rectangle(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) {
  if (FClosed) return;
  EnsureWorld(FCanvasWorld);
  SelectCanvasPen(pen);
  SelectCanvasBrush(brush);
  Simple(emr::RECTANGLE, {std::uint32_t(rect.Left), std::uint32_t(rect.Top), std::uint32_t(rect.Right),
                          std::uint32_t(rect.Bottom)});
  const TPoint corners[] = {{rect.Left, rect.Top}, {rect.Right, rect.Bottom}};
  // The outline is centred on the edge, so half of the pen lies outside the rectangle.
  Extend(corners, (pen.Width + 1) / 2);
}

void EmfRecorder::Ellipse(const TRect& rect, const CanvasPen& pen, const CanvasBrush& brush) {
  if (FClosed) return;
  EnsureWorld(FCanvasWorld);
  SelectCanvasPen(pen);
  SelectCanvasBrush(brush);
  Simple(emr::ELLIPSE, {std::uint32_t(rect.Left), std::uint32_t(rect.Top), std::uint32_t(rect.Right),
                        std::uint32_t(rect.Bottom)});
  const TPoint corners[] = {{rect.Left, rect.Top}, {rect.Right, rect.Bottom}};
  Extend(corners, (pen.Width + 1) / 2);
}

void EmfRecorder::TextOut(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
                          const CanvasBrush& brush) {
  // Shaped text: each cluster's advance on its first unit, so that any piece of the text measures as its
  // glyphs do.
  if (FontFace::IsShapedText(text)) {
    const std::vector<int> shaped = face.GetShapedAdvances(text);
    // When the face does not give one advance for each unit, the widths are worked out below
    // instead.
    if (shaped.size() == text.size()) {
      TextOutSpaced(at, text, font, face, brush, shaped);
      return;
    }
  }
  // Advances per UTF-16 unit; the second half of a surrogate pair advances nothing.
  std::vector<int> dx(text.size(), 0);
  // A surrogate pair is measured once, on its first half: D83D DE00 becomes 0x10000 + 0xF400 +
  // 0x200 = 0x1F600. A second half after the first position keeps its zero, and a first half
  // without a partner is measured as it stands.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    else if (ch >= 0xDC00 && ch < 0xE000 && i > 0)
      continue;
    dx[i] = face.GetCharWidth(ch);
  }
  // Shaped text is as wide as its shaped glyphs: the last unit takes the difference.
  if (FontFace::IsShapedText(text)) {
    long sum = 0;
    for (int d : dx) sum += d;
    // If the units add up to 100 but the shaped text is 90 wide, the last advance is reduced by
    // 10. The clamp keeps the difference within an int.
    dx.back() += int(std::clamp<long>(face.GetTextWidth(text) - sum, INT32_MIN / 2, INT32_MAX / 2));
  }
  TextOutSpaced(at, text, font, face, brush, dx);
}

void EmfRecorder::TextOutSpaced(TPoint at, std::u16string_view text, const Font& font, const FontFace& face,
                                const CanvasBrush& brush, std::span<const int> advances) {
  if (FClosed || text.empty()) return;
  EnsureWorld(FCanvasWorld);
  // Canvas text uses the font's height in pixels as it is, unlike DrawText, which scales it to
  // sixteenths.
  SelectFont(font, font.GetHeight());
  SetState(FTextColor, emr::SETTEXTCOLOR, ColorRefOf(font.GetColor()));
  if (brush.Style == CanvasBrushStyle::Clear) {
    SetState(FBkMode, emr::SETBKMODE, emr::TRANSPARENT);
  } else {
    SetState(FBkMode, emr::SETBKMODE, emr::OPAQUE);
    SetState(FBkColor, emr::SETBKCOLOR, ColorRefOf(brush.Color));
  }
  // Alignment 0 makes the reference point the top left corner of the text. DrawText switches to
  // the baseline, so both have to state their alignment.
  SetState(FTextAlign, emr::SETTEXTALIGN, 0);
  std::vector<std::int32_t> dx(text.size(), 0);
  int width = 0;
  // Units without an advance count as zero, and advances beyond the text are ignored.
  for (std::size_t i = 0; i < text.size() && i < advances.size(); ++i) {
    dx[i] = advances[i];
    width += dx[i];
  }
  const int height = face.GetTextMetrics().tmHeight;
  const TRect box{at.X, at.Y, at.X + width, at.Y + height};
  Begin(emr::EXTTEXTOUTW);
  for (int v : {box.Left, box.Top, box.Right, box.Bottom}) Put32(FBytes, std::uint32_t(v));
  Put32(FBytes, 1);  // GM_COMPATIBLE
  PutF(FBytes, 0);
  PutF(FBytes, 0);
  Put32(FBytes, std::uint32_t(at.X));
  Put32(FBytes, std::uint32_t(at.Y));
  Put32(FBytes, std::uint32_t(text.size()));
  // The fixed part of the record takes 76 bytes, and the text follows it, padded to four bytes.
  // Three units take 6 bytes, rounded up to 8, which puts the advances at 84.
  const std::uint32_t stringAt = 76, dxAt = std::uint32_t(76 + (text.size() * 2 + 3) / 4 * 4);
  Put32(FBytes, stringAt);
  Put32(FBytes, 0);  // options
  for (int v : {box.Left, box.Top, box.Right, box.Bottom}) Put32(FBytes, std::uint32_t(v));
  Put32(FBytes, dxAt);
  for (char16_t c : text) Put16(FBytes, c);
  while ((FBytes.size() - FRecordStart) % 4 != 0) FBytes.push_back(0);
  // The padding above uses the same rounding as dxAt, so the first advance lands exactly there.
  for (std::int32_t d : dx) Put32(FBytes, std::uint32_t(d));
  End();
  const TPoint corners[] = {{box.Left, box.Top}, {box.Right, box.Bottom}};
  Extend(corners, 0);
}

// The height is a parameter because the two text paths use different units; one font at two
// heights gives two font objects.
void EmfRecorder::SelectFont(const Font& font, int height) {
  // The font just selected, still selected: its record need not be made again to be found.
  if (FSelected[kFont] != 0 && FSelected[kFont] == FLastFontHandle && height == FLastFontHeight && font == FLastFont)
    return;
  std::vector<std::uint8_t> body;
  Put32(body, std::uint32_t(height));
  Put32(body, 0);  // width
  Put32(body, 0);  // escapement
  Put32(body, 0);  // orientation
  // The GDI weights for bold and normal text.
  Put32(body, font.GetStyle().Contains(FontStyle::Bold) ? 700 : 400);
  body.push_back(font.GetStyle().Contains(FontStyle::Italic));
  body.push_back(font.GetStyle().Contains(FontStyle::Underline));
  body.push_back(font.GetStyle().Contains(FontStyle::StrikeOut));
  body.push_back(font.GetCharset());
  body.insert(body.end(), {0, 0, 0, font.GetPitchAndFamily()});  // precisions, quality, pitch and family
  const UnicodeString& name = font.GetName();
  // The name field has a fixed 32 units. At most 31 are taken from the name, so it ends in a zero
  // even when the name is cut.
  for (std::size_t i = 0; i < 32; ++i) Put16(body, i < name.size() && i < 31 ? name[i] : 0);
  SelectCreated(kFont, emr::EXTCREATEFONTINDIRECTW, body);
  FLastFont = font;
  FLastFontHeight = height;
  // Read after SelectCreated, which has just stored the handle in the slot. PopClip clears the
  // slot but not this copy, so the shortcut above fails until the font is selected again.
  FLastFontHandle = FSelected[kFont];
}

// Answers false, before writing anything, when the transform or height cannot be represented. True
// means that the text was recorded or that there was nothing to record.
bool EmfRecorder::DrawText(const DeviceText& text) {
  if (FClosed || text.Text.empty()) return true;
  // The factors apply from left to right: sixteenths to units, then the text's placement, then the
  // device transform.
  const Matrix world = Matrix(1 / kSub, 0, 0, 1 / kSub, 0, 0) * text.Placement * FDeviceTransform;
  const double height = text.TextFont.GetHeight() * kSub;
  // The height is already in sixteenths here, so a font height of 12 is tested as 192. The
  // absolute value lets negative heights through.
  if (!world.IsInvertible() || !std::isfinite(height) || std::abs(height) < 1 || std::abs(height) > 1e6)
    return false;
  EnsureWorld(world);
  SelectFont(text.TextFont, ToInt(height));
  SetState(FTextColor, emr::SETTEXTCOLOR, ColorRefOfArgb(text.Color));
  SetState(FBkMode, emr::SETBKMODE, emr::TRANSPARENT);  // a background is the caller's to fill
  SetState(FTextAlign, emr::SETTEXTALIGN, emr::TA_BASELINE);
  // Advances from rounded running positions, so rounding does not add up along the run.
  // Positions are kept far enough inside the 32-bit range that their differences fit too.
  const auto position = [](double v) { return std::int32_t(std::clamp(double(ToInt(v)), -1e9, 1e9)); };
  std::vector<std::int32_t> dx(text.Text.size(), 0);
  double pen = text.Origin.X * kSub;
  std::int32_t placed = position(pen);
  const std::int32_t start = placed;
  // Three advances of 0.1 from 0 run through 1.6, 3.2 and 4.8 sixteenths, which round to 2, 3 and
  // 5. The advances written are 2, 1 and 2, a total of 5, where rounding each alone would give 6.
  // Missing advances count as zero.
  for (std::size_t i = 0; i < dx.size(); ++i) {
    if (i < text.Advances.size()) pen += text.Advances[i] * kSub;
    const std::int32_t next = position(pen);
    dx[i] = next - placed;
    placed = next;
  }
  const std::int32_t baseline = position(text.Origin.Y * kSub);
  // Negative advances can end the run to the left of its start, hence min and max. The vertical
  // extent is an estimate of one height above the baseline and a quarter below.
  TRect box{std::min(start, placed), baseline - ToInt(std::abs(height)), std::max(start, placed),
            baseline + ToInt(std::abs(height) / 4)};
  // The widths travel in a comment record ahead of the text record, and only if there is one for
  // each UTF-16 unit. The length counts the identifier, the count and the widths: 3 widths make 8
  // + 12 = 20 bytes.
  if (text.Widths.size() == text.Text.size()) {
    Begin(emr::GDICOMMENT);
    Put32(FBytes, std::uint32_t(8 + 4 * text.Widths.size()));
    Put32(FBytes, emr::kGlyphWidthsComment);
    Put32(FBytes, std::uint32_t(text.Widths.size()));
    for (const double width : text.Widths)
      Put32(FBytes, std::uint32_t(std::clamp(ToInt(width * kSub), 0, 1 << 30)));
    End();
  }
  WriteOpacity(text.Color);
  Begin(emr::EXTTEXTOUTW);
  for (int v : {box.Left, box.Top, box.Right, box.Bottom}) Put32(FBytes, std::uint32_t(v));
  Put32(FBytes, 1);  // GM_COMPATIBLE
  PutF(FBytes, 0);
  PutF(FBytes, 0);
  Put32(FBytes, std::uint32_t(start));
  Put32(FBytes, std::uint32_t(baseline));
  Put32(FBytes, std::uint32_t(text.Text.size()));
  const std::uint32_t stringAt = 76, dxAt = std::uint32_t(76 + (text.Text.size() * 2 + 3) / 4 * 4);
  Put32(FBytes, stringAt);
  Put32(FBytes, 0);  // options
  for (int v : {box.Left, box.Top, box.Right, box.Bottom}) Put32(FBytes, std::uint32_t(v));
  Put32(FBytes, dxAt);
  for (char16_t c : text.Text) Put16(FBytes, c);
  while ((FBytes.size() - FRecordStart) % 4 != 0) FBytes.push_back(0);
  for (std::int32_t d : dx) Put32(FBytes, std::uint32_t(d));
  End();
  // With an outline at hand its real bounds are used, not the estimated box. The bounds are kept
  // in device units, so the sixteenth scale is left out.
  if (text.Outline) {
    Extend(text.Outline->GetBounds(&FDeviceTransform));
  } else if (text.OutlineBounds) {
    // The header keeps the bounds in whole pixels: text whose box lies within the whole pixels of the bounds
    // so far cannot widen them, and its outline is not measured.
    TRectF box;
    // With a left bound of 10.2 so far, a box starting at 10.1 is still within, as both round down
    // to 10. Without earlier bounds or a usable box the outline is measured.
    const bool within = FHasBounds && text.OutlineBox && text.OutlineBox(FDeviceTransform, box) &&
                        std::floor(box.Left) >= std::floor(FBounds.Left) &&
                        std::floor(box.Top) >= std::floor(FBounds.Top) &&
                        std::ceil(box.Right) <= std::ceil(FBounds.Right) &&
                        std::ceil(box.Bottom) <= std::ceil(FBounds.Bottom);
    if (!within) Extend(text.OutlineBounds(FDeviceTransform));
  }
  return true;
}

// Record colours have no alpha, so it goes into a comment record just before the drawing record.
// Opaque colours write none: a missing comment stands for 255.
void EmfRecorder::WriteOpacity(Argb color) {
  const std::uint32_t alpha = AlphaOf(color);
  if (alpha == 255) return;
  Begin(emr::GDICOMMENT);
  Put32(FBytes, 8);
  Put32(FBytes, emr::kOpacityComment);
  Put32(FBytes, alpha);
  End();
}

void EmfRecorder::WriteBlendMode(BlendMode mode) {
  if (mode == BlendMode::Normal) return;
  Begin(emr::GDICOMMENT);
  Put32(FBytes, 8);
  Put32(FBytes, emr::kBlendComment);
  // The enumerator's number is stored, so renumbering BlendMode would change the meaning of
  // metafiles already recorded.
  Put32(FBytes, std::uint32_t(mode));
  End();
}

// Expects the caller to have set the world transform. src must lie inside the image, since its
// rows are cut out without another check.
void EmfRecorder::WriteAlphaBlend(const Bitmap& image, const TRect& src, const TRectF& dest, double alpha) {
  const bool premultiplied = image.GetFormat() == PixelFormat::PArgb32;
  const Bitmap converted = premultiplied ? Bitmap() : image.ConvertTo(PixelFormat::PArgb32);
  // Refers to the image itself or to the converted copy, which therefore has to live until the
  // rows are written.
  const Bitmap& pixels = premultiplied ? image : converted;
  const int w = src.Width(), h = src.Height();
  const std::size_t rowBytes = std::size_t(w) * 4;
  // An alpha of 0.5 gives 127.5, which rounds to 128. It applies to the whole picture on top of
  // the alpha of each pixel.
  const double constant = std::clamp(std::nearbyint(alpha * 255), 0.0, 255.0);
  Begin(emr::ALPHABLEND);
  for (int i = 0; i < 4; ++i) Put32(FBytes, 0);  // bounds: unused by readers of this recorder
  for (double v : {dest.Left, dest.Top, dest.Width(), dest.Height()}) Put32(FBytes, std::uint32_t(ToInt(v)));
  // The four bytes of a BLENDFUNCTION, lowest first: operation and flags, both 0, then the
  // constant alpha and the alpha format.
  Put32(FBytes, std::uint32_t(constant) << 16 | emr::AC_SRC_ALPHA << 24);
  Put32(FBytes, 0);  // source origin
  Put32(FBytes, 0);
  // The identity as source transform.
  for (double v : {1.0, 0.0, 0.0, 1.0, 0.0, 0.0}) PutF(FBytes, v);
  Put32(FBytes, 0);  // background colour
  Put32(FBytes, emr::kDibRgbColors);
  // The fixed part ends at 108, where the 40-byte DIB header starts; the pixels follow at 148.
  Put32(FBytes, 108);
  Put32(FBytes, 40);
  Put32(FBytes, 148);
  Put32(FBytes, std::uint32_t(rowBytes * std::size_t(h)));
  Put32(FBytes, std::uint32_t(w));
  Put32(FBytes, std::uint32_t(h));
  Put32(FBytes, 40);
  Put32(FBytes, std::uint32_t(w));
  Put32(FBytes, std::uint32_t(h));
  Put16(FBytes, 1);
  Put16(FBytes, 32);
  for (int i = 0; i < 6; ++i) Put32(FBytes, 0);
  Reserve(FBytes, rowBytes * std::size_t(h) + 4);
  // Premultiplied blue, green, red and alpha, bottom-up.
  for (int y = src.Bottom - 1; y >= src.Top; --y) {
    const auto line = pixels.ScanLine(y).subspan(std::size_t(src.Left) * 4, rowBytes);
    FBytes.insert(FBytes.end(), line.begin(), line.end());
  }
  End();
}

// Writes a picture record up to its data and returns the index in FBytes where the zeroed colour
// table, if there is one, and then the bits begin. The caller fills them in and calls End. The
// layout is the one ReadWholeJpeg checks.
std::size_t EmfRecorder::BeginStretchDib(int width, int height, const TRectF& dest, int depth,
                                         std::uint32_t compression, std::uint32_t colours, std::size_t bits) {
  // Four bytes for each colour after the 40-byte header: two colours make 48, and the bits then
  // start at 80 + 48 = 128.
  const std::uint32_t bmiSize = 40 + 4 * colours;
  Begin(emr::STRETCHDIBITS);
  for (int i = 0; i < 4; ++i) Put32(FBytes, 0);  // bounds: unused by readers of this recorder
  Put32(FBytes, std::uint32_t(ToInt(dest.Left)));
  Put32(FBytes, std::uint32_t(ToInt(dest.Top)));
  Put32(FBytes, 0);
  Put32(FBytes, 0);
  Put32(FBytes, std::uint32_t(width));
  Put32(FBytes, std::uint32_t(height));
  Put32(FBytes, 80);
  Put32(FBytes, bmiSize);
  Put32(FBytes, 80 + bmiSize);
  Put32(FBytes, std::uint32_t(bits));
  Put32(FBytes, emr::kDibRgbColors);
  Put32(FBytes, 0x00CC0020);  // SRCCOPY
  Put32(FBytes, std::uint32_t(ToInt(dest.Width())));
  Put32(FBytes, std::uint32_t(ToInt(dest.Height())));
  Put32(FBytes, 40);
  Put32(FBytes, std::uint32_t(width));
  Put32(FBytes, std::uint32_t(height));
  Put16(FBytes, 1);
  Put16(FBytes, std::uint16_t(depth));
  Put32(FBytes, compression);
  // The size may be 0 for uncompressed bits, but compressed data needs its real length.
  Put32(FBytes, compression != 0 ? std::uint32_t(bits) : 0);
  Put32(FBytes, 0);
  Put32(FBytes, 0);
  Put32(FBytes, colours);
  Put32(FBytes, 0);
  const std::size_t at = FBytes.size();
  Reserve(FBytes, 4 * std::size_t(colours) + bits + 4);
  // WriteDib depends on the zeros: in one-bit pictures it sets bits without clearing any, and it
  // leaves the row padding alone.
  FBytes.resize(at + 4 * std::size_t(colours) + bits, 0);
  return at;
}

void EmfRecorder::WriteDib(const Bitmap& image, const TRect& src, const TRectF& dest, double alpha) {
  // A plain picture record has no alpha, so a translucent picture, or one with a single pixel that
  // is not opaque, takes the blended form.
  if (alpha < 1 || !IsOpaque(image, src)) return WriteAlphaBlend(image, src, dest, alpha);
  const int w = src.Width(), h = src.Height();
  if (image.GetFormat() == PixelFormat::Indexed1 && image.GetPalette().size() >= 2) {
    // One bit a pixel with its own two colours, copied a row at a time when the area starts on a byte.
    const std::size_t stride = (std::size_t(w) + 31) / 32 * 4;
    const std::size_t at = BeginStretchDib(w, h, dest, 1, 0, 2, stride * std::size_t(h));
    // The pointer holds only until FBytes grows, so nothing may be appended before the pixels are
    // complete.
    std::uint8_t* out = FBytes.data() + at;
    for (int i = 0; i < 2; ++i, out += 4) {
      const Argb c = image.GetPalette()[std::size_t(i)];
      out[0] = BlueOf(c), out[1] = GreenOf(c), out[2] = RedOf(c);
    }
    for (int y = src.Bottom - 1; y >= src.Top; --y, out += stride) {
      const auto line = image.ScanLine(y);
      if (src.Left % 8 == 0) {
        // For a width of 10 two bytes are copied, and the mask 0xFF00 >> 2, cut to 0xC0, keeps the
        // first two bits of the second.
        std::copy_n(line.data() + src.Left / 8, (std::size_t(w) + 7) / 8, out);
        // Bits past the area's right edge are cleared.
        if (w % 8 != 0) out[w / 8] &= std::uint8_t(0xFF00 >> (w % 8));
        continue;
      }
      // The leftmost pixel is the highest bit of its byte, so pixel 10 of a row sets 0x20 in the
      // second byte.
      for (int x = 0; x < w; ++x)
        if (image.GetPixelIndex(src.Left + x, y) != 0) out[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    }
    End();
    return;
  }
  std::vector<std::uint8_t> row(std::size_t(w) * 3);
  // A scan of black and white or grey pixels is kept at one or eight bits a pixel, not 24: a page's
  // metafile holds its pictures until the page is written.
  const int depth = DibDepth(image, src, row);
  // Two or 256 grey entries for one or eight bits; 24-bit pixels need no table.
  const std::uint32_t colours = depth == 24 ? 0 : 1u << depth;
  // Rounds the bits of a row up to whole 32-bit units: 5 pixels of 8 bits take 8 bytes, and of 24
  // bits 16.
  const std::size_t stride = (std::size_t(w) * std::size_t(depth) + 31) / 32 * 4;
  const std::size_t at = BeginStretchDib(w, h, dest, depth, 0, colours, stride * std::size_t(h));
  std::uint8_t* out = FBytes.data() + at;
  // At one bit the entries are black and white. At eight bits entry i is grey level i, so the grey
  // value itself can be written as the index.
  for (std::uint32_t i = 0; i < colours; ++i, out += 4)
    out[0] = out[1] = out[2] = std::uint8_t(depth == 1 ? i * 255 : i);
  // Bottom-up, rows padded to four bytes; 24-bit pixels as blue, green and red.
  for (int y = src.Bottom - 1; y >= src.Top; --y, out += stride) {
    RowBgr(image, y, src.Left, src.Right, row.data());
    if (depth == 24) {
      std::copy_n(row.data(), row.size(), out);
    } else if (depth == 8) {
      // The three colour bytes are equal at this depth, so the first serves as the grey level.
      for (int x = 0; x < w; ++x) out[x] = row[3 * std::size_t(x)];
    } else {
      for (int x = 0; x < w; ++x)
        if (row[3 * std::size_t(x)] != 0) out[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    }
  }
  End();
}

void EmfRecorder::StretchDraw(const TRect& rect, const Bitmap& image) {
  if (FClosed || image.IsEmpty()) return;
  EnsureWorld(FCanvasWorld);
  WriteDib(image, {0, 0, image.GetWidth(), image.GetHeight()},
           {double(rect.Left), double(rect.Top), double(rect.Right), double(rect.Bottom)});
  const TPoint corners[] = {{rect.Left, rect.Top}, {rect.Right, rect.Bottom}};
  Extend(corners, 0);
}

// Ends one clip by restoring the state saved before it. A device clip sits inside a canvas clip,
// so where both may be open the device clip has to be popped first. Both setters pop before they
// save, which keeps each depth at 0 or 1.
void EmfRecorder::PopClip(int& depth) {
  if (depth == 0) return;
  Simple(emr::RESTOREDC, {std::uint32_t(-1)});
  --depth;
  // The restored state selects what was selected at the save; track nothing and re-select on demand.
  for (auto& selected : FSelected) selected = 0;
  // Without this a SetState after the restore could skip a record for a value that playback no
  // longer has.
  FTextColor = FBkColor = FBkMode = FFillMode = FTextAlign = kUnknown;
  // RESTOREDC brings back the saved transform too. The address of the counter tells which of the
  // two saves is being undone.
  FWorld = &depth == &FCanvasClipDepth ? FWorldAtCanvasClip : FWorldAtDeviceClip;
}

// Replaces the canvas clip and drops any device clip inside it. A null rectangle leaves the
// recording unclipped.
void EmfRecorder::SetClipRect(const TRect* rect) {
  if (FClosed) return;
  PopClip(FDeviceClipDepth);
  PopClip(FCanvasClipDepth);
  if (rect == nullptr) return;
  // Set before the save, so that the transform restored later is the one noted in
  // FWorldAtCanvasClip, and because the rectangle is in canvas coordinates.
  EnsureWorld(FCanvasWorld);
  FWorldAtCanvasClip = FWorld;
  Simple(emr::SAVEDC, {});
  ++FCanvasClipDepth;
  Simple(emr::INTERSECTCLIPRECT, {std::uint32_t(rect->Left), std::uint32_t(rect->Top), std::uint32_t(rect->Right),
                                  std::uint32_t(rect->Bottom)});
}

// Lends the recorder to draw as a drawing device, starting from the canvas transform. A clip left
// by draw is removed afterwards, so it does not reach later canvas calls.
void EmfRecorder::WithDevice(const std::function<void(DrawingDevice&)>& draw) {
  if (FClosed) return;
  FDeviceTransform = FCanvasWorld;
  draw(*this);
  PopClip(FDeviceClipDepth);
  EnsureWorld(FCanvasWorld);
}

// Device calls: fractional coordinates written in sixteenths under the device transform.

void EmfRecorder::SetTransform(const Matrix& m) { FDeviceTransform = m * FCanvasWorld; }

// Writes nothing itself; the next canvas call does so through EnsureWorld. The device transform
// keeps its value until SetTransform or WithDevice sets it anew.
void EmfRecorder::SetCanvasTransform(const Matrix& m) { FCanvasWorld = m; }

// Writes the path between BEGINPATH and ENDPATH, leaving its use to the caller. The caller must
// already have set the world transform that scales sixteenths back, and the fill mode if it
// matters.
void EmfRecorder::WritePath(const Path& path) {
  const auto points = path.GetPoints();
  const auto types = path.GetTypes();
  Simple(emr::BEGINPATH, {});
  std::size_t i = 0;
  const auto put = [&](TPointF p) {
    Put32(FBytes, std::uint32_t(ToInt(p.X * kSub)));
    Put32(FBytes, std::uint32_t(ToInt(p.Y * kSub)));
  };
  while (i < points.size()) {
    const std::uint8_t kind = types[i] & PathPointType::TypeMask;
    if (kind == PathPointType::Start) {
      Simple(emr::MOVETOEX, {std::uint32_t(ToInt(points[i].X * kSub)), std::uint32_t(ToInt(points[i].Y * kSub))});
      if (types[i] & PathPointType::CloseSubpath) Simple(emr::CLOSEFIGURE, {});
      ++i;
      continue;
    }
    // A run of points of one kind, up to and including a closing point.
    std::size_t end = i;
    while (end < points.size() && (types[end] & PathPointType::TypeMask) == kind) {
      ++end;
      if (types[end - 1] & PathPointType::CloseSubpath) break;
    }
    // A Bezier segment takes three points, so a run of 7 is cut to 6. The point left over makes an
    // empty run on the next pass and is skipped below.
    if (kind == PathPointType::Bezier) end = i + (end - i) / 3 * 3;
    if (end == i) {
      ++i;
      continue;
    }
    // Both kinds continue from the current point, set by the move or run before, so that point is
    // not repeated in the record.
    Begin(kind == PathPointType::Bezier ? emr::POLYBEZIERTO : emr::POLYLINETO);
    for (int k = 0; k < 4; ++k) Put32(FBytes, 0);
    Put32(FBytes, std::uint32_t(end - i));
    for (std::size_t j = i; j < end; ++j) put(points[j]);
    End();
    if (types[end - 1] & PathPointType::CloseSubpath) Simple(emr::CLOSEFIGURE, {});
    i = end;
  }
  Simple(emr::ENDPATH, {});
}

// Replaces the device clip and keeps the canvas clip around it. An empty list removes the device
// clip only.
void EmfRecorder::SetClip(std::span<const Path> paths) {
  if (FClosed) return;
  PopClip(FDeviceClipDepth);
  if (paths.empty()) return;
  // Noted before EnsureWorld changes the transform, since RESTOREDC returns to the one in force at
  // SAVEDC.
  FWorldAtDeviceClip = FWorld;
  Simple(emr::SAVEDC, {});
  ++FDeviceClipDepth;
  EnsureWorld(Matrix(1 / kSub, 0, 0, 1 / kSub, 0, 0) * FDeviceTransform);
  for (const Path& path : paths) {
    SetState(FFillMode, emr::SETPOLYFILLMODE, path.GetFillMode() == FillMode::Winding ? 2 : 1);
    WritePath(path);
    // Each path narrows the clip further, so what remains is the area common to all of them and to
    // the canvas clip.
    Simple(emr::SELECTCLIPPATH, {emr::RGN_AND});
  }
}

void EmfRecorder::FillPath(const Brush& brush, const Path& path) {
  if (FClosed || path.GetPointCount() == 0) return;
  EnsureWorld(Matrix(1 / kSub, 0, 0, 1 / kSub, 0, 0) * FDeviceTransform);
  SelectStock(kPen, 8);
  SelectBrush(brush);
  // Winding is 2 and alternate is 1 in GDI.
  SetState(FFillMode, emr::SETPOLYFILLMODE, path.GetFillMode() == FillMode::Winding ? 2 : 1);
  WritePath(path);
  // A pattern brush has no single colour from which to take an opacity. Both comments stand
  // directly ahead of the FILLPATH they belong to.
  if (brush.GetKind() != BrushKind::Pattern) WriteOpacity(brush.GetColor());
  WriteBlendMode(brush.GetBlendMode());
  Simple(emr::FILLPATH, {0, 0, 0, 0});
  Extend(path.GetBounds(&FDeviceTransform));
}

void EmfRecorder::DrawPath(const Pen& pen, const Path& path) {
  if (FClosed || path.GetPointCount() == 0) return;
  EnsureWorld(Matrix(1 / kSub, 0, 0, 1 / kSub, 0, 0) * FDeviceTransform);
  std::vector<std::uint8_t> body;
  // A width of 0 means a cosmetic pen, one device pixel wide at any scale.
  const bool cosmetic = pen.GetWidth() == 0;
  std::uint32_t style = cosmetic ? 0 : emr::PS_GEOMETRIC;
  if (!cosmetic) {
    const LineCap cap = pen.GetStartCap();
    // The pen record has one cap style for both ends, and the start cap decides it. Caps and joins
    // not named here keep the bits at 0, which is round.
    style |= cap == LineCap::Flat ? emr::PS_ENDCAP_FLAT : cap == LineCap::Square ? emr::PS_ENDCAP_SQUARE : 0;
    const LineJoin join = pen.GetLineJoin();
    style |= join == LineJoin::Miter ? emr::PS_JOIN_MITER : join == LineJoin::Bevel ? emr::PS_JOIN_BEVEL : 0;
  }
  const auto dashes = pen.GetDashPattern();
  // Dash lengths are multiples of the pen width: a dash of 3 with a width of 2 is written as 3 * 2
  // * 16 = 96. Only geometric pens carry them; a dashed cosmetic pen uses the predefined dash
  // style.
  const double unit = cosmetic ? kSub : pen.GetWidth() * kSub;
  style |= dashes.empty() ? emr::PS_SOLID : cosmetic ? emr::PS_DASH : emr::PS_USERSTYLE;
  Put32(body, 0);  // no brush bitmap
  Put32(body, 0);
  Put32(body, 0);
  Put32(body, 0);
  Put32(body, style);
  // Thin geometric pens keep at least one sixteenth: a width of 0.01 would otherwise round to 0.
  Put32(body, cosmetic ? 1 : std::uint32_t(std::max(1, ToInt(pen.GetWidth() * kSub))));
  Put32(body, emr::BS_SOLID);
  Put32(body, ColorRefOfArgb(pen.GetColor()));
  Put32(body, 0);
  const bool user = (style & emr::PS_STYLE_MASK) == emr::PS_USERSTYLE;
  // ExtCreatePen accepts at most 16 entries in a custom style.
  const std::size_t entries = user ? std::min<std::size_t>(dashes.size(), 16) : 0;
  Put32(body, std::uint32_t(entries));
  for (std::size_t i = 0; i < entries; ++i) Put32(body, std::uint32_t(std::max(1, ToInt(dashes[i] * unit))));
  SelectCreated(kPen, emr::EXTCREATEPEN, body);
  WritePath(path);
  WriteOpacity(pen.GetColor());
  WriteBlendMode(pen.GetBlendMode());
  Simple(emr::STROKEPATH, {0, 0, 0, 0});
  const TRectF b = path.GetBounds(&FDeviceTransform);
  // The square root of the determinant is the mean scale of the transform: a width of 3 at double
  // size has determinant 4 and grows the bounds by 3 * 2 / 2 = 3.
  const double grow = cosmetic ? 1 : pen.GetWidth() * std::sqrt(std::abs(FDeviceTransform.Determinant())) / 2;
  Extend(TRectF{b.Left - grow, b.Top - grow, b.Right + grow, b.Bottom + grow});
}

// Maps a rectangle of width by height pixels at the origin onto the parallelogram whose top left,
// top right and bottom left corners are dest. Both sizes must not be zero. If the result is flat,
// it answers false and writes no record.
bool EmfRecorder::PlaceSource(double width, double height, const TPointF (&dest)[3], Matrix& world) {
  const Matrix place((dest[1].X - dest[0].X) / width, (dest[1].Y - dest[0].Y) / width,
                     (dest[2].X - dest[0].X) / height, (dest[2].Y - dest[0].Y) / height, dest[0].X, dest[0].Y);
  world = place * FDeviceTransform;
  if (!world.IsInvertible()) return false;
  EnsureWorld(world);
  return true;
}

void EmfRecorder::DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) {
  if (FClosed || image.IsEmpty()) return;
  // Clamped before converting: a source rectangle far outside the image does not fit an int.
  const auto edge = [](double v, int size) { return int(std::clamp(v, 0.0, double(size))); };
  // Fractional edges are rounded outwards to whole pixels: a source from 1.2 to 3.7 uses pixels 1
  // up to 4. A source entirely outside the image becomes empty and is dropped.
  const TRect s{edge(std::floor(src.Left), image.GetWidth()), edge(std::floor(src.Top), image.GetHeight()),
                edge(std::ceil(src.Right), image.GetWidth()), edge(std::ceil(src.Bottom), image.GetHeight())};
  if (s.Width() <= 0 || s.Height() <= 0) return;
  const double w = s.Width(), h = s.Height();
  // The cropped pixels' rectangle onto the parallelogram, then through the device transform.
  Matrix world;
  if (!PlaceSource(w, h, dest, world)) return;
  // The destination is in source pixels, not sixteenths, because the world transform does all the
  // scaling. An alpha that is not finite counts as opaque.
  WriteDib(image, s, {0, 0, w, h}, std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0);
  Extend(world.TransformBounds({0, 0, w, h}));
}

// Stores the JPEG data as it is, without decoding. False means that nothing was written; true also
// covers a picture that is flat under the transform.
bool EmfRecorder::DrawJpeg(const JpegPicture& picture, const TPointF (&dest)[3], const TRectF& src, double alpha) {
  const int w = picture.Info.Width, h = picture.Info.Height;
  const bool whole = src.Left == 0 && src.Top == 0 && src.Right == w && src.Bottom == h;
  // Only the whole picture at full opacity qualifies, as the record can neither crop nor blend
  // here. Written this way the alpha test turns NaN away too.
  if (FClosed || !whole || !(alpha >= 1) || w <= 0 || h <= 0 || picture.Data.size() > 0x7FFFFFFF) return false;
  Matrix world;
  if (!PlaceSource(w, h, dest, world)) return true;  // nothing would show
  const std::size_t at = BeginStretchDib(w, h, {0, 0, double(w), double(h)}, 0, emr::BI_JPEG, 0, picture.Data.size());
  std::copy(picture.Data.begin(), picture.Data.end(), FBytes.begin() + std::ptrdiff_t(at));
  // Pads the record if needed, while the length stored for the bits stays that of the JPEG data.
  End();
  Extend(world.TransformBounds({0, 0, double(w), double(h)}));
  return true;
}

void EmfRecorder::Close() {
  if (FClosed) return;
  // Open clips are popped while records can still be written, inner one first, so that each SAVEDC
  // has its RESTOREDC.
  PopClip(FDeviceClipDepth);
  PopClip(FCanvasClipDepth);
  FClosed = true;
  // The end record has no palette entries and repeats its own size, 20 bytes, in its last field.
  Begin(emr::EOF_);
  Put32(FBytes, 0);
  Put32(FBytes, 16);
  Put32(FBytes, 20);
  End();
  // The header's bounds include their last pixel, so 0, 0, -1, -1 stands for an empty picture. A
  // right edge of 10.3 rounds up to 11 and is stored as 10.
  TRect bounds{0, 0, -1, -1};
  if (FHasBounds)
    bounds = {ToInt(std::floor(FBounds.Left)), ToInt(std::floor(FBounds.Top)), ToInt(std::ceil(FBounds.Right)) - 1,
              ToInt(std::ceil(FBounds.Bottom)) - 1};
  TRect frame;
  // Pixels to hundredths of a millimetre, 2540 to the inch. A size set on the target takes
  // precedence over the drawn bounds, whose 1 is added back to get the outer edge.
  const auto toFrame = [](double px) { return ToInt(px * 2540 / kScreenPixelsPerInch); };
  if (FTarget.HasSetSize())
    frame = {0, 0, toFrame(FTarget.GetWidth()), toFrame(FTarget.GetHeight())};
  else if (FHasBounds)
    frame = {toFrame(bounds.Left), toFrame(bounds.Top), toFrame(bounds.Right + 1.0), toFrame(bounds.Bottom + 1.0)};
  std::vector<std::uint8_t> header;
  Put32(header, emr::HEADER);
  Put32(header, 108);
  for (int v : {bounds.Left, bounds.Top, bounds.Right, bounds.Bottom, frame.Left, frame.Top, frame.Right,
                frame.Bottom})
    Put32(header, std::uint32_t(v));
  Put32(header, emr::kHeaderSignature);
  Put32(header, 0x10000);
  // The header's 108 bytes have been in FBytes from the start, so the size covers the whole file.
  // Size and record count are right only because the end record is already written.
  Put32(header, std::uint32_t(FBytes.size()));
  Put32(header, FRecords);
  // The field has 16 bits, so a larger count is capped instead of wrapping round.
  Put16(header, std::uint16_t(std::min<std::uint32_t>(FNextHandle, 0xFFFF)));
  Put16(header, 0);
  Put32(header, 0);  // no description
  Put32(header, 0);
  Put32(header, 0);  // no palette
  for (int v : {kRefPixelsX, kRefPixelsY, kRefMmX, kRefMmY}) Put32(header, std::uint32_t(v));
  Put32(header, 0);  // no pixel format
  Put32(header, 0);
  Put32(header, 0);  // not OpenGL
  // The reference size once more, in micrometres.
  Put32(header, kRefMmX * 1000);
  Put32(header, kRefMmY * 1000);
  // The fields above add up to the 108 bytes the constructor set aside, so the copy ends where the
  // first record begins.
  std::copy(header.begin(), header.end(), FBytes.begin());
  FBytes.shrink_to_fit();  // the recording is kept: not the room it grew into
  // Read before SetBytes and put back after it; 0 when no size had been set.
  const int width = FTarget.HasSetSize() ? FTarget.GetWidth() : 0, height = FTarget.HasSetSize() ? FTarget.GetHeight() : 0;
  FTarget.SetBytes(std::move(FBytes));
  FTarget.SetWidth(width);
  FTarget.SetHeight(height);
}

// The recorder behind the canvas writes to target when it closes, so target has to outlive the
// canvas.
std::unique_ptr<Canvas> CreateMetafileCanvas(Metafile& target) {
  return std::make_unique<Canvas>(std::make_unique<EmfRecorder>(target));
}

}  // namespace kw
