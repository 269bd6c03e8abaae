#include "kwvViewerPage.h"

#include <QCoreApplication>
#include <QImage>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "Brush.h"
#include "Canvas.h"
#include "DrawingDevice.h"
#include "Path.h"
#include "kwvClasses.h"
#include "kwvScrollingPanel.h"

namespace kw {
namespace {

// A page that fills its top-left quarter with its colour and a 10-pixel square in the bottom-right corner
// with black, and counts its draws.
class TFakePage : public TkwBasePage {
 public:
  TFakePage(double width, double height, TColor color) : FSize{height, width}, FColor(color) {}
  TkwPageSize GetPageSize() override { return FSize; }
  void Draw(Canvas& canvas, int width, int height, int xDPI, int yDPI, int rotation) override {
    ++FDraws;
    FLastRotation = rotation;
    if (FFail) throw std::runtime_error("page cannot draw");
    canvas.SetBrush({FColor, CanvasBrushStyle::Solid});
    canvas.FillRect({0, 0, width / 2, height / 2});
    if (FCornerThroughDevice && canvas.GetBackend() != nullptr) {
      // Image and metafile pages draw through the backend's device rather than the canvas calls.
      canvas.GetBackend()->WithDevice([&](DrawingDevice& device) {
        Path corner;
        corner.AddRectangle(TRectF{double(width - 10), double(height - 10), double(width), double(height)});
        device.FillPath(Brush(), corner);
      });
      return;
    }
    canvas.SetBrush({clBlack, CanvasBrushStyle::Solid});
    canvas.FillRect({width - 10, height - 10, width, height});
  }

  int FDraws = 0;
  int FLastRotation = 0;
  bool FFail = false;
  bool FCornerThroughDevice = false;

 private:
  TkwPageSize FSize;
  TColor FColor;
};

class TFakeDocument : public TkwBaseDocument {
 public:
  TFakeDocument() {
    FPages.push_back(std::make_unique<TFakePage>(300, 400, clRed));
    FPages.push_back(std::make_unique<TFakePage>(400, 300, clBlue));
    FPages.push_back(std::make_unique<TFakePage>(200, 200, clLime));
    SetIsLoaded(true);
  }
  TkwPage* GetPage(int index) override {
    return index >= 1 && index <= GetPageCount() ? FPages[static_cast<std::size_t>(index - 1)].get() : nullptr;
  }
  int GetPageCount() override { return static_cast<int>(FPages.size()); }
  TFakePage& Page(int index) { return *FPages.at(static_cast<std::size_t>(index - 1)); }

 private:
  std::vector<std::unique_ptr<TFakePage>> FPages;
};

class TRecordingPlugin : public TkwvViewerPlugin {
 public:
  TRecordingPlugin() : TkwvViewerPlugin(nullptr, nullptr) { AllocateHandle(); }
  std::vector<std::uint32_t> FMessages;

 protected:
  void WndProc(TkwViewerMessage& message) override { FMessages.push_back(message.GetMsg()); }
};

class TTestViewer : public TkwScrollingPanel, public IkwViewerPageHost {
 public:
  TkwBaseDocument* GetPageDocument() override { return &FDocument; }
  std::span<const std::unique_ptr<TkwvViewerPlugin>> GetPagePlugins() override { return FPlugins; }
  bool PageMouseWheel(TkwViewerPage&, QWheelEvent& event) override {
    return DoMouseWheel(event.modifiers(), event.angleDelta().y(), event.globalPosition().toPoint());
  }
  bool DoMouseWheel(Qt::KeyboardModifiers, int wheelDelta, QPoint) override {
    GetVertScrollBar().SetPosition(GetVertScrollBar().GetPosition() - wheelDelta);
    return true;
  }

