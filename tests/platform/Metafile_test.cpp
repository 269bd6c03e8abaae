/*
 * Exercises reading, playing and recording of EMF and WMF drawings, judging the result by pixels
 * or by the records written. The player tests assemble a file with EmfBuilder, draw it through
 * Render onto a white bitmap and probe points whose colour follows from the records. The recording
 * tests go the other way: they draw into the canvas from CreateMetafileCanvas, let that canvas go
 * out of scope, and then walk the metafile's records or play it back over a cleared bitmap. The
 * WMF tests load a file into a Metafile, which hands it on as EMF bytes for the same player. Tests
 * share helpers but no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <initializer_list>
#include <optional>
#include <vector>

#include "CorpusTestUtil.h"
#include "Canvas.h"
#include "DrawingDevice.h"
#include "EmfPlayer.h"
#include "EmfReader.h"
#include "EmfRecorder.h"
#include "EmfRecords.h"
#include "Graphics.h"
#include "JpegCodec.h"
#include "ImageTestUtil.h"
#include "Metafile.h"
#include "PageRotation.h"
#include "RasterCanvas.h"
#include "RecordedGraphics.h"
#include "RectRegion.h"
#include "Streams.h"

namespace kw {
namespace {

constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kRed = 0xFFFF0000;
constexpr Argb kBlue = 0xFF0000FF;
constexpr Argb kBlack = 0xFF000000;
// Colours inside records put red in the low byte and blue in the third, the reverse of Argb.
// 0x0000FF in a record must therefore come out as 0xFFFF0000 in the bitmap.
constexpr std::uint32_t kRedRef = 0x0000FF, kBlueRef = 0xFF0000;

// Gives the bit pattern of a float, so that the fractional fields of a world transform can go
// through the word lists of the builder. A plain conversion would turn 2.0f into the integer 2
// instead of 0x40000000.
std::uint32_t F(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Builds an EMF of size x size pixels at 96 dpi: header, the added records, EOF.
class EmfBuilder {
 public:
  explicit EmfBuilder(int size = 100) : FSize(size) {}
  // Appends a record made of whole words. The size field counts the 8 bytes of type and size as
  // well, so a RECTANGLE with four values says 24. Returning the builder lets calls be chained in
  // playing order.
  EmfBuilder& Add(std::uint32_t type, std::initializer_list<std::uint32_t> values) {
    Put(type);
    Put(std::uint32_t(8 + 4 * values.size()));
    for (auto v : values) Put(v);
    return *this;
  }
  // Takes a body already laid out in bytes. Its length has to be a multiple of 4, since the reader
  // ends its walk at a record whose size is not; callers pad their bodies for that reason.
  EmfBuilder& Raw(std::uint32_t type, const std::vector<std::uint8_t>& body) {
    Put(type);
    Put(std::uint32_t(8 + body.size()));
    FBody.insert(FBody.end(), body.begin(), body.end());
    return *this;
  }
  // Puts the header and EOF around the records gathered so far without changing them, so a test
  // can render, add more records and render again. The header is 27 words, which gives the 108 in
  // its size field. Its total byte and record counts stay 0, so playing must not depend on them.
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out;
    // The frame is in hundredths of a millimetre: 100 pixels at 96 dpi give 100 * 2540 / 96 =
    // 2645.8, rounded to 2646. It agrees with the device size in the header, where 1920 pixels
    // over 508 mm are also 96 dpi.
    const std::uint32_t frame = std::uint32_t(std::lround(FSize * 2540.0 / 96));
    for (std::uint32_t v : {1u, 108u, 0u, 0u, std::uint32_t(FSize - 1), std::uint32_t(FSize - 1), 0u, 0u, frame,
                            frame, emr::kHeaderSignature, 0x10000u, 0u, 0u, 16u, 0u, 0u, 0u, 1920u, 1440u, 508u,
                            381u, 0u, 0u, 0u, 508000u, 381000u})
      Append(out, v);
    out.insert(out.end(), FBody.begin(), FBody.end());
    // The EOF record: type 14, 20 bytes long, no palette entries, and its own size repeated in the
    // last word.
    for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) Append(out, v);
    return out;
  }

 private:
  static void Append(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Low byte first, the byte order of the format, whatever the order of the machine running the
    // test.
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  }
  void Put(std::uint32_t v) { Append(FBody, v); }
  int FSize;
  std::vector<std::uint8_t> FBody;
};

// Draws the file stretched over a white square of the given size. With the default of 100 and a
// default EmfBuilder, one record unit is one pixel, which is why tests can probe record
// coordinates directly.
Bitmap Render(std::span<const std::uint8_t> emf, int size = 100) {
  Bitmap target(size, size, PixelFormat::PArgb32);
  Graphics graphics(target);
  graphics.Clear(kWhite);
  GraphicsDevice device(graphics, &target);
  PlayEmf(emf, device, {0, 0, double(size), double(size)});
  return target;
}

// Counts pixels that differ from pure white at all, so faint smoothed edge pixels count as much as
// solid ones.
int Inked(const Bitmap& b) {
  int n = 0;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) n += b.GetPixel(x, y) != kWhite;
  return n;
}

// Creates a brush in the given slot and selects it at once, so that the shapes added next are
// filled with it. Slots used here start at 1, because index 0 is reserved.
EmfBuilder& SolidBrush(EmfBuilder& b, std::uint32_t index, std::uint32_t color) {
  return b.Add(emr::CREATEBRUSHINDIRECT, {index, emr::BS_SOLID, color, 0}).Add(emr::SELECTOBJECT, {index});
}

// Selects the stock null pen. Without it shapes would also get an outline, and probes near an edge
// could hit the pen's colour instead of the brush's.
EmfBuilder& NoPen(EmfBuilder& b) { return b.Add(emr::SELECTOBJECT, {emr::kStockObject | 8}); }

TEST(EmfReaderTest, WalksRecordsAndStopsAtTheFirstBadOne) {
  // The words form a bare record stream without a header; the types are those the reader must
  // report before it stops.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> types;
  };
  // A record is reported only if its own size field holds up. In the fourth case type 10 claims 16
  // bytes where 12 remain, so 9 is seen and 10 is not; in the third, the very first size of 13
  // leaves nothing to report. EOF itself is reported, but the record after it is not.
  const Case cases[] = {
      {"good", {9, 12, 0, 10, 8, 14, 8}, {9, 10, 14}},
      {"size below 8", {9, 12, 0, 10, 4}, {9}},
      {"size not a multiple of 4", {9, 13, 0, 0, 10, 8}, {}},
      {"size past the end", {9, 12, 0, 10, 16, 0}, {9}},
      {"EOF ends the walk", {14, 8, 9, 8}, {14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes(c.words.size() * 4);
    std::memcpy(bytes.data(), c.words.data(), bytes.size());
    EmfReader reader(bytes);
    EmfRecord record;
    std::vector<std::uint32_t> seen;
    while (reader.Next(record)) seen.push_back(record.Type);
    EXPECT_EQ(seen, c.types);
  }
}

TEST(EmfReaderTest, RecordViewRefusesCountsPastTheRecord) {
  const std::uint8_t data[16] = {};
  // The view covers 16 bytes. From offset 8, two items of 4 end exactly at 16 and are allowed,
  // while three would end at 20. An offset past the end is refused even for no items, and so is a
  // count whose product with the item size overflows size_t.
  const EmfRecordView view(data);
  EXPECT_TRUE(view.Bytes(8, 2, 4));
  EXPECT_FALSE(view.Bytes(8, 3, 4));
  EXPECT_FALSE(view.Bytes(20, 0));
  EXPECT_FALSE(view.Bytes(0, SIZE_MAX, 8));
  EXPECT_EQ(view.U32(14), 0u);  // straddles the end
}

TEST(RectRegionTest, CombinesLikeDeviceRegions) {
  const RectRegion a(TRect{0, 0, 10, 10}), b(TRect{5, 5, 15, 15});
  // Adds up the rectangles without looking for overlap, so the expected areas also require that
  // the rectangles of a region never share pixels. Two 10x10 squares sharing 5x5 give 175 for Or;
  // a region that kept both squares as they are would give 200.
  auto area = [](const RectRegion& r) {
    int n = 0;
    for (const TRect& t : r.GetRects()) n += t.Width() * t.Height();
    return n;
  };
  EXPECT_EQ(area(RectRegion::Combine(a, b, RegionOp::And)), 25);
  EXPECT_EQ(area(RectRegion::Combine(a, b, RegionOp::Or)), 175);
  EXPECT_EQ(area(RectRegion::Combine(a, b, RegionOp::Xor)), 150);
  EXPECT_EQ(area(RectRegion::Combine(a, b, RegionOp::Diff)), 75);
  EXPECT_EQ(RectRegion::Combine(a, b, RegionOp::And).GetBounds(), (TRect{5, 5, 10, 10}));
  const TRect overlapping[] = {{0, 0, 4, 4}, {2, 2, 6, 6}, {10, 3, 2, 1}};  // the last one unnormalised
  // The last rectangle is taken as 2,1 to 10,3, which is 8 by 2 = 16 pixels. The first two cover
  // 16 + 16 - 4 = 28.
  EXPECT_EQ(area(RectRegion::FromRects(overlapping)), 38);  // 28 + 16 less the 6 pixels shared
}

TEST(EmfPlayerTest, MapModesPlaceARectangle) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> setup;
    TRect rect;
    TPoint inside, outside;
  };
  // Where the rectangle lands in each case: text 10 to 30; anisotropic x 20 to 60 (100 / 50 = 2)
  // with y unchanged; isotropic 10 to 30, as the smaller of the scales 2 and 1 serves both axes;
  // window origin -20 moves it to 30 to 50; lometric y from 90 up to about 52; world transform 2 *
  // 10 + 5 = 25 to 2 * 30 + 5 = 65. Each outside point would be hit, or the inside one missed, if
  // the setting were ignored.
  const Case cases[] = {
      {"text", {}, {10, 10, 30, 30}, {20, 20}, {35, 35}},
      {"anisotropic doubles x",
       {{emr::SETMAPMODE, {emr::MM_ANISOTROPIC}}, {emr::SETWINDOWEXTEX, {50, 100}}, {emr::SETVIEWPORTEXTEX, {100, 100}}},
       {10, 10, 30, 30}, {50, 20}, {20, 35}},
      {"isotropic keeps the smaller scale",
       {{emr::SETMAPMODE, {emr::MM_ISOTROPIC}}, {emr::SETWINDOWEXTEX, {50, 100}}, {emr::SETVIEWPORTEXTEX, {100, 100}}},
       {10, 10, 30, 30}, {20, 20}, {45, 45}},
      {"window origin shifts",
       {{emr::SETWINDOWORGEX, {std::uint32_t(-20), std::uint32_t(-20)}}}, {10, 10, 30, 30}, {40, 40}, {20, 20}},
      {"lometric turns y up",  // 0.1 mm units: 100 units = 37.8 px, upwards from the viewport origin
       {{emr::SETMAPMODE, {emr::MM_LOMETRIC}}, {emr::SETVIEWPORTORGEX, {0, 90}}},
       {0, 100, 100, 0}, {20, 70}, {20, 40}},
      {"world transform scales",
       {{emr::SETWORLDTRANSFORM, {F(2), 0, 0, F(2), F(5), F(5)}}}, {10, 10, 30, 30}, {60, 60}, {20, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b;
    // Goes through Raw because Add takes an initializer list, which cannot be made from a vector
    // at run time.
    for (const auto& [type, values] : c.setup) {
      std::vector<std::uint8_t> body(values.size() * 4);
      std::memcpy(body.data(), values.data(), body.size());
      b.Raw(type, body);
    }
    // The rectangle comes after the setup records, since mapping and transform act on what is
    // drawn later, not on what is already there.
    SolidBrush(NoPen(b), 1, kRedRef)
        .Add(emr::RECTANGLE, {std::uint32_t(c.rect.Left), std::uint32_t(c.rect.Top), std::uint32_t(c.rect.Right),
                              std::uint32_t(c.rect.Bottom)});
    const Bitmap out = Render(b.Bytes());
    EXPECT_EQ(out.GetPixel(c.inside.X, c.inside.Y), kRed);
    EXPECT_EQ(out.GetPixel(c.outside.X, c.outside.Y), kWhite);
  }
}

TEST(EmfPlayerTest, RestoreDCPopsEverySavedStateAfterTheOneRestored) {
  // Brushes red, blue, then white: saves after red, blue and white; RestoreDC -2 brings back blue and drops
  // the two newer states, so a further RestoreDC -1 gives red.
  EmfBuilder b;
  NoPen(b);
  SolidBrush(b, 1, kRedRef).Add(emr::SAVEDC, {});
  SolidBrush(b, 2, kBlueRef).Add(emr::SAVEDC, {});
  b.Add(emr::SELECTOBJECT, {emr::kStockObject | 0}).Add(emr::SAVEDC, {});
  // The saved states are now red, blue, white from oldest to newest. Going back two restores blue
  // and leaves red alone on the stack, so the next -1 must find red and not white.
  b.Add(emr::RESTOREDC, {std::uint32_t(-2)}).Add(emr::RECTANGLE, {0, 0, 50, 50});
  b.Add(emr::RESTOREDC, {std::uint32_t(-1)}).Add(emr::RECTANGLE, {50, 50, 100, 100});
  // Nothing is drawn after this, so the line checks just that a restore from an empty stack lets
  // playing go on.
  b.Add(emr::RESTOREDC, {std::uint32_t(-1)}).Add(emr::SELECTOBJECT, {emr::kStockObject | 4});  // nothing left
  const Bitmap out = Render(b.Bytes());
  EXPECT_EQ(out.GetPixel(25, 25), kBlue);
  EXPECT_EQ(out.GetPixel(75, 75), kRed);
}

TEST(EmfPlayerTest, ObjectTableIgnoresBadIndicesAndDeletedObjects) {
  EmfBuilder b;
  NoPen(b);
  SolidBrush(b, 1, kRedRef);
  // Slot 2 is filled and emptied again before it is selected, so the selection below finds no
  // object there.
  b.Add(emr::CREATEBRUSHINDIRECT, {2, emr::BS_SOLID, kBlueRef, 0}).Add(emr::DELETEOBJECT, {2});
  // A selection that finds nothing has to leave the current brush in place. 9999 lies far beyond
  // the 16 handles the header announces, and 0 is the reserved index. Red in the final rectangle
  // shows that none of the three replaced the brush.
  b.Add(emr::SELECTOBJECT, {2}).Add(emr::SELECTOBJECT, {9999}).Add(emr::SELECTOBJECT, {0});
  // A table grown to fit this index would need over two thousand million entries.
  b.Add(emr::CREATEBRUSHINDIRECT, {0x7FFFFFFF, emr::BS_SOLID, kBlueRef, 0});  // absurd index: ignored
  b.Add(emr::RECTANGLE, {0, 0, 100, 100});
  EXPECT_EQ(Render(b.Bytes()).GetPixel(50, 50), kRed);
}

TEST(EmfPlayerTest, ClipRecordsCombine) {
  EmfBuilder b;
  NoPen(b);
  SolidBrush(b, 1, kRedRef);
  b.Add(emr::INTERSECTCLIPRECT, {10, 10, 90, 90}).Add(emr::EXCLUDECLIPRECT, {40, 40, 60, 60});
  // The offset moves the whole clip, hole included: the outer part becomes x 15 to 95 and the hole
  // 45 to 65. Hence 12 is now outside, while 92, beyond the old edge of 90, is inside.
  b.Add(emr::OFFSETCLIPRGN, {5, 0});
  b.Add(emr::RECTANGLE, {0, 0, 100, 100});
  const Bitmap out = Render(b.Bytes());
  EXPECT_EQ(out.GetPixel(12, 50), kWhite);  // left of the offset clip
  EXPECT_EQ(out.GetPixel(20, 50), kRed);
  EXPECT_EQ(out.GetPixel(50, 50), kWhite);  // excluded
  EXPECT_EQ(out.GetPixel(92, 50), kRed);

  // A region selected with RGN_COPY replaces the clip; an empty copy removes it.
  EmfBuilder r;
  NoPen(r);
  SolidBrush(r, 1, kRedRef);
  r.Add(emr::INTERSECTCLIPRECT, {0, 0, 10, 10});
  // 48 is the length of the region data: a header of 32 bytes and one rectangle of 16. The header
  // words give its own size, the kind, one rectangle, 16 bytes of rectangles and the bounds; the
  // rectangle itself follows.
  r.Add(emr::EXTSELECTCLIPRGN, {48, emr::RGN_COPY, 32, 1, 1, 16, 60, 60, 70, 70, 60, 60, 70, 70});
  r.Add(emr::RECTANGLE, {0, 0, 100, 100});
  const Bitmap copied = Render(r.Bytes());
  EXPECT_EQ(copied.GetPixel(5, 5), kWhite);
  EXPECT_EQ(copied.GetPixel(65, 65), kRed);
  // The earlier records are still in the builder and play again first. Point 5,5 was outside the
  // copied region, so red there can come only from the rectangle drawn after the clip is gone.
  r.Add(emr::EXTSELECTCLIPRGN, {0, emr::RGN_COPY}).Add(emr::RECTANGLE, {0, 0, 100, 100});
  EXPECT_EQ(Render(r.Bytes()).GetPixel(5, 5), kRed);
}

TEST(EmfPlayerTest, PathsFillAndClip) {
  EmfBuilder b;
  NoPen(b);
  SolidBrush(b, 1, kRedRef);
  b.Add(emr::BEGINPATH, {}).Add(emr::MOVETOEX, {10, 10}).Add(emr::LINETO, {90, 10}).Add(emr::LINETO, {10, 90});
  // The bounds in FILLPATH are left empty, so the fill has to follow the path and not these
  // bounds. The triangle's slanted side runs along x + y = 100, which puts 20,20 inside and 80,80
  // outside.
  b.Add(emr::CLOSEFIGURE, {}).Add(emr::ENDPATH, {}).Add(emr::FILLPATH, {0, 0, 0, 0});
  const Bitmap filled = Render(b.Bytes());
  EXPECT_EQ(filled.GetPixel(20, 20), kRed);
  EXPECT_EQ(filled.GetPixel(80, 80), kWhite);

  EmfBuilder c;
  NoPen(c);
  SolidBrush(c, 1, kBlueRef);
  // Between BEGINPATH and ENDPATH the ellipse is added to the path and not painted. It shows up
  // only as the edge of the clip, so the corner at 3,3, about 66 pixels from the centre of a
  // circle of radius 50, stays white.
  c.Add(emr::BEGINPATH, {}).Add(emr::ELLIPSE, {0, 0, 100, 100}).Add(emr::ENDPATH, {});
  c.Add(emr::SELECTCLIPPATH, {emr::RGN_COPY}).Add(emr::RECTANGLE, {0, 0, 100, 100});
  const Bitmap clipped = Render(c.Bytes());
  EXPECT_EQ(clipped.GetPixel(50, 50), kBlue);
  EXPECT_EQ(clipped.GetPixel(3, 3), kWhite);
}

// A pen one unit wide drawn at three quarters of a pixel a unit is one pixel wide: each side of four
// rectangle outlines, on rows and columns of every remainder, shows, whether the output rectangle or a
// fitting device in between makes the picture smaller.
TEST(EmfPlayerTest, PensThinnerThanAPixelStayOnePixelWide) {
  Metafile m;
  m.SetWidth(96);
  m.SetHeight(96);
  {
    auto canvas = CreateMetafileCanvas(m);
    // Draws on the device itself, where coordinates may be fractional; the half-unit inset below
    // needs that.
    canvas->GetBackend()->WithDevice([](DrawingDevice& device) {
      for (int k = 0; k < 4; ++k) {
        Path outline;
        // Starts at 10, 31, 52 and 73 units, which at three quarters land on 7.5, 23.25, 39 and
        // 54.75. That covers all four quarter positions a side can take within a pixel.
        const double at = 10 + 21 * k;  // each edge's one-unit band along the inside
        outline.AddRectangle({at + 0.5, at + 0.5, at + 15.5, at + 15.5});
        device.DrawPath(Pen(kRed, 1), outline);
      }
    });
  }
  for (const bool fitted : {false, true}) {
    SCOPED_TRACE(fitted ? "through a fitting device" : "into a smaller output rectangle");
    Bitmap out(72, 72, PixelFormat::PArgb32);
    Graphics(out).Clear(kWhite);
    Canvas canvas(std::make_unique<RasterCanvasBackend>(out));
    // Both ways shrink 96 units to 72 pixels. Here the metafile is played at full size and the
    // device in between scales by 0.75; in the other branch the output rectangle does. A width
    // rule that looks at just one of the two scales would fail one of the passes.
    if (fitted)
      DrawRotatedAndFitted(canvas, 72, 72, 0, 96, 96,
                           [&](DrawingDevice& device) { PlayMetafile(m, device, TRectF{0, 0, 96, 96}); });
    else
      PlayMetafile(m, canvas, TRect{0, 0, 72, 72});
    for (int k = 0; k < 4; ++k) {
      // Red within a pixel of each side's band, at the side's middle.
      const double near = 0.75 * (10 + 21 * k + 0.5), far = 0.75 * (10 + 21 * k + 15.5);
      const int middle = int(0.75 * (10 + 21 * k + 8));
      // Counts pure red in the three pixels around a side, so rounding either way is allowed. For
      // k = 0 the near side is centred on 7.875 and pixels 6 to 8 are looked at. A line drawn at
      // its scaled width of 0.75 and smoothed would give only paler reds and count 0. With across
      // set it steps down a column for top and bottom, otherwise along a row for left and right.
      const auto redNear = [&](double at, bool across) {
        int red = 0;
        for (int p = int(at) - 1; p <= int(at) + 1; ++p)
          red += (across ? out.GetPixel(middle, p) : out.GetPixel(p, middle)) == kRed;
        return red;
      };
      EXPECT_GE(redNear(near, true), 1) << "top " << k;
      EXPECT_GE(redNear(far, true), 1) << "bottom " << k;
      EXPECT_GE(redNear(near, false), 1) << "left " << k;
      EXPECT_GE(redNear(far, false), 1) << "right " << k;
    }
  }
}

TEST(EmfPlayerTest, PolyRecordsCheckTheirCounts) {
  EmfBuilder b;
  NoPen(b);
  SolidBrush(b, 1, kRedRef);
  // 3 points claimed, 2 present: skipped. Then a good POLYGON16 and a POLYPOLYGON16 whose counts overrun.
  b.Add(emr::POLYGON16, {0, 0, 0, 0, 3, 0x00000000, 0x00000050});
  // Each point is one word with x in the low half and y in the high half, so 0x000A0050 is 80,10.
  // The triangle is 10,10 to 80,10 to 10,80.
  b.Add(emr::POLYGON16, {0, 0, 0, 0, 3, 0x000A000A, 0x000A0050, 0x0050000A});
  // One polygon and 3 points in all, but the polygon's own count says 9. Both counts have to be
  // checked against the data, not the total alone.
  b.Add(emr::POLYPOLYGON16, {0, 0, 0, 0, 1, 3, 9, 0x00500050, 0x00600050, 0x00500060});
  const Bitmap out = Render(b.Bytes());
  EXPECT_EQ(out.GetPixel(20, 20), kRed);
  // This point lies left of the good triangle, so ink here would come from a record that has to be
  // skipped.
  EXPECT_EQ(out.GetPixel(2, 40), kWhite);
}

// Builds the body of a STRETCHDIBITS record. The offsets inside it, 80 for the bitmap header and
// 120 for the pixels, count from the start of the record, so they are 8 more than positions in
// this body. 18 words of record fields (72 + 8 = 80) are followed by a bitmap header of 40 bytes.
// A negative height marks the same rows as stored top-down.
std::vector<std::uint8_t> StretchDibBody(std::int32_t height) {
  // A 2x2 24-bit DIB: bottom row red, top row blue when stored bottom-up.
  std::vector<std::uint32_t> w = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 100, 100,
                                  40, 2, std::uint32_t(height), 0x00180001, 0, 16, 0, 0, 0, 0};
  std::vector<std::uint8_t> body(w.size() * 4);
  std::memcpy(body.data(), w.data(), body.size());
  for (int row = 0; row < 2; ++row) {
    const std::uint8_t bgr[3] = {std::uint8_t(row == 0 ? 0 : 255), 0, std::uint8_t(row == 0 ? 255 : 0)};
    for (int x = 0; x < 2; ++x) body.insert(body.end(), bgr, bgr + 3);
    // Two pixels take 6 bytes and rows are padded to a multiple of 4, so a row is 8 bytes and the
    // picture the 16 stated above.
    body.insert(body.end(), {0, 0});
  }
  return body;
}

// Reads a picture from the test data. A file that cannot be opened yields an empty vector and no
// error, so callers assert that the result is not empty.
std::vector<std::uint8_t> TestJpeg(const char* name) {
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/platform/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A STRETCHDIBITS body of a 16x16 BI_JPEG picture drawn into 100x100; the words named change one field.
struct JpegDib {
  // Left alone, these describe a plain copy of the whole picture, so a test case that sets one
  // field differs from that in one respect only.
  std::uint32_t XSrc = 0, CxSrc = 16, Rop = 0x00CC0020, Width = 16, Height = 16, HeaderSize = 40,
                Compression = emr::BI_JPEG;
  std::int64_t BitsCount = -1;  // the data's size unless set
};
// Lays the record out as StretchDibBody does, with the JPEG data in place of pixel rows. The
// header's bit depth is 0, since the JPEG carries its own.
std::vector<std::uint8_t> JpegDibBody(const std::vector<std::uint8_t>& jpeg, const JpegDib& d = {}) {
  const std::uint32_t count = d.BitsCount < 0 ? std::uint32_t(jpeg.size()) : std::uint32_t(d.BitsCount);
  const std::vector<std::uint32_t> w = {0, 0, 0, 0, 0, 0, d.XSrc, 0, d.CxSrc, 16, 80, 40, 120, count, 0, d.Rop, 100,
                                        100, d.HeaderSize, d.Width, d.Height, 0x00000001, d.Compression,
                                        std::uint32_t(jpeg.size()), 0, 0, 0, 0};
  std::vector<std::uint8_t> body(w.size() * 4);
  std::memcpy(body.data(), w.data(), body.size());
  body.insert(body.end(), jpeg.begin(), jpeg.end());
  // Pads the record to whole words, as the reader requires: 117 bytes become 120. The byte count
  // in the record is not raised, so the padding is not part of the JPEG.
  body.resize((body.size() + 3) / 4 * 4);
  return body;
}

// Only a plain copy of all of a JPEG whose frame has the header's size is taken as the JPEG itself; whether
// a writer may keep its coding is left to the caller.
TEST(EmfReaderTest, ReadWholeJpegTakesOnlyAWholeUnchangedPicture) {
  const std::vector<std::uint8_t> jpeg = TestJpeg("quad16.jpg");
  ASSERT_FALSE(jpeg.empty());
  struct Case {
    const char* Name;
    JpegDib Dib;
    std::vector<std::uint8_t> Data;
    bool Whole;
  };
  // The first three are accepted: a negative height alters neither size nor content, and CMYK data
  // is still a whole JPEG. In the case that runs past the record the count is 64 too high, more
  // than the padding of at most 3 bytes could cover.
  const Case cases[] = {
      {"whole", {}, jpeg, true},
      {"top-down header", {.Height = std::uint32_t(-16)}, jpeg, true},
      {"CMYK", {}, TestJpeg("quad16_cmyk.jpg"), true},
      {"another raster operation", {.Rop = 0x00660046}, jpeg, false},
      {"part of the source", {.CxSrc = 8}, jpeg, false},
      {"source moved", {.XSrc = 1}, jpeg, false},
      {"header size other than the frame", {.Width = 8}, jpeg, false},
      {"not BI_JPEG", {.Compression = emr::BI_PNG}, jpeg, false},
      {"short header", {.HeaderSize = 12}, jpeg, false},
      {"data past the record", {.BitsCount = std::int64_t(jpeg.size()) + 64}, jpeg, false},
      {"not a JPEG", {}, std::vector<std::uint8_t>(jpeg.size(), 0xFF), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint8_t> record = {std::uint8_t(emr::STRETCHDIBITS), 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> body = JpegDibBody(c.Data, c.Dib);
    record.insert(record.end(), body.begin(), body.end());
    // Fills in the size field that EmfBuilder would otherwise write. Two bytes of it are set, so
    // the record must stay below 65536 bytes; a larger test picture would need the other two as
    // well.
    record[4] = std::uint8_t(record.size()), record[5] = std::uint8_t(record.size() >> 8);
    const std::optional<EmfWholeJpeg> whole = ReadWholeJpeg(EmfRecordView(record));
    ASSERT_EQ(whole.has_value(), c.Whole);
    if (!whole) continue;
    // Compares length as well as content, so the padding after the data must not be handed out
    // with it.
    EXPECT_TRUE(std::equal(whole->Data.begin(), whole->Data.end(), c.Data.begin(), c.Data.end()));
    EXPECT_EQ(whole->Info.Width, 16);
    EXPECT_EQ(whole->Info.Height, 16);
  }
}

TEST(EmfPlayerTest, StretchDibitsHonoursRowOrder) {
  EmfBuilder up, down;
  up.Raw(emr::STRETCHDIBITS, StretchDibBody(2));
  down.Raw(emr::STRETCHDIBITS, StretchDibBody(-2));
  // In the first file the red row stored first ends up at the bottom, in the second at the top.
  // Each source row covers 50 pixels, and the probes at 10 and 90 keep well away from the seam
  // between them.
  const Bitmap a = Render(up.Bytes()), b = Render(down.Bytes());
  EXPECT_EQ(a.GetPixel(50, 10), kBlue);
  EXPECT_EQ(a.GetPixel(50, 90), kRed);
  EXPECT_EQ(b.GetPixel(50, 10), kRed);
  EXPECT_EQ(b.GetPixel(50, 90), kBlue);
}

TEST(EmfPlayerTest, RasterOperationsCombineWithTheDestination) {
  // SRCINVERT of a red picture over a red background leaves black.
  EmfBuilder b;
  NoPen(b);
  SolidBrush(b, 1, kRedRef).Add(emr::RECTANGLE, {0, 0, 100, 100});
  auto body = StretchDibBody(-2);
  const std::uint32_t srcInvert = 0x00660046;
  // Byte 60 of the body is the raster operation, the word after the colour usage field.
  // Overwriting it turns the plain copy into an exclusive or.
  std::memcpy(body.data() + 60, &srcInvert, 4);
  b.Raw(emr::STRETCHDIBITS, body);
  const Bitmap out = Render(b.Bytes());
  // The picture is top-down, so red meets red at the top and cancels to black, and blue meets red
  // at the bottom and gives magenta. The result stays opaque, so alpha takes no part in the
  // exclusive or.
  EXPECT_EQ(out.GetPixel(50, 10), 0xFF000000u);
  EXPECT_EQ(out.GetPixel(50, 90), 0xFFFF00FFu);
}

// Builds the body of an EXTTEXTOUTW record that draws at 10,10. The text starts at 76, that is 17
// words of fields plus the 8 bytes of type and size. Advances, if wanted, follow the text at the
// next multiple of 4: two characters put them at 76 + 4 = 80, three at 76 + 8 = 84. Without them
// their offset stays 0.
std::vector<std::uint8_t> TextBody(std::u16string_view text, bool withDx) {
  std::vector<std::uint32_t> w = {0, 0, 0, 0, 1, 0, 0, 10, 10, std::uint32_t(text.size()), 76, 0, 0, 0, 0, 0, 0};
  const std::size_t dxAt = 76 + (text.size() * 2 + 3) / 4 * 4;
  if (withDx) w[16] = std::uint32_t(dxAt);
  std::vector<std::uint8_t> body(w.size() * 4);
  std::memcpy(body.data(), w.data(), body.size());
  for (char16_t c : text) body.insert(body.end(), {std::uint8_t(c), std::uint8_t(c >> 8)});
  // Pads the text up to where the advances start. Offsets count from the record's start and this
  // body lacks the first 8 bytes, hence the subtraction.
  body.resize(dxAt - 8, 0);
  if (withDx)
    for (std::size_t i = 0; i < text.size(); ++i) body.insert(body.end(), {20, 0, 0, 0});
  return body;
}

TEST(EmfPlayerTest, TextUsesFontColourAndAdvances) {
  auto font = [](EmfBuilder& b) {
    // The body begins with the table slot, followed by the font description: 28 bytes of numbers
    // and flags and then 64 bytes for the face name.
    std::vector<std::uint8_t> body = {1, 0, 0, 0};
    const std::int32_t logfont[7] = {-20, 0, 0, 0, 400, 0, 0};
    body.insert(body.end(), reinterpret_cast<const std::uint8_t*>(logfont),
                reinterpret_cast<const std::uint8_t*>(logfont) + 28);
    body.resize(4 + 28 + 64, 0);
    const char16_t name[] = u"Arial";
    // Copies the five letters without their terminator; the zeros from the resize above end the
    // name.
    std::memcpy(body.data() + 32, name, 10);
    b.Raw(emr::EXTCREATEFONTINDIRECTW, body).Add(emr::SELECTOBJECT, {1});
    b.Add(emr::SETTEXTCOLOR, {kRedRef}).Add(emr::SETBKMODE, {emr::TRANSPARENT});
  };
  EmfBuilder plain, spaced;
  font(plain);
  font(spaced);
  plain.Raw(emr::EXTTEXTOUTW, TextBody(u"II", false));
  spaced.Raw(emr::EXTTEXTOUTW, TextBody(u"II", true));
  const Bitmap a = Render(plain.Bytes()), b = Render(spaced.Bytes());
  EXPECT_GT(Inked(a), 20);
  EXPECT_EQ(Inked(a), Inked(b));  // same glyphs, further apart
  auto rightmost = [](const Bitmap& bm) {
    int r = 0;
    for (int y = 0; y < bm.GetHeight(); ++y)
      for (int x = 0; x < bm.GetWidth(); ++x)
        if (bm.GetPixel(x, y) != kWhite) r = std::max(r, x);
    return r;
  };
  EXPECT_GT(rightmost(b), rightmost(a) + 8);
  // Smoothed edges give shades between red and white, so it is enough that one pixel has the full
  // text colour.
  bool red = false;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) red = red || a.GetPixel(x, y) == kRed;
  EXPECT_TRUE(red);
}

TEST(EmfPlayerTest, CorpusFilesPlayWithoutFault) {
  const std::filesystem::path dir = std::filesystem::path(KW_CORPUS_DIR) / "emf";
  // Has to come before the loop, because directory_iterator throws when the folder does not exist.
  KW_SKIP_WITHOUT_CORPUS();
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().string());
    Metafile m;
    m.LoadFromFile(entry.path().string());
    const Bitmap out = Render(m.GetBytes(), 120);
    // 61294.emf breaks off after its header and an EMF+ comment: nothing drawable.
    if (entry.path().filename() == "61294.emf")
      EXPECT_EQ(Inked(out), 0);
    else
      EXPECT_GT(Inked(out), 120 * 120 / 20);
  }
}

std::vector<std::uint8_t> Words(std::initializer_list<std::uint16_t> words) {
  std::vector<std::uint8_t> out;
  for (auto w : words) out.insert(out.end(), {std::uint8_t(w), std::uint8_t(w >> 8)});
  return out;
}

TEST(WmfTest, PlaceableWmfConvertsWithSlotsAsIndices) {
  // Placeable header: box 0,0-1000,1000 at 1000 units per inch (96 px). Two brushes fill slots 0 and 1;
  // deleting slot 0 and creating a third brush reuses slot 0, which selecting slot 0 must then find.
  auto wmf = Words({0xCDD7, 0x9AC6, 0, 0, 0, 1000, 1000, 1000, 0, 0, 0, 1, 9, 0x300, 0, 0, 0, 0, 0, 0});
  // Appends one record. Its first two words are the length in 16-bit words, counting themselves,
  // and the third is the function; a brush record therefore says 7.
  const auto add = [&](std::initializer_list<std::uint16_t> record) {
    const auto bytes = Words(record);
    wmf.insert(wmf.end(), bytes.begin(), bytes.end());
  };
  add({7, 0, 0x02FC, 0, 0x00FF, 0x0000, 0});       // red brush, slot 0
  add({7, 0, 0x02FC, 0, 0x0000, 0x00FF, 0});       // blue brush, slot 1
  add({4, 0, 0x01F0, 0});                          // delete slot 0
  add({7, 0, 0x02FC, 0, 0x0000, 0x00FF, 0});       // blue brush, slot 0 again
  add({4, 0, 0x012D, 0});                          // select slot 0
  add({4, 0, 0x012D, 0x80 | 0});                   // a slot never created: ignored
  add({4, 0, 0x0106, 2});                          // winding
  // The box of 1000 units becomes 96 pixels, so the rectangle ends at 48. That puts 20,20 inside
  // and 70,70 outside. Blue instead of red shows that slot 0 stood for the third brush by then.
  add({7, 0, 0x041B, 500, 500, 0, 0});             // rectangle, bottom-right first
  add({3, 0, 0});
  Metafile m;
  m.LoadFromBytes(wmf);
  EXPECT_EQ(m.GetWidth(), 96);
  EXPECT_EQ(m.GetHeight(), 96);
  const Bitmap out = Render(m.GetBytes(), 96);
  EXPECT_EQ(out.GetPixel(20, 20), kBlue);
  EXPECT_EQ(out.GetPixel(70, 70), kWhite);
  // A truncated record list ends the conversion; what came before stays.
  wmf.resize(wmf.size() - 10);
  // The 10 bytes removed are the closing record of 6 bytes and the last 4 of the rectangle. The
  // rectangle is now incomplete and must not be drawn, and the brushes before it leave no ink.
  // Loading again replaces what the object held before.
  m.LoadFromBytes(wmf);
  EXPECT_EQ(Inked(Render(m.GetBytes(), 96)), 0);
}

TEST(WmfTest, BlitsWithoutABitmapUseTheBrush) {
  Metafile m;
  m.LoadFromBytes(test::Fixture("brush_blits.wmf"));
  // The probes are coordinates in a drawing 100 units wide, so they hit the intended bands only if
  // the file loads at this size.
  ASSERT_EQ(m.GetWidth(), 100);
  const Bitmap out = Render(m.GetBytes(), 100);
  const struct {
    int X, Y;
    Argb Expected;
  } probes[] = {
      {20, 10, kRed},          // PATBLT, PATCOPY
      {80, 10, 0xFF00FFFF},    // DSTINVERT over the red band
      {25, 45, kBlue},         // DIBBITBLT without a bitmap, PATCOPY
      {75, 45, 0xFF000000},    // DIBSTRETCHBLT without a bitmap, BLACKNESS
      {50, 80, 0xFFFFFF00},    // PATBLT, PATINVERT of the blue brush over white
      {50, 25, kWhite}, {5, 45, kWhite}, {50, 95, kWhite},
  };
  // The inverting probes follow from the colours beneath: red inverted is cyan, and white combined
  // with blue by exclusive or is yellow. The white ones lie outside the painted areas.
  for (const auto& p : probes) {
    SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
    EXPECT_EQ(out.GetPixel(p.X, p.Y), p.Expected);
  }
}

TEST(WmfTest, TextIsDecodedByTheFontCharset) {
  // Six lines, one per character set (Shift-JIS, GB2312, Hangul, Big5, Greek, Cyrillic), drawn from bytes of
  // the set's code page with one Dx entry per byte, must match the same lines drawn from UTF-16 text.
  const auto draw = [](const char* name) {
    Metafile m;
    m.LoadFromBytes(test::Fixture(name));
    Bitmap target(m.GetWidth(), m.GetHeight(), PixelFormat::PArgb32);
    Graphics graphics(target);
    graphics.Clear(kWhite);
    GraphicsDevice device(graphics, &target);
    PlayEmf(m.GetBytes(), device, {0, 0, double(m.GetWidth()), double(m.GetHeight())});
    return target;
  };
  const Bitmap reference = draw("charset_text_w.emf");
  ASSERT_EQ(reference.GetWidth(), 480);
  // Keeps the comparisons below meaningful: two blank pictures would match as well.
  EXPECT_GT(Inked(reference), 2000);
  for (const char* name : {"charset_text.wmf", "charset_text_a.emf"}) {
    SCOPED_TRACE(name);
    test::ExpectSamePixels(draw(name), reference);
  }
}

TEST(WmfTest, CorpusFilesConvertAndDraw) {
  const std::filesystem::path dir = std::filesystem::path(KW_CORPUS_DIR) / "wmf";
  KW_SKIP_WITHOUT_CORPUS();
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().string());
    Metafile m;
    m.LoadFromFile(entry.path().string());
    EXPECT_GT(m.GetWidth(), 0);
    EXPECT_GT(Inked(Render(m.GetBytes(), 120)), 50);
  }
}

TEST(MetafileTest, LoadRejectsOtherData) {
  Metafile m;
  const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_THROW(m.LoadFromBytes(junk), EInvalidMetafile);
  // The same object is used after the failed load, so a rejected file must leave it able to take a
  // valid one. For 48 pixels the frame is exactly 1270 hundredths of a millimetre, with no
  // rounding involved.
  const auto emf = EmfBuilder(48).Bytes();
  m.LoadFromBytes(emf);
  EXPECT_EQ(m.GetWidth(), 48);
  EXPECT_EQ(m.GetHeight(), 48);
}

// A scene drawn once straight onto a bitmap and once into a metafile. It takes in fills, outlines,
// a line, a picture, a clip and text. Tests rely on its positions: the fill starting at x = 5 is
// the leftmost ink, and the points probed later lie in flat areas.
void DrawScene(Canvas& c) {
  c.GetBrush() = {clRed, CanvasBrushStyle::Solid};
  c.FillRect({5, 5, 40, 40});
  c.GetPen() = {clBlue, 3, CanvasPenStyle::Solid};
  c.GetBrush() = {clLime, CanvasBrushStyle::Solid};
  const TPoint triangle[] = {{50, 10}, {90, 10}, {70, 45}};
  c.Polygon(triangle);
  c.Ellipse({10, 55, 45, 90});
  c.MoveTo(55, 60);
  c.LineTo(95, 95);
  Bitmap image(2, 2, PixelFormat::Rgb24);
  image.SetPixel(0, 0, kBlue);
  image.SetPixel(1, 1, kBlue);
  image.SetPixel(1, 0, kRed);
  image.SetPixel(0, 1, kRed);
  // Each of the four picture pixels becomes a 10x10 block, so 65,65 is blue and 75,65 is red. The
  // picture is drawn after the line and covers it there.
  c.StretchDraw({60, 60, 80, 80}, image);
  // The text starts at 44 with a height of 14 and so reaches below the clip's edge at 52. If the
  // clip were lost in the recording, its lower part would show.
  c.SetClipRect({0, 0, 100, 52});
  c.GetFont().SetHeight(-14);
  c.GetBrush().Style = CanvasBrushStyle::Clear;
  c.TextOut(8, 44, u"Clip");
  c.ResetClipRect();
}

TEST(EmfRecorderTest, RecordThenPlayEqualsDrawingDirectly) {
  Bitmap direct(100, 100, PixelFormat::PArgb32);
  Graphics(direct).Clear(kWhite);
  {
    Canvas canvas(std::make_unique<RasterCanvasBackend>(direct));
    DrawScene(canvas);
  }
  Metafile m;
  m.SetWidth(100);
  m.SetHeight(100);
  {
    auto canvas = CreateMetafileCanvas(m);
    DrawScene(*canvas);
  }
  const auto header = m.GetHeader();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->Bytes, m.GetBytes().size());
  EXPECT_GE(header->Handles, 4);  // pens, brushes and a font, plus the reserved index 0
  // The left edge of the red fill: the bounds describe what was drawn, not the 100x100 picture.
  EXPECT_EQ(header->Bounds.Left, 5);
  EXPECT_EQ(m.GetWidth(), 100);

  // Saved and loaded again, the bytes play through a raster canvas like the direct drawing.
  MemoryStream stream;
  m.SaveToStream(stream);
  // Writing leaves the stream at its end, so it is rewound before loading.
  stream.SetPosition(0);
  Metafile loaded;
  loaded.LoadFromStream(stream);
  Bitmap played(100, 100, PixelFormat::PArgb32);
  Graphics(played).Clear(kWhite);
  Canvas target(std::make_unique<RasterCanvasBackend>(played));
  PlayMetafile(loaded, target, {0, 0, 100, 100});
  int differing = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const Argb a = direct.GetPixel(x, y), b = played.GetPixel(x, y);
      // Adds the differences of the three channels and counts the pixel if the sum is above 96 of
      // a possible 765. Slight differences in smoothing therefore do not count.
      differing += std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b)) + std::abs(BlueOf(a) - BlueOf(b)) > 96;
    }
  EXPECT_LT(differing, 100 * 100 * 4 / 100);  // edges may differ by a pixel
  // Points inside the fill, the triangle, the ellipse and two blocks of the picture. There is no
  // edge near them, so here the colours must match exactly.
  for (TPoint p : {TPoint{20, 20}, {70, 20}, {27, 72}, {65, 65}, {75, 65}})
    EXPECT_EQ(played.GetPixel(p.X, p.Y), direct.GetPixel(p.X, p.Y)) << p.X << "," << p.Y;
}

TEST(EmfRecorderTest, LayoutTextKeepsTheLayoutAdvances) {
  // The recorded advances are the layout's, not the hinted ones, so the text plays back as wide as measured.
  const std::u16string text = u"justified words";
  // 11 points at 96 dpi are about 14.67 pixels. The size is kept as a fraction because the layout
  // measures with it.
  const double em = 11 * 96.0 / 72.0;
  Metafile m;
  m.SetWidth(200);
  m.SetHeight(40);
  std::vector<int> expected;
  int width = 0;
  {
    auto canvas = CreateMetafileCanvas(m);
    canvas->GetFont().SetName(u"Liberation Serif");
    canvas->GetFont().SetSize(11);
    expected = canvas->GetFontFace().GetLayoutAdvances(text, em);
    width = canvas->LayoutTextExtent(text, em).cx;
    // If both widths were equal, the checks below could not tell layout advances from hinted ones.
    ASSERT_NE(width, canvas->TextWidth(text)) << "pick a text whose hinted width differs";
    canvas->LayoutTextOut(4, 6, text, em);
    EXPECT_EQ(canvas->GetPenPos(), (TPoint{4 + width, 6}));
  }
  EmfReader reader(m.GetBytes());
  EmfRecord record;
  int texts = 0;
  while (reader.Next(record)) {
    if (record.Type != emr::EXTTEXTOUTW) continue;
    ++texts;
    const EmfRecordView v(record.Data);
    // Offsets within an EXTTEXTOUTW record: 44 holds the number of characters, 72 where the
    // advances start, and 56 and 64 the left and right of the text's box.
    ASSERT_EQ(v.U32(44), text.size());
    std::vector<int> dx;
    for (std::size_t i = 0; i < text.size(); ++i) dx.push_back(v.I32(v.U32(72) + 4 * i));
    EXPECT_EQ(dx, expected);
    EXPECT_EQ(v.I32(64) - v.I32(56), width);  // the text's box
  }
  EXPECT_EQ(texts, 1);
}

TEST(EmfRecorderTest, PlayingIntoARecordingKeepsVectors) {
  // A metafile with a clipped ellipse, played into a recording and back: still clipped, and no bitmap.
  EmfBuilder b;
  NoPen(b);
  SolidBrush(b, 1, kBlueRef);
  b.Add(emr::INTERSECTCLIPRECT, {0, 0, 50, 100}).Add(emr::ELLIPSE, {0, 0, 100, 100});
  Metafile source;
  source.LoadFromBytes(b.Bytes());
  Metafile copy;
  copy.SetWidth(200);
  copy.SetHeight(200);
  {
    auto canvas = CreateMetafileCanvas(copy);
    // Playing 100 units into 200 doubles everything, so the clip's right edge moves from 50 to
    // 100. Point 140,100 is inside the enlarged ellipse but beyond the clip, and so must stay
    // white.
    PlayMetafile(source, *canvas, {0, 0, 200, 200});
  }
  EmfReader reader(copy.GetBytes());
  EmfRecord record;
  bool hasPath = false, hasBitmap = false;
  while (reader.Next(record)) {
    // The ellipse is expected as a filled path. A STRETCHDIBITS record would mean that it had been
    // turned into pixels on the way.
    hasPath = hasPath || record.Type == emr::FILLPATH;
    hasBitmap = hasBitmap || record.Type == emr::STRETCHDIBITS;
  }
  EXPECT_TRUE(hasPath);
  EXPECT_FALSE(hasBitmap);
  const Bitmap out = Render(copy.GetBytes(), 200);
  EXPECT_EQ(out.GetPixel(60, 100), kBlue);
  EXPECT_EQ(out.GetPixel(140, 100), kWhite);
}

// Text of a recorded word page plays back as the raster canvas draws it: complex-script runs shaped whole
// (joined letters, not one letter per advance) and glyph edges smoothed, whatever the device's smoothing.
TEST(EmfRecorderTest, RecordedTextPlaysShapedAndSmoothed) {
  struct Case {
    const char* Name;
    std::u16string Text;
  };
  const Case cases[] = {
      {"latin", u"Treatment for"},
      {"arabic", u"\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645"},
      {"hebrew", u"\u05E9\u05DC\u05D5\u05DD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto draw = [&](Canvas& canvas) {
      canvas.GetFont().SetName(u"Times New Roman");
      canvas.GetFont().SetSize(14);
      canvas.GetBrush().Style = CanvasBrushStyle::Clear;
      canvas.TextOut(6, 8, c.Text);
    };
    Bitmap direct(200, 40, PixelFormat::PArgb32);
    Graphics(direct).Clear(kWhite);
    {
      Canvas canvas(std::make_unique<RasterCanvasBackend>(direct));
      draw(canvas);
    }
    Metafile m;
    m.SetWidth(200);
    m.SetHeight(40);
    {
      auto canvas = CreateMetafileCanvas(m);
      draw(*canvas);
    }
    Bitmap played(200, 40, PixelFormat::PArgb32);
    Graphics(played).Clear(kWhite);
    Canvas target(std::make_unique<RasterCanvasBackend>(played));
    PlayMetafile(m, target, {0, 0, 200, 40});
    int inked = 0, grey = 0, differing = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) {
        const Argb a = direct.GetPixel(x, y), b = played.GetPixel(x, y);
        inked += b != kWhite;
        // Counts pixels that are neither nearly black nor nearly white. Text without smoothing has
        // hardly any, while smoothed text this small has many along its edges.
        grey += GreenOf(b) > 24 && GreenOf(b) < 232;
        differing += std::abs(GreenOf(a) - GreenOf(b)) > 64;
      }
    EXPECT_GT(inked, 50);
    EXPECT_GT(grey, inked / 5) << "glyph edges are not smoothed";
    // Letters drawn singly and not joined would change shape and place, and far more than a tenth
    // of the ink would differ.
    EXPECT_LT(differing, inked / 10);
  }
}

// The STRETCHDIBITS records of a metafile, in file order.
std::vector<std::vector<std::uint8_t>> StretchDibRecords(const Metafile& m) {
  std::vector<std::vector<std::uint8_t>> out;
  EmfReader reader(m.GetBytes());
  EmfRecord record;
  while (reader.Next(record))
    if (record.Type == emr::STRETCHDIBITS) out.emplace_back(record.Data.begin(), record.Data.end());
  return out;
}

// Opaque pictures keep the fewest bits a pixel that hold them, and play back pixel for pixel.
TEST(EmfRecorderTest, PicturesTakeTheFewestBitsThatKeepThem) {
  struct Case {
    const char* Name;
    std::function<Argb(int, int)> Pixel;
    int Depth;
  };
  // The last case has just two colours and still needs 24 bits, so the choice depends on the
  // pixels being black and white or grey, not on how many colours there are.
  const Case cases[] = {
      {"black and white", [](int x, int y) { return (x * 7 + y * 3) % 5 < 2 ? kBlack : kWhite; }, 1},
      {"grey", [](int x, int y) { const auto g = std::uint8_t(x * 13 + y * 29); return MakeArgb(255, g, g, g); }, 8},
      {"colour", [](int x, int y) { return (x + y) % 3 == 0 ? kRed : kWhite; }, 24},
  };
  // At 37 pixels a row takes 5, 37 or 111 bytes for 1, 8 and 24 bits, padded to 8, 40 and 112. A
  // mistake in the padding would shift every row after the first one stored.
  constexpr int kWidth = 37, kHeight = 5;  // rows of every depth need padding
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bitmap image(kWidth, kHeight, PixelFormat::Rgb24);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) image.SetPixel(x, y, c.Pixel(x, y));
    Metafile m;
    m.SetWidth(kWidth);
    m.SetHeight(kHeight);
    {
      auto canvas = CreateMetafileCanvas(m);
      canvas->StretchDraw({0, 0, kWidth, kHeight}, image);
    }
    const auto records = StretchDibRecords(m);
    ASSERT_EQ(records.size(), 1u);
    const EmfRecordView v(records[0]);
    // The word at 48 says where the bitmap header starts, and 14 bytes into that header is the
    // number of bits a pixel.
    EXPECT_EQ(v.U16(v.U32(48) + 14), c.Depth);
    Bitmap played(kWidth, kHeight, PixelFormat::PArgb32);
    // None of the patterns contains blue, so a pixel that playing leaves out is noticed.
    Graphics(played).Clear(kBlue);
    Canvas target(std::make_unique<RasterCanvasBackend>(played));
    PlayMetafile(m, target, {0, 0, kWidth, kHeight});
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(played.GetPixel(x, y), c.Pixel(x, y)) << x << "," << y;
  }
}

// A one-bit picture stays one bit a pixel from a recording to a metafile, with its own two colours, whether
// drawn whole or from a part that starts inside a byte; the recording keeps it, not a 32-bit copy.
TEST(EmfRecorderTest, AOneBitPictureStaysOneBit) {
  constexpr int kWidth = 37, kHeight = 5;
  const auto inked = [](int x, int y) { return (x * 7 + y * 3) % 5 < 2; };
  const Argb grey = MakeArgb(255, 90, 90, 90);
  struct Case {
    const char* Name;
    std::vector<Argb> Palette;  // index 0, index 1
    TRectF Src;
  };
  // The last case takes x 3 to 30 and y 1 to 5, a part of 27x4 whose rows start at the fourth bit
  // of a byte. Its grey also shows that the palette is carried over and not replaced by black and
  // white.
  const Case cases[] = {{"black on white, whole", {kWhite, kBlack}, {0, 0, kWidth, kHeight}},
                        {"white on black, whole", {kBlack, kWhite}, {0, 0, kWidth, kHeight}},
                        {"grey on white, a part off a byte", {kWhite, grey}, {3, 1, 30, kHeight}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto image = std::make_shared<Bitmap>(kWidth, kHeight, PixelFormat::Indexed1);
    image->SetPalette(c.Palette);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) image->SetPixelIndex(x, y, inked(x, y) ? 1 : 0);
    const int w = int(c.Src.Width()), h = int(c.Src.Height());
    RecordedGraphics recording(TRectF{0, 0, double(w), double(h)});
    {
      GraphicsRecorder recorder(recording);
      // The corners top left, top right and bottom left. The destination has the size of the
      // source part, so pixels map one to one and can be compared exactly.
      const TPointF dest[3] = {{0, 0}, {double(w), 0}, {0, double(h)}};
      recorder.DrawImage(std::shared_ptr<const Bitmap>(image), dest, c.Src);
    }
    // As 32-bit pixels the picture would take 37 * 5 * 4 = 740 bytes. Its one-bit rows need far
    // less, so a widened copy would break the limit.
    EXPECT_LT(recording.GetMemorySize(), std::size_t(kWidth) * kHeight * 4) << "kept as it is, not widened";
    Metafile m;
    m.SetWidth(w);
    m.SetHeight(h);
    {
      auto canvas = CreateMetafileCanvas(m);
      recording.Replay(*canvas, Matrix());
    }
    const auto records = StretchDibRecords(m);
    ASSERT_EQ(records.size(), 1u);
    const EmfRecordView v(records[0]);
    EXPECT_EQ(v.U16(v.U32(48) + 14), 1);
    Bitmap played(w, h, PixelFormat::PArgb32);
    Graphics(played).Clear(kBlue);
    Canvas target(std::make_unique<RasterCanvasBackend>(played));
    PlayMetafile(m, target, {0, 0, w, h});
    // Shifts a played pixel back to its place in the whole picture. In the last case 0,0 stands
    // for 3,1, where (21 + 3) % 5 = 4 is not below 2, so palette entry 0 is expected.
    const int left = int(c.Src.Left), top = int(c.Src.Top);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(played.GetPixel(x, y), c.Palette[inked(x + left, y + top) ? 1 : 0]) << x << "," << y;
  }
}

// A JPEG kept as its data in a recording reaches a metafile as its own bytes (BI_JPEG) when drawn whole and
// opaque, plays back as its pixels, and is decoded and written as a bitmap otherwise.
TEST(EmfRecorderTest, AJpegDrawnWholeKeepsItsBytes) {
  auto picture = std::make_shared<JpegPicture>();
  {
    std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/platform/quad16.jpg", std::ios::binary);
    picture->Data.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto info = ReadJpegInfo(picture->Data);
  ASSERT_TRUE(info);
  // The picture's size and other facts are filled in from its own data before it is handed to a
  // recorder.
  picture->Info = *info;
  const Bitmap decoded = DecodeJpeg(picture->Data);
  struct Case {
    const char* Name;
    TRectF Src;
    double Alpha;
    bool Kept;
  };
  // Keeping the data is possible just for the first case: a JPEG cannot be cut to a part without
  // decoding, and the second change, half opacity, has to be worked into the pixels.
  const Case cases[] = {{"whole", {0, 0, 16, 16}, 1, true},
                        {"a part", {0, 0, 8, 16}, 1, false},
                        {"translucent", {0, 0, 16, 16}, 0.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RecordedGraphics recording(TRectF{0, 0, 32, 32});
    {
      GraphicsRecorder recorder(recording);
      const TPointF dest[3] = {{0, 0}, {32, 0}, {0, 32}};
      recorder.DrawJpeg(picture, dest, c.Src, c.Alpha);
    }
    Metafile m;
    m.SetWidth(32);
    m.SetHeight(32);
    {
      auto canvas = CreateMetafileCanvas(m);
      recording.Replay(*canvas, Matrix());
    }
    const auto records = StretchDibRecords(m);
    // Looks for a record whose bitmap header, found through the offset at 48, names BI_JPEG as its
    // compression, the field 16 bytes in.
    const auto jpeg = std::find_if(records.begin(), records.end(), [](const std::vector<std::uint8_t>& r) {
      const EmfRecordView v(r);
      return v.U32(v.U32(48) + 16) == emr::BI_JPEG;
    });
    const Bitmap played = Render(m.GetBytes(), 32);
    if (!c.Kept) {
      EXPECT_EQ(jpeg, records.end());
      EXPECT_GT(Inked(played), 32 * 32 / 2) << "the decoded pixels are drawn instead";
      continue;
    }
    ASSERT_EQ(records.size(), 1u);
    ASSERT_NE(jpeg, records.end());
    const EmfRecordView v(*jpeg);
    // 56 holds the offset of the picture data and 60 its length. Reading them through Bytes gives
    // nothing if they reach past the record, so the assertion guards the comparison.
    const auto bits = v.Bytes(v.U32(56), v.U32(60));
    ASSERT_TRUE(bits);
    EXPECT_TRUE(std::equal(bits->begin(), bits->end(), picture->Data.begin(), picture->Data.end()));
    for (const auto [x, y] : {std::pair{3, 3}, std::pair{12, 3}, std::pair{3, 12}, std::pair{12, 12}}) {
      // The picture is played at twice its size, so source pixel 3,3 is looked up at 6,6. The
      // points lie one in each quarter, away from the borders, and a difference of 8 a channel is
      // allowed for scaling.
      const Argb a = played.GetPixel(2 * x, 2 * y), b = decoded.GetPixel(x, y);
      EXPECT_LE(std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                          std::abs(BlueOf(a) - BlueOf(b))}),
                8)
          << x << "," << y;
    }
  }
}

// Played into a metafile, a whole JPEG keeps its bytes only where a writer may keep its coding.
TEST(EmfPlayerTest, AWholeJpegPlayedIntoAMetafileKeepsItsBytesWhereKeepable) {
  // ReadWholeJpeg accepts both pictures as whole, so the difference comes from whether the
  // metafile's writer may keep the coding. The CMYK one still arrives as a single bitmap record,
  // but decoded.
  for (const auto& [name, kept] : {std::pair{"quad16.jpg", true}, std::pair{"quad16_cmyk.jpg", false}}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> jpeg = TestJpeg(name);
    ASSERT_FALSE(jpeg.empty());
    Metafile source;
    source.LoadFromBytes(EmfBuilder().Raw(emr::STRETCHDIBITS, JpegDibBody(jpeg)).Bytes());
    Metafile played;
    played.SetWidth(100);
    played.SetHeight(100);
    {
      auto canvas = CreateMetafileCanvas(played);
      PlayMetafile(source, *canvas, {0, 0, 100, 100});
    }
    const auto records = StretchDibRecords(played);
    ASSERT_EQ(records.size(), 1u);
    const EmfRecordView v(records[0]);
    const auto bits = v.Bytes(v.U32(56), v.U32(60));
    ASSERT_TRUE(bits);
    // Compression and bytes are checked separately: a kept picture must be marked BI_JPEG and be
    // unchanged, while a decoded one must be neither.
    EXPECT_EQ(v.U32(v.U32(48) + 16) == emr::BI_JPEG, kept);
    EXPECT_EQ(std::equal(bits->begin(), bits->end(), jpeg.begin(), jpeg.end()), kept);
  }
}

}  // namespace
}  // namespace kw
