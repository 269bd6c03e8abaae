#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EmfRecorder.h"
#include "LoggingWriter.h"
#include "MetafileItems.h"
#include "Streams.h"
#include "kwvMetafileProcessor.h"

namespace kw::writer {
namespace {

using test::TLoggingWriter;
using Lines = std::vector<std::string>;

std::vector<std::uint8_t> Fixture(const std::string& name) {
  MemoryStream stream;
  FileStream file(std::string(KW_TEST_DATA_DIR) + "/export/engine/metafile/" + name + ".emf", FileMode::OpenRead);
  stream.CopyFrom(file, 0);
  return std::vector<std::uint8_t>(stream.GetBytes().begin(), stream.GetBytes().end());
}

// The items a fixture makes at the start offset (10, 20), without the closing EOF item.
Lines ItemsOf(const std::string& fixture, TkwItemsToRender items = {TkwItemsToRenderKind::irText,
                                                                    TkwItemsToRenderKind::irImage,
                                                                    TkwItemsToRenderKind::irShape}) {
  SetEngineScreenResolution(96);
  TLoggingWriter engine;
  engine.SetItemsToRender(items);
  engine.BeginDoc();
  TkwMetafileProcessor processor(engine);
  processor.Execute(Fixture(fixture), 10, 20);
  Lines lines = test::DescribeItems(*engine.GetCurrentDocumentItemList());
  EXPECT_FALSE(lines.empty());
  if (!lines.empty()) {
    EXPECT_EQ(lines.back(), "eof");
    lines.pop_back();
  }
  return lines;
}

TEST(TkwMetafileDrawing, RecordsMakeTheirItems) {
  const std::string pen = "pen 0000FF/2/0", brush = "brush FF0000/0";
  const struct {
    const char* Fixture;
    Lines Expected;
  } cases[] = {
      {"draw_shapes",
       {"shape rectangle " + pen + " " + brush + " (11,22) (40,60)",
        "shape ellipse " + pen + " " + brush + " (15,26) (17,28)",
        "shape roundrect " + pen + " " + brush + " (10,20) (30,40) (6,4)",
        "shape arc " + pen + " " + brush + " (10,20) (20,30) (20,25) (10,25)",
        "shape chord " + pen + " " + brush + " (10,20) (20,30) (20,25) (10,25)",
        "shape pie " + pen + " " + brush + " (10,20) (20,30) (20,25) (10,25)"}},
      {"draw_rectangle_nop", {"shape rectangle pen ABCDEF/1/0 brush FFFFFF/0 (11,22) (13,24)"}},
      {"draw_roundrect_world", {"shape roundrect pen 000000/1/0 brush FFFFFF/0 (10,20) (50,60) (6,4)"}},
      {"draw_lineto_first", {"shape line pen 000000/1/0 brush FFFFFF/0 (15,25) (20,40)"}},
      // Mitre join, flat cap: the selected pen's, though a brush was created after it.
      {"draw_lineto_pen", {"shape line pen 0000FF/3/0 brush FFFFFF/0 join 2 cap 3 (10,20) (20,20)"}},
      {"draw_poly16",
       {"shape polyline pen 000000/1/0 brush FFFFFF/0 (11,22) (13,24)",
        "shape polygon pen 000000/1/0 brush FFFFFF/0 (10,20) (15,20) (15,25)",
        "shape polybezier pen 000000/1/0 brush FFFFFF/0 (10,20) (11,21) (12,21) (13,20)"}},
      {"draw_poly32",
       {"shape polyline pen 000000/1/0 brush FFFFFF/0 (11,22) (13,24)",
        "shape polygon pen 000000/1/0 brush FFFFFF/0 (10,20) (15,20) (15,25)",
        "shape polybezier pen 000000/1/0 brush FFFFFF/0 (10,20) (11,21) (12,21) (13,20)"}},
      // From the current position; the line after it starts where the run ended.
      {"draw_polylineto16",
       {"shape polyline pen 000000/1/0 brush FFFFFF/0 (15,25) (16,26) (17,28) (19,30)",
        "shape line pen 000000/1/0 brush FFFFFF/0 (19,30) (10,20)"}},
      {"draw_polybezierto", {"shape polybezier pen 000000/1/0 brush FFFFFF/0 (11,21) (12,22) (13,23) (14,21)"}},
      {"draw_polypolygon16",
       {"polypolygon 2 counts 7 3 4 (10,20) (14,20) (14,24) (20,30) (24,30) (24,34) (20,34)"}},
      {"draw_polypolyline16",
       {"polyshape {shape polyline pen 000000/1/0 brush FFFFFF/0 (10,20) (11,21)} "
        "{shape polyline pen 000000/1/0 brush FFFFFF/0 (12,22) (13,23) (14,24)}"}},
      {"draw_polypolygon32", {"polypolygon 1 alternate counts 3 3 (10,20) (14,20) (14,24)"}},
      {"draw_polydraw", {"polydraw 6(10,20) 2(15,20) 3(15,25)", "polydraw 6(11,21) 2(12,22)"}},
      {"draw_malformed", {}},
      {"draw_paths",
       {"path begin", "shape polyline pen 000000/1/0 brush FFFFFF/0 (10,20) (18,20)", "path close", "path end",
        "path fill alternate pen 000000/1/0 brush FFFFFF/0", "path strokefill alternate pen 000000/1/0 brush FFFFFF/0",
        "path stroke pen 000000/1/0 brush FFFFFF/0", "path abort", "path clip mode 5"}},
      // Mapped and offset; a restore for each clip made since the save.
      {"draw_intersect_clip",
       {"clip mode 1 [20 40 120 240]", "clip mode 1 [10 20 60 70]", "clip restore", "clip restore"}},
      {"draw_clip_levels",
       {"clip mode 1 [10 20 19 29]", "clip mode 1 [11 21 18 28]", "path clip mode 1 alternate",
        "clip mode 1 [12 22 17 27]", "clip restore", "clip restore", "clip restore"}},
      {"draw_region_one", {"clip mode 1 [11 22 13 24]"}},
      // The bound, then every rectangle.
      {"draw_region_three", {"clip mode 5 [10 20 30 40] [10 20 20 25] [10 25 30 30] [15 30 25 40]"}},
      {"draw_region_empty_and", {"clip mode 1 [0 0 0 0]"}},
      {"draw_region_empty_or", {}},
      {"draw_region_default", {"clip mode 5 [11 21 12 22]", "clip restore"}},
      {"draw_fillrgn",
       {"shape rectangle pen 000000/0/5 brush 00FF00/0 (10,20) (20,25)",
        "shape rectangle pen 000000/0/5 brush 00FF00/0 (10,25) (30,30)"}},
      // An index with no object: the brush created last.
      {"draw_fillrgn_fallback", {"shape rectangle pen 000000/0/5 brush 0000FF/0 (11,21) (12,22)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    EXPECT_EQ(ItemsOf(c.Fixture), c.Expected);
  }
}

TEST(TkwMetafileDrawing, CurvesAndPathsAreNotGatedByShapes) {
  const struct {
    const char* Fixture;
    std::size_t Expected;
  } cases[] = {
      {"draw_shapes", 0},
      {"draw_poly16", 1},  // the Bezier curve
      {"draw_polydraw", 2},
      {"draw_polypolyline16", 0},
      {"draw_paths", 8},  // every path item, not the polyline inside
      {"draw_intersect_clip", 4},
      {"draw_fillrgn", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    EXPECT_EQ(ItemsOf(c.Fixture, {TkwItemsToRenderKind::irText}).size(), c.Expected);
  }
}

// The rectangle later bitmaps are placed by follows every clip.
TEST(TkwMetafileDrawing, ClipRectangleFollowsTheClips) {
  const struct {
    const char* Fixture;
    bool IsClipRect;
    TkwRect ClipRect;
  } cases[] = {
      {"draw_region_one", false, {1, 2, 3, 4}},  // EOF ends the clip flag, not the rectangle
      {"draw_region_three", false, {}},
      {"draw_region_default", false, {}},
      {"draw_intersect_clip", false, {}},  // restored
      {"draw_clip_levels", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    TLoggingWriter engine;
    engine.BeginDoc();
    TkwMetafileProcessor processor(engine);
    processor.Execute(Fixture(c.Fixture), 10, 20);
    EXPECT_EQ(processor.GetIsClipRect(), c.IsClipRect);
    EXPECT_EQ(processor.GetClipRect(), c.ClipRect);
  }
}

// What the recorder writes for the page canvas comes back as the items a writer draws: canvas clips as clip
// items taken back by their restores, device paths as path brackets of moves, lines and curves.
TEST(TkwMetafileDrawing, RecorderOutputComesBack) {
  Metafile recording;
  recording.SetWidth(100);
  recording.SetHeight(100);
  {
    auto canvas = CreateMetafileCanvas(recording);
    canvas->SetClipRect({5, 5, 50, 50});
    canvas->Rectangle({10, 10, 20, 20});
    canvas->ResetClipRect();
    canvas->GetBackend()->WithDevice([](DrawingDevice& device) {
      device.SetTransform(Matrix(1, 0, 0, 1, 0.5, 0));
      Path path;
      path.StartFigure();
      path.AddLine(TPointF{0, 0}, TPointF{10, 0});
      path.AddBezier(TPointF{10, 0}, TPointF{10, 5}, TPointF{5, 10}, TPointF{0, 10});
      path.CloseFigure();
      device.SetClip(std::span<const Path>(&path, 1));
      device.FillPath(Brush(0xFF00FF00), path);
    });
  }
  TLoggingWriter engine;
  engine.BeginDoc();
  TkwMetafileProcessor processor(engine);
  processor.Execute(recording, 0, 0);
  const Lines expected = {
      "clip mode 1 [5 5 50 50]",
      "shape rectangle pen 000000/1/0 brush FFFFFF/0 (10,10) (20,20)",
      "clip restore",
      // The clip path: sixteenths under the world transform, mapped back to pixels.
      "path begin",
      "shape polyline pen 000000/1/0 brush FFFFFF/0 (0.5,0) (10.5,0)",
      "shape polybezier pen 000000/1/0 brush FFFFFF/0 (10.5,0) (10.5,5) (5.5,10) (0.5,10)",
      "path close",
      "path end",
      "path clip mode 1 alternate",
      "path begin",
      "shape polyline pen 000000/1/5 brush 00FF00/0 (0.5,0) (10.5,0)",
      "shape polybezier pen 000000/1/5 brush 00FF00/0 (10.5,0) (10.5,5) (5.5,10) (0.5,10)",
      "path close",
      "path end",
      "path fill alternate pen 000000/1/5 brush 00FF00/0",
      "clip restore",
      "eof",
  };
  EXPECT_EQ(test::DescribeItems(*engine.GetCurrentDocumentItemList()), expected);
}

// A fill or stroke drawn in a blend mode keeps it through the recorder's comment, which holds for that one
// path only.
TEST(TkwMetafileDrawing, BlendModesComeBackForTheirPathsOnly) {
  Metafile recording;
  recording.SetWidth(100);
  recording.SetHeight(100);
  {
    auto canvas = CreateMetafileCanvas(recording);
    canvas->GetBackend()->WithDevice([](DrawingDevice& device) {
      Path path;
      path.StartFigure();
      path.AddLine(TPointF{0, 0}, TPointF{10, 0});
      path.AddLine(TPointF{10, 0}, TPointF{10, 10});
      path.CloseFigure();
      Brush yellow(0xFFFFFF00);
      yellow.SetBlendMode(BlendMode::Multiply);
      device.FillPath(yellow, path);
      Pen red(0xFFFF0000, 2);
      red.SetBlendMode(BlendMode::Screen);
      device.DrawPath(red, path);
      device.FillPath(Brush(0xFF0000FF), path);
    });
  }
  TLoggingWriter engine;
  engine.BeginDoc();
  TkwMetafileProcessor processor(engine);
  processor.Execute(recording, 0, 0);
  std::vector<std::string> painted;
  for (const std::string& line : test::DescribeItems(*engine.GetCurrentDocumentItemList()))
    if (line.rfind("path fill", 0) == 0 || line.rfind("path stroke", 0) == 0) painted.push_back(line);
  ASSERT_EQ(painted.size(), 3u);
  EXPECT_NE(painted[0].find(" blend Multiply"), std::string::npos) << painted[0];
  EXPECT_NE(painted[1].find(" blend Screen"), std::string::npos) << painted[1];
  EXPECT_EQ(painted[2].find(" blend "), std::string::npos) << painted[2];
}

// A stroke keeps its pen's own width and dashes in pixels beside the pen rounded to whole pixels: a width of
// less than a pixel, dashes given in widths, a plain pen and a cosmetic one (no width of its own), each under
// a transform that doubles lengths.
TEST(TkwMetafileDrawing, StrokesKeepTheirPensOwnWidthAndDashes) {
  Metafile recording;
  recording.SetWidth(100);
  recording.SetHeight(100);
  {
    auto canvas = CreateMetafileCanvas(recording);
    canvas->GetBackend()->WithDevice([](DrawingDevice& device) {
      device.SetTransform(Matrix(2, 0, 0, 2, 0, 0));
      Path path;
      path.StartFigure();
      path.AddLine(TPointF{0, 0}, TPointF{10, 0});
      Pen dashed(0xFF0000FF, 0.3);
      dashed.SetDashPattern(std::vector<double>{5, 3});
      device.DrawPath(dashed, path);
      device.DrawPath(Pen(0xFF0000FF, 1.2), path);
      device.DrawPath(Pen(0xFF0000FF, 0), path);
    });
  }
  TLoggingWriter engine;
  engine.BeginDoc();
  TkwMetafileProcessor processor(engine);
  processor.Execute(recording, 0, 0);
  std::vector<TkwPenGeometry> strokes;
  for (const auto& item : *engine.GetCurrentDocumentItemList())
    if (const auto* path = dynamic_cast<const TkwPathItem*>(item.get());
        path != nullptr && path->GetPathOperation() == TkwPathOperation::poStrokePath)
      strokes.push_back(path->GetPenGeometry());
  ASSERT_EQ(strokes.size(), 3u);
  // The recorder writes lengths in sixteenths of the unit the transform doubles: an eighth of a pixel.
  constexpr double kStep = 0.125;
  EXPECT_NEAR(strokes[0].Width, 0.6, kStep / 2);
  ASSERT_EQ(strokes[0].Dashes.size(), 2u);
  EXPECT_NEAR(strokes[0].Dashes[0], 3, kStep / 2);
  EXPECT_NEAR(strokes[0].Dashes[1], 1.8, kStep / 2);
  EXPECT_NEAR(strokes[1].Width, 2.4, kStep / 2);
  EXPECT_TRUE(strokes[1].Dashes.empty());
  EXPECT_EQ(strokes[2].Width, -1);
  EXPECT_TRUE(strokes[2].Dashes.empty());
}

// Real metafiles of both kinds become items through the engine without fault.
TEST(TkwMetafileDrawing, CorpusFilesBecomeItems) {
  const std::filesystem::path corpus(KW_CORPUS_DIR);
  if (!std::filesystem::is_directory(corpus / "emf") && !std::filesystem::is_directory(corpus / "wmf"))
    GTEST_SKIP() << "no metafile corpus at " << corpus;
  int files = 0, drawn = 0;
  for (const char* kind : {"emf", "wmf"}) {
    if (!std::filesystem::is_directory(corpus / kind)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(corpus / kind)) {
      SCOPED_TRACE(entry.path().string());
      Metafile metafile;
      try {
        metafile.LoadFromFile(entry.path().string());
      } catch (const EInvalidMetafile&) {
        continue;
      }
      TLoggingWriter engine;
      engine.BeginDoc();
      TkwMetafileProcessor processor(engine);
      processor.Execute(metafile, 0, 0);
      // Files of text and bitmaps alone, or cut short by a bad record, make few items or none.
      const auto& items = *engine.GetCurrentDocumentItemList();
      for (const auto& item : items) test::DescribeItem(*item);
      drawn += items.size() > 1;
      ++files;
    }
  }
  EXPECT_GT(files, 0);
  EXPECT_GE(drawn, files / 2);
}

}  // namespace
}  // namespace kw::writer
