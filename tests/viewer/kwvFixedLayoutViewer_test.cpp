#include "kwvFixedLayoutViewer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "GraphicsExceptions.h"
#include "Numbers.h"
#include "kwvViewerBuiltins.h"

namespace kw {
namespace {

// Page sizes in inches (width, height) that the next fake document load takes.
struct TPageSpec {
  double Width, Height;
};
std::vector<TPageSpec> gPages;

class TFakePage : public TkwBasePage {
 public:
  TFakePage(TkwBaseDocument& document, TPageSpec spec) : FDocument(document), FSpec(spec) {}
  TkwPageSize GetPageSize() override {
    const double scale = FDocument.GetMeasurementUnit() == TkwMeasurementUnit::muInches ? 1 : 96;
    return {FSpec.Height * scale, FSpec.Width * scale};
  }
  void Draw(Canvas&, int, int, int, int, int) override {}

 private:
  TkwBaseDocument& FDocument;
  TPageSpec FSpec;
};

// Loads any file: "broken" in the name raises, "locked" asks for the password "secret".
class TFakeDocument : public TkwBaseDocument {
 public:
  static TkwEngineCapabilities GetEngineCapabilities() { return {TkwEngineCapability::ecOpen}; }

  void LoadFromFile(const UnicodeString& fileName, const UnicodeString& password) override {
    if (fileName.find(u"broken") != UnicodeString::npos) throw std::runtime_error("unreadable");
    if (fileName.find(u"locked") != UnicodeString::npos && password != u"secret") {
      TkwNeedPasswordEventArgs args;
      for (int attempt = 1;; ++attempt) {
        args.SetAttemptCount(attempt);
        if (!DoNeedPassword(args) || args.GetCancel()) return;
        if (args.GetPassword() == u"secret") break;
      }
    }
    for (const TPageSpec& spec : gPages) FPages.push_back(std::make_unique<TFakePage>(*this, spec));
    FLoadedFrom = fileName;
    SetIsLoaded(true);
  }
  const UnicodeString& GetLoadedFrom() const noexcept { return FLoadedFrom; }
  TkwPage* GetPage(int index) override {
    return index >= 1 && index <= GetPageCount() ? FPages[static_cast<std::size_t>(index - 1)].get() : nullptr;
  }
  int GetPageCount() override { return static_cast<int>(FPages.size()); }

 private:
  std::vector<std::unique_ptr<TFakePage>> FPages;
  UnicodeString FLoadedFrom;
};

struct TDelivery {
  std::string Plugin;
  std::uint32_t Msg;
  QObject* WParam;
  friend bool operator==(const TDelivery&, const TDelivery&) = default;
};
std::vector<TDelivery> gLog;
int gLivePlugins = 0;

class TLogPlugin : public TkwvViewerPlugin {
 public:
  TLogPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer, std::string name = "first")
      : TkwvViewerPlugin(document, viewer), FName(std::move(name)) {
    AllocateHandle();
    ++gLivePlugins;
  }
  ~TLogPlugin() override { --gLivePlugins; }
  TkwBaseDocument* GetDocument() const { return FDocument; }

 protected:
  void WndProc(TkwViewerMessage& message) override { gLog.push_back({FName, message.GetMsg(), message.GetWParam()}); }

 private:
  std::string FName;
};

class TSecondPlugin : public TLogPlugin {
 public:
  using inherited = TLogPlugin;
  TSecondPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer) : TLogPlugin(document, viewer, "second") {}
};

int Count(std::uint32_t msg, QObject* wParam = nullptr) {
  int n = 0;
  for (const TDelivery& d : gLog)
    if (d.Msg == msg && (wParam == nullptr || d.WParam == wParam)) ++n;
  return n;
}

void Deliver() { QCoreApplication::sendPostedEvents(); }

class FixedLayoutViewerTest : public ::testing::Test {
 protected:
  FixedLayoutViewerTest() {
    FFramework.RegisterDocument(DocumentClassOf<TFakeDocument>(), u".fake", u"Fake");
    FFramework.RegisterViewerPlugin(DocumentClassOf<TFakeDocument>(), ViewerPluginClassOf<TLogPlugin>());
    FFramework.RegisterViewerPlugin(DocumentClassOf<TFakeDocument>(), ViewerPluginClassOf<TSecondPlugin>());
  }
  void SetUp() override {
    gLog.clear();
    FViewer = std::make_unique<TkwFixedLayoutDocumentViewer>(nullptr, FFramework);
    FViewer->move(100, 80);
    FViewer->show();
  }
  void TearDown() override {
    FViewer.reset();
    Deliver();
    EXPECT_EQ(gLivePlugins, 0);
  }

