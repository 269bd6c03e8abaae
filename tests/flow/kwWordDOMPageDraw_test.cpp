#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Bitmap.h"
#include "Canvas.h"
#include "FlowTestItems.h"
#include "EmfPlayer.h"
#include "EmfRecorder.h"
#include "Metafile.h"
#include "RasterCanvas.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMParagraphs.h"
#include "kwvCanvas.h"

namespace kw {
namespace {

constexpr int kWidth = 220;
constexpr int kHeight = 140;
constexpr Argb kWhite = MakeArgb(255, 255, 255, 255);

// A shading rectangle as the layout makes them: the item's box in its brush, framed in its pen.
class RectItem : public TkwVGraphics {
 public:
  void Draw(TkwBaseCanvas& canvas) override {
    canvas.SetPen(&GetPen());
    canvas.SetBrush(&GetBrush());
    canvas.DrawRect(GetBoundingRect(), GetIsFill(), GetIsStroke());
    canvas.SetPen(nullptr);
    canvas.SetBrush(nullptr);
  }
};

// A laid-out page of border lines, shading and text; the page owns the drawables made for it.
struct DrawnPage {
  TkwRunProperties Properties;
  TkwTextitem Text{u"Laid out", &Properties};
  TkwWordPage Page{kWidth, kHeight};

  DrawnPage() {
    auto shading = std::make_unique<RectItem>();
    shading->SetBoundingRect({20, 20, 200, 60});
    auto fill = std::make_unique<TkwBrush>();
    fill->Color = MakeRGBColor(255, 230, 120);
    shading->SetBrush(std::move(fill));
    shading->GetPen().Color = MakeRGBColor(0, 128, 0);
    TkwDocItemList elements;
    elements.Add(Page.AdoptElement(std::move(shading)));
    const struct {
      TRect ends;
      int width;
      TkwRGBColor color;
    } lines[] = {{{10, 80, 210, 80}, 1, MakeRGBColor(0, 0, 0)},
                 {{10, 100, 210, 100}, 3, MakeRGBColor(200, 0, 0)},
                 {{110, 70, 110, 130}, 2, MakeRGBColor(0, 0, 220)},
                 {{10, 120, 90, 120}, 0, MakeRGBColor(0, 150, 0)}};
    for (const auto& l : lines) {
      auto line = std::make_unique<TkwLine>(l.ends.Left, l.ends.Top, l.ends.Right, l.ends.Bottom);
      line->SetWidth(l.width);
      line->GetPen().Color = l.color;
      elements.Add(Page.AdoptElement(std::move(line)));
    }
    Properties.SetFontName(u"Arial");
    Properties.SetFontSize(14);
    Text.SetBoundingRect({30, 28, 180, 52});
    elements.Add(&Text);
    Page.SetPageElements(elements);
  }

