/*
 * Checks pictures and text boxes that stand in a flow document: where a picture's data comes from,
 * how placement and distances to the text are kept, what a copy shares with its source, and what
 * reaches the page when it is drawn. The first tests work on model objects alone, and template
 * helpers put pictures and text boxes through the same checks. The drawing tests encode small
 * one-colour squares, draw them through a canvas onto a white bitmap and then probe single pixels.
 * Pictures that look up resources hold a pointer to a collection, so the collection is declared
 * before them and outlives them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "Exceptions.h"
#include "FlowTestItems.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "RasterCanvas.h"
#include "Streams.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMResources.h"
#include "kwWordDOMTextBoxes.h"
#include "kwvCanvas.h"

namespace kw {
namespace {

// These bytes carry neither a PNG nor a JPEG signature. That does no harm where streams are only
// compared or copied, and it makes them serve as damaged data in the drawing tests.
const std::vector<std::uint8_t> kBytes{1, 2, 3, 4, 5};

// A collection with a picture held in a stream ("inline.png", PNG) and one held in a file ("linked.jpg").
struct PictureResources {
  // Owns both resources; the two pointers below are valid only as long as this collection lives.
  TkwResourceCollection Collection;
  TkwImageResource* InStream = nullptr;
  TkwImageResource* InFile = nullptr;

  // Each resource is set up fully before its ownership moves into the collection. The static_cast
  // is sound because AddResource hands back the very object passed in, which was created as an
  // image resource.
  PictureResources() {
    auto inStream = std::make_unique<TkwImageResource>(u"inline.png");
    inStream->SetImageFormat(TkwImageFormat::ifPNG);
    inStream->SetResourceStream(std::make_unique<MemoryStream>(kBytes));
    InStream = static_cast<TkwImageResource*>(Collection.AddResource(std::move(inStream)));
    auto inFile = std::make_unique<TkwImageResource>(u"linked.jpg");
    inFile->SetImageFormat(TkwImageFormat::ifJPEG);
    // Just the path is stored and compared in these tests, so no such file has to exist.
    inFile->SetResourceFile(u"/pictures/linked.jpg");
    InFile = static_cast<TkwImageResource*>(Collection.AddResource(std::move(inFile)));
  }
};

TEST(FlowModelPictures, DataComesFromTheResourceTheStreamOrTheFile) {
  PictureResources resources;
  TkwWordImage held(&resources.Collection);
  // With neither name nor id set, the id reads -1 and no stream is found, although the collection
  // is already attached.
  EXPECT_EQ(held.GetResourceId(), -1);
  EXPECT_EQ(held.GetImageStream(), nullptr);

  held.SetResourceName(u"inline.png");
  // Pointer equality: the picture lends out the resource's own stream and makes no copy. A
  // resource held in a stream gives an empty file name, and one held in a file gives a null
  // stream, so a caller can tell the two apart.
  EXPECT_EQ(held.GetImageStream(), resources.InStream->GetResourceStream());
  EXPECT_EQ(held.GetImageFormat(), TkwImageFormat::ifPNG);
  EXPECT_EQ(held.GetFileName(), u"");
  // A name the collection does not hold leaves the old one; so does an unknown id.
  held.SetResourceName(u"missing.png");
  EXPECT_EQ(held.GetResourceName(), u"inline.png");
  held.SetResourceId(-7);
  // Still -1 although a name is set: finding a resource by name does not fill in its id.
  EXPECT_EQ(held.GetResourceId(), -1);

  // The name wins over the id; without a name the id finds the resource held in a file.
  held.SetResourceId(resources.InFile->GetResourceId());
  // The id now points at the resource held in a file, which has no stream. A stream that is not
  // null therefore proves that "inline.png" was still the one looked up.
  EXPECT_NE(held.GetImageStream(), nullptr);
  TkwWordImage byId(&resources.Collection);
  byId.SetResourceId(resources.InFile->GetResourceId());
  EXPECT_EQ(byId.GetImageStream(), nullptr);
  EXPECT_EQ(byId.GetFileName(), u"/pictures/linked.jpg");
  EXPECT_EQ(byId.GetImageFormat(), TkwImageFormat::ifJPEG);

  // The explicit UnicodeString selects the constructor that takes a file name; no collection is
  // involved.
  TkwWordImage fromFile(UnicodeString(u"/pictures/other.png"));
  EXPECT_EQ(fromFile.GetFileName(), u"/pictures/other.png");
  EXPECT_EQ(fromFile.GetImageStream(), nullptr);

  auto stream = std::make_unique<MemoryStream>(kBytes);
  // Remembered before the move empties the unique_ptr, so that the test can see the picture holds
  // this very stream.
  Stream* own = stream.get();
  TkwWordImage fromStream(std::move(stream));
  EXPECT_EQ(fromStream.GetImageStream(), own);
  EXPECT_EQ(fromStream.GetFileName(), u"");

  // The cast picks the collection constructor, since a bare nullptr could just as well become an
  // empty stream pointer. Without a collection no name can be found, so the name set next is not
  // kept.
  TkwWordImage noCollection(static_cast<TkwResourceCollection*>(nullptr));
  noCollection.SetResourceName(u"inline.png");
  EXPECT_EQ(noCollection.GetResourceName(), u"");
  EXPECT_EQ(noCollection.GetImageStream(), nullptr);
}

TEST(FlowModelPictures, NewPicturesAndTextBoxesFloatWithTheirOwnDefaults) {
  // An empty stream pointer gives a picture with no data at all, which is enough for tests that
  // look at placement.
  const TkwWordImage picture(std::unique_ptr<Stream>{});
  EXPECT_FALSE(picture.GetIsInLine());
  EXPECT_FALSE(picture.GetBehindDoc());
  EXPECT_EQ(picture.GetWrap(), nullptr);
  EXPECT_EQ(picture.GetRegion().GetPathItems().GetCount(), 0);
  EXPECT_EQ(picture.GetHAlignment(), TkwDrawingHAlignment::dhaNoAlignment);
  EXPECT_EQ(picture.GetVAlignment(), TkwDrawingVAlignment::dvaNoAlignment);
  EXPECT_EQ(picture.GetHRelativePosition(), TkwHRelativePosition::hrpMargin);
  EXPECT_EQ(picture.GetVRelativePosition(), TkwVRelativePosition::vrpParagraph);

  // A text box starts aligned left and top, relative to character and line, where a picture starts
  // unaligned, relative to margin and paragraph. Shared code must not assume one set of defaults
  // for both.
  const TkwTextBox box;
  EXPECT_FALSE(box.GetIsInLine());
  EXPECT_FALSE(box.GetBehindDoc());
  EXPECT_EQ(box.GetWrap(), nullptr);
  EXPECT_EQ(box.GetHAlignment(), TkwDrawingHAlignment::dhaLeft);
  EXPECT_EQ(box.GetVAlignment(), TkwDrawingVAlignment::dvaTop);
  EXPECT_EQ(box.GetHRelativePosition(), TkwHRelativePosition::hrpCharacter);
  EXPECT_EQ(box.GetVRelativePosition(), TkwVRelativePosition::vrpLine);
  EXPECT_EQ(box.GetLeftDistFromText() + box.GetTopDistFromText() + box.GetRightDistFromText() +
                box.GetBottomDistFromText(),
            0);
}

// What readers hand to the placement setters is kept, by text boxes as by pictures.
template <typename TDrawing>
void ExpectPlacementKept(TDrawing& drawing) {
  // Every flag, alignment and reference set here differs from the defaults of both classes, so a
  // setter that did nothing would be noticed. The four distances differ from one another, which
  // shows up swapped sides.
  drawing.SetIsInLine(true);
  drawing.SetBehindDoc(true);
  drawing.SetHAlignment(TkwDrawingHAlignment::dhaOutside);
  drawing.SetVAlignment(TkwDrawingVAlignment::dvaBottom);
  drawing.SetHRelativePosition(TkwHRelativePosition::hrpPage);
  drawing.SetVRelativePosition(TkwVRelativePosition::vrpTopMargin);
  drawing.SetDistL(1);
  drawing.SetDistT(2);
  drawing.SetDistR(3);
  drawing.SetDistB(4);
  drawing.SetPositionX(40);
  drawing.SetPositionY(50);
  EXPECT_TRUE(drawing.GetIsInLine());
  EXPECT_TRUE(drawing.GetBehindDoc());
  EXPECT_EQ(drawing.GetHAlignment(), TkwDrawingHAlignment::dhaOutside);
  EXPECT_EQ(drawing.GetVAlignment(), TkwDrawingVAlignment::dvaBottom);
  EXPECT_EQ(drawing.GetHRelativePosition(), TkwHRelativePosition::hrpPage);
  EXPECT_EQ(drawing.GetVRelativePosition(), TkwVRelativePosition::vrpTopMargin);
  // The getter gives the drawing's own distance back unchanged because no wrap and no effect
  // rectangle is set here; CheckDistancesFromText covers the cases where they compete.
  EXPECT_EQ(drawing.GetLeftDistFromText(), 1);
  EXPECT_EQ(drawing.GetTopDistFromText(), 2);
  EXPECT_EQ(drawing.GetRightDistFromText(), 3);
  EXPECT_EQ(drawing.GetBottomDistFromText(), 4);
  EXPECT_EQ(drawing.GetPositionX(), 40);
  // GetX reports the position set through SetPositionX, so the two readings must agree.
  EXPECT_EQ(drawing.GetX(), 40);
  EXPECT_EQ(drawing.GetY(), 50);
}

TEST(FlowModelPictures, PlacementSettersKeepTheirValues) {
  TkwWordImage picture(std::unique_ptr<Stream>{});
  ExpectPlacementKept(picture);
  TkwTextBox box;
  ExpectPlacementKept(box);
}

enum class WrapKind { None, Square, TopAndBottom, Tight, Through };

// Returns null for None, which callers must expect before they configure the wrap. The switch has
// no default branch, so a compiler can warn when a new kind is left out.
std::unique_ptr<TkwGraphicsWrap> MakeWrap(WrapKind kind) {
  switch (kind) {
    case WrapKind::Square: return std::make_unique<TkwWrapSquare>();
    case WrapKind::TopAndBottom: return std::make_unique<TkwWrapTopAndBottom>();
    case WrapKind::Tight: return std::make_unique<TkwWrapTight>();
    case WrapKind::Through: return std::make_unique<TkwWrapThrough>();
    case WrapKind::None: break;
  }
  return nullptr;
}

// Own distances (5, 1, 0, 7) and effect rectangle (3, 4, 6, -2); a wrap with distances (8, 0, 2, -5) and
// effect extent (2, 9, 1, -1). Only square and top-and-bottom wraps count.
template <typename TDrawing>
void CheckDistancesFromText(TDrawing& drawing) {
  struct TCase {
    WrapKind kind;
    TRect expected;  // left, top, right, bottom
  };
  // Each side is the largest of the distances that count, not their sum. Left with a square wrap:
  // own 5, effect 3, wrap 8, extent 2 gives 8. Top: 1, 4, 0, 9 gives 9. Bottom: 7, -2, -5, -1
  // gives 7, so negative values never win here. A tight or through wrap is ignored, which leaves
  // the same result as no wrap: 5, 4, 6, 7.
  const TCase cases[] = {{WrapKind::None, {5, 4, 6, 7}},
                         {WrapKind::Square, {8, 9, 6, 7}},
                         {WrapKind::TopAndBottom, {8, 9, 6, 7}},
                         {WrapKind::Tight, {5, 4, 6, 7}},
                         {WrapKind::Through, {5, 4, 6, 7}}};
  drawing.SetDistL(5);
  drawing.SetDistT(1);
  drawing.SetDistR(0);
  drawing.SetDistB(7);
  drawing.SetEffectRectangle({3, 4, 6, -2});
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    std::unique_ptr<TkwGraphicsWrap> wrap = MakeWrap(c.kind);
    // The wrap's top distance is not set, so it stays at the 0 named above.
    if (wrap) {
      wrap->SetDistL(8);
      wrap->SetDistR(2);
      wrap->SetDistB(-5);
      // The effect extent belongs to a subclass, so the cast decides whether this wrap can take
      // one.
      if (auto* extent = dynamic_cast<TkwEffectExtentWrap*>(wrap.get()))
        extent->SetEffectExtentRectangle({2, 9, 1, -1});
    }
    // The drawing takes ownership and drops the wrap of the previous case, so the wrap has to be
    // configured before this line. For None this passes null and clears the wrap.
    drawing.SetWrap(std::move(wrap));
    EXPECT_EQ(drawing.GetLeftDistFromText(), c.expected.Left);
    EXPECT_EQ(drawing.GetTopDistFromText(), c.expected.Top);
    EXPECT_EQ(drawing.GetRightDistFromText(), c.expected.Right);
    EXPECT_EQ(drawing.GetBottomDistFromText(), c.expected.Bottom);
  }
}

TEST(FlowModelPictures, DistancesFromTheTextByWrap) {
  TkwWordImage picture(std::unique_ptr<Stream>{});
  CheckDistancesFromText(picture);
  TkwTextBox box;
  CheckDistancesFromText(box);

  // Effect rectangle left 4 and a top-and-bottom wrap at 6 from the text.
  TkwTextBox other;
  // The larger of 4 and 6 is expected, which is 6; adding the two would give 10.
  other.SetEffectRectangle({4, 0, 0, 0});
  auto wrap = std::make_unique<TkwWrapTopAndBottom>();
  wrap->SetDistL(6);
  other.SetWrap(std::move(wrap));
  EXPECT_EQ(other.GetLeftDistFromText(), 6);
}

TEST(FlowModelPictures, WrapCopiesKeepTheirClassAndSettings) {
  // None is left out because MakeWrap returns null for it and there would be nothing to clone.
  for (WrapKind kind : {WrapKind::Square, WrapKind::TopAndBottom, WrapKind::Tight, WrapKind::Through}) {
    SCOPED_TRACE(static_cast<int>(kind));
    std::unique_ptr<TkwGraphicsWrap> wrap = MakeWrap(kind);
    wrap->SetWrapText(TkwWrapText::wtLargest);
    wrap->SetBehindDoc(true);
    wrap->SetDistT(3);
    wrap->SetDistB(4);
    if (auto* extent = dynamic_cast<TkwEffectExtentWrap*>(wrap.get()))
      extent->SetEffectExtentRectangle({1, 2, 3, 4});
    if (auto* polygon = dynamic_cast<TkwPolygonWrap*>(wrap.get()))
      polygon->GetPoints().Add(std::make_unique<TkwPoint>(1, 2));
    const std::unique_ptr<TkwGraphicsWrap> copy = wrap->Clone();
    ASSERT_NE(copy.get(), wrap.get());
    // typeid of the dereferenced pointers compares the dynamic classes, so a Clone that fell back
    // to a base class would fail here.
    EXPECT_EQ(typeid(*copy), typeid(*wrap));
    EXPECT_EQ(copy->GetWrapText(), TkwWrapText::wtLargest);
    EXPECT_TRUE(copy->GetBehindDoc());
    EXPECT_EQ(copy->GetDistT(), 3);
    EXPECT_EQ(copy->GetDistB(), 4);
    if (auto* extent = dynamic_cast<TkwEffectExtentWrap*>(copy.get())) {
      EXPECT_EQ(extent->GetEffectExtentRectangle(), (TRect{1, 2, 3, 4}));
    }
    if (auto* polygon = dynamic_cast<TkwPolygonWrap*>(copy.get())) {
      // One point was added to the source above, so 0 shows that a clone starts with an empty
      // outline. Code that needs the points in a copy has to carry them over itself.
      EXPECT_EQ(polygon->GetPoints().GetCount(), 0);
    }
  }
}

// A laid-out inline picture: the copy keeps being inline with its wrap, at the same place on the page.
TEST(FlowModelPictures, CopiesOwnTheirDataAndKeepThePlacement) {
  auto source = std::make_unique<TkwWordImage>(std::make_unique<MemoryStream>(kBytes));
  source->SetPositionX(20);
  source->SetPositionY(30);
  source->SetBoundingRect({300, 400, 340, 430});
  source->SetIsInLine(true);
  source->SetBehindDoc(true);
  source->SetRotationAngle(90);
  source->SetZOrder(5);
  auto wrap = std::make_unique<TkwWrapSquare>();
  wrap->SetDistL(8);
  source->SetWrap(std::move(wrap));
  source->GetRegion().AddRectangle({300, 400, 340, 430});
  // Moves the source's read position off the start. The copy must still begin at 0 and hold all
  // five bytes, so cloning may not copy from the current position onwards.
  source->GetImageStream()->SetPosition(3);

  std::unique_ptr<TkwDocItem> item = source->Clone();
  auto& copy = dynamic_cast<TkwWordImage&>(*item);
  ASSERT_NE(copy.GetImageStream(), nullptr);
  EXPECT_NE(copy.GetImageStream(), source->GetImageStream());
  EXPECT_EQ(copy.GetImageStream()->GetPosition(), 0);
  EXPECT_EQ(copy.GetImageStream()->ReadRemaining(), kBytes);
  EXPECT_TRUE(copy.GetIsInLine());
  EXPECT_TRUE(copy.GetBehindDoc());
  ASSERT_NE(copy.GetWrap(), nullptr);
  EXPECT_NE(copy.GetWrap(), source->GetWrap());
  EXPECT_EQ(copy.GetWrap()->GetDistL(), 8);
  // The drawing's own left distance was not set, so the 8 comes from the copied wrap.
  EXPECT_EQ(copy.GetLeftDistFromText(), 8);
  EXPECT_EQ(copy.GetBoundingRect(), (TRect{300, 400, 340, 430}));
  EXPECT_EQ(copy.GetPositionX(), 20);
  EXPECT_EQ(copy.GetPositionY(), 30);
  EXPECT_EQ(copy.GetRotationAngle(), 90);
  EXPECT_EQ(copy.GetZOrder(), 5);
  // The source's region had a rectangle added, yet the copy's region is empty: the region is not
  // carried over, unlike the bounding rectangle.
  EXPECT_EQ(copy.GetRegion().GetPathItems().GetCount(), 0);

  // Changing the copy must leave the source as it was, which would fail if the two shared one
  // wrap.
  copy.GetWrap()->SetDistL(1);
  copy.SetIsInLine(false);
  EXPECT_EQ(source->GetWrap()->GetDistL(), 8);
  EXPECT_TRUE(source->GetIsInLine());
  // With the source destroyed, the copy's stream must still be readable, which proves that the
  // copy owns its bytes.
  source.reset();
  EXPECT_EQ(copy.GetImageStream()->GetSize(), 5);

  // The plain image class has no copy of its own to offer, so Clone gives null and callers must
  // check for it. Passing a plain image to Assign next to a word picture throws EInvalidCast.
  TkwDocImage plain(std::unique_ptr<Stream>{});
  EXPECT_EQ(plain.Clone(), nullptr);
  EXPECT_THROW(copy.Assign(copy, plain), EInvalidCast);
}

TEST(FlowModelPictures, CopiesOfPicturesWithoutAStreamReferToTheSameData) {
  PictureResources resources;
  TkwWordImage inStream(&resources.Collection);
  inStream.SetResourceName(u"inline.png");
  TkwWordImage inFile(&resources.Collection);
  inFile.SetResourceName(u"linked.jpg");
  const TkwWordImage fromFile(UnicodeString(u"/pictures/other.png"));

  auto streamCopy = inStream.Clone();
  auto& streamPicture = dynamic_cast<TkwWordImage&>(*streamCopy);
  // When the resource is held in a stream, the copy gets another stream with the same bytes, so
  // reading the copy does not move the position in the resource's stream.
  EXPECT_NE(streamPicture.GetImageStream(), resources.InStream->GetResourceStream());
  EXPECT_EQ(streamPicture.GetImageStream()->ReadRemaining(), kBytes);
  EXPECT_EQ(streamPicture.GetImageFormat(), TkwImageFormat::ifPNG);

  auto fileCopy = inFile.Clone();
  auto& filePicture = dynamic_cast<TkwWordImage&>(*fileCopy);
  // When the resource is held in a file there are no bytes to duplicate. The copy keeps the
  // resource name and still arrives at the same path and format.
  EXPECT_EQ(filePicture.GetResourceName(), u"linked.jpg");
  EXPECT_EQ(filePicture.GetFileName(), u"/pictures/linked.jpg");
  EXPECT_EQ(filePicture.GetImageFormat(), TkwImageFormat::ifJPEG);

  auto otherCopy = fromFile.Clone();
  EXPECT_EQ(dynamic_cast<TkwWordImage&>(*otherCopy).GetFileName(), u"/pictures/other.png");
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

constexpr int kWidth = 120;
// Pixels run from 0 to 119 across and from 0 to 59 down; whatever a picture covers beyond that is
// cut off.
constexpr int kHeight = 60;

// One flat colour keeps its value when the 6 by 6 square is stretched to a picture's rectangle, so
// probes can expect the colour itself. The stream is not rewound here before it is returned.
std::unique_ptr<MemoryStream> EncodedSquare(Argb color, bool jpeg) {
  Bitmap square(6, 6, PixelFormat::Rgb24);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) square.SetPixel(x, y, color);
  auto stream = std::make_unique<MemoryStream>();
  if (jpeg)
    EncodeJpeg(square, *stream, 95);
  else
    EncodePng(square, *stream);
  return stream;
}

// Allows 12 steps per channel, enough for JPEG loss and rounding: against 220, a red of 208 passes
// and 207 does not. Alpha is not compared.
bool Near(Argb pixel, Argb expected) {
  return std::abs(RedOf(pixel) - RedOf(expected)) <= 12 && std::abs(GreenOf(pixel) - GreenOf(expected)) <= 12 &&
         std::abs(BlueOf(pixel) - BlueOf(expected)) <= 12;
}

TEST(FlowModelPictureDraw, PicturesLandInTheirRectangles) {
  const Argb red = MakeArgb(255, 220, 20, 20);
  const Argb blue = MakeArgb(255, 20, 40, 200);
  const Argb green = MakeArgb(255, 20, 160, 40);
  TkwResourceCollection collection;
  for (const auto& [name, color, jpeg] : {std::tuple{u"red.png", red, false}, std::tuple{u"blue.jpg", blue, true}}) {
    auto resource = std::make_unique<TkwImageResource>(name);
    // No image format is set on these resources, so drawing has to cope with both PNG and JPEG
    // data without being told which it is.
    resource->SetResourceStream(EncodedSquare(color, jpeg));
    collection.AddResource(std::move(resource));
  }
  TkwWordImage png(&collection);
  png.SetResourceName(u"red.png");
  png.SetBoundingRect({5, 5, 35, 25});
  TkwWordImage jpeg(&collection);
  jpeg.SetResourceName(u"blue.jpg");
  jpeg.SetBoundingRect({45, 10, 75, 50});
  TkwWordImage own(EncodedSquare(green, false));
  own.SetBoundingRect({85, 20, 115, 40});
  auto copy = own.Clone();
  copy->ShiftByOffset(0, 25);  // (85, 45, 115, 65): partly off the page
  // No resource name is set, so this picture has no data. It and the unreadable one cover the
  // whole page, so anything they painted would show up at the white probes.
  TkwWordImage missing(&collection);
  missing.SetBoundingRect({0, 0, kWidth, kHeight});
  TkwWordImage unreadable(std::make_unique<MemoryStream>(kBytes));
  unreadable.SetBoundingRect({0, 0, kWidth, kHeight});

  Bitmap bitmap(kWidth, kHeight, PixelFormat::PArgb32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bitmap.SetPixel(x, y, flowtest::kWhitePixel);
  {
    // The inner block ends the life of both canvas objects before any pixel is read back.
    Canvas surface(std::make_unique<RasterCanvasBackend>(bitmap));
    TkwVCLCanvas canvas(&surface);
    // The two pictures that cannot be drawn come first: they must neither paint nor keep the later
    // ones from being drawn.
    for (TkwDocItem* item : std::initializer_list<TkwDocItem*>{&missing, &unreadable, &png, &jpeg, &own, copy.get()})
      item->Draw(canvas);
  }
  struct TProbe {
    int x, y;
    Argb expected;
  };
  // Probes sit just inside opposite corners. Right and bottom edges are exclusive, so (34, 24) is
  // the last pixel of the rectangle ending at (35, 25). (100, 42) lies in the gap between the
  // green picture, ending at 40, and its shifted copy, starting at 45.
  const TProbe probes[] = {{6, 6, red},    {34, 24, red},   {20, 15, red},   {46, 11, blue},   {74, 49, blue},
                           {86, 21, green}, {114, 39, green}, {100, 50, green}, {40, 30, flowtest::kWhitePixel},
                           {20, 30, flowtest::kWhitePixel}, {60, 55, flowtest::kWhitePixel},
                           {100, 42, flowtest::kWhitePixel}, {2, 2, flowtest::kWhitePixel}};
  for (const TProbe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    EXPECT_TRUE(Near(bitmap.GetPixel(p.x, p.y), p.expected)) << std::hex << bitmap.GetPixel(p.x, p.y);
  }
}

// Contrast scales each channel about mid-grey and brightness adds its share of full intensity, clamped;
// alpha stays. Drawn, a picture that is no raster image (a metafile, damaged data) draws as it would.
TEST(FlowModelPictureDraw, ContrastAndBrightnessAdjustEachChannel) {
  Bitmap strip(4, 1, PixelFormat::Argb32);
  strip.SetPixel(0, 0, MakeArgb(255, 0, 128, 255));
  strip.SetPixel(1, 0, MakeArgb(255, 64, 192, 100));
  strip.SetPixel(2, 0, MakeArgb(128, 0, 0, 0));
  strip.SetPixel(3, 0, MakeArgb(255, 255, 255, 255));
  struct Case {
    double Contrast, Brightness;
    Argb Expected[4];
  };
  // First case, channel 64: 128 + 0.7 * (64 - 128) = 83.2, plus 0.3 * 255 = 76.5, gives 159.7 and
  // so 160. Clamping comes once, at the end: in the third case 255 becomes 382, less 127.5 is
  // 254.5, rounded to 255; clamping before the brightness step would give 128. Contrast 0 turns
  // every channel into 128.
  const Case cases[] = {
      // Washed out: 0.7 about 128, then +30 %.
      {0.7, 0.3, {MakeArgb(255, 115, 205, 255), MakeArgb(255, 160, 249, 185), MakeArgb(128, 115, 115, 115),
                  MakeArgb(255, 255, 255, 255)}},
      {1, 0, {MakeArgb(255, 0, 128, 255), MakeArgb(255, 64, 192, 100), MakeArgb(128, 0, 0, 0),
              MakeArgb(255, 255, 255, 255)}},
      {2, -0.5, {MakeArgb(255, 0, 1, 255), MakeArgb(255, 0, 129, 0), MakeArgb(128, 0, 0, 0),
                 MakeArgb(255, 255, 255, 255)}},
      {0, 0, {MakeArgb(255, 128, 128, 128), MakeArgb(255, 128, 128, 128), MakeArgb(128, 128, 128, 128),
              MakeArgb(255, 128, 128, 128)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Contrast << " " << c.Brightness);
    // AdjustPicture changes the bitmap in place, so each case needs a fresh copy of the strip.
    Bitmap adjusted = strip;
    AdjustPicture(adjusted, c.Contrast, c.Brightness);
    ASSERT_EQ(adjusted.GetWidth(), 4);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(adjusted.GetPixel(x, 0), c.Expected[x]) << x;
  }
  // A picture of another format is adjusted the same.
  Bitmap rgb = strip.ConvertTo(PixelFormat::Rgb24);
  AdjustPicture(rgb, 0.7, 0.3);
  // Pixel 1 is opaque, so losing the alpha channel in the 24-bit format does not affect the
  // expected value.
  EXPECT_EQ(rgb.GetPixel(1, 0), MakeArgb(255, 160, 249, 185));

  // Drawn, an adjusted picture shows the adjusted colours; the same picture unadjusted its own.
  TkwWordImage washed(EncodedSquare(MakeArgb(255, 20, 40, 200), false));
  washed.SetBoundingRect({0, 0, 30, 30});
  washed.SetContrast(0.7);
  washed.SetBrightness(0.3);
  TkwWordImage plain(EncodedSquare(MakeArgb(255, 20, 40, 200), false));
  plain.SetBoundingRect({40, 0, 70, 30});
  // The clone has to bring contrast and brightness along; shifted by 80 it covers x from 80 to 110
  // and is probed at 95.
  auto copy = washed.Clone();
  copy->ShiftByOffset(80, 0);
  TkwWordImage unreadable(std::make_unique<MemoryStream>(kBytes));
  unreadable.SetBoundingRect({0, 0, kWidth, kHeight});
  // A contrast other than 1 asks for an adjustment of data that cannot be decoded; drawing must
  // get through this and leave the page white.
  unreadable.SetContrast(0.5);
  Bitmap bitmap(kWidth, kHeight, PixelFormat::PArgb32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bitmap.SetPixel(x, y, flowtest::kWhitePixel);
  {
    Canvas surface(std::make_unique<RasterCanvasBackend>(bitmap));
    TkwVCLCanvas canvas(&surface);
    unreadable.Draw(canvas);
    washed.Draw(canvas);
    plain.Draw(canvas);
    copy->Draw(canvas);
  }
  // (35, 45) lies below the three readable pictures and inside the unreadable one's rectangle.
  EXPECT_TRUE(Near(bitmap.GetPixel(35, 45), flowtest::kWhitePixel));
  // For blue 200: 128 + 0.7 * 72 = 178.4, plus 76.5, is 254.9 and so 255. In the same way 20
  // becomes 129 and 40 becomes 143.
  EXPECT_TRUE(Near(bitmap.GetPixel(15, 15), MakeArgb(255, 129, 143, 255))) << std::hex << bitmap.GetPixel(15, 15);
  EXPECT_TRUE(Near(bitmap.GetPixel(55, 15), MakeArgb(255, 20, 40, 200))) << std::hex << bitmap.GetPixel(55, 15);
  EXPECT_TRUE(Near(bitmap.GetPixel(95, 15), MakeArgb(255, 129, 143, 255))) << std::hex << bitmap.GetPixel(95, 15);
}

}  // namespace
}  // namespace kw
