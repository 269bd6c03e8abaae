#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Canvas.h"
#include "EmfPlayer.h"
#include "EmfReader.h"
#include "EmfRecorder.h"
#include "EmfRecords.h"
#include "Graphics.h"
#include "ImageTestUtil.h"
#include "Metafile.h"
#include "RasterCanvas.h"
#include "RecordedGraphics.h"
#include "Streams.h"

namespace kw {
namespace {

using test::ExpectColor;
using test::ExpectSamePixels;

constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kRed = 0xFFFF0000;
constexpr Argb kGreen = 0xFF00FF00;
constexpr Argb kBlue = 0xFF0000FF;
constexpr Argb kBlack = 0xFF000000;

Bitmap Checker(int size) {
  Bitmap b(size, size, PixelFormat::Argb32);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) b.SetPixel(x, y, (x / 4 + y / 4) % 2 ? kBlue : kRed);
  return b;
}

// Every kind of call, with nested states, both clip modes and every brush kind.
void DrawScene(GraphicsTarget& g) {
  g.SetSmoothingMode(SmoothingMode::AntiAlias);
  g.SetPixelOffsetMode(PixelOffsetMode::Half);
  g.SetInterpolationMode(InterpolationMode::NearestNeighbor);
  g.FillRectangle(Brush(kWhite), {0, 0, 120, 80});
  const GraphicsState outer = g.Save();
  g.TranslateTransform(10, 10);
  g.ScaleTransform(2, 2, MatrixOrder::Append);
  g.SetClip(TRectF{0, 0, 40, 25}, CombineMode::Intersect);
  g.FillRectangle(Brush::Hatch(HatchStyle::Cross, kBlack, kGreen), {0, 0, 20, 30});
  const GraphicsState inner = g.Save();
  g.RotateTransform(30);
  Path star;
  star.AddLines(std::vector<TPointF>{{20, 0}, {26, 18}, {8, 7}, {32, 7}, {14, 18}});
  star.CloseFigure();
  star.SetFillMode(FillMode::Winding);
  g.FillPath(Brush(MakeArgb(160, 0, 0, 255)), star);
  g.Restore(inner);
  Pen pen(kRed, 1.5);
  const double dashes[] = {2, 1};
  pen.SetDashPattern(dashes);
  pen.SetLineCap(LineCap::Round, LineCap::Round);
  g.DrawRectangle(pen, {2, 2, 35, 22});
  g.Restore(outer);
  g.SetClip(TRectF{60, 0, 120, 80});
  Path ellipse;
  ellipse.AddEllipse({55, 5, 115, 75});
  g.FillPath(Brush::Pattern(Checker(8), Matrix(2, 0, 0, 2, 0, 0)), ellipse);
  const TPointF corners[3] = {{70, 40}, {100, 50}, {65, 70}};
  g.DrawImage(Checker(16), corners, {4, 4, 12, 12}, 0.75);
  g.ResetClip();
  g.DrawImage(Checker(8), TRectF{2, 60, 18, 76}, {0, 0, 8, 8});
  g.DrawPath(Pen(kBlack, 0), ellipse);
  // Glyphs: one outline twice upright, once turned.
  Path glyph(FillMode::Winding);
  glyph.AddEllipse({0, -10, 8, 0});
  glyph.AddRectangle({2, -16, 4, 0});
  g.FillGlyph(Brush(kBlue), glyph, Matrix(1, 0, 0, 1, 22.3, 78));
  g.FillGlyph(Brush(kBlue), glyph, Matrix(1, 0, 0, 1, 32.6, 78.2));
  g.FillGlyph(Brush(kRed), glyph, Matrix(0, 1, -1, 0, 58, 64));
}

Bitmap NewTarget(int w, int h) {
  Bitmap b(w, h, PixelFormat::PArgb32);
  Graphics(b).Clear(kWhite);
  return b;
}

RecordedGraphics RecordScene() {
  RecordedGraphics recording({0, 0, 120, 80});
  GraphicsRecorder recorder(recording);
  DrawScene(recorder);
  return recording;
}

TEST(RecordedGraphicsTest, ReplayEqualsDrawingDirectly) {
  Bitmap direct = NewTarget(120, 80);
  Graphics g(direct);
  DrawScene(g);

  RecordedGraphics recording({0, 0, 120, 80});
  GraphicsRecorder recorder(recording);
  DrawScene(recorder);
  // The recorder answers state as a Graphics does, so a device reading it back behaves alike.
  EXPECT_EQ(recorder.GetTransform(), g.GetTransform());
  EXPECT_EQ(recorder.GetSmoothingMode(), g.GetSmoothingMode());
  EXPECT_EQ(recorder.GetPixelOffsetMode(), g.GetPixelOffsetMode());

  Bitmap replayed = NewTarget(120, 80);
  Graphics r(replayed);
  recording.Replay(r);
  ExpectSamePixels(replayed, direct, 1);
}

TEST(RecordedGraphicsTest, ReplayUnderRotationAndScale) {
  // Quadrants of a 40 x 20 frame: red, green / blue, black.
  RecordedGraphics recording({0, 0, 40, 20});
  {
    GraphicsRecorder g(recording);
    g.FillRectangle(Brush(kRed), {0, 0, 20, 10});
    g.FillRectangle(Brush(kGreen), {20, 0, 40, 10});
    g.TranslateTransform(0, 10);
    g.FillRectangle(Brush(kBlue), {0, 0, 20, 10});
    g.FillRectangle(Brush(kBlack), {20, 0, 40, 10});
  }
  struct Case {
    const char* name;
    Matrix m;
    int w, h;
    // Where the frame point (5, 5) of each quadrant lands.
    TPoint red, green, blue, black;
  };
  Matrix quarter;
  quarter.Rotate(90);
  quarter.Translate(20, 0, MatrixOrder::Append);
  Matrix half;
  half.Rotate(180);
  half.Translate(40, 20, MatrixOrder::Append);
  const Case cases[] = {
      {"scale 2 x 3", Matrix(2, 0, 0, 3, 0, 0), 80, 60, {10, 15}, {50, 15}, {10, 45}, {50, 45}},
      {"quarter turn", quarter, 20, 40, {15, 5}, {15, 25}, {5, 5}, {5, 25}},
      {"half turn", half, 40, 20, {35, 15}, {15, 15}, {35, 5}, {15, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b = NewTarget(c.w, c.h);
    Graphics g(b);
    recording.Replay(g, c.m);
    ExpectColor(b.GetPixel(c.red.X, c.red.Y), kRed);
    ExpectColor(b.GetPixel(c.green.X, c.green.Y), kGreen);
    ExpectColor(b.GetPixel(c.blue.X, c.blue.Y), kBlue);
    ExpectColor(b.GetPixel(c.black.X, c.black.Y), kBlack);
  }
}

TEST(RecordedGraphicsTest, ReplayKeepsTargetStateAndClip) {
  // A recording that leaves a state saved, a clip replaced and reset, the transform and modes changed.
  RecordedGraphics recording({0, 0, 40, 40});
  {
    GraphicsRecorder g(recording);
    (void)g.Save();
    g.SetSmoothingMode(SmoothingMode::AntiAlias);
    g.SetClip(TRectF{0, 0, 10, 40});
    g.ResetClip();
    g.SetClip(TRectF{0, 0, 40, 40}, CombineMode::Replace);
    g.TranslateTransform(5, 0);
    g.Restore(12345);  // never handed out: ignored
    g.FillRectangle(Brush(kRed), {-5, 0, 35, 40});
    const GraphicsState s = g.Save();
    g.SetClip(TRectF{0, 0, 5, 5});
    g.Restore(s);
    g.FillRectangle(Brush(kBlue), {-5, 30, 35, 40});
  }

  Bitmap b = NewTarget(40, 40);
  Graphics g(b);
  g.TranslateTransform(1, 0);
  g.SetClip(TRectF{9, 0, 29, 40});  // device columns 10..29
  g.SetPixelOffsetMode(PixelOffsetMode::Half);
  const GraphicsState token = g.Save();
  recording.Replay(g, Matrix(1, 0, 0, 1, 0, 0));

  EXPECT_EQ(g.GetTransform(), Matrix(1, 0, 0, 1, 1, 0));
  EXPECT_EQ(g.GetSmoothingMode(), SmoothingMode::Default);
  EXPECT_EQ(g.GetPixelOffsetMode(), PixelOffsetMode::Half);
  // The target's clip held through the recording's replace and reset.
  ExpectColor(b.GetPixel(5, 10), kWhite);
  ExpectColor(b.GetPixel(15, 10), kRed);
  ExpectColor(b.GetPixel(35, 10), kWhite);
  // The clip restored inside the recording did not linger.
  ExpectColor(b.GetPixel(15, 35), kBlue);
  // The target's own saved state survived the replay.
  g.ResetClip();
  g.Restore(token);
  g.FillRectangle(Brush(kGreen), {0, 0, 40, 5});
  ExpectColor(b.GetPixel(5, 2), kWhite);
  ExpectColor(b.GetPixel(15, 2), kGreen);
}

TEST(RecordedGraphicsTest, ReplayIntoRecorderRecordsAgain) {
  const RecordedGraphics scene = RecordScene();
  RecordedGraphics copy({0, 0, 240, 160});
  {
    GraphicsRecorder recorder(copy);
    scene.Replay(recorder, Matrix(2, 0, 0, 2, 0, 0));
  }
  Bitmap viaCopy = NewTarget(240, 160);
  Graphics a(viaCopy);
  copy.Replay(a);
  Bitmap direct = NewTarget(240, 160);
  Graphics b(direct);
  scene.Replay(b, Matrix(2, 0, 0, 2, 0, 0));
  ExpectSamePixels(viaCopy, direct, 1);
}

TEST(RecordedGraphicsTest, SerialisedRecordingsReplayAlike) {
  const RecordedGraphics first = RecordScene();
  RecordedGraphics second({0, 0, 10, 10});
  {
    GraphicsRecorder g(second);
    g.FillRectangle(Brush::Hatch(HatchStyle::DiagonalCross, kRed, 0), {0, 0, 10, 10});
  }
  MemoryStream stream;
  first.SaveToStream(stream);
  second.SaveToStream(stream);
  stream.SetPosition(0);

  RecordedGraphics loaded, loadedSecond;
  loaded.LoadFromStream(stream);
  loadedSecond.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  EXPECT_EQ(loaded.GetBounds(), first.GetBounds());
  EXPECT_EQ(loaded.GetCommandCount(), first.GetCommandCount());
  EXPECT_EQ(loadedSecond.GetBounds(), second.GetBounds());

  Bitmap a = NewTarget(120, 80), b = NewTarget(120, 80);
  Graphics ga(a), gb(b);
  first.Replay(ga);
  loaded.Replay(gb);
  ExpectSamePixels(a, b);

  // Saving the loaded copy gives the same bytes again.
  MemoryStream again;
  loaded.SaveToStream(again);
  MemoryStream original;
  first.SaveToStream(original);
  EXPECT_TRUE(std::ranges::equal(again.GetBytes(), original.GetBytes()));
}

std::vector<std::uint8_t> SmallRecordingBytes() {
  RecordedGraphics r({0, 0, 8, 8});
  {
    GraphicsRecorder g(r);
    const GraphicsState s = g.Save();
    g.SetClip(TRectF{1, 1, 7, 7});
    Path p;
    p.AddBezier({0, 0}, {4, 8}, {8, 0}, {8, 8});
    Pen pen(kRed, 2);
    const double dashes[] = {1, 1};
    pen.SetDashPattern(dashes);
    g.DrawPath(pen, p);
    g.FillRectangle(Brush::Pattern(Checker(2)), {0, 0, 4, 4});
    g.DrawImage(Checker(2), TRectF{4, 4, 8, 8}, {0, 0, 2, 2}, 0.5);
    Path glyph;
    glyph.AddRectangle({0, -2, 2, 0});
    g.FillGlyph(Brush(kBlue), glyph, Matrix(1, 0, 0, 1, 5, 7));
    g.Restore(s);
  }
  MemoryStream out;
  r.SaveToStream(out);
  return out.TakeData();
}

TEST(RecordedGraphicsTest, DamagedStreamsRaise) {
  const std::vector<std::uint8_t> good = SmallRecordingBytes();
  RecordedGraphics r;
  ASSERT_EQ(r.LoadFromBytes(good), good.size());
  const std::size_t commands = r.GetCommandCount();

  // Every truncation fails cleanly and leaves the loaded recording as it was.
  for (std::size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
    EXPECT_THROW(r.LoadFromBytes(cut), ERecordedGraphicsError);
    // Shortening the body too, with the length patched to match, still has to fail.
    if (n > 16) {
      const std::uint64_t length = n - 16;
      for (int i = 0; i < 8; ++i) cut[8 + i] = std::uint8_t(length >> (8 * i));
      EXPECT_THROW(r.LoadFromBytes(cut), ERecordedGraphicsError);
    }
  }
  EXPECT_EQ(r.GetCommandCount(), commands);

  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
    const char* message;
  };
  const Case cases[] = {
      {"magic", 0, 'X', kMsgInvalidRecordedGraphics},
      {"version", 4, 9, kMsgRecordedGraphicsVersion},
      {"non-finite bound", 16 + 7, 0x7F, kMsgInvalidRecordedGraphics},  // exponent all ones
      {"matrix count", 16 + 32 + 3, 0xFF, kMsgRecordedGraphicsTruncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bad = good;
    bad[c.offset] = c.value;
    if (c.offset == 16 + 7) bad[16 + 6] = 0xF0;
    try {
      r.LoadFromBytes(bad);
      ADD_FAILURE() << "loaded";
    } catch (const ERecordedGraphicsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }

  // A stream shorter than its header announces.
  MemoryStream stream(std::span<const std::uint8_t>(good).first(good.size() - 1));
  EXPECT_THROW(r.LoadFromStream(stream), ERecordedGraphicsError);
}

TEST(RecordedGraphicsTest, DamagedBytesLoadOrRaiseAndReplaySafely) {
  // Any single byte changed: either a clean error or a recording that replays onto pixels and EMF.
  const std::vector<std::uint8_t> good = SmallRecordingBytes();
  for (std::size_t i = 16; i < good.size(); ++i)
    for (std::uint8_t v : {std::uint8_t(0), std::uint8_t(0xFF), std::uint8_t(good[i] ^ 0x81)}) {
      std::vector<std::uint8_t> bad = good;
      bad[i] = v;
      RecordedGraphics r;
      try {
        r.LoadFromBytes(bad);
      } catch (const ERecordedGraphicsError&) {
        continue;
      }
      Bitmap b = NewTarget(8, 8);
      Graphics g(b);
      r.Replay(g);
      Metafile m;
      auto canvas = CreateMetafileCanvas(m);
      r.Replay(*canvas, Matrix());
    }
}

TEST(RecordedGraphicsTest, ReplayIntoEmfKeepsVectorsAndPlaysBack) {
  // Opaque drawing only: the EMF keeps no alpha.
  RecordedGraphics recording({0, 0, 100, 100});
  {
    GraphicsRecorder g(recording);
    g.Clear(kWhite);
    g.SetClip(TRectF{0, 0, 100, 90});
    g.TranslateTransform(50, 50);
    g.RotateTransform(45);
    g.FillRectangle(Brush(kRed), {-20, -20, 20, 20});
    g.ResetTransform();
    g.FillRectangle(Brush::Hatch(HatchStyle::Horizontal, kBlue, kWhite), {0, 80, 100, 100});
    g.DrawImage(Checker(8), TRectF{4, 4, 28, 28}, {0, 0, 8, 8});
    g.DrawPath(Pen(kBlack, 4), [] {
      Path p;
      p.AddLine({70, 10}, {95, 10});
      return p;
    }());
  }
  Metafile emf;
  emf.SetWidth(200);
  emf.SetHeight(200);
  {
    auto canvas = CreateMetafileCanvas(emf);
    recording.Replay(*canvas, Matrix(2, 0, 0, 2, 0, 0));
  }
  int bitmaps = 0, paths = 0;
  EmfReader reader(emf.GetBytes());
  EmfRecord record;
  while (reader.Next(record)) {
    bitmaps += record.Type == emr::STRETCHDIBITS;
    paths += record.Type == emr::BEGINPATH;
  }
  EXPECT_EQ(bitmaps, 1);  // the one image, not a rendering of the page
  EXPECT_GE(paths, 4);

  Bitmap direct = NewTarget(200, 200);
  Graphics gd(direct);
  recording.Replay(gd, Matrix(2, 0, 0, 2, 0, 0));
  Bitmap played = NewTarget(200, 200);
  Graphics gp(played);
  PlayMetafile(emf, gp, {0, 0, 200, 200}, &played);
  for (TPoint p : {TPoint{100, 100}, {100, 60}, {10, 10}, {50, 50}, {20, 45}, {160, 20}, {30, 175}, {100, 185},
                   {150, 150}}) {
    SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
    ExpectColor(played.GetPixel(p.X, p.Y), direct.GetPixel(p.X, p.Y), 2);
  }
}

// Blend modes of pens and brushes survive saving and loading and reach a metafile as the blend comment
// before their own fill or stroke only.
TEST(RecordedGraphicsTest, BlendModesSurviveSavingAndReachEmf) {
  RecordedGraphics recording({0, 0, 100, 100});
  {
    GraphicsRecorder g(recording);
    Brush multiply(kRed);
    multiply.SetBlendMode(BlendMode::Multiply);
    g.FillRectangle(multiply, {10, 10, 50, 50});
    Pen screen(kBlue, 2);
    screen.SetBlendMode(BlendMode::Screen);
    g.DrawRectangle(screen, {20, 20, 60, 60});
    g.FillRectangle(Brush(kRed), {60, 60, 90, 90});
  }
  MemoryStream stream;
  recording.SaveToStream(stream);
  stream.SetPosition(0);
  RecordedGraphics loaded;
  loaded.LoadFromStream(stream);
  Metafile emf;
  emf.SetWidth(100);
  emf.SetHeight(100);
  {
    auto canvas = CreateMetafileCanvas(emf);
    loaded.Replay(*canvas, Matrix());
  }
  std::vector<std::uint32_t> modes;
  EmfReader reader(emf.GetBytes());
  EmfRecord record;
  const auto u32 = [](std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
           std::uint32_t(d[at + 3]) << 24;
  };
  while (reader.Next(record)) {
    if (record.Type != emr::GDICOMMENT) continue;
    for (std::size_t at = 0; at + 8 <= record.Data.size(); at += 4)
      if (u32(record.Data, at) == emr::kBlendComment) modes.push_back(u32(record.Data, at + 4));
  }
  EXPECT_EQ(modes, (std::vector<std::uint32_t>{std::uint32_t(BlendMode::Multiply), std::uint32_t(BlendMode::Screen)}));
}

TEST(RecordedGraphicsTest, ImageSourceFarOutsideReachesEmfClamped) {
  RecordedGraphics recording({0, 0, 10, 10});
  {
    GraphicsRecorder g(recording);
    g.DrawImage(Checker(4), TRectF{0, 0, 10, 10}, {-1e12, -1e12, 1e12, 1e12});
  }
  Metafile emf;
  {
    auto canvas = CreateMetafileCanvas(emf);
    recording.Replay(*canvas, Matrix());
  }
  EXPECT_TRUE(emf.GetHeader());
}

TEST(RecordedGraphicsTest, ReplayOntoRasterCanvasKeepsModesAndClip) {
  RecordedGraphics recording({0, 0, 20, 20});
  {
    GraphicsRecorder g(recording);
    g.SetSmoothingMode(SmoothingMode::AntiAlias);
    g.SetClip(TRectF{0, 0, 20, 20});  // a device clip must not widen the canvas's
    Path triangle;
    triangle.AddLines(std::vector<TPointF>{{0, 0}, {20, 0}, {0, 20}});
    g.FillPath(Brush(kBlack), triangle);
  }
  Bitmap b = NewTarget(20, 20);
  Canvas canvas(std::make_unique<RasterCanvasBackend>(b));
  canvas.SetClipRect({0, 0, 15, 20});
  recording.Replay(canvas, Matrix());
  ExpectColor(b.GetPixel(2, 2), kBlack);
  ExpectColor(b.GetPixel(17, 1), kWhite);  // outside the canvas clip
  // Pixels the diagonal crosses come out grey with smoothing on.
  int greys = 0;
  for (int x = 0; x < 15; ++x) greys += RedOf(b.GetPixel(x, 10)) > 40 && RedOf(b.GetPixel(x, 10)) < 215;
  EXPECT_GE(greys, 1);
}

TEST(RecordedGraphicsTest, UprightImagesReplayWithEdgesWidenedToWholePixels) {
  Bitmap red(2, 2, PixelFormat::Argb32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) red.SetPixel(x, y, kRed);
  RecordedGraphics recording({0, 0, 32, 32});
  {
    GraphicsRecorder g(recording);
    g.DrawImage(red, TRectF{10.4, 10.4, 20.6, 20.6}, {0, 0, 2, 2});
  }
  struct Case {
    double Scale;
    int First, Last;  // the first and last pixel the image covers, in both directions
  } const cases[] = {{1, 10, 20}, {2, 20, 41}};
  for (const Case& c : cases) {
    Bitmap out(64, 64, PixelFormat::PArgb32);
    Graphics graphics(out);
    graphics.Clear(kWhite);
    recording.Replay(graphics, Matrix(c.Scale, 0, 0, c.Scale, 0, 0));
    EXPECT_EQ(out.GetPixel(c.First, c.First), kRed) << c.Scale;
    EXPECT_EQ(out.GetPixel(c.Last, c.Last), kRed) << c.Scale;
    EXPECT_EQ(out.GetPixel(c.First - 1, c.First), kWhite) << c.Scale;
    EXPECT_EQ(out.GetPixel(c.Last + 1, c.Last), kWhite) << c.Scale;
  }
}

TEST(RecordedGraphicsTest, SharedImagesAreStoredOnceAndReplayEverywhere) {
  const auto shared = std::make_shared<const Bitmap>(Checker(16).ConvertTo(PixelFormat::PArgb32));
  // The image four times in a row, shared or copied.
  const auto record = [&](bool share) {
    RecordedGraphics recording({0, 0, 64, 16});
    GraphicsRecorder g(recording);
    for (int i = 0; i < 4; ++i) {
      const TPointF dest[3] = {{16.0 * i, 0}, {16.0 * i + 16, 0}, {16.0 * i, 16}};
      if (share)
        g.DrawImage(shared, dest, {0, 0, 16, 16});
      else
        g.DrawImage(*shared, dest, {0, 0, 16, 16});
    }
    return recording;
  };
  const auto bytes = [](const RecordedGraphics& recording) {
    MemoryStream out;
    recording.SaveToStream(out);
    return out.GetSize();
  };
  const RecordedGraphics kept = record(true);
  EXPECT_LT(bytes(kept), bytes(record(false)) - 3 * 16 * 16 * 4 + 64);
  Bitmap out(64, 16, PixelFormat::PArgb32);
  Graphics graphics(out);
  kept.Replay(graphics);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out.GetPixel(16 * i + 1, 1), shared->GetPixel(1, 1)) << i;
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// A page of many short strokes with one pen, as a device records them: a few bytes per call beyond its
// points, and it replays as drawn.
// Plays its recording onto a player and clears it after every call, so that each call is a part of its own.
class TPartRecorder final : public GraphicsRecorder {
 public:
  TPartRecorder(RecordedGraphics& part, RecordedGraphicsPlayer& player)
      : GraphicsRecorder(part), FPart(part), FPlayer(player) {}
  using GraphicsRecorder::DrawImage;
  using GraphicsRecorder::SetClip;
  void SetTransform(const Matrix& m) override { Then([&] { GraphicsRecorder::SetTransform(m); }); }
  GraphicsState Save() override {
    GraphicsState token = 0;
    Then([&] { token = GraphicsRecorder::Save(); });
    return token;
  }
  void Restore(GraphicsState token) override { Then([&] { GraphicsRecorder::Restore(token); }); }
  void SetClip(const Path& path, CombineMode mode) override { Then([&] { GraphicsRecorder::SetClip(path, mode); }); }
  void ResetClip() override { Then([&] { GraphicsRecorder::ResetClip(); }); }
  void SetSmoothingMode(SmoothingMode v) override { Then([&] { GraphicsRecorder::SetSmoothingMode(v); }); }
  void SetInterpolationMode(InterpolationMode v) override { Then([&] { GraphicsRecorder::SetInterpolationMode(v); }); }
  void SetPixelOffsetMode(PixelOffsetMode v) override { Then([&] { GraphicsRecorder::SetPixelOffsetMode(v); }); }
  void Clear(Argb color) override { Then([&] { GraphicsRecorder::Clear(color); }); }
  void FillPath(const Brush& brush, const Path& path) override {
    Then([&] { GraphicsRecorder::FillPath(brush, path); });
  }
  void DrawPath(const Pen& pen, const Path& path) override { Then([&] { GraphicsRecorder::DrawPath(pen, path); }); }
  void DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) override {
    Then([&] { GraphicsRecorder::DrawImage(image, dest, src, alpha); });
  }
  void FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) override {
    Then([&] { GraphicsRecorder::FillGlyph(brush, outline, place); });
  }

 private:
  template <typename F>
  void Then(F call) {
    call();
    FPlayer.Play(FPart);
    FPart.Clear();
    EXPECT_TRUE(FPart.IsEmpty());
  }
  RecordedGraphics& FPart;
  RecordedGraphicsPlayer& FPlayer;
};

// A scene played call by call, its saved states, clips and transforms carried from part to part, draws what
// its whole recording replays, onto a Graphics and onto a canvas's device alike.
TEST(RecordedGraphicsTest, PartsPlayedInTurnDrawAsTheWholeRecording) {
  const RecordedGraphics whole = RecordScene();
  const Matrix m(1.5, 0, 0, 1.5, 3, 2);
  for (const bool onCanvas : {false, true}) {
    SCOPED_TRACE(onCanvas ? "canvas" : "graphics");
    Bitmap expected = NewTarget(190, 130);
    Bitmap parts = NewTarget(190, 130);
    if (onCanvas) {
      Canvas a(std::make_unique<RasterCanvasBackend>(expected));
      whole.Replay(a, m);
      Canvas b(std::make_unique<RasterCanvasBackend>(parts));
      b.GetBackend()->WithDevice([&](DrawingDevice& device) {
        RecordedGraphicsPlayer player(device, m, whole.GetBounds());
        RecordedGraphics part(whole.GetBounds());
        TPartRecorder recorder(part, player);
        DrawScene(recorder);
        player.Finish();
      });
    } else {
      Graphics a(expected);
      whole.Replay(a, m);
      Graphics b(parts);
      {
        RecordedGraphicsPlayer player(b, m);
        RecordedGraphics part(whole.GetBounds());
        TPartRecorder recorder(part, player);
        DrawScene(recorder);
      }
      // The target's own state comes back once the player goes.
      EXPECT_EQ(b.GetTransform(), Matrix());
    }
    ExpectSamePixels(parts, expected, 0);
    EXPECT_NE(parts.GetPixel(153, 62), kWhite);  // the checkered ellipse, under a clip set parts before
  }
}

// Clearing frees what the calls took, so that a recording handed on in parts and cleared after each stays as
// small as one part; it keeps its bounds and records again from nothing.
TEST(RecordedGraphicsTest, ClearFreesWhatTheCallsTook) {
  const TRectF bounds{0, 0, 100, 100};
  const std::size_t empty = RecordedGraphics(bounds).GetMemorySize();
  RecordedGraphics recording(bounds);
  GraphicsRecorder recorder(recording);
  Path glyph;
  glyph.AddRectangle(TRectF{0, 0, 500, 700});
  Bitmap image(8, 8, PixelFormat::PArgb32);
  const TPointF dest[3] = {{0, 0}, {8, 0}, {0, 8}};
  for (int i = 0; i < 5000; ++i) {
    recorder.SetTransform(Matrix(1, 0, 0, 1, i, 0));
    recorder.FillGlyphText(Brush(kBlack), glyph, Matrix(0.01, 0, 0, 0.01, i % 90, 50),
                           GlyphText{u"A", u"Liberation Sans", 1000, 600});
    Path line;
    line.AddLine({float(i % 100), 10}, {float(i % 100), 20});
    recorder.DrawPath(Pen(Argb(kBlack + i), 1), line);
  }
  recorder.DrawImage(image, dest, TRectF{0, 0, 8, 8}, 1);
  ASSERT_GT(recording.GetMemorySize(), empty + (std::size_t{100} << 10));
  recording.Clear();
  EXPECT_TRUE(recording.IsEmpty());
  EXPECT_EQ(recording.GetMemorySize(), empty);
  EXPECT_EQ(recording.GetBounds(), bounds);
  recorder.FillGlyphText(Brush(kBlack), glyph, Matrix(0.01, 0, 0, 0.01, 10, 50),
                         GlyphText{u"B", u"Liberation Sans", 1000, 600});
  EXPECT_EQ(recording.GetCommandCount(), 1u);
  EXPECT_LT(recording.GetMemorySize(), empty + 1024);
  Bitmap drawn(100, 100, PixelFormat::PArgb32);
  Graphics g(drawn);
  g.Clear(kWhite);
  recording.Replay(g);
  ExpectColor(drawn.GetPixel(12, 53), kBlack);
  ExpectColor(drawn.GetPixel(50, 53), kWhite);
}

TEST(RecordedGraphicsTest, ManySmallCallsStayCompact) {
  constexpr int kCalls = 20000;
  RecordedGraphics recording(TRectF{0, 0, 100, 100});
  GraphicsRecorder recorder(recording);
  const Pen pen(kBlack, 1);
  recorder.SetTransform(Matrix(1, 0, 0, 1, 0, 0));
  for (int i = 0; i < kCalls; ++i) {
    Path line;
    line.AddLine({float(i % 100), 10}, {float(i % 100), 20});
    recorder.DrawPath(pen, line);
  }
  // Two points (32 bytes), two types, the path's run (16) and the call (12); vectors may hold twice what they
  // use. A path kept as an object of its own with two lists takes about 150 bytes more.
  EXPECT_LT(recording.GetMemorySize(), std::size_t{kCalls} * 2 * (32 + 2 + 16 + 12));
  MemoryStream stream;
  recording.SaveToStream(stream);
  stream.SetPosition(0);
  RecordedGraphics loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.GetCommandCount(), recording.GetCommandCount());
  Bitmap a(100, 100, PixelFormat::PArgb32), b(100, 100, PixelFormat::PArgb32);
  Graphics ga(a), gb(b);
  ga.Clear(kWhite);
  gb.Clear(kWhite);
  recording.Replay(ga);
  loaded.Replay(gb);
  ExpectSamePixels(a, b);
  ExpectColor(a.GetPixel(50, 15), kBlack);
}

TEST(RecordedGraphicsTest, GlyphsKeepTheirOutlineOnceAndReplayAsTheirPlacedOutlines) {
  constexpr int kGlyphs = 2000;
  Path outline(FillMode::Winding);
  outline.AddEllipse({0, -700, 600, 0});
  outline.AddEllipse({150, -550, 450, -150});
  RecordedGraphics recording(TRectF{0, 0, 100, 100});
  {
    GraphicsRecorder recorder(recording);
    recorder.SetSmoothingMode(SmoothingMode::AntiAlias);
    recorder.SetPixelOffsetMode(PixelOffsetMode::Half);
    for (int i = 0; i < kGlyphs; ++i)
      recorder.FillGlyph(Brush(kBlack), outline, Matrix(0.01, 0, 0, 0.01, (i % 20) * 5 + 0.25, (i / 20) + 10));
  }
  // The outline's points once (about 40 of 17 bytes), then a placement and a call per glyph.
  MemoryStream stream;
  recording.SaveToStream(stream);
  EXPECT_LT(stream.GetSize(), kGlyphs * (52 + 9) + 4096);
  stream.SetPosition(0);
  RecordedGraphics loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.GetCommandCount(), recording.GetCommandCount());

