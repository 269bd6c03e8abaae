// The bitmap records of the metafile interpreter: blits, stretched and device bitmaps, strips and blended
// bitmaps become image items and image resources of the engine; blits without a bitmap become filled
// rectangles, with their pattern laid as tiles.

#include <algorithm>
#include <array>
#include <cmath>

#include "EmfPlayback.h"
#include "EmfRecords.h"
#include "JpegCodec.h"
#include "Numbers.h"
#include "RasterOps.h"
#include "Streams.h"
#include "kwvMetafileProcessor.h"

namespace kw::writer {

namespace {

// The record's field is masked with 0xFFFFFF before it is compared with these, because its top
// byte can carry flags such as CAPTUREBLT that do not change the operation.
constexpr std::uint32_t kSrcAnd = 0x008800C6, kSrcCopy = 0x00CC0020, kBlackness = 0x00000042,
                        kWhiteness = 0x00FF0062;
// The raster operations a blit without a bitmap fills its rectangle for.
constexpr std::uint32_t kBrushOps[] = {0x000042, 0x1100A6, 0x330008, 0x440328, 0x550009, 0x5A0049, 0x660046, 0x8800C6,
                                       0xBB0226, 0xC000CA, 0xCC0020, 0xEE0086, 0xF00021, 0xFB0A09, 0xFF0062};
// Beyond this many tiles a pattern fill becomes one bitmap of the rectangle.
constexpr std::uint64_t kMaxPatternTiles = 4096;
// Pixels of a bitmap made here (strips joined, a tiled pattern); larger ones are not made.
constexpr std::uint64_t kMaxMadePixels = std::uint64_t{1} << 25;
// Matched against the top byte of an ALPHABLEND record's field, where the blend function keeps its
// alpha format.
constexpr std::uint32_t kAlphaFromSource = 1;  // AC_SRC_ALPHA

// The bitmap of a record, with the record's own header and colour table (as cbBmi gives them) and bits:
// as a bitmap file (DIBFileHeader, then these two) their digest finds equal images.
struct TRecordDib {
  Bitmap Image;
  // Views, not copies: they can be used only while the memory of the record they came from stays
  // in place.
  std::span<const std::uint8_t> Bmi, Bits;
};

// The 14-byte file header of a bitmap file holding bmi and bits.
std::array<std::uint8_t, 14> DIBFileHeader(std::size_t bmi, std::size_t bits) {
  // The bytes not written below stay zero, among them the four reserved ones at offset 6.
  std::array<std::uint8_t, 14> out{'B', 'M'};
  // Writes the low byte first whatever the byte order of the machine, as the format asks.
  const auto put32 = [&](std::size_t at, std::uint64_t x) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(x >> (8 * i));
  };
  // Total size at offset 2, start of the pixels at offset 10. A 40-byte header with 100 bytes of
  // bits gives 154 and 54.
  put32(2, 14 + bmi + bits);
  put32(10, 14 + bmi);
  return out;
}

// Offsets and sizes are checked against the record; any header size and bit masks decode. nullopt when the
// bitmap is absent or does not decode.
std::optional<TRecordDib> ReadDib(const EmfRecordView& v, std::size_t offBmiField, bool keepAlpha = false,
                                  std::uint32_t scanLines = 0) {
  // The four fields follow each other, 32 bits each: header offset, header size, bits offset, bits
  // size. With offBmiField 48 they lie at 48, 52, 56 and 60, which is why one check of 16 bytes
  // covers them.
  const std::size_t cbBmiField = offBmiField + 4, offBitsField = offBmiField + 8, cbBitsField = offBmiField + 12;
  if (!v.Has(offBmiField, 16)) return std::nullopt;
  auto image = emfplay::ReadRecordDib(v, offBmiField, cbBmiField, offBitsField, cbBitsField, keepAlpha, scanLines);
  if (!image) return std::nullopt;
  // Taken again as raw bytes beside the decoded image, since the digest of AddBlitImage works on
  // what the record holds and not on decoded pixels.
  const auto bmi = v.Bytes(v.U32(offBmiField), v.U32(cbBmiField));
  const auto bits = v.Bytes(v.U32(offBitsField), v.U32(cbBitsField));
  if (!bmi || !bits) return std::nullopt;
  return TRecordDib{std::move(*image), *bmi, *bits};
}

// A rectangle of four zeros stands for "no clip rectangle" in FClipRect.
bool IsZero(const TkwRect& r) noexcept { return r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0; }

TkwRect Numbers(const TRect& r) noexcept { return {double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)}; }

// A black 24-bit bitmap of the size given: a picture drawn on it with SRCPAINT stays as it is.
Bitmap BlackBitmap(int width, int height) {
  Bitmap out(width, height, PixelFormat::Rgb24);
  BitBlt(out, 0, 0, width, height, nullptr, 0, 0, kBlackness);
  return out;
}