  // Loads `pages`; zoom 0 keeps the fit-width default.
  TkwFixedLayoutDocumentViewer& Load(std::vector<TPageSpec> pages, double zoom = 0, QSize size = {450, 300}) {
    gPages = std::move(pages);
    FViewer->resize(size);
    FViewer->LoadFromFile(u"doc.fake");
    if (zoom > 0) FViewer->ZoomTo(static_cast<int>(zoom));
    Deliver();
    gLog.clear();
    return *FViewer;
  }
  TkwViewerPage* Panel(int page) {
    TkwViewerPageList& pages = FViewer->GetPageManager().GetCachedPages();
    for (int i = 0; i < pages.GetCount(); ++i)
      if (pages.GetItem(i)->GetConnectedPage() == page) return pages.GetItem(i);
    return nullptr;
  }

  TkwBrevoFramework FFramework;
  std::unique_ptr<TkwFixedLayoutDocumentViewer> FViewer;
};

TEST_F(FixedLayoutViewerTest, LoadCreatesDocumentAndPluginsThenActivates) {
  std::vector<std::pair<int, int>> pageEvents;
  int zoomEvents = 0;
  FViewer->SetOnPageChanged([&](QObject& sender, TkwPageChangedEventArgs& args) {
    EXPECT_EQ(&sender, FViewer.get());
    pageEvents.emplace_back(args.GetPageNumber(), args.GetPageCount());
  });
  FViewer->SetOnZoomChanged([&](QObject&, TkwZoomChangedEventArgs& args) {
    EXPECT_EQ(args.GetZoom(), nullptr);  // the viewer control fills it
    ++zoomEvents;
  });
  TkwFixedLayoutDocumentViewer& viewer = Load({{5, 5}, {5, 5}, {5, 5}});
  EXPECT_TRUE(viewer.GetActive());
  EXPECT_EQ(viewer.GetPageCount(), 3);
  EXPECT_EQ(pageEvents, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(zoomEvents, 1);
  EXPECT_EQ(viewer.GetStdZoomType(), TkwZoomMode::zmFitWidth);
  EXPECT_DOUBLE_EQ(viewer.GetPageManager().GetZoom(), 91.25);  // (450 - 12) / 480
  ASSERT_EQ(viewer.GetPlugins().size(), 2u);
  EXPECT_EQ(static_cast<TLogPlugin&>(*viewer.GetPlugins()[0]).GetDocument(), viewer.GetDocument());
  EXPECT_NE(dynamic_cast<TSecondPlugin*>(viewer.GetPlugins()[1].get()), nullptr);
  EXPECT_NE(Panel(1), nullptr);

  // Loading again replaces document and plug-ins; the old plug-ins go before their document.
  // The new document may take the freed one's address: tell them apart by the file each loaded.
  viewer.LoadFromFile(u"other.fake");
  ASSERT_NE(viewer.GetDocument(), nullptr);
  EXPECT_EQ(static_cast<TFakeDocument&>(*viewer.GetDocument()).GetLoadedFrom(), u"other.fake");
  EXPECT_EQ(gLivePlugins, 2);
  EXPECT_EQ(static_cast<TLogPlugin&>(*viewer.GetPlugins()[0]).GetDocument(), viewer.GetDocument());
}

TEST_F(FixedLayoutViewerTest, LoadFailuresLeaveTheViewerInactive) {
  gPages = {{5, 5}};
  FViewer->LoadFromFile(u"scan.xps");  // no document class
  EXPECT_EQ(FViewer->GetDocument(), nullptr);
  EXPECT_EQ(FViewer->GetPageCount(), 1);
  EXPECT_FALSE(FViewer->GetActive());
  EXPECT_TRUE(FViewer->GetPlugins().empty());

  EXPECT_THROW(FViewer->LoadFromFile(u"broken.fake"), std::runtime_error);
  EXPECT_TRUE(FViewer->GetPlugins().empty());
  EXPECT_FALSE(FViewer->GetActive());

  // A cancelled password: plug-ins exist, the viewer stays inactive.
  std::vector<int> attempts;
  FViewer->SetOnNeedPassword([&](TObject& sender, TkwNeedPasswordEventArgs& args) {
    EXPECT_EQ(&sender, FViewer->GetDocument());
    attempts.push_back(args.GetAttemptCount());
    args.SetCancel(args.GetAttemptCount() == 2);
  });
  FViewer->LoadFromFile(u"locked.fake");
  EXPECT_EQ(attempts, (std::vector<int>{1, 2}));
  EXPECT_FALSE(FViewer->GetActive());
  EXPECT_EQ(FViewer->GetPlugins().size(), 2u);
  EXPECT_EQ(FViewer->GetPageCount(), 1);

  FViewer->SetOnNeedPassword([](TObject&, TkwNeedPasswordEventArgs& args) { args.SetPassword(u"secret"); });
  FViewer->LoadFromFile(u"locked.fake");
  EXPECT_TRUE(FViewer->GetActive());
}

TEST_F(FixedLayoutViewerTest, PluginMessageSequence) {
  TkwFixedLayoutDocumentViewer& viewer = Load({{5, 5}, {5, 5}, {5, 5}});
  QObject* manager = &viewer.GetPageManager();
  TkwViewerPage* panel = Panel(1);
  ASSERT_NE(panel, nullptr);

  viewer.ZoomTo(200);
  Deliver();
  EXPECT_EQ(Count(kPluginMsgLayoutChanged), 2);  // one per plug-in
  EXPECT_EQ(Count(kPluginMsgLayoutChanged, manager), 2);
  EXPECT_EQ(gLog.back().Msg, kPluginMsgLayoutChanged);
  EXPECT_GT(Count(kPluginMsgBoundsChanging, panel), 0);
  gLog.clear();
  viewer.ZoomTo(200);  // the same zoom: nothing at all
  Deliver();
  EXPECT_TRUE(gLog.empty());

  // Only the user's scroll bar reports scrolling.
  viewer.GotoVScrollPos(100);
  viewer.DoMouseWheel(Qt::NoModifier, -120, {});
  Deliver();
  EXPECT_EQ(Count(kPluginMsgVScrolled), 0);
  viewer.DoOnVScroll(TScrollCode::scLineDown, 0);
  Deliver();
  EXPECT_EQ(Count(kPluginMsgVScrolled, &viewer), 2);

  gLog.clear();
  viewer.resize(500, 320);
  Deliver();
  EXPECT_EQ(Count(kPluginMsgLayoutChanged, &viewer), 2);

  gLog.clear();
  EXPECT_TRUE(SendViewerMessage(&viewer, kPluginMsgAnnotationsChanged, nullptr));
  panel = Panel(viewer.GetCurrentPageIndex());
  ASSERT_NE(panel, nullptr);
  QKeyEvent tab(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(panel, &tab);
  viewer.CloseDocument();
  Deliver();
  const std::vector<TDelivery> expected = {
      {"first", kPluginMsgAnnotationsChanged, &viewer}, {"second", kPluginMsgAnnotationsChanged, &viewer},
      {"first", kPluginMsgTabReleased, panel},          {"second", kPluginMsgTabReleased, panel},
      {"first", kWmKeyUp, panel},                       {"second", kWmKeyUp, panel},
      {"first", kPluginMsgDocumentClosing, &viewer},    {"second", kPluginMsgDocumentClosing, &viewer},
  };
  EXPECT_EQ(gLog, expected);
}

TEST_F(FixedLayoutViewerTest, ZoomStepsStopAtTheFitModes) {
  // Fit width 120, fit height and fit page 30.
  TkwFixedLayoutDocumentViewer& viewer = Load({{5, 10}, {5, 10}}, 90, {588, 300});
  const TkwPageManager& manager = viewer.GetPageManager();
  struct TCase {
    bool In;
    double Zoom;
    TkwZoomMode Type;
  };
  const TCase cases[] = {
      {true, 100, TkwZoomMode::zmCustom},   {true, 120, TkwZoomMode::zmFitWidth}, {true, 150, TkwZoomMode::zmCustom},
      {false, 120, TkwZoomMode::zmFitWidth}, {false, 100, TkwZoomMode::zmCustom}, {false, 75, TkwZoomMode::zmCustom},
      {false, 50, TkwZoomMode::zmCustom},   {false, 30, TkwZoomMode::zmFitPage}, {false, 25, TkwZoomMode::zmCustom},
  };
  for (const TCase& c : cases) {
    c.In ? viewer.ZoomIn(1) : viewer.ZoomOut(1);
    SCOPED_TRACE(c.Zoom);
    EXPECT_DOUBLE_EQ(manager.GetZoom(), c.Zoom);
    EXPECT_EQ(manager.GetZoomType(), c.Type);
  }
  viewer.ZoomTo(1);
  viewer.ZoomOut(1);
  EXPECT_DOUBLE_EQ(manager.GetZoom(), 0.25);
  viewer.ZoomOut(2);
  EXPECT_DOUBLE_EQ(manager.GetZoom(), 0.25);
  viewer.ZoomTo(3200);
  viewer.ZoomIn(1);
  EXPECT_DOUBLE_EQ(manager.GetZoom(), 3200);
  viewer.ZoomTo(100);
  viewer.ZoomIn(3);
  EXPECT_DOUBLE_EQ(manager.GetZoom(), 200);

  const std::vector<double> steps = {1, 5, 10, 25, 30, 50, 75, 100, 120, 150, 200, 400, 800, 1600, 2400, 3200};
  EXPECT_EQ(viewer.GetZoomSteps(), steps);
}

TEST_F(FixedLayoutViewerTest, ZoomStepsEndAtTheSizeCap) {
  // A 20-inch page is 1920 pixels at zoom 100; 32767 pixels is zoom 1706.61.
  TkwFixedLayoutDocumentViewer& viewer = Load({{5, 20}}, 100, {588, 300});
  const std::vector<double> steps = {1, 5, 10, 15, 25, 50, 75, 100, 120, 150, 200, 400, 800, 1600, 1706.61};
  EXPECT_EQ(viewer.GetZoomSteps(), steps);
  viewer.ZoomTo(3200);
  EXPECT_DOUBLE_EQ(viewer.GetPageManager().GetZoom(), 1706.61);
}

TEST_F(FixedLayoutViewerTest, PagesTooLargeToLayOutFailTheLoad) {
  const TPageSpec cases[] = {{1.7e6, 1.7e6}, {std::numeric_limits<double>::quiet_NaN(), 5}, {5, -2}};
  for (const TPageSpec& page : cases) {
    SCOPED_TRACE(testing::Message() << page.Width << " x " << page.Height);
    gPages = {{5, 5}, page};
    EXPECT_THROW(FViewer->LoadFromFile(u"doc.fake"), EImageTooLarge);
    EXPECT_FALSE(FViewer->GetActive());
  }
}

TEST_F(FixedLayoutViewerTest, LargestPagesShowAPercentAndZoomIn) {
  // 100000 inches fit at the least zoom, 0.25 %, which the zoom box shows as 1; zooming in goes up to the cap.
  TkwFixedLayoutDocumentViewer& viewer = Load({{1e5, 1e5}});
  EXPECT_DOUBLE_EQ(viewer.GetPageManager().GetZoom(), 0.25);
  EXPECT_EQ(viewer.GetZoomPercent(), 1);
  viewer.ZoomIn(1);
  EXPECT_DOUBLE_EQ(viewer.GetPageManager().GetZoom(), 0.34);
  viewer.ZoomIn(1);
  EXPECT_DOUBLE_EQ(viewer.GetPageManager().GetZoom(), 0.34);
}

TEST_F(FixedLayoutViewerTest, ZoomByRectangle) {
  TkwFixedLayoutDocumentViewer& viewer = Load({{5, 5}, {5, 5}}, 100);
  const TkwPageManager& manager = viewer.GetPageManager();
  const TRect half{0, 0, 225, 50};  // half the viewer's width
  struct TCase {
    double From;
    bool In;
    TRect Rect;
    double Expected;
  };
  const TCase cases[] = {
      {100, true, half, 200}, {37, true, half, 200}, {100, true, {10, 10, 10, 20}, 100},
      {200, false, half, 100}, {400, false, half, 200}, {400, false, {0, 0, 0, 0}, 400},
      {400, false, {0, 0, 1000, 10}, 400},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << (c.In ? " in" : " out"));
    viewer.ZoomTo(static_cast<int>(c.From));
    c.In ? viewer.ZoomIn(c.Rect) : viewer.ZoomOut(c.Rect);
    EXPECT_DOUBLE_EQ(manager.GetZoom(), c.Expected);
  }
}

TEST_F(FixedLayoutViewerTest, RotationCycle) {
  using R = TkwRotationAngle;
  struct TCase {
    R From, Clockwise, Counter;
  };
  const TCase cases[] = {
      {R::ra0, R::raCW90, R::raACW90},       {R::raCW90, R::raCW180, R::ra0},       {R::raCW180, R::raCW270, R::raCW90},
      {R::raCW270, R::ra0, R::raCW180},      {R::raACW90, R::ra0, R::raACW180},     {R::raACW180, R::raACW90, R::raACW270},
      {R::raACW270, R::raACW180, R::ra0},
  };
  TkwFixedLayoutDocumentViewer& viewer = Load({{5, 5}});
  for (const TCase& c : cases) {
    SCOPED_TRACE(RotationDegrees(c.From));
    viewer.Rotate(c.From);
    viewer.RotateClockwise();
    EXPECT_EQ(viewer.GetRotationAngle(), c.Clockwise);
    viewer.Rotate(c.From);
    viewer.RotateCounterClockwise();
    EXPECT_EQ(viewer.GetRotationAngle(), c.Counter);
  }
  viewer.Rotate(R::ra0);
  for (int i = 0; i < 4; ++i) viewer.RotateClockwise();
  EXPECT_EQ(viewer.GetRotationAngle(), R::ra0);
}

TEST_F(FixedLayoutViewerTest, QuarterTurnInFitModeLaysOutAgainEvenWhenTheZoomStays) {
  // The widest page and the tallest are both 4 inches, so fit width does not change with a quarter turn.
  TkwFixedLayoutDocumentViewer& viewer = Load({{4, 4}, {2, 4}});
  const TkwPageManager& manager = viewer.GetPageManager();
  const double zoom = manager.GetZoom();
  const int range = viewer.GetVertScrollBar().GetRange();
  viewer.RotateClockwise();
  EXPECT_DOUBLE_EQ(manager.GetZoom(), zoom);
  const TkwPageProperties& second = manager.GetLayout().GetPageProps(2);
  EXPECT_GT(second.Width, second.Height);
  EXPECT_LT(viewer.GetVertScrollBar().GetRange(), range);
  TkwViewerPage* panel = Panel(2);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->width(), RoundInt(second.Width));
  EXPECT_EQ(panel->height(), RoundInt(second.Height));
  EXPECT_EQ(panel->GetRotationAngle(), TkwRotationAngle::raCW90);

  // Without a fit mode a quarter turn swaps the sizes at the same zoom.
  viewer.ZoomTo(100);
  viewer.RotateClockwise();
  EXPECT_DOUBLE_EQ(manager.GetZoom(), 100);
  EXPECT_DOUBLE_EQ(manager.GetLayout().GetPageProps(2).Width, 192);
}