  // Onto pixels, through a copy made by a recorder and onto a device, the glyphs (placed on quarter pixels
  // across and whole pixels down, where glyphs are kept) are their outlines filled, but for the
  // rasterisers' difference and where glyphs overlap: their coverage adds up instead of blending.
  Bitmap expected = NewTarget(100, 100);
  {
    Graphics g(expected);
    g.SetSmoothingMode(SmoothingMode::AntiAlias);
    g.SetPixelOffsetMode(PixelOffsetMode::Half);
    for (int i = 0; i < kGlyphs; ++i) {
      Path placed = outline;
      placed.Transform(Matrix(0.01, 0, 0, 0.01, (i % 20) * 5 + 0.25, (i / 20) + 10));
      g.FillPath(Brush(kBlack), placed);
    }
  }
  RecordedGraphics copy(recording.GetBounds());
  {
    GraphicsRecorder recorder(copy);
    loaded.Replay(recorder);
  }
  Bitmap replayed = NewTarget(100, 100), copied = NewTarget(100, 100), canvasDrawn = NewTarget(100, 100);
  {
    Graphics g(replayed);
    loaded.Replay(g);
    Graphics c(copied);
    copy.Replay(c);
  }
  {
    Canvas canvas(std::make_unique<RasterCanvasBackend>(canvasDrawn));
    loaded.Replay(canvas, Matrix());
  }
  ExpectSamePixels(replayed, expected, 66);
  ExpectSamePixels(copied, replayed, 1);
  ExpectSamePixels(canvasDrawn, expected, 66);
}