// source drawn over dest at (0, 0) with the raster operation; a plain copy where the operation needs a
// pattern.
void Combine(Bitmap& dest, const Bitmap& source, std::uint32_t rop) {
  // The extent is that of the source, so a smaller source leaves the rest of dest as it was.
  if (!BitBlt(dest, 0, 0, source.GetWidth(), source.GetHeight(), &source, 0, 0, rop))
    BitBlt(dest, 0, 0, source.GetWidth(), source.GetHeight(), &source, 0, 0, kSrcCopy);
}

}  // namespace

// Maps the corner and the two edges of the destination separately, so that a rotation or shear
// shows in the edge vectors. Expects the item's rectangle to be set already, because an upright
// picture returns with it unchanged. False means the mapping gave no finite numbers, and the
// caller then drops the item.
bool TkwMetafileProcessor::PlaceTurnedImage(TkwImageItem& item, double xDest, double yDest, double cxDest,
                                            double cyDest) const {
  const TkwPoint origin = LogicalToPage(xDest, yDest);
  const TkwPoint across = LogicalToPageVector(cxDest, 0), down = LogicalToPageVector(0, cyDest);
  // Upright pictures keep their rectangle; mirrored ones keep it too (a negative size), and are placed by
  // their corner and edges as well.
  const double size = std::abs(across.X) + std::abs(across.Y) + std::abs(down.X) + std::abs(down.Y);
  // The tolerance is relative to the edge lengths, so rounding in the transform does not count as
  // a turn at any scale. An empty destination gives 0 <= 0 and passes as upright.
  const bool upright = std::abs(across.Y) + std::abs(down.X) <= size * 1e-9;
  if (upright && across.X >= 0 && down.Y >= 0) return true;
  if (!std::isfinite(origin.X + origin.Y + size)) return false;
  // The page offset goes to the corner alone; the edges are directions and must not be shifted.
  const TkwImageItem::TPlacement placement{{origin.X + FStartX, origin.Y + FStartY}, across, down};
  if (upright) {
    item.SetPlacement(placement);
    return true;
  }
  // The box around a turned picture needs all four corners. A 100 by 50 picture turned a quarter
  // at the origin, with across (0, 100) and down (-50, 0), gives a box from (-50, 0) to (0, 100),
  // so width 50 and height 100.
  const TkwPoint corners[] = {origin, {origin.X + across.X, origin.Y + across.Y},
                              {origin.X + down.X, origin.Y + down.Y},
                              {origin.X + across.X + down.X, origin.Y + across.Y + down.Y}};
  TkwRect box{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
  for (const TkwPoint& c : corners) {
    box.Left = std::min(box.Left, c.X), box.Top = std::min(box.Top, c.Y);
    box.Right = std::max(box.Right, c.X), box.Bottom = std::max(box.Bottom, c.Y);
  }
  item.SetX(box.Left + FStartX);
  item.SetY(box.Top + FStartY);
  item.SetWidth(box.Right - box.Left);
  item.SetHeight(box.Bottom - box.Top);
  item.SetDisplayRect(box);
  // The item's rectangle is now the surrounding box, not the size of the picture, so centring is
  // switched off and stretching on.
  item.GetSettings().SetCenter(false);
  item.GetSettings().SetStretch(true);
  item.SetPlacement(placement);
  return true;
}

// Starts an item from the engine's image settings. With stream true the object is a
// TkwImageStream, which AddJpegImage relies on.
std::shared_ptr<TkwImageItem> TkwMetafileProcessor::NewImageItem(bool stream) const {
  auto item = stream ? std::make_shared<TkwImageStream>() : std::make_shared<TkwImageItem>();
  item->SetSettings(FEngine.GetImageSettings());
  if (!item->GetSettings().GetAutoSize()) item->GetSettings().SetStretch(true);
  // -1 marks an item without a resource; BitmapRecord tests for a negative index to remove an item
  // that got no picture.
  item->SetIndexNo(-1);
  return item;
}

// Gives the JPEG data of the record for storing as it stands, without decoding and encoding it
// again. Nullopt sends the caller to the ordinary bitmap path.
std::optional<std::span<const std::uint8_t>> TkwMetafileProcessor::WholeJpeg(const EmfRecordView& v) const {
  // Pictures the settings ask to have fewer colours are made anew.
  const TkwImageSettings& settings = FEngine.GetImageSettings();
  if (settings.GetOutputImageFormat() != TkwOutputImageFormat::ifJPEG || IsIndexed(settings.GetImagePixelFormat()))
    return std::nullopt;
  const std::optional<EmfWholeJpeg> jpeg = ReadWholeJpeg(v);
  if (!jpeg) return std::nullopt;
  return jpeg->Data;
}

// Stores the JPEG bytes in the item's own stream and registers that stream as a resource.
void TkwMetafileProcessor::AddJpegImage(std::shared_ptr<TkwImageItem> item, std::span<const std::uint8_t> jpeg) {
  // An unchecked cast: the item has to come from NewImageItem(true).
  auto& stream = static_cast<TkwImageStream&>(*item);
  MemoryStream& data = stream.GetStream();
  data.Write(jpeg.data(), jpeg.size());
  data.SetPosition(0);
  // When the JPEG header cannot be read the item is still added, just without its pixel size.
  if (const std::optional<JpegInfo> info = ReadJpegInfo(jpeg)) {
    stream.SetImageWidth(info->Width);
    stream.SetImageHeight(info->Height);
  }
  stream.SetIndexNo(FEngine.AddStreamResource(data));
  data.SetPosition(0);
  AddDocumentItem(std::move(item));
}

// The resource list and the digest list run in parallel by index, so both must grow together. A
// picture without a digest still takes a slot in the second list. The returned index is what items
// store.
int TkwMetafileProcessor::AddResource(Bitmap bitmap, std::optional<MD5Digest> digest) {
  FEngine.FImageResourceList.push_back({std::make_unique<TkwGraphic>(std::move(bitmap)), false, true});
  FEngine.FImageResourceHashList.push_back(digest);
  return int(FEngine.FImageResourceList.size()) - 1;
}

// Looks at the last item of the document alone, so anything added in between ends the combining.
// JPEG streams and pictures with a placement are passed over. The pointer returned still belongs
// to the list.
TkwImageItem* TkwMetafileProcessor::FindImageAtRect(const TkwRect& rect) const {
  const auto* list = FEngine.GetCurrentDocumentItemList();
  if (!list || list->empty()) return nullptr;
  auto* image = dynamic_cast<TkwImageItem*>(list->back().get());
  if (!image || dynamic_cast<TkwImageStream*>(image) || image->GetPlacement()) return nullptr;
  if (image->GetX() != rect.Left || image->GetY() != rect.Top) return nullptr;
  // Sizes agree to the pixel: a fitted image's size need not be whole.
  if (Round(image->GetWidth()) != Round(rect.Right - rect.Left) ||
      Round(image->GetHeight()) != Round(rect.Bottom - rect.Top))
    return nullptr;
  return image;
}

// Takes one of three ways: merge into the picture just drawn at the same place, point to an equal
// resource already stored, or store a new one. Only the last two add the item to the document;
// after a merge it is discarded.
void TkwMetafileProcessor::AddBlitImage(std::shared_ptr<TkwImageItem> item, Bitmap bitmap,
                                        std::span<const std::uint8_t> bmi, std::span<const std::uint8_t> bits,
                                        std::uint32_t rop) {
  const bool alpha = bitmap.GetFormat() == PixelFormat::PArgb32 || bitmap.GetFormat() == PixelFormat::Argb32;
  if (!alpha && !item->GetPlacement()) {
    // A second bitmap at the same place and size is combined into the first by its raster operation. The
    // first picture may be shared, so the result is a resource of its own.
    const double x = item->GetX(), y = item->GetY();
    if (TkwImageItem* found = FindImageAtRect({x, y, x + item->GetWidth(), y + item->GetHeight()})) {
      const TkwGraphic* resource = FEngine.GetImageResource(found->GetIndexNo());
      if (resource && resource->GetBitmap()) {
        // The conversion gives a separate bitmap, so other items that show the same resource keep
        // their picture.
        Bitmap merged = resource->GetBitmap()->ConvertTo(PixelFormat::Rgb24);
        Combine(merged, bitmap, rop);
        found->SetIndexNo(AddResource(std::move(merged), std::nullopt));
        return;
      }
    }
  }
  // Equal bitmaps drawn the same way are stored once: the digest is the bitmap file's, followed by the
  // raster operation and the alpha mark unless the picture is plainly copied.
  const std::array<std::uint8_t, 14> header = DIBFileHeader(bmi.size(), bits.size());
  const std::uint8_t way[5] = {std::uint8_t(rop), std::uint8_t(rop >> 8), std::uint8_t(rop >> 16),
                               std::uint8_t(rop >> 24), std::uint8_t(alpha)};
  // An opaque plain copy adds an empty part, which leaves the digest that of the bitmap file
  // alone. Other ways add five bytes, so the same bits drawn with SRCAND and with SRCPAINT do not
  // share a resource.
  const bool plainCopy = (rop & 0xFFFFFF) == kSrcCopy && !alpha;
  const std::span<const std::uint8_t> parts[] = {header, bmi, bits,
                                                 plainCopy ? std::span<const std::uint8_t>() : way};
  std::optional<MD5Digest> digest;
  // The lookup is handed the emplaced digest by reference, so the value is at hand below for
  // storing a picture that was not found.
  const int found = FEngine.FindImageResource(parts, digest.emplace());
  // Builds the pixels to store, and is put off until they are known to be needed. It may move
  // bitmap away, so it can run once at most; the branches below each call it no more than once.
  const auto stored = [&] {
    if (alpha)
      return bitmap.GetFormat() == PixelFormat::PArgb32 ? std::move(bitmap) : bitmap.ConvertTo(PixelFormat::PArgb32);
    // Copied over black: the picture itself; a one-bit or grey one keeps its bits a pixel.
    if ((rop & 0xFFFFFF) == kSrcCopy)
      return bitmap.GetFormat() == PixelFormat::Rgb24 || bitmap.GetFormat() == PixelFormat::Indexed1 ||
                     IsGrayIndexed8(bitmap)
                 ? std::move(bitmap)
                 : bitmap.ConvertTo(PixelFormat::Rgb24);
    // Other operations are worked out against black: SRCAND leaves black, and a following SRCPAINT
    // at the same place then adds its picture through the merge above.
    Bitmap combined = BlackBitmap(bitmap.GetWidth(), bitmap.GetHeight());
    Combine(combined, bitmap, rop);
    return combined;
  };
  if (found >= 0) {
    // A picture an earlier page brought has let its pixels go: this page brings them again.
    auto& resource = FEngine.FImageResourceList[std::size_t(found)];
    if (!resource.Graphic && !resource.IsStream) resource.Graphic = std::make_unique<TkwGraphic>(stored());
    item->SetIndexNo(found);
  } else {
    // Without reuse the resource is stored with no digest.
    if (!FEngine.ReusesImages()) digest.reset();
    item->SetIndexNo(AddResource(stored(), digest));
  }
  AddDocumentItem(std::move(item));
}

// Puts a strip below the picture of the last item, which must therefore be in the document
// already. Strips of 100 and then 50 rows give a bitmap of 150 rows, with the second starting at
// row 100.
void TkwMetafileProcessor::AppendImageStrip(const Bitmap& strip) {
  auto* list = FEngine.GetCurrentDocumentItemList();
  if (!list || list->empty()) return;
  auto* image = dynamic_cast<TkwImageItem*>(list->back().get());
  if (!image || dynamic_cast<TkwImageStream*>(image)) return;
  const TkwGraphic* resource = FEngine.GetImageResource(image->GetIndexNo());
  const Bitmap* old = resource ? resource->GetBitmap() : nullptr;
  // Zero when the item has no bitmap yet; the strip then becomes the whole picture.
  const int start = old && old->GetWidth() > 0 && old->GetHeight() > 0 ? old->GetHeight() : 0;
  // Added in 64 bits, since two int heights could overflow int.
  const std::int64_t height = std::int64_t(start) + strip.GetHeight();
  // The limit is 33,554,432 pixels, for example 4096 by 8192. Past it the strip is left out and
  // the item keeps what it had.
  if (std::uint64_t(strip.GetWidth()) * std::uint64_t(height) > kMaxMadePixels) return;
  // The new strip sets the width: older rows that are wider lose their right part, narrower ones
  // are filled up with black.
  Bitmap joined = BlackBitmap(strip.GetWidth(), int(height));
  if (start > 0) BitBlt(joined, 0, 0, std::min(old->GetWidth(), strip.GetWidth()), start, old, 0, 0, kSrcCopy);
  BitBlt(joined, 0, start, strip.GetWidth(), strip.GetHeight(), &strip, 0, 0, kSrcCopy);
  // The picture the strips build belongs to this item alone: it is replaced where it stands.
  const int index = image->GetIndexNo();
  // FStripResource remembers the resource made here, so that one can be replaced in place. Any
  // other resource may be shared, and the item gets a new one. Replacing frees the bitmap old
  // points to, so joined has to be complete by now.
  if (start > 0 && index == FStripResource) {
    FEngine.FImageResourceList[std::size_t(index)].Graphic = std::make_unique<TkwGraphic>(std::move(joined));
  } else {
    FStripResource = AddResource(std::move(joined), std::nullopt);
    image->SetIndexNo(FStripResource);
  }
}

// Settles the rectangle waiting in FStretchBltRect: it is taken as the decoration of a text, drawn
// as a shape, or dropped when shapes are not processed. In each case nothing is pending
// afterwards.
void TkwMetafileProcessor::FlushPendingRect() {
  if (FJustProcessedTextItem > 0) {
    --FJustProcessedTextItem;
    const int xRes = FEngine.GetInputXRes(), yRes = FEngine.GetInputYRes();
    // Scales from the input resolution to the engine's screen resolution. With 600 on input and 96
    // on screen, 300 becomes 48. A resolution that is zero or negative leaves the numbers
    // unscaled.
    const double sx = xRes > 0 ? double(EngineScreenPPI()) / xRes : 1.0;
    const double sy = yRes > 0 ? double(EngineScreenPPI()) / yRes : 1.0;
    const TkwRect& r = FStretchBltRect;
    // The decoration test runs at the moment the countdown reaches zero, not on the steps before
    // it.
    if (FJustProcessedTextItem == 0 && FJustProcessedStretchBltShape &&
        DetectTextDecoration({r.Left * sx + FStartX, r.Top * sy + FStartY, r.Right * sx + FStartX,
                              r.Bottom * sy + FStartY}))
      FJustProcessedStretchBltShape = false;
  }
  if (!FJustProcessedStretchBltShape) return;
  // Cleared before the shape setting is looked at, so a rectangle that may not be drawn does not
  // stay pending for a later call.
  FJustProcessedStretchBltShape = false;
  if (!FProcessShape) return;
  const int xRes = FEngine.GetInputXRes(), yRes = FEngine.GetInputYRes();
  const double sx = xRes > 0 ? double(EngineScreenPPI()) / xRes : 1.0;
  const double sy = yRes > 0 ? double(EngineScreenPPI()) / yRes : 1.0;
  const TkwRect& r = FStretchBltRect;
  const TkwPoint points[] = {{r.Left * sx + FStartX, r.Top * sy + FStartY},
                             {r.Right * sx + FStartX, r.Bottom * sy + FStartY}};
  // A rectangle without width or height becomes a line: from (10, 50) to (200, 50) it is a
  // horizontal rule.
  if (r.Left != r.Right && r.Top != r.Bottom) {
    auto item = std::make_shared<TkwShapeItem>(true, TkwShapeType::stRectangle);
    CanvasPen pen = FCurrentPen;
    if (FBKMode == 2) pen.Color = FBKColor;
    else pen.Style = CanvasPenStyle::Clear;
    // Comes after the FBKMode choice on purpose of order: it replaces the colour set there, but
    // leaves a cleared style cleared.
    if (FROP2 == 13) pen.Color = FCurrentBrush.Color;
    item->SetPen(pen);
    item->SetBrush(FCurrentBrush);
    item->SetPoints(points);
    AddDocumentItem(std::move(item));
  } else {
    auto item = std::make_shared<TkwShapeItem>(true, TkwShapeType::stLine);
    CanvasPen pen = FCurrentPen;
    // A line has no area for the brush to fill, so the brush colour is given to the pen.
    pen.Color = FCurrentBrush.Color;
    item->SetPen(pen);
    item->SetBrush(FCurrentBrush);
    item->SetPoints(points);
    AddDocumentItem(std::move(item));
  }
}

// Turns the bounds of a record without a bitmap into the pending rectangle and settles it at once
// through FlushPendingRect.
void TkwMetafileProcessor::BlitWithoutSource(std::uint32_t type, const EmfRecordView& v) {
  const TRect bounds = v.Rect(8);
  const TkwRect r = type == emr::STRETCHBLT ? Numbers(bounds) : RectToPage(bounds);
  const auto* texts = TextList();
  // Where the page has text the rectangle is kept even with shapes switched off, since it may be
  // the underline of a text. The countdown falls here and again in FlushPendingRect: from 2 it
  // goes to 1, then to 0, which starts the decoration test.
  if (FProcessText && texts && !texts->empty()) {
    FStretchBltRect = r;
    if (FJustProcessedTextItem > 0) --FJustProcessedTextItem;
    FJustProcessedStretchBltShape = true;
  } else if (FProcessShape) {
    FStretchBltRect = r;
    FJustProcessedStretchBltShape = true;
  }
  FlushPendingRect();
}

// Lays the pattern from the top left corner of the rectangle, whose edges may come in either
// order, and clips what overhangs.
void TkwMetafileProcessor::PatternFill(const TkwRect& rect, const Bitmap& pattern) {
  const int pw = pattern.GetWidth(), ph = pattern.GetHeight();
  if (pw <= 0 || ph <= 0) return;
  const double left = std::min(rect.Left, rect.Right), right = std::max(rect.Left, rect.Right);
  const double top = std::min(rect.Top, rect.Bottom), bottom = std::max(rect.Top, rect.Bottom);
  // Written as a negated comparison so that NaN edges return here too.
  if (!(right > left && bottom > top) || !std::isfinite(right - left) || !std::isfinite(bottom - top)) return;
  // Counts part tiles as whole ones. A rectangle of 100 by 50 with an 8 by 8 pattern takes 13
  // columns and 7 rows, covering 104 by 56. The counts stay in double until both limits are
  // checked, as huge rectangles would not fit an integer.
  const double columnCount = std::ceil((right - left) / pw), rowCount = std::ceil((bottom - top) / ph);
  // For example, 800 by 600 with an 8 by 8 pattern would need 7500 items, so one bitmap of 480,000
  // pixels is made instead.
  const bool single = columnCount * rowCount > double(kMaxPatternTiles);
  // Beyond the size of a bitmap made here the filled rectangle stands alone.
  if (single && columnCount * pw * rowCount * ph > double(kMaxMadePixels)) return;
  const auto columns = std::uint64_t(columnCount), rows = std::uint64_t(rowCount);

  // Must come before the tiles, and the restoring item at the end after them; otherwise the tiles
  // would spill over or later items would be cut.
  auto clip = std::make_shared<TkwClipItem>();
  clip->SetMode(emr::RGN_AND);
  clip->SetRects(1);
  clip->SetRect(0, {RoundInt(rect.Left), RoundInt(rect.Top), RoundInt(rect.Right), RoundInt(rect.Bottom)});
  AddDocumentItem(std::move(clip));

  const auto tile = [&](double x, double y, double width, double height, int index) {
    auto item = NewImageItem();
    item->SetX(x);
    item->SetY(y);
    item->SetWidth(width);
    item->SetHeight(height);
    item->SetIndexNo(index);
    item->GetSettings().SetStretch(true);
    if (FBKMode == 1) item->GetSettings().SetTransparent(true);
    item->SetDisplayRect({x, y, x + width, y + height});
    AddDocumentItem(std::move(item));
  };
  if (single) {
    // The pixel limit checked above keeps these products within int.
    const int w = int(columns) * pw, h = int(rows) * ph;
    Bitmap tiled(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; y += ph)
      for (int x = 0; x < w; x += pw) BitBlt(tiled, x, y, pw, ph, &pattern, 0, 0, kSrcCopy);
    tile(left, top, w, h, AddResource(std::move(tiled), std::nullopt));
  } else {
    // The brush keeps its pattern, so a copy is stored; the tiles share this one resource by
    // index.
    const int index = AddResource(Bitmap(pattern), std::nullopt);
    for (std::uint64_t row = 0; row < rows; ++row)
      for (std::uint64_t column = 0; column < columns; ++column)
        tile(left + double(column * pw), top + double(row * ph), pw, ph, index);
  }
  AddRestoreClipItem();
}

// False means only that the record is of another type. A bitmap record that is too short, switched
// off or not decodable still returns true, as handled with nothing drawn.
bool TkwMetafileProcessor::BitmapRecord(std::uint32_t type, const EmfRecordView& v) {
  const bool blend = type == emr::ALPHABLEND;
  if (type != emr::BITBLT && type != emr::STRETCHBLT && type != emr::MASKBLT && type != emr::SETDIBITSTODEVICE &&
      type != emr::STRETCHDIBITS && !blend)
    return false;
  const bool anyGate = FProcessText || FProcessImage || FProcessShape;

  if (type == emr::SETDIBITSTODEVICE) {
    // Reaches to byte 76, the end of the scan count at offset 72.
    if (!v.Has(8, 68)) return true;
    // Tested ahead of FProcessImage, because a record without a bitmap ends as a shape or a text
    // decoration.
    if (v.U32(52) == 0 || v.U32(60) == 0) {
      BlitWithoutSource(type, v);
      return true;
    }
    if (!FProcessImage) return true;
    const std::uint32_t cySrc = v.U32(44), startScan = v.U32(68), scans = v.U32(72);
    // The bits of a strip hold just its own scan lines, while the header may describe the whole
    // bitmap, so the count is passed along. A count of zero falls back to the source height.
    const auto dib = ReadDib(v, 48, false, scans > 0 ? scans : cySrc);
    if (!dib) return true;
    if (startScan == 0) {
      const TkwRect bounds = RectToPage(v.Rect(8));
      if (!std::isfinite(bounds.Left + bounds.Top + bounds.Right + bounds.Bottom)) return true;
      auto item = NewImageItem();
      item->SetX(bounds.Left + FStartX);
      item->SetY(bounds.Top + FStartY);
      item->SetWidth(bounds.Right - bounds.Left);
      item->SetHeight(bounds.Bottom - bounds.Top);
      item->SetDisplayRect({item->GetX(), item->GetY(), item->GetX() + item->GetWidth(),
                            item->GetY() + item->GetHeight()});
      // Added before it has a picture, because AppendImageStrip works on the last item of the
      // document. The pointer is copied, not moved, as the index is read afterwards.
      AddDocumentItem(item);
      AppendImageStrip(dib->Image);
      // A strip that could not be joined leaves no item without a picture.
      if (item->GetIndexNo() < 0) FEngine.GetCurrentDocumentItemList()->pop_back();
      return true;
    }
    AppendImageStrip(dib->Image);
    auto* list = FEngine.GetCurrentDocumentItemList();
    if (list && !list->empty()) {
      if (auto* image = dynamic_cast<TkwImageItem*>(list->back().get())) {
        const TkwGraphic* resource = FEngine.GetImageResource(image->GetIndexNo());
        const int yRes = FEngine.GetInputYRes();
        // The item grows with the joined bitmap: 150 rows at 300 on input and 96 on screen give a
        // height of 48.
        if (resource) image->SetHeight(resource->GetHeight() * (yRes > 0 ? double(EngineScreenPPI()) / yRes : 1.0));
      }
    }
    return true;
  }

  const bool dibits = type == emr::STRETCHDIBITS;
  // The lengths follow from the last field read: byte 80 for STRETCHDIBITS, 100 for BITBLT, whose
  // bitmap fields end there, and 108 for the others, with the source height at 104.
  if (!v.Has(8, dibits ? 72 : type == emr::BITBLT ? 92 : 100)) return true;
  // Fields: destination, source rectangle, raster operation and the bitmap's four offsets and sizes.
  const std::int32_t xDest = v.I32(24), yDest = v.I32(28);
  const std::int32_t cxDest = dibits ? v.I32(72) : v.I32(32), cyDest = dibits ? v.I32(76) : v.I32(36);
  const std::uint32_t field = dibits ? v.U32(68) : v.U32(40);
  const std::int32_t xSrc = dibits ? v.I32(32) : v.I32(44), ySrc = dibits ? v.I32(36) : v.I32(48);
  const bool stretchSizes = type == emr::STRETCHBLT || blend;
  // BITBLT and MASKBLT carry no source size, so it equals the destination size.
  const std::int32_t cxSrc = dibits ? v.I32(40) : stretchSizes ? v.I32(100) : cxDest;
  const std::int32_t cySrc = dibits ? v.I32(44) : stretchSizes ? v.I32(104) : cyDest;
  const std::size_t offBmiField = dibits ? 48 : 84;
  const bool hasSource = v.U32(offBmiField + 4) != 0 && v.U32(offBmiField + 12) != 0;
  // In a blend record the field holds the blend function, not a raster operation.
  const std::uint32_t rop = blend ? kSrcCopy : field;

  if (type == emr::BITBLT && (rop & 0xFFFFFF) == kSrcAnd) return true;
  // BITBLT passes here because it tests the shape and image settings itself further down.
  if (type != emr::BITBLT && !anyGate) return true;
  if (!hasSource) {
    if (type != emr::BITBLT) {
      if (!blend) BlitWithoutSource(type, v);
      return true;
    }
    if (!FProcessShape) return true;
    if (std::find(std::begin(kBrushOps), std::end(kBrushOps), rop & 0xFFFFFF) == std::end(kBrushOps)) return true;
    // Added as doubles, since the sum of two 32-bit values could overflow.
    const TkwPoint a = MapPoint(xDest, yDest), b = MapPoint(double(xDest) + cxDest, double(yDest) + cyDest);
    auto item = std::make_shared<TkwShapeItem>(true, TkwShapeType::stRectangle);
    EngineBrush brush = FCurrentBrush;
    CanvasPen pen = FCurrentPen;
    pen.Style = CanvasPenStyle::Clear;
    if ((rop & 0xFFFFFF) == kBlackness || (rop & 0xFFFFFF) == kWhiteness) {
      // These two fill with a colour of their own, not the brush.
      brush = EngineBrush{};
      brush.Color = (rop & 0xFFFFFF) == kBlackness ? 0x000000 : 0xFFFFFF;
    } else if (FBKMode == 1 && brush.Pattern) {
      brush.Color = FTextColor;
    }
    item->SetPen(pen);
    item->SetBrush(brush);
    const TkwPoint points[] = {a, b};
    item->SetPoints(points);
    AddDocumentItem(std::move(item));
    // Follows the rectangle so that the tiles lie on top of it.
    if (brush.Pattern) PatternFill({a.X, a.Y, b.X, b.Y}, *brush.Pattern);
    return true;
  }
  if (!FProcessImage) return true;
  const bool keepAlpha = blend && ((field >> 24) & kAlphaFromSource);
  // A JPEG taken whole makes ReadDib needless; the record is decoded only without one.
  const auto jpeg = dibits ? WholeJpeg(v) : std::nullopt;
  std::optional<TRecordDib> dib;
  if (!jpeg && !(dib = ReadDib(v, offBmiField, keepAlpha))) return true;

  auto item = NewImageItem(jpeg.has_value());
  const TkwPoint dest = LogicalToPage(xDest, yDest);
  const TRect rclBounds = v.Rect(8);
  const TkwRect bounds = RectToPage(rclBounds);
  double width = bounds.Right - bounds.Left, height = bounds.Bottom - bounds.Top;
  if (type != emr::MASKBLT) {
    // The destination extent through the world transform and the mapping; a negative size mirrors.
    const TkwPoint size = LogicalToPageVector(cxDest, cyDest);
    width = size.X;
    height = size.Y;
  }
  double x = dest.X, y = dest.Y;

  // Where a clip rectangle is in force the bitmap is placed by it.
  const bool keepsClip = type == emr::STRETCHBLT || dibits || blend;
  // FIsClipRect lets BITBLT and MASKBLT take their own bounds as the clip rectangle too.
  if (keepsClip || FIsClipRect) FClipRect = Numbers(rclBounds);
  if (IsZero(FClipRect)) {
    if (keepsClip) {
      item->GetSettings().SetStretch(true);
    } else {
      const TkwPoint size = LogicalToPageVector(cxDest, cyDest);
      // For BITBLT both sizes come from the same mapping and agree; for MASKBLT the size is that
      // of the bounds and may differ, which calls for stretching.
      if (size.X != width || size.Y != height) item->GetSettings().SetStretch(true);
      if (type == emr::MASKBLT) {
        x = bounds.Left;
        y = bounds.Top;
      }
    }
  } else {
    const TkwRect& clip = FClipRect;
    if (clip.Left != dest.X || clip.Top != dest.Y) item->GetSettings().SetCenter(true);
    if (bounds.Left == clip.Left && bounds.Top == clip.Top) {
      x = clip.Left;
      y = clip.Top;
    }
    if (type == emr::MASKBLT || type == emr::STRETCHBLT) {
      const double w = clip.Right - clip.Left, h = clip.Bottom - clip.Top;
      // Extents of opposite sign mirror the picture: a source of 50 and a destination of -100
      // multiply to -5000, so the width turns negative. The product is taken in double to avoid
      // overflow.
      width = type == emr::STRETCHBLT && double(cxSrc) * cxDest < 0 ? -w : w;
      height = type == emr::STRETCHBLT && double(cySrc) * cyDest < 0 ? -h : h;
    } else if (dibits || blend) {
      const int xRes = FEngine.GetInputXRes(), yRes = FEngine.GetInputYRes();
      const double sx = xRes > 0 ? double(EngineScreenPPI()) / xRes : 1.0;
      const double sy = yRes > 0 ? double(EngineScreenPPI()) / yRes : 1.0;
      // With equal widths but different x offsets the mapped width stays: width 100 with xSrc 0
      // and xDest 20 compares 100 with 80. Otherwise the scaled clip width is used, and copysign
      // keeps the mirroring.
      if (!(cxSrc == cxDest && cxSrc - xSrc != cxDest - xDest))
        width = std::copysign((clip.Right - clip.Left) * sx, width);
      if (!(cySrc == cyDest && cySrc - ySrc != cyDest - yDest))
        height = std::copysign((clip.Bottom - clip.Top) * sy, height);
    }
    // Used up by BITBLT and MASKBLT; the other types leave it set.
    if (!keepsClip) FClipRect = TkwRect{};
  }
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) return true;
  // Constant alpha from 0 to 255 becomes a percentage: 128 gives 50.
  if (blend) item->GetSettings().SetOpacity(RoundInt(((field >> 16) & 0xFF) * 100 / 255.0));
  item->SetX(x + FStartX);
  item->SetY(y + FStartY);
  item->SetWidth(width);
  item->SetHeight(height);
  item->SetDisplayRect({x, y, x + std::abs(width), y + std::abs(height)});
  // Runs after the rectangle is set, since a turned picture overwrites it. MASKBLT is left out
  // because its size comes from the bounds, not from the mapped edges.
  if (type != emr::MASKBLT && !PlaceTurnedImage(*item, xDest, yDest, cxDest, cyDest)) return true;
  if (jpeg)
    AddJpegImage(std::move(item), *jpeg);
  else
    AddBlitImage(std::move(item), std::move(dib->Image), dib->Bmi, dib->Bits, rop);
  // Reached only when a bitmap was handed on; the early returns above leave the flag as it was.
  FIsClipRect = false;
  return true;
}

}  // namespace kw::writer
