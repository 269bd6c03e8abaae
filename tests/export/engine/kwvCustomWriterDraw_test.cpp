/*
 * Runs the engine's drawing calls through TLoggingWriter and inspects the items they record, not
 * any rendered output. The usual path is to choose pixels, begin a document, draw, pick the items
 * of one type with ItemsOf and compare them with a table. Recorded positions include the band's
 * origin, so expected coordinates add band.Left and band.Top. Image tests also follow an item's
 * index to the engine's resource table, which covers sharing, release and the split between
 * pictures and raw streams.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BmpCodec.h"
#include "JpegCodec.h"
#include "LoggingWriter.h"
#include "PngCodec.h"
#include "kwvCustomWriterHelper.h"

namespace kw::writer {
namespace {

using test::TLoggingWriter;

using Caps = TkwCapabilities;
using K = TkwCapabilityKind;

// Matches derived classes too, so asking for TkwImageItem also returns TkwImageStream items. The
// pointers are borrowed from the engine's list and are valid only while it keeps the items, so
// read them before clearing the list or ending the document.
template <typename T>
std::vector<T*> ItemsOf(TkwCustomDocumentEngine& engine) {
  std::vector<T*> out;
  for (const auto& item : *engine.GetCurrentDocumentItemList()) {
    if (auto* typed = dynamic_cast<T*>(item.get())) out.push_back(typed);
  }
  return out;
}

// The colour is alpha, red, green, blue from the high byte down: 0xFFFF0000 is opaque red.
Bitmap Solid(int width, int height, Argb color) {
  Bitmap bitmap(width, height, PixelFormat::Argb32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, color);
  }
  return bitmap;
}

// Encodes into a temporary memory stream and copies the bytes out before that stream goes away.
template <typename Encode>
std::vector<std::uint8_t> Encoded(const Bitmap& bitmap, Encode encode) {
  MemoryStream stream;
  encode(bitmap, stream);
  return std::vector<std::uint8_t>(stream.GetBytes().begin(), stream.GetBytes().end());
}

// The screen resolution is shared by all engines, so it is set to 96 before each test and put back
// afterwards; the pixel values in the tables rely on it.
class TkwEngineDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { SetEngineScreenResolution(96); }
  void TearDown() override { SetEngineScreenResolution(96); }
};

// --- Text ---

TEST_F(TkwEngineDrawTest, TextOutRecordsOnlyInsideTheBand) {
  // Three texts are drawn, but only the one at the band's origin lies inside. The top and left
  // edges belong to the band, the bottom edge does not, and -1 is left of it.
  TLoggingWriter engine;
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  engine.BeginDoc();
  const TkwRect band = engine.GetBandRect();
  // With an empty band the first text would lie on the excluded bottom edge too, and the test
  // would prove nothing.
  ASSERT_GT(band.Bottom, band.Top);
  // Rotation, alignment and reading direction are engine state that each text item takes over when
  // it is recorded, so they are set before the calls.
  engine.SetTextRotation(30);
  engine.SetTextAlignment(TkwHAlignment::haRight);
  engine.SetBiDiMode(TBiDiMode::bdRightToLeft);
  engine.TextOut(0, 0, u"top");
  engine.TextOut(0, band.Bottom - band.Top, u"bottom");  // the band's bottom edge is outside
  engine.TextOut(-1, 5, u"left");
  const auto items = ItemsOf<TkwTextItem>(engine);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->GetLines().Get(0), u"top");
  EXPECT_EQ(items[0]->GetX(), band.Left);
  EXPECT_EQ(items[0]->GetY(), band.Top);
  EXPECT_EQ(items[0]->GetRotationAngle(), 30);
  EXPECT_EQ(items[0]->GetAlignment(), TkwHAlignment::haRight);
  EXPECT_EQ(items[0]->GetBiDiMode(), TBiDiMode::bdRightToLeft);
  engine.EndDoc();
}

TEST_F(TkwEngineDrawTest, TextRotationKeepsTheSignedRemainder) {
  TLoggingWriter engine;
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  // Full turns are dropped and the sign is kept, as with the C++ remainder: 450 % 360 is 90 and
  // -450 % 360 is -90, not 270.
  const struct {
    int angle;
    int expected;
  } cases[] = {{450, 90}, {-90, -90}, {-450, -90}, {720, 0}, {359, 359}};
  for (const auto& c : cases) {
    engine.SetTextRotation(c.angle);
    EXPECT_EQ(engine.GetTextRotation(), c.expected) << c.angle;
  }
}

TEST_F(TkwEngineDrawTest, TextRectClipsWithoutTheBandOffset) {
  TLoggingWriter engine;
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  engine.BeginDoc();
  const TkwRect band = engine.GetBandRect();
  // The clip rectangle is recorded exactly as passed, while the text position is shifted by the
  // band: X becomes band.Left + 5.
  engine.TextRect({1, 2, 30, 40}, 5, 6, u"clip");
  const auto items = ItemsOf<TkwTextItem>(engine);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0]->GetIsClipRect());
  EXPECT_EQ(items[0]->GetClipRect(), (TkwRect{1, 2, 30, 40}));
  EXPECT_EQ(items[0]->GetX(), band.Left + 5);
  engine.EndDoc();
}

TEST_F(TkwEngineDrawTest, TextOutVStepsByTheTextHeight) {
  TLoggingWriter engine;
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  engine.BeginDoc();
  // The emoji takes two UTF-16 units but must stay one character, so this string gives three
  // items, and with the two from "cd" there are five.
  const double h = engine.TextHeight(u"ab\U0001F600");
  engine.TextOutV(10, 10, u"ab\U0001F600", true);
  engine.TextOutV(10, 500, u"cd", false);
  const auto items = ItemsOf<TkwTextItem>(engine);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[2]->GetLines().Get(0), u"\U0001F600");
  // With true the text runs downwards, so each character lies one text height below the previous
  // one.
  EXPECT_DOUBLE_EQ(items[1]->GetY() - items[0]->GetY(), h);
  EXPECT_DOUBLE_EQ(items[2]->GetY() - items[1]->GetY(), h);
  // With false it runs upwards: the second character has the smaller Y, hence the reversed
  // subtraction.
  EXPECT_DOUBLE_EQ(items[3]->GetY() - items[4]->GetY(), h);
  EXPECT_EQ(items[0]->GetX(), items[1]->GetX());
  engine.EndDoc();
}

TEST_F(TkwEngineDrawTest, TextWidthAndHeightInTheMeasurementUnit) {
  TLoggingWriter engine;
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  // Empty text has no width but still the height of a line.
  EXPECT_EQ(engine.TextWidth(u""), 0);
  EXPECT_GT(engine.TextHeight(u""), 0);
  const double pixels = engine.TextWidth(u"Width");
  engine.SetMeasurementUnit(TkwUnitType::muInches);
  // The same text measured in inches is its pixel width divided by the resolution of 96.
  EXPECT_NEAR(engine.TextWidth(u"Width"), pixels / 96, 1e-9);
}

// --- Shapes ---

TEST_F(TkwEngineDrawTest, ShapeCalls) {
  TLoggingWriter engine;
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  engine.BeginDoc();
  const TkwRect band = engine.GetBandRect();
  const TkwPoint three[] = {{1, 1}, {2, 2}, {3, 3}};
  // Two coordinates make one point, so Line has 2 points and Arc, with eight numbers, has 4.
  // RoundRect gets a third point from its last two arguments. For calls without a fill parameter,
  // such as PolyLine, no brush is expected.
  const struct {
    const char* name;
    std::function<void()> draw;
    TkwShapeType type;
    int points;
    bool filled;
  } cases[] = {
      {"Line", [&] { engine.Line(1, 2, 3, 4); }, TkwShapeType::stLine, 2, false},
      {"Rectangle", [&] { engine.Rectangle(1, 2, 3, 4, true); }, TkwShapeType::stRectangle, 2, true},
      {"Rectangle unfilled", [&] { engine.Rectangle(1, 2, 3, 4, false); }, TkwShapeType::stRectangle, 2,
       false},
      {"RoundRect", [&] { engine.RoundRect(1, 2, 3, 4, 5, 6, true); }, TkwShapeType::stRoundRect, 3, true},
      {"Ellipse", [&] { engine.Ellipse(1, 2, 3, 4, false); }, TkwShapeType::stEllipse, 2, false},
      {"Polygon", [&] { engine.Polygon(three, true); }, TkwShapeType::stPolygon, 3, true},
      {"PolyLine", [&] { engine.PolyLine(three); }, TkwShapeType::stPolyLine, 3, false},
      {"Arc", [&] { engine.Arc(1, 2, 3, 4, 5, 6, 7, 8); }, TkwShapeType::stArc, 4, false},
      {"Pie", [&] { engine.Pie(1, 2, 3, 4, 5, 6, 7, 8, true); }, TkwShapeType::stPie, 4, true},
      {"Chord", [&] { engine.Chord(1, 2, 3, 4, 5, 6, 7, 8, true); }, TkwShapeType::stChord, 4, true},
      {"PolyBezier", [&] { engine.PolyBezier(three); }, TkwShapeType::stPolyBezier, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the list so that each case sees only its own shape.
    engine.GetCurrentDocumentItemList()->clear();
    c.draw();
    const auto shapes = ItemsOf<TkwShapeItem>(engine);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->GetShapeType(), c.type);
    EXPECT_EQ(shapes[0]->GetNoPoints(), c.points);
    // An unfilled shape is recorded with a null brush, not with a transparent one.
    EXPECT_EQ(shapes[0]->GetBrush() != nullptr, c.filled);
    // Every call above starts at (1, 2) but the point lists at (1, 1).
    const bool list = c.type == TkwShapeType::stPolygon || c.type == TkwShapeType::stPolyLine ||
                      c.type == TkwShapeType::stPolyBezier;
    EXPECT_EQ(shapes[0]->GetPoints()[0], (TkwPoint{band.Left + 1, band.Top + (list ? 1 : 2)}));
    if (c.type == TkwShapeType::stRoundRect) {
      // The third point holds a corner size and no position, so it is the one that must not be
      // shifted by the band.
      EXPECT_EQ(shapes[0]->GetPoints()[2], (TkwPoint{5, 6}));
    }
  }

  // Shapes need irShape; text does not.
  engine.GetCurrentDocumentItemList()->clear();
  // From here on shapes are filtered out when they are drawn: of the four calls below only the
  // text leaves an item.
  engine.SetItemsToRender(TkwItemsToRender{TkwItemsToRenderKind::irText});
  engine.Line(1, 2, 3, 4);
  engine.Arc(1, 2, 3, 4, 5, 6, 7, 8);
  engine.Rectangle(1, 2, 3, 4, true);
  engine.TextOut(1, 1, u"t");
  EXPECT_EQ(engine.GetCurrentDocumentItemList()->size(), 1u);
  EXPECT_EQ(ItemsOf<TkwTextItem>(engine).size(), 1u);
  engine.EndDoc();
}

// --- Images ---

TEST_F(TkwEngineDrawTest, DrawImageSizeFollowsTheInputResolution) {
  // Without a target rectangle the size comes from the picture's pixels, scaled by screen
  // resolution over input resolution. At 72 the 96 x 48 picture becomes 96 * 96 / 72 = 128 by 64;
  // at 192 it halves to 48 by 24.
  const TkwGraphic picture(Solid(96, 48, 0xFF0000FF));
  const struct {
    int inputRes;
    double width;
    double height;
  } cases[] = {{96, 96, 48}, {72, 128, 64}, {192, 48, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputRes);
    // A new engine per row keeps the resolution and image settings of one case out of the next.
    TLoggingWriter engine;
    engine.SetMeasurementUnit(TkwUnitType::muPixels);
    engine.SetInputXRes(c.inputRes);
    engine.SetInputYRes(c.inputRes);
    engine.BeginDoc();
    engine.GetImageSettings().SetAutoSize(false);
    engine.GetImageSettings().SetStretch(true);
    engine.GetImageSettings().SetKeepAspectRatio(false);
    engine.DrawImage(0, 0, picture);
    const auto images = ItemsOf<TkwImageItem>(engine);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_DOUBLE_EQ(images[0]->GetWidth(), c.width);
    EXPECT_DOUBLE_EQ(images[0]->GetHeight(), c.height);
    engine.EndDoc();
  }
}

TEST_F(TkwEngineDrawTest, PlaceImageSizes) {
  // Each row gives the picture size, the four placement switches, the source DPI, the box and the
  // expected size and offset inside the box. Keeping the aspect of 200 x 100 in a 100 x 100 box
  // scales by 0.5 to 100 x 50, and centring then moves it down by (100 - 50) / 2 = 25. Auto size
  // ignores the box: 30 x 20 at 192 dpi becomes 30 * 96 / 192 = 15 by 10. A source DPI of -1 or 0
  // leaves the pixel size as it is.
  const struct {
    const char* name;
    int w, h;
    bool autoSize, stretch, keep, center;
    int sourceDPI;
    double boxW, boxH;
    double width, height, dx, dy;
  } cases[] = {
      {"aspect kept inside a square", 200, 100, false, false, true, false, -1, 100, 100, 100, 50, 0, 0},
      {"aspect kept and centred", 200, 100, false, false, true, true, -1, 100, 100, 100, 50, 0, 25},
      {"tall picture kept", 100, 200, false, false, true, true, -1, 100, 100, 50, 100, 25, 0},
      {"stretched", 20, 10, false, true, false, false, -1, 100, 80, 100, 80, 0, 0},
      {"smaller than the box stays", 20, 10, false, false, false, false, -1, 100, 80, 20, 10, 0, 0},
      {"larger than the box, no aspect", 200, 100, false, false, false, false, -1, 100, 80, 100, 80, 0, 0},
      {"auto size", 30, 20, true, false, false, false, -1, 5, 5, 30, 20, 0, 0},
      {"auto size at 192 dpi", 30, 20, true, false, false, false, 192, 5, 5, 15, 10, 0, 0},
      {"auto size with source dpi 0", 30, 20, true, false, false, false, 0, 5, 5, 30, 20, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLoggingWriter engine;
    engine.SetMeasurementUnit(TkwUnitType::muPixels);
    engine.BeginDoc();
    TkwImageSettings& settings = engine.GetImageSettings();
    settings.SetAutoSize(c.autoSize);
    settings.SetStretch(c.stretch);
    settings.SetKeepAspectRatio(c.keep);
    settings.SetCenter(c.center);
    settings.SetSourceDPI(c.sourceDPI);
    const TkwRect band = engine.GetBandRect();
    // The box starts at (10, 20), away from the band's corner, so that a lost box offset would
    // show in the position checks.
    engine.DrawImage({10, 20, 10 + c.boxW, 20 + c.boxH}, TkwGraphic(Solid(c.w, c.h, 0xFF00FF00)));
    const auto images = ItemsOf<TkwImageItem>(engine);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_DOUBLE_EQ(images[0]->GetWidth(), c.width);
    EXPECT_DOUBLE_EQ(images[0]->GetHeight(), c.height);
    EXPECT_DOUBLE_EQ(images[0]->GetX(), band.Left + 10 + c.dx);
    EXPECT_DOUBLE_EQ(images[0]->GetY(), band.Top + 20 + c.dy);
    engine.EndDoc();
  }
}

TEST_F(TkwEngineDrawTest, ImagesOutsideTheBandOrWithoutAPictureRecordNothing) {
  TLoggingWriter engine;
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  engine.BeginDoc();
  const TkwRect band = engine.GetBandRect();
  const TkwGraphic picture(Solid(4, 4, 0xFF000000));
  // The top of this box lies on the band's bottom edge, which already counts as outside.
  engine.DrawImage({0, band.Bottom - band.Top, 10, band.Bottom - band.Top + 10}, picture);
  engine.DrawImage({0, 0, 10, 10}, 5);   // no such resource
  // -1 is also what AddGraphicAsResource returns on failure, so drawing with a failed index must
  // record nothing.
  engine.DrawImage({0, 0, 10, 10}, -1);
  EXPECT_TRUE(ItemsOf<TkwImageItem>(engine).empty());
  engine.EndDoc();
}

TEST_F(TkwEngineDrawTest, ReusedImagesShareOneResource) {
  const TkwGraphic picture(Solid(8, 8, 0xFF123456));
  // Sharing needs both the writer's capability and the user's preference. If either is missing,
  // the second drawing of the same picture gets a resource of its own.
  const struct {
    const char* name;
    bool reusable;
    bool useAsResources;
    int resources;
  } cases[] = {
      {"reusable writer, preference on", true, true, 1},
      {"reusable writer, preference off", true, false, 2},
      {"writer that does not reuse", false, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLoggingWriter engine;
    engine.SetMeasurementUnit(TkwUnitType::muPixels);
    Caps caps{K::ckText, K::ckImage, K::ckShape};
    if (c.reusable) caps.Include(K::ckImageReusable);
    engine.SetCapabilitiesForTest(caps);
    engine.GetPreferences().SetUseImagesAsResources(c.useAsResources);
    engine.BeginDoc();
    engine.DrawImage(0, 0, picture);
    engine.DrawImage(20, 20, picture);
    const auto images = ItemsOf<TkwImageItem>(engine);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(engine.GetImageResourceCount(), c.resources);
    // The two items carry the same index exactly when a single resource is expected.
    EXPECT_EQ(images[0]->GetIndexNo() == images[1]->GetIndexNo(), c.resources == 1);
    engine.EndDoc();
  }
}

TEST_F(TkwEngineDrawTest, ReleasedStreamsLeaveEveryIndexOnItsOwnPicture) {
  // Page 1 passes JPEG data through; its stream resources are released when the page is rendered. The
  // pictures of page 2 must still find their own resources.
  TLoggingWriter engine;
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  engine.SetCapabilitiesForTest(Caps{K::ckText, K::ckImage, K::ckShape, K::ckImageReusable});
  // Makes NewPage render the finished page, and that is the moment its stream resources are
  // released.
  engine.GetPreferences().SetProcessAfterEachPage(true);
  engine.BeginDoc();
  // One set of bytes feeds three separate streams, so a match can come only from the content and
  // not from the stream object.
  const std::vector<std::uint8_t> jpeg = Encoded(Solid(8, 8, 0xFF808080), [](const Bitmap& b, Stream& s) {
    EncodeJpeg(b, s);
  });
  MemoryStream first(jpeg);
  engine.DrawJPEGDirect({0, 0, 8, 8}, 8, 8, first);
  const TkwGraphic red(Solid(4, 4, 0xFFFF0000));
  // Red is stored next to the stream on page 1 and drawn again on page 2, so its index has to
  // survive the release of its neighbour.
  engine.DrawImage(0, 0, red);
  MemoryStream second(jpeg);
  engine.DrawJPEGDirect({0, 0, 8, 8}, 8, 8, second);  // the same data: one resource
  engine.NewPage();

  // New pictures are added after the release. If an index were moved or reused wrongly, a drawing
  // would find another picture's colour.
  const TkwGraphic green(Solid(4, 4, 0xFF00FF00));
  const TkwGraphic blue(Solid(4, 4, 0xFF0000FF));
  MemoryStream third(jpeg);
  engine.DrawJPEGDirect({0, 0, 8, 8}, 8, 8, third);  // released digests never match again: a new slot
  engine.DrawImage(0, 0, green);
  engine.DrawImage(0, 0, red);
  engine.DrawImage(0, 0, blue);
  // Green a second time, to see that sharing still works after the release.
  engine.DrawImage(0, 0, green);
  const auto streams = ItemsOf<TkwImageStream>(engine);
  ASSERT_EQ(streams.size(), 1u);
  std::vector<const TkwImageItem*> bitmaps;
  for (const TkwImageItem* item : ItemsOf<TkwImageItem>(engine)) {
    // Stream items are image items as well, so they are left out here; the four bitmaps remain in
    // drawing order.
    if (!dynamic_cast<const TkwImageStream*>(item)) bitmaps.push_back(item);
  }
  ASSERT_EQ(bitmaps.size(), 4u);
  const Argb expected[] = {0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFF00FF00};
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    SCOPED_TRACE(i);
    // Goes from the item's index back to the stored picture and compares one pixel, which tells
    // the solid colours apart.
    const TkwGraphic* resource = engine.GetImageResource(bitmaps[i]->GetIndexNo());
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->GetBitmap(), nullptr);
    EXPECT_EQ(resource->GetBitmap()->GetPixel(1, 1), expected[i]);
  }
  EXPECT_EQ(bitmaps[0]->GetIndexNo(), bitmaps[3]->GetIndexNo());
  EXPECT_EQ(engine.GetImageResource(streams[0]->GetIndexNo()), nullptr);  // a stream is no picture
  engine.EndDoc();
  // Resources belong to the document, so none may be left after EndDoc.
  EXPECT_EQ(engine.GetImageResourceCount(), 0);
}

TEST_F(TkwEngineDrawTest, StreamItemsOnlyForJPEGData) {
  TLoggingWriter engine;
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  engine.BeginDoc();
  const Bitmap pixels = Solid(6, 3, 0xFF336699);
  // The same pixels in three encodings, so only the data format can decide whether a stream item
  // is made.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool stream;
  } cases[] = {
      {"JPEG", Encoded(pixels, [](const Bitmap& b, Stream& s) { EncodeJpeg(b, s); }), true},
      {"PNG", Encoded(pixels, [](const Bitmap& b, Stream& s) { EncodePng(b, s); }), false},
      {"BMP", Encoded(pixels, [](const Bitmap& b, Stream& s) { EncodeBmp(b, s); }), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous item; the document, with the resources it has gathered, stays open
    // across the rows.
    engine.GetCurrentDocumentItemList()->clear();
    engine.DrawGraphicAsStream({0, 0, 60, 30}, TkwGraphic(c.bytes));
    const auto images = ItemsOf<TkwImageItem>(engine);
    ASSERT_EQ(images.size(), 1u);
    const auto* stream = dynamic_cast<const TkwImageStream*>(images[0]);
    EXPECT_EQ(stream != nullptr, c.stream);
    if (stream) {
      // The stream item reports the picture's own 6 x 3 pixels, not the 60 x 30 box it is drawn
      // in.
      EXPECT_EQ(stream->GetImageWidth(), 6);
      EXPECT_EQ(stream->GetImageHeight(), 3);
      // The JPEG data has to arrive byte for byte, which rules out decoding and encoding it again.
      EXPECT_EQ(std::vector<std::uint8_t>(stream->GetStream().GetBytes().begin(),
                                          stream->GetStream().GetBytes().end()),
                c.bytes);
    } else {
      // PNG and BMP data take the ordinary route: the item points to a picture resource that has
      // the size in pixels.
      const TkwGraphic* resource = engine.GetImageResource(images[0]->GetIndexNo());
      ASSERT_NE(resource, nullptr);
      EXPECT_EQ(resource->GetWidth(), 6);
    }
  }
  engine.EndDoc();
}

TEST_F(TkwEngineDrawTest, UndecodablePicturesAreReported) {
  // Plain text bytes that match no picture format.
  const TkwGraphic junk(std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g'});
  {
    TLoggingWriter engine;
    engine.SetMeasurementUnit(TkwUnitType::muPixels);
    std::vector<std::string> messages;
    // With a handler set, the error goes to it as a message and the call carries on, returning -1
    // instead of throwing.
    engine.SetOnErrorMessage(
        [&](TkwCustomDocumentEngine&, const Exception& e) { messages.push_back(e.what()); });
    engine.BeginDoc();
    EXPECT_EQ(engine.AddGraphicAsResource(junk, true), -1);
    // Reports the second of the two expected messages and records no item.
    engine.DrawImage(0, 0, junk);
    EXPECT_EQ(messages, (std::vector<std::string>{"Unknown Graphics format", "Unknown Graphics format"}));
    EXPECT_TRUE(ItemsOf<TkwImageItem>(engine).empty());
    engine.EndDoc();
  }
  {
    TLoggingWriter engine;
    engine.SetMeasurementUnit(TkwUnitType::muPixels);
    engine.BeginDoc();
    // Without a handler the same failure reaches the caller as an exception.
    EXPECT_THROW(engine.AddGraphicAsResource(junk, true), EUnsupportedGraphics);
    engine.EndDoc();
  }
  // Here the picture is valid; the refusal comes only from the document not having been begun.
  TLoggingWriter idle;
  EXPECT_EQ(idle.AddGraphicAsResource(TkwGraphic(Solid(2, 2, 0xFF000000)), true), -1);  // no document
}

}  // namespace
}  // namespace kw::writer
