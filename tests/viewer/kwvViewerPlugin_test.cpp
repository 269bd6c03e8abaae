#include "kwvViewerPlugin.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kwvDocumentFramework.h"

namespace kw {
namespace {

struct Delivery {
  std::string Plugin;
  std::uint32_t Msg;
  QObject* WParam;
  std::intptr_t LParam;
  friend bool operator==(const Delivery&, const Delivery&) = default;
};

std::vector<Delivery> gLog;

class TRecordingPlugin : public TkwvViewerPlugin {
 public:
  TRecordingPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer, std::string name = "recorder")
      : TkwvViewerPlugin(document, viewer), FName(std::move(name)) {
    AllocateHandle();
  }
  void GiveUpHandle() { DeallocateHandle(); }
  TkwBaseDocument* GetDocument() const { return FDocument; }
  TkwBaseDocumentViewer* GetViewer() const { return FViewer; }

 protected:
  void WndProc(TkwViewerMessage& message) override {
    gLog.push_back({FName, message.GetMsg(), message.GetWParam(), message.GetLParam()});
  }

 private:
  std::string FName;
};

class TSecondPlugin : public TRecordingPlugin {
 public:
  using inherited = TRecordingPlugin;
  TSecondPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer)
      : TRecordingPlugin(document, viewer, "second") {}
};

class TSilentPlugin : public TkwvViewerPlugin {
 public:
  using TkwvViewerPlugin::TkwvViewerPlugin;

 protected:
  void WndProc(TkwViewerMessage&) override { ADD_FAILURE() << "a plug-in without a handle got a message"; }
};

// A viewer that keeps plug-ins and relays the annotations-changed message to all of them, as viewers that
// host plug-ins do.
class THostViewer : public TkwBaseDocumentViewer {
 public:
  using TkwBaseDocumentViewer::TkwBaseDocumentViewer;
  TkwViewerPlugins FPlugins;
  int FSynchronousHits = 0;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == TkwViewerMessage::EventType() &&
        static_cast<TkwViewerMessage*>(e)->GetMsg() == kPluginMsgAnnotationsChanged) {
      ++FSynchronousHits;
      PostToPlugins(FPlugins, kPluginMsgAnnotationsChanged, this);
      return true;
    }
    return TkwBaseDocumentViewer::event(e);
  }
};

class ViewerPluginTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
  static void Deliver() { QCoreApplication::sendPostedEvents(); }
};

TEST_F(ViewerPluginTest, RegisteredPluginsAreCreatedInOrderAndGetPostedMessagesInOrder) {
  TkwBrevoFramework framework;
  class TDoc : public TkwBaseDocument {};
  framework.RegisterViewerPlugin(DocumentClassOf<TDoc>(), ViewerPluginClassOf<TRecordingPlugin>());
  framework.RegisterViewerPlugin(DocumentClassOf<TDoc>(), ViewerPluginClassOf<TSecondPlugin>());
  EXPECT_TRUE(ViewerPluginClassOf<TSecondPlugin>().InheritsFrom(ViewerPluginClassOf<TRecordingPlugin>()));

  TDoc document;
  THostViewer viewer;
  for (const TkwvViewerPluginClass* pluginClass : framework.LookpViewerPlugins(document))
    viewer.FPlugins.push_back(pluginClass->Create(&document, &viewer));
  ASSERT_EQ(viewer.FPlugins.size(), 2u);
  auto& first = static_cast<TRecordingPlugin&>(*viewer.FPlugins[0]);
  EXPECT_EQ(first.GetDocument(), &document);
  EXPECT_EQ(first.GetViewer(), &viewer);

  TkwBaseViewerPage panel;
  PostToPlugins(viewer.FPlugins, kPluginMsgPaintBegin, &panel);
  PostToPlugins(viewer.FPlugins, kPluginMsgPaintEnd, &panel);
  EXPECT_TRUE(gLog.empty());  // posted, not sent
  Deliver();
  const std::vector<Delivery> expected = {
      {"recorder", kPluginMsgPaintBegin, &panel, 0},
      {"second", kPluginMsgPaintBegin, &panel, 0},
      {"recorder", kPluginMsgPaintEnd, &panel, 0},
      {"second", kPluginMsgPaintEnd, &panel, 0},
  };
  EXPECT_EQ(gLog, expected);
}