TEST_F(FixedLayoutViewerTest, PagingClampsAndReportsEachChange) {
  std::vector<int> pages;
  FViewer->SetOnPageChanged([&](QObject&, TkwPageChangedEventArgs& args) { pages.push_back(args.GetPageNumber()); });
  TkwFixedLayoutDocumentViewer& viewer = Load({{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}, 100);
  pages.clear();
  EXPECT_TRUE(viewer.GetIsFirst());
  viewer.PreviousPage();
  EXPECT_EQ(viewer.GetPageNumber(), 1);
  EXPECT_EQ(viewer.GetVScrollPos(), 0);
  viewer.NextPage();
  EXPECT_EQ(viewer.GetPageNumber(), 2);
  EXPECT_EQ(viewer.GetVScrollPos(), 486);  // each page is 480 pixels and a 6-pixel gap
  viewer.LastPage();
  EXPECT_TRUE(viewer.GetIsLast());
  viewer.NextPage();
  EXPECT_EQ(viewer.GetPageNumber(), 5);
  viewer.FirstPage();
  EXPECT_EQ(pages, (std::vector<int>{2, 5, 1}));

  // A point one inch below page 3's top goes near the view's top edge.
  viewer.GoToPage(3, 96, 0);
  EXPECT_EQ(viewer.GetVScrollPos(), 972 + 96 - 6);
  EXPECT_EQ(viewer.GetScrollPosFromPageIndex(3), 972);

  viewer.DoOnVScroll(TScrollCode::scTrack, 1500);
  EXPECT_EQ(viewer.GetScrollHintText(), u"Page: 4");
  EXPECT_EQ(viewer.GetPageNumber(), 4);
}

// The keys of a document viewer, on the viewer and on a page panel alike. Pages are 480 pixels high with
// 6-pixel gaps; the view is 300 high without a horizontal bar, so a screen is 9/10 of the client height.
TEST_F(FixedLayoutViewerTest, KeysPageScrollAndZoom) {
  TkwFixedLayoutDocumentViewer& viewer = Load({{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}, 100);
  const int screen = viewer.GetVertScrollBar().GetPageIncrement();
  const int line = viewer.GetVertScrollBar().GetIncrement();
  ASSERT_GT(screen, line);
  struct TCase {
    const char* Name;
    int StartPos;
    int Key;
    Qt::KeyboardModifiers Shift;
    int Pos;  // -1: not checked
    int Page;
  };
  const TCase cases[] = {
      {"page down", 0, Qt::Key_PageDown, Qt::NoModifier, screen, 1},
      {"space", 0, Qt::Key_Space, Qt::NoModifier, screen, 1},
      {"shift space", 486, Qt::Key_Space, Qt::ShiftModifier, 486 - screen, 1},
      {"page up at the top", 0, Qt::Key_PageUp, Qt::NoModifier, 0, 1},
      {"down", 0, Qt::Key_Down, Qt::NoModifier, line, 1},
      {"up", 486, Qt::Key_Up, Qt::NoModifier, 486 - line, 2},
      {"end", 0, Qt::Key_End, Qt::NoModifier, -1, 5},
      {"home", 972, Qt::Key_Home, Qt::NoModifier, 0, 1},
      {"ctrl end", 0, Qt::Key_End, Qt::ControlModifier, -1, 5},
  };
  for (const bool onPanel : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (onPanel ? " on a panel" : " on the viewer"));
      viewer.GotoVScrollPos(c.StartPos);
      QKeyEvent press(QEvent::KeyPress, c.Key, c.Shift);
      TkwViewerPage* panel = Panel(viewer.GetPageNumber());
      ASSERT_NE(panel, nullptr);
      QCoreApplication::sendEvent(onPanel ? static_cast<QWidget*>(panel) : &viewer, &press);
      EXPECT_TRUE(press.isAccepted());
      if (c.Pos >= 0) {
        EXPECT_EQ(viewer.GetVScrollPos(), c.Pos);
      }
      EXPECT_EQ(viewer.GetPageNumber(), c.Page);
    }
  }
  // Left and right scroll sideways while the pages are wider than the view, else they turn the page.
  viewer.GotoVScrollPos(0);
  ASSERT_GT(viewer.GetHorzScrollBar().GetCalcRange(), 0);
  EXPECT_TRUE(viewer.ViewerKeyPress(Qt::Key_Right, Qt::NoModifier));
  EXPECT_EQ(viewer.GetHScrollPos(), viewer.GetHorzScrollBar().GetIncrement());
  EXPECT_TRUE(viewer.ViewerKeyPress(Qt::Key_Left, Qt::NoModifier));
  EXPECT_EQ(viewer.GetHScrollPos(), 0);
  viewer.ZoomTo(50);
  ASSERT_EQ(viewer.GetHorzScrollBar().GetCalcRange(), 0);
  EXPECT_TRUE(viewer.ViewerKeyPress(Qt::Key_Right, Qt::NoModifier));
  EXPECT_EQ(viewer.GetPageNumber(), 2);
  EXPECT_TRUE(viewer.ViewerKeyPress(Qt::Key_Left, Qt::NoModifier));
  EXPECT_EQ(viewer.GetPageNumber(), 1);
  viewer.ZoomTo(100);

  // A panel with the focus that a key sends out of the page window hands the focus to the viewer.
  viewer.GotoVScrollPos(0);
  Panel(1)->setFocus();
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  QCoreApplication::sendEvent(Panel(1), &end);
  EXPECT_EQ(Panel(1), nullptr);
  EXPECT_EQ(viewer.window()->focusWidget(), &viewer);

  // Keys scroll as the bars do: the plug-ins hear of it.
  viewer.GotoVScrollPos(0);
  Deliver();
  gLog.clear();
  QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QCoreApplication::sendEvent(&viewer, &down);
  Deliver();
  EXPECT_GT(Count(kPluginMsgVScrolled, &viewer), 0);

  // Ctrl with Plus (or =), Minus and 0 zoom as the buttons do.
  struct TZoomCase {
    int Key;
    double Zoom;
  };
  const TZoomCase zooms[] = {{Qt::Key_Plus, 150}, {Qt::Key_Equal, 200}, {Qt::Key_Minus, 150}, {Qt::Key_0, 100}};
  for (const TZoomCase& z : zooms) {
    QKeyEvent press(QEvent::KeyPress, z.Key, Qt::ControlModifier);
    QCoreApplication::sendEvent(&viewer, &press);
    EXPECT_DOUBLE_EQ(viewer.GetPageManager().GetZoom(), z.Zoom) << z.Key;
  }
  EXPECT_EQ(viewer.GetStdZoomType(), TkwZoomMode::zmActualSize);

  // Other keys are left to the widget; without a document no key is taken.
  EXPECT_FALSE(viewer.ViewerKeyPress(Qt::Key_A, Qt::NoModifier));
  viewer.SetActive(false);
  EXPECT_FALSE(viewer.ViewerKeyPress(Qt::Key_PageDown, Qt::NoModifier));
}