  TFakeDocument FDocument;
  TkwViewerPlugins FPlugins;
};

QRgb Probe(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Renders only `region` of the panel, as an expose of that part would.
QImage RenderPart(QWidget& panel, const QRect& region) {
  QImage image(region.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::magenta);
  panel.render(&image, QPoint(), QRegion(region));
  return image;
}

class ViewerPageTest : public ::testing::Test {
 protected:
  TkwViewerPage& MakePanel(int page, int width, int height) {
    FPanel = std::make_unique<TkwViewerPage>(FViewer, page, FViewer.GetViewport());
    FPanel->SetBounds(0, 0, width, height);
    return *FPanel;
  }

  TTestViewer FViewer;
  std::unique_ptr<TkwViewerPage> FPanel;
};

TEST_F(ViewerPageTest, PaintsThePageAndKeepsTheWholeImage) {
  TkwViewerPage& panel = MakePanel(1, 120, 160);
  TFakePage& page = FViewer.FDocument.Page(1);
  // The first paint exposes only the top-left corner; the kept image must still hold the whole page.
  const QImage corner = RenderPart(panel, QRect(0, 0, 20, 20));
  EXPECT_EQ(Probe(corner, 5, 5), 0xFF0000u);
  const QImage whole = panel.grab().toImage();
  EXPECT_EQ(page.FDraws, 1);
  EXPECT_TRUE(panel.IsImageCached());
  struct TCase { int X, Y; QRgb Expected; };
  const TCase cases[] = {{5, 5, 0xFF0000}, {59, 79, 0xFF0000}, {60, 20, 0xFFFFFF}, {20, 100, 0xFFFFFF},
                         {115, 155, 0x000000}, {119, 159, 0x000000}, {109, 149, 0xFFFFFF}};
  for (const TCase& c : cases) EXPECT_EQ(Probe(whole, c.X, c.Y), c.Expected) << c.X << "," << c.Y;
  EXPECT_EQ(Probe(RenderPart(panel, QRect(100, 140, 20, 20)), 18, 18), 0u);
  EXPECT_EQ(page.FDraws, 1);
}

TEST_F(ViewerPageTest, BoundsAndRotationChangesRenderAgain) {
  TkwViewerPage& panel = MakePanel(2, 100, 80);
  TFakePage& page = FViewer.FDocument.Page(2);
  (void)panel.grab();
  panel.SetBounds(0, 0, 100, 80);  // unchanged
  (void)panel.grab();
  EXPECT_EQ(page.FDraws, 1);

  panel.SetBounds(0, 0, 60, 40);
  EXPECT_TRUE(panel.GetRedraw());
  const QImage smaller = panel.grab().toImage();
  EXPECT_EQ(page.FDraws, 2);
  EXPECT_EQ(Probe(smaller, 55, 35), 0u);
  EXPECT_EQ(Probe(smaller, 25, 15), 0x0000FFu);

  struct TCase { TkwRotationAngle Angle; int Degrees; };
  const TCase cases[] = {{TkwRotationAngle::raCW90, 90}, {TkwRotationAngle::raACW180, -180},
                         {TkwRotationAngle::raACW270, -270}};
  for (const TCase& c : cases) {
    panel.SetRotationAngle(c.Angle);
    (void)panel.grab();
    EXPECT_EQ(page.FLastRotation, c.Degrees);
  }
  EXPECT_EQ(page.FDraws, 5);
}

TEST_F(ViewerPageTest, HugePanelsRenderTheExposedPartOnly) {
  // 9000 x 8000 pixels is beyond the kept-image bound.
  TkwViewerPage& panel = MakePanel(3, 9000, 8000);
  TFakePage& page = FViewer.FDocument.Page(3);
  const QImage bottomRight = RenderPart(panel, QRect(8980, 7980, 20, 20));
  EXPECT_FALSE(panel.IsImageCached());
  EXPECT_EQ(Probe(bottomRight, 15, 15), 0u);
  EXPECT_EQ(Probe(bottomRight, 5, 5), 0xFFFFFFu);
  const QImage middle = RenderPart(panel, QRect(4490, 3990, 20, 20));  // the corner of the quarter
  EXPECT_EQ(Probe(middle, 5, 5), 0x00FF00u);
  EXPECT_EQ(Probe(middle, 15, 15), 0xFFFFFFu);
  EXPECT_EQ(page.FDraws, 2);
}

TEST_F(ViewerPageTest, HugePanelsShiftDeviceDrawingToo) {
  TkwViewerPage& panel = MakePanel(3, 9000, 8000);
  FViewer.FDocument.Page(3).FCornerThroughDevice = true;
  const QImage bottomRight = RenderPart(panel, QRect(8980, 7980, 20, 20));
  EXPECT_EQ(Probe(bottomRight, 15, 15), 0u);
  EXPECT_EQ(Probe(bottomRight, 5, 5), 0xFFFFFFu);
}

TEST_F(ViewerPageTest, APageThatFailsStaysWhite) {
  TkwViewerPage& panel = MakePanel(1, 50, 50);
  FViewer.FDocument.Page(1).FFail = true;
  const QImage image = panel.grab().toImage();
  EXPECT_EQ(Probe(image, 5, 5), 0xFFFFFFu);
  EXPECT_TRUE(panel.GetRedraw());
  FViewer.FDocument.Page(1).FFail = false;
  EXPECT_EQ(Probe(panel.grab().toImage(), 5, 5), 0xFF0000u);
}

TEST_F(ViewerPageTest, TellsThePluginsAndRoutesTheWheel) {
  auto plugin = std::make_unique<TRecordingPlugin>();
  TRecordingPlugin& recorder = *plugin;
  FViewer.FPlugins.push_back(std::move(plugin));
  TkwViewerPage& panel = MakePanel(1, 50, 50);
  (void)panel.grab();
  QCoreApplication::sendPostedEvents();
  const std::vector<std::uint32_t> expected = {kPluginMsgPageCreated, kPluginMsgBoundsChanging,
                                               kPluginMsgPaintBegin, kPluginMsgPaintEnd};
  EXPECT_EQ(recorder.FMessages, expected);

  FViewer.resize(100, 100);
  FViewer.GetVertScrollBar().SetRange(1000);
  const QPointF at(5, 5);
  QWheelEvent wheel(at, panel.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&panel, &wheel);
  EXPECT_TRUE(wheel.isAccepted());
  EXPECT_EQ(FViewer.GetVertScrollBar().GetPosition(), 120);
}

TEST_F(ViewerPageTest, ListKeepsPanelsOfTheWindowInOrder) {
  TkwViewerPageList list;
  int made = 0;
  const auto create = [&](int page) {
    ++made;
    return std::make_unique<TkwViewerPage>(FViewer, page, FViewer.GetViewport());
  };
  const auto pages = [&] {
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetItem(i)->GetConnectedPage());
    return out;
  };
  list.Synchronize(1, 3, create);
  TkwViewerPage* third = list.GetItem(2);
  list.Synchronize(3, 5, create);
  EXPECT_EQ(pages(), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(list.GetItem(0), third);
  EXPECT_EQ(made, 5);
  list.Synchronize(2, 4, create);
  EXPECT_EQ(pages(), (std::vector<int>{2, 3, 4}));
  list.Synchronize(7, 8, create);
  EXPECT_EQ(pages(), (std::vector<int>{7, 8}));
  list.Synchronize(1, 0, create);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(list.GetChanged());
}

}  // namespace
}  // namespace kw