  void PaintOn(Canvas& surface) {
    TkwVCLCanvas canvas(&surface);
    for (TkwDocItem* item : Page.GetPageElements()) item->Draw(canvas);
  }
};

Bitmap WhiteBitmap() {
  Bitmap bitmap(kWidth, kHeight, PixelFormat::PArgb32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bitmap.SetPixel(x, y, kWhite);
  return bitmap;
}

// Pixels whose channels differ by more than a rounding or anti-aliasing step.
int DifferentPixels(const Bitmap& a, const Bitmap& b) {
  int count = 0;
  for (int y = 0; y < a.GetHeight(); ++y) {
    for (int x = 0; x < a.GetWidth(); ++x) {
      const Argb p = a.GetPixel(x, y);
      const Argb q = b.GetPixel(x, y);
      const int d = std::max({std::abs(RedOf(p) - RedOf(q)), std::abs(GreenOf(p) - GreenOf(q)),
                              std::abs(BlueOf(p) - BlueOf(q))});
      count += d > 48;
    }
  }
  return count;
}

using flowtest::InkedPixels;

Metafile RecordPage(DrawnPage& page) {
  Metafile metafile;
  metafile.SetWidth(kWidth);
  metafile.SetHeight(kHeight);
  {
    const std::unique_ptr<Canvas> recorder = CreateMetafileCanvas(metafile);
    page.PaintOn(*recorder);
  }
  return metafile;
}

TEST(FlowModelPageDraw, MetafileOfAPagePlaysBackLikeTheRasterPage) {
  DrawnPage page;
  Bitmap direct = WhiteBitmap();
  {
    Canvas surface(std::make_unique<RasterCanvasBackend>(direct));
    page.PaintOn(surface);
  }
  const Metafile metafile = RecordPage(page);
  ASSERT_FALSE(metafile.IsEmpty());
  Bitmap played = WhiteBitmap();
  {
    Canvas surface(std::make_unique<RasterCanvasBackend>(played));
    PlayMetafile(metafile, surface, TRect{0, 0, kWidth, kHeight});
  }
  EXPECT_GT(InkedPixels(direct), 5000);
  EXPECT_LT(DifferentPixels(direct, played), kWidth * kHeight / 100);
  // Probes: the shading, the thick red rule and the blue rule.
  EXPECT_EQ(played.GetPixel(195, 55), MakeArgb(255, 255, 230, 120));
  EXPECT_EQ(played.GetPixel(60, 100), MakeArgb(255, 200, 0, 0));
  EXPECT_EQ(played.GetPixel(110, 120), MakeArgb(255, 0, 0, 220));
  // A line of width 0 still draws, one pixel wide.
  EXPECT_EQ(direct.GetPixel(50, 120), MakeArgb(255, 0, 150, 0));
  EXPECT_EQ(played.GetPixel(50, 120), MakeArgb(255, 0, 150, 0));
}

TEST(FlowModelPageDraw, OracleOpensThePageMetafile) {
  if (std::system("command -v emf2svg-conv >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "emf2svg-conv not available (package emf2svg)";
  DrawnPage page;
  const Metafile metafile = RecordPage(page);
  const auto base = std::filesystem::temp_directory_path() / ("kw_flow_page_" + std::to_string(::getpid()));
  const std::string emf = base.string() + ".emf";
  const std::string svg = base.string() + ".svg";
  metafile.SaveToFile(emf);
  const std::string command = "emf2svg-conv -i '" + emf + "' -o '" + svg + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(svg);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("Laid out"), std::string::npos);
  EXPECT_NE(text.find("<path"), std::string::npos);
  std::filesystem::remove(emf);
  std::filesystem::remove(svg);
}

// A border line draws the lines of its kind side by side across it, each as wide as the pen and that far
// apart: the inked bands down a column across a horizontal line and across a vertical one.
TEST(FlowModelPageDraw, BorderLinesDrawTheirKind) {
  const struct {
    TkwBorderKind Kind;
    int Bands;
  } cases[] = {{TkwBorderKind::bkSingle, 1},         {TkwBorderKind::bkDouble, 2},
               {TkwBorderKind::bkThickThinSmall, 2}, {TkwBorderKind::bkTriple, 3},
               {TkwBorderKind::bkThick, 1},          {TkwBorderKind::bkThinThickThinLarge, 3}};
  for (const auto& c : cases) {
    for (const bool across : {true, false}) {
      SCOPED_TRACE(static_cast<int>(c.Kind) * 10 + across);
      Bitmap bitmap = WhiteBitmap();
      {
        Canvas surface(std::make_unique<RasterCanvasBackend>(bitmap));
        TkwVCLCanvas canvas(&surface);
        TkwLine line = across ? TkwLine(20, 70, 200, 70) : TkwLine(110, 20, 110, 120);
        line.SetWidth(2);
        line.SetKind(c.Kind);
        line.Draw(canvas);
      }
      int bands = 0;
      bool inked = false;
      for (int t = 0; t < (across ? kHeight : kWidth); ++t) {
        const Argb p = across ? bitmap.GetPixel(110, t) : bitmap.GetPixel(t, 70);
        const bool dark = RedOf(p) < 128;
        bands += dark && !inked;
        inked = dark;
      }
      EXPECT_EQ(bands, c.Bands);
    }
  }
}

}  // namespace
}  // namespace kw