TEST_F(ViewerPluginTest, AnnotationChangeIsSentToTheViewerThenPostedToEveryPlugin) {
  THostViewer viewer;
  viewer.FPlugins.push_back(std::make_unique<TRecordingPlugin>(nullptr, &viewer, "a"));
  viewer.FPlugins.push_back(std::make_unique<TRecordingPlugin>(nullptr, &viewer, "b"));

  EXPECT_TRUE(SendViewerMessage(&viewer, kPluginMsgAnnotationsChanged, nullptr));
  EXPECT_EQ(viewer.FSynchronousHits, 1);
  EXPECT_TRUE(gLog.empty());
  Deliver();
  const std::vector<Delivery> expected = {{"a", kPluginMsgAnnotationsChanged, &viewer, 0},
                                          {"b", kPluginMsgAnnotationsChanged, &viewer, 0}};
  EXPECT_EQ(gLog, expected);
}

TEST_F(ViewerPluginTest, PluginsWithoutHandleOrDestroyedReceiveNothing) {
  THostViewer viewer;
  viewer.FPlugins.push_back(std::make_unique<TSilentPlugin>(nullptr, &viewer));
  viewer.FPlugins.push_back(std::make_unique<TRecordingPlugin>(nullptr, &viewer, "freed"));
  viewer.FPlugins.push_back(std::make_unique<TRecordingPlugin>(nullptr, &viewer, "closed"));
  viewer.FPlugins.push_back(std::make_unique<TRecordingPlugin>(nullptr, &viewer, "kept"));

  PostToPlugins(viewer.FPlugins, kPluginMsgDocumentClosing, &viewer);
  viewer.FPlugins[1].reset();  // freed with its pending message
  static_cast<TRecordingPlugin&>(*viewer.FPlugins[2]).GiveUpHandle();
  Deliver();
  EXPECT_EQ(gLog, (std::vector<Delivery>{{"kept", kPluginMsgDocumentClosing, &viewer, 0}}));
}

TEST_F(ViewerPluginTest, ObjectNamedInWParamMayBeGoneOnDelivery) {
  TkwViewerPlugins plugins;
  plugins.push_back(std::make_unique<TRecordingPlugin>(nullptr, nullptr));
  auto panel = std::make_unique<TkwBaseViewerPage>();
  PostToPlugins(plugins, kPluginMsgPageCreated, panel.get());
  panel.reset();
  Deliver();
  ASSERT_EQ(gLog.size(), 1u);
  EXPECT_EQ(gLog[0].Msg, kPluginMsgPageCreated);
  EXPECT_EQ(gLog[0].WParam, nullptr);
}

TEST(QtKeyToVirtualKeyTest, Table) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    int expected;
  };
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, 0x41},        {Qt::Key_Z, Qt::ShiftModifier, 0x5A},
      {Qt::Key_7, Qt::NoModifier, 0x37},        {Qt::Key_7, Qt::KeypadModifier, 0x67},
      {Qt::Key_F1, Qt::NoModifier, 0x70},       {Qt::Key_F12, Qt::NoModifier, 0x7B},
      {Qt::Key_Tab, Qt::NoModifier, 0x09},      {Qt::Key_Backtab, Qt::ShiftModifier, 0x09},
      {Qt::Key_Return, Qt::NoModifier, 0x0D},   {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
      {Qt::Key_Escape, Qt::NoModifier, 0x1B},   {Qt::Key_Space, Qt::NoModifier, 0x20},
      {Qt::Key_PageUp, Qt::NoModifier, 0x21},   {Qt::Key_Home, Qt::NoModifier, 0x24},
      {Qt::Key_Left, Qt::NoModifier, 0x25},     {Qt::Key_Down, Qt::NoModifier, 0x28},
      {Qt::Key_Delete, Qt::NoModifier, 0x2E},   {Qt::Key_Control, Qt::ControlModifier, 0x11},
      {Qt::Key_Minus, Qt::NoModifier, 0xBD},    {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},
      {Qt::Key_Period, Qt::KeypadModifier, 0x6E}, {Qt::Key_Apostrophe, Qt::NoModifier, 0xDE},
      {Qt::Key_unknown, Qt::NoModifier, 0},     {Qt::Key_MediaPlay, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(QtKeyToVirtualKey(c.key, c.modifiers), c.expected);
  }
}