TEST(RecordedGraphicsTest, AnOutlineChangedInPlaceIsRecordedAnew) {
  // The recorder tells outlines apart by address only while the address still holds the same points.
  RecordedGraphics recording(TRectF{0, 0, 40, 20});
  {
    GraphicsRecorder recorder(recording);
    Path outline;
    outline.AddRectangle({0, -10, 10, 0});
    recorder.FillGlyph(Brush(kRed), outline, Matrix(1, 0, 0, 1, 5, 15));
    outline.Reset();
    outline.AddRectangle({0, -4, 10, 0});
    recorder.FillGlyph(Brush(kRed), outline, Matrix(1, 0, 0, 1, 25, 15));
  }
  Bitmap b = NewTarget(40, 20);
  Graphics g(b);
  recording.Replay(g);
  ExpectColor(b.GetPixel(10, 8), kRed);
  ExpectColor(b.GetPixel(30, 8), kWhite);
  ExpectColor(b.GetPixel(30, 13), kRed);
}

TEST(RecordedGraphicsTest, RecordingsOfTheFirstVersionStillLoad) {
  // Bounds 0 0 4 4, no pools, one call: clear to blue. The first version has no glyph draws between the
  // image draws and the calls, and no glyph call.
  const auto bytes = [](std::uint8_t op) {
    std::vector<std::uint8_t> v = {'K', 'W', 'R', 'G', 1, 0, 0, 0};
    std::vector<std::uint8_t> body;
    for (double d : {0.0, 0.0, 4.0, 4.0}) {
      std::uint64_t bits;
      std::memcpy(&bits, &d, 8);
      for (int i = 0; i < 8; ++i) body.push_back(std::uint8_t(bits >> (8 * i)));
    }
    for (int pool = 0; pool < 6; ++pool) body.insert(body.end(), {0, 0, 0, 0});
    body.insert(body.end(), {1, 0, 0, 0, op});
    const std::uint32_t blue = kBlue;
    for (int i = 0; i < 4; ++i) body.push_back(std::uint8_t(blue >> (8 * i)));
    for (int i = 0; i < 8; ++i) v.push_back(std::uint8_t(std::uint64_t(body.size()) >> (8 * i)));
    v.insert(v.end(), body.begin(), body.end());
    return v;
  };
  RecordedGraphics r;
  const std::vector<std::uint8_t> clear = bytes(8);
  ASSERT_EQ(r.LoadFromBytes(clear), clear.size());
  Bitmap b = NewTarget(4, 4);
  Graphics g(b);
  r.Replay(g);
  ExpectColor(b.GetPixel(2, 2), kBlue);
  // The glyph call is not one of that version's.
  EXPECT_THROW(r.LoadFromBytes(bytes(12)), ERecordedGraphicsError);
}

}  // namespace
}  // namespace kw