TEST_F(FixedLayoutViewerTest, EveryPageInViewHasAPanelAtTheEndOfTheColumn) {
  // Half-inch pages: the view at the bottom shows more pages than the window around the last one.
  TkwFixedLayoutDocumentViewer& viewer = Load(std::vector<TPageSpec>(10, {0.5, 0.5}), 100);
  viewer.LastPage();
  EXPECT_EQ(viewer.GetPageNumber(), 10);
  const QRect view(0, 0, viewer.GetClientWidth(), viewer.GetClientHeight());
  int shown = 0;
  for (int page = 1; page <= 10; ++page) {
    const TRect b = viewer.GetPageManager().GetPanelBounds(page);
    if (!view.intersects(QRect(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top))) continue;
    ++shown;
    TkwViewerPage* panel = Panel(page);
    ASSERT_NE(panel, nullptr) << page;
    EXPECT_EQ(panel->geometry(), QRect(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top)) << page;
  }
  EXPECT_GT(shown, 4);
}

TEST_F(FixedLayoutViewerTest, CtrlWheelKeepsThePointUnderThePointer) {
  TkwFixedLayoutDocumentViewer& viewer = Load({{5, 5}, {5, 5}, {5, 5}}, 100);
  TkwPageManager& manager = viewer.GetPageManager();
  const QPoint pointer(200, 150);
  const QPoint global = viewer.GetViewport()->mapToGlobal(pointer);
  const auto pagePointAtPointer = [&] {
    const TRect b = manager.GetPanelBounds(1);
    return manager.GetOriginalPoint({pointer.x() - b.Left, pointer.y() - b.Top}, 1);
  };
  const TPoint before = pagePointAtPointer();

  // High-resolution wheels: four quarter notches make one step of a tenth.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(viewer.DoMouseWheel(Qt::ControlModifier, 30, global));
  EXPECT_DOUBLE_EQ(manager.GetZoom(), 100);
  viewer.DoMouseWheel(Qt::ControlModifier, 30, global);
  EXPECT_DOUBLE_EQ(manager.GetZoom(), 110);
  const TPoint after = pagePointAtPointer();
  EXPECT_NEAR(after.X, before.X, 1);
  EXPECT_NEAR(after.Y, before.Y, 1);

  // Turning back discards the unfinished notch.
  viewer.DoMouseWheel(Qt::ControlModifier, 60, global);
  viewer.DoMouseWheel(Qt::ControlModifier, -30, global);
  EXPECT_DOUBLE_EQ(manager.GetZoom(), 110);
  viewer.DoMouseWheel(Qt::ControlModifier, -90, global);
  EXPECT_DOUBLE_EQ(manager.GetZoom(), 100);
  const TPoint back = pagePointAtPointer();
  EXPECT_NEAR(back.X, before.X, 1);
  EXPECT_NEAR(back.Y, before.Y, 1);

  // Each notch changes the zoom by the same ratio, also where the button steps lie far apart (fit width
  // at 119 % once went to 400 % in three notches).
  manager.SetZoom(119);
  double previous = manager.GetZoom();
  for (int notch = 0; notch < 3; ++notch) {
    viewer.DoMouseWheel(Qt::ControlModifier, 120, global);
    EXPECT_NEAR(manager.GetZoom() / previous, 1.1, 0.001) << notch;
    previous = manager.GetZoom();
  }
  viewer.DoMouseWheel(Qt::ControlModifier, -360, global);
  EXPECT_NEAR(manager.GetZoom(), 119, 0.02);

  // Without Ctrl the wheel scrolls by its delta.
  const int position = viewer.GetVScrollPos();
  viewer.DoMouseWheel(Qt::NoModifier, -120, global);
  EXPECT_EQ(viewer.GetVScrollPos(), position + 120);
}