TEST_F(ViewerPluginTest, PanelInputIsForwardedAsPlatformMessages) {
  TkwViewerPlugins plugins;
  plugins.push_back(std::make_unique<TRecordingPlugin>(nullptr, nullptr));
  TkwBaseViewerPage panel;

  ForwardKeyEvent(plugins, &panel, QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
  ForwardKeyEvent(plugins, &panel, QKeyEvent(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier));
  ForwardKeyEvent(plugins, &panel, QKeyEvent(QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier));
  auto mouse = [](QEvent::Type type, QPointF at, Qt::MouseButton button) {
    return QMouseEvent(type, at, at, button, button, Qt::NoModifier);
  };
  ForwardMouseEvent(plugins, &panel, mouse(QEvent::MouseButtonPress, {12, 34}, Qt::LeftButton));
  ForwardMouseEvent(plugins, &panel, mouse(QEvent::MouseButtonPress, {-5, 7}, Qt::RightButton));
  ForwardMouseEvent(plugins, &panel, mouse(QEvent::MouseMove, {300, 400}, Qt::NoButton));
  ForwardMouseEvent(plugins, &panel, mouse(QEvent::MouseButtonPress, {1, 1}, Qt::MiddleButton));
  ForwardMouseEvent(plugins, &panel, mouse(QEvent::MouseButtonRelease, {1, 1}, Qt::LeftButton));
  ForwardDialogKey(plugins, &panel, 0x09);
  Deliver();

  const std::vector<Delivery> expected = {
      {"recorder", kWmKeyDown, &panel, 0x09},
      {"recorder", kWmKeyUp, &panel, 0x51},
      {"recorder", kWmLButtonDown, &panel, MakeMouseLParam(12, 34)},
      {"recorder", kWmRButtonDown, &panel, MakeMouseLParam(-5, 7)},
      {"recorder", kWmMouseMove, &panel, MakeMouseLParam(300, 400)},
      {"recorder", kCmDialogKey, &panel, 0x09},
  };
  EXPECT_EQ(gLog, expected);
  EXPECT_EQ(MakeMouseLParam(12, 34), 34 << 16 | 12);
  EXPECT_EQ(GetXLParam(MakeMouseLParam(-5, 7)), -5);
  EXPECT_EQ(GetYLParam(MakeMouseLParam(-5, -7)), -7);
}

// A viewer laying out one 8.5 x 11 inch page the way the fixed-layout viewer does: turned, at a fit zoom.
class TLaidOutViewer : public TkwBaseDocumentViewer {
 public:
  TLaidOutViewer() { SetPreferences(&FPreferences); }
  TPoint GetTransformedPoint(TPoint point, int connectedPage) override {
    FAskedPage = connectedPage;
    const TkwRenderingOptions& r = FPreferences.GetRendering();
    return TransformPagePoint(point, {816, 1056}, FRotation, FZoom, r.DPIX, r.DPIY);
  }
  int GetPageNumber() override { return 4; }
  TkwViewerPreferences FPreferences;
  TkwRotationAngle FRotation = TkwRotationAngle::ra0;
  double FZoom = 100;
  int FAskedPage = 0;
};

TEST(GetTransferedRectTest, PointsToPanelPixels) {
  TkwZoom zoom;
  TkwBaseDocumentViewer plain;
  plain.AttachZoom(&zoom);
  const TRecordingPlugin onPlain(nullptr, &plain);
  EXPECT_EQ(onPlain.GetTransferedRect({0, 0, 72, 72}), (TRect{0, 0, 96, 96}));
  EXPECT_EQ(onPlain.GetTransferedRect({72, 144, 0, 0}), (TRect{0, 0, 96, 192}));  // reversed corners
  EXPECT_EQ(onPlain.GetTransferedRect({-72, 0, 0, 72}), (TRect{0, 0, 96, 96}));   // coordinates taken absolute
  zoom.SetPercent(200);
  EXPECT_EQ(onPlain.GetTransferedRect({0, 0, 72, 72}), (TRect{0, 0, 192, 192}));

  const TRecordingPlugin unattached(nullptr, nullptr);
  EXPECT_EQ(unattached.GetTransferedRect({36, 36, 72, 72}), (TRect{48, 48, 96, 96}));
}

TEST(GetTransferedRectTest, FollowsRotationAndFractionalZoom) {
  TLaidOutViewer viewer;
  const TRecordingPlugin plugin(nullptr, &viewer);
  // A 1 x 0.5 inch box one inch from the page's left and top edges.
  const TRect box{72, 72, 144, 108};
  struct Case {
    TkwRotationAngle rotation;
    double zoom;
    TRect expected;
  };
  const Case cases[] = {
      {TkwRotationAngle::ra0, 100, {96, 96, 192, 144}},
      {TkwRotationAngle::raCW90, 100, {912, 96, 960, 192}},  // x = 1056 - y
      {TkwRotationAngle::raCW180, 100, {624, 912, 720, 960}},
      {TkwRotationAngle::raACW90, 100, {96, 624, 144, 720}},
      {TkwRotationAngle::ra0, 87.5, {84, 84, 168, 126}},  // a fit zoom; the integer percent would give 88
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RotationDegrees(c.rotation));
    viewer.FRotation = c.rotation;
    viewer.FZoom = c.zoom;
    EXPECT_EQ(plugin.GetTransferedRect(box, 2), c.expected);
    EXPECT_EQ(viewer.FAskedPage, 2);
  }
  static_cast<void>(plugin.GetTransferedRect(box));
  EXPECT_EQ(viewer.FAskedPage, 4);  // the current page by default
}

}  // namespace
}  // namespace kw