TEST_F(FixedLayoutViewerTest, HandModePansWithTheHeldPointer) {
  TkwFixedLayoutDocumentViewer& viewer = Load({{5, 5}, {5, 5}, {5, 5}}, 100);
  viewer.GotoVScrollPos(300);
  TkwViewerPage* panel = Panel(viewer.GetCurrentPageIndex());
  ASSERT_NE(panel, nullptr);
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, panel->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &event);
  };
  send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(panel->cursor().shape(), Qt::ClosedHandCursor);
  EXPECT_EQ(viewer.GetMouseActivity(), TkwViewerMouseActivity::vmaButtonDown);
  struct TStep {
    QPoint At;
    int VScrollPos;
  };
  // Each move scrolls by how far the previous position lay from the press; moves of 2 pixels or less do not.
  const TStep steps[] = {{{100, 110}, 300}, {{100, 120}, 290}, {{100, 122}, 290}, {{100, 130}, 268}};
  for (const TStep& s : steps) {
    send(QEvent::MouseMove, s.At, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(viewer.GetVScrollPos(), s.VScrollPos) << s.At.y();
  }
  EXPECT_EQ(viewer.GetMouseActivity(), TkwViewerMouseActivity::vmaSelecting);
  send(QEvent::MouseButtonRelease, {100, 130}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(panel->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(FixedLayoutViewerTest, ResizeRefitsAndKeepsTheCurrentPage) {
  TkwFixedLayoutDocumentViewer& viewer = Load({{5, 5}, {5, 5}, {5, 5}});
  viewer.GoToPage(2, 0, 0);
  viewer.resize(600, 300);
  EXPECT_DOUBLE_EQ(viewer.GetPageManager().GetZoom(), 122.5);  // (600 - 12) / 480
  EXPECT_EQ(viewer.GetPageNumber(), 2);
  EXPECT_EQ(viewer.GetVScrollPos(), viewer.GetScrollPosFromPageIndex(2));

  // An inactive viewer only follows with its scroll area.
  TkwFixedLayoutDocumentViewer empty(nullptr, FFramework);
  empty.show();
  empty.resize(300, 200);
  EXPECT_EQ(empty.GetViewport()->width(), 300);
  EXPECT_EQ(empty.GetZoomPercent(), 100);
}

TEST(FixedLayoutViewerRegistrationTest, IsTheDefaultViewer) {
  TkwBrevoFramework framework;
  framework.RegisterDocument(DocumentClassOf<TFakeDocument>(), u".fake", u"Fake");
  RegisterViewerBuiltins(framework);
  const TkwvViewerClass& expected = ViewerClassOf<TkwFixedLayoutDocumentViewer>();
  EXPECT_EQ(framework.LookupViewerController(u"a.fake"), &expected);
  EXPECT_EQ(framework.LookupViewerController(u"a.PDF"), &expected);
  EXPECT_EQ(framework.LookupViewerController(u"a.zip"), nullptr);
  const std::unique_ptr<TkwBaseDocumentViewer> viewer = expected.Create(nullptr);
  EXPECT_NE(dynamic_cast<TkwFixedLayoutDocumentViewer*>(viewer.get()), nullptr);
}

}  // namespace
}  // namespace kw
