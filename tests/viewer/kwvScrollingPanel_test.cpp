#include "kwvScrollingPanel.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace kw {
namespace {

QScrollBar* FindBar(QWidget& panel, Qt::Orientation orientation) {
  for (QScrollBar* bar : panel.findChildren<QScrollBar*>())
    if (bar->orientation() == orientation) return bar;
  return nullptr;
}

// A panel whose wheel handler scrolls by the delta, as the fixed-layout viewer's does without Ctrl.
class TWheelPanel : public TkwScrollingPanel {
 public:
  using TkwScrollingPanel::TkwScrollingPanel;
  int FWheelCalls = 0;
  bool FHandleWheel = true;

  bool DoMouseWheel(Qt::KeyboardModifiers, int wheelDelta, QPoint) override {
    ++FWheelCalls;
    if (!FHandleWheel) return false;
    GetVertScrollBar().SetPosition(GetVertScrollBar().GetPosition() - wheelDelta);
    return true;
  }
};

class ScrollingPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FPanel.resize(200, 100);
    FPanel.show();
    FChild = new QWidget(FPanel.GetViewport());
    FChild->setGeometry(10, 500, 50, 50);
    FChild->show();
  }

  TWheelPanel FPanel;
  QWidget* FChild = nullptr;
};

TEST_F(ScrollingPanelTest, PositionIsClampedAndMovesTheChildren) {
  TControlScrollBar& bar = FPanel.GetVertScrollBar();
  bar.SetRange(1000);
  EXPECT_EQ(FPanel.GetClientHeight(), 100);
  EXPECT_EQ(bar.GetCalcRange(), 900);
  struct TCase { int Value, Expected; };
  const TCase cases[] = {{450, 450}, {5000, 900}, {-5, 0}, {900, 900}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    bar.SetPosition(c.Value);
    EXPECT_EQ(bar.GetPosition(), c.Expected);
    EXPECT_EQ(FChild->y(), 500 - c.Expected);
    EXPECT_EQ(FindBar(FPanel, Qt::Vertical)->value(), c.Expected);
  }
  // Shrinking the range pulls the position back, and the content with it.
  bar.SetRange(60);
  EXPECT_EQ(bar.GetCalcRange(), 0);
  EXPECT_EQ(bar.GetPosition(), 0);
  EXPECT_EQ(FChild->y(), 500);
}

TEST_F(ScrollingPanelTest, VisibleExtentsLeaveRoomForTheOtherBar) {
  const int vExtent = FindBar(FPanel, Qt::Vertical)->sizeHint().width();
  const int hExtent = FindBar(FPanel, Qt::Horizontal)->sizeHint().height();
  FPanel.GetHorzScrollBar().SetRange(190);  // fits until the vertical bar appears
  EXPECT_EQ(FPanel.GetClientWidth(), 200);
  EXPECT_EQ(FPanel.GetHorzScrollBar().GetCalcRange(), 0);
  FPanel.GetVertScrollBar().SetRange(1000);
  EXPECT_EQ(FPanel.GetClientWidth(), 200 - vExtent);
  EXPECT_EQ(FPanel.GetClientHeight(), 100 - hExtent);
  EXPECT_EQ(FPanel.GetHorzScrollBar().GetCalcRange(), 190 - (200 - vExtent));
  EXPECT_EQ(FPanel.GetVertScrollBar().GetCalcRange(), 1000 - (100 - hExtent));
  QCoreApplication::sendPostedEvents();  // Qt lays the scroll area out on a posted request
  EXPECT_EQ(FPanel.GetViewport()->width(), FPanel.GetClientWidth());
  EXPECT_EQ(FPanel.GetViewport()->height(), FPanel.GetClientHeight());
}

TEST_F(ScrollingPanelTest, ScrollMessagesAndTheScrollEvent) {
  TControlScrollBar& bar = FPanel.GetVertScrollBar();
  bar.SetRange(1000);  // largest position 900, visible extent 100
  struct TCase { TScrollCode Code; int Pos, Expected; };
  const TCase cases[] = {
      {TScrollCode::scLineDown, 0, 8},    {TScrollCode::scPageDown, 0, 108}, {TScrollCode::scLineUp, 0, 100},
      {TScrollCode::scBottom, 0, 900},    {TScrollCode::scPageDown, 0, 900}, {TScrollCode::scPageUp, 0, 800},
      {TScrollCode::scTop, 0, 0},         {TScrollCode::scPosition, 333, 333},
      {TScrollCode::scTrack, 500, 333},   // without tracking the content waits for the release
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Code));
    FPanel.DoOnVScroll(c.Code, c.Pos);
    EXPECT_EQ(bar.GetPosition(), c.Expected);
  }
  bar.SetTracking(true);
  FPanel.DoOnVScroll(TScrollCode::scTrack, 500);
  EXPECT_EQ(bar.GetPosition(), 500);
  EXPECT_EQ(bar.GetTrackingPos(), 500);

  // The handler sees the new position and may replace it.
  TScrollCode seen = TScrollCode::scEndScroll;
  FPanel.SetOnVScroll([&](TkwScrollingPanel&, TScrollCode code, int& pos) {
    seen = code;
    EXPECT_EQ(pos, 508);
    pos = 10;
  });
  FPanel.DoOnVScroll(TScrollCode::scLineDown, 0);
  EXPECT_EQ(seen, TScrollCode::scLineDown);
  EXPECT_EQ(bar.GetPosition(), 10);
}

TEST_F(ScrollingPanelTest, SmoothStepsLandAtOnce) {
  TControlScrollBar& bar = FPanel.GetVertScrollBar();
  bar.SetSmooth(true);
  bar.SetRange(1000);  // page step 90, line step 9
  EXPECT_EQ(bar.GetPageIncrement(), 90);
  EXPECT_EQ(bar.GetIncrement(), 9);
  FPanel.DoOnVScroll(TScrollCode::scLineDown, 0);
  EXPECT_EQ(bar.GetPosition(), 9);
}

TEST_F(ScrollingPanelTest, DraggingTheThumbShowsThePageTip) {
  FPanel.GetVertScrollBar().SetRange(1000);
  QScrollBar* bar = FindBar(FPanel, Qt::Vertical);
  bar->setSliderDown(true);
  bar->setSliderPosition(300);
  QLabel* tip = FPanel.GetScrollToolTip();
  EXPECT_TRUE(FPanel.IsPageToolTipShowing());
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->text(), "Page: 300");
  EXPECT_EQ(FPanel.GetVertScrollBar().GetPosition(), 0);  // no tracking
  // At the right edge of the client area, at the pointer's height.
  const QPoint clientRight = FPanel.GetViewport()->mapToGlobal(QPoint(FPanel.GetClientWidth(), 0));
  EXPECT_EQ(tip->frameGeometry().x(), clientRight.x() - tip->width());
  EXPECT_EQ(tip->frameGeometry().y(), QCursor::pos().y());
  EXPECT_LE(tip->width(), 100);

  bar->setSliderDown(false);
  EXPECT_FALSE(FPanel.IsPageToolTipShowing());
  EXPECT_FALSE(tip->isVisible());
  EXPECT_EQ(FPanel.GetVertScrollBar().GetPosition(), 300);
}

TEST_F(ScrollingPanelTest, WheelOverTheViewportGoesToTheHandler) {
  FPanel.GetVertScrollBar().SetRange(1000);
  FPanel.GetVertScrollBar().SetPosition(400);
  const QPointF at(20, 20);
  QWheelEvent down(at, FPanel.GetViewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(FPanel.GetViewport(), &down);
  EXPECT_EQ(FPanel.FWheelCalls, 1);
  EXPECT_EQ(FPanel.GetVertScrollBar().GetPosition(), 520);

  // Unhandled, the turn falls to the scroll bar, which the model follows.
  FPanel.FHandleWheel = false;
  QWheelEvent up(at, FPanel.GetViewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(FPanel.GetViewport(), &up);
  EXPECT_EQ(FPanel.FWheelCalls, 2);
  EXPECT_LT(FPanel.GetVertScrollBar().GetPosition(), 520);
  EXPECT_EQ(FindBar(FPanel, Qt::Vertical)->value(), FPanel.GetVertScrollBar().GetPosition());
}

TEST_F(ScrollingPanelTest, ScrollInViewBringsAChildIn) {
  FPanel.GetVertScrollBar().SetRange(1000);
  FPanel.ScrollInView(FChild);  // bottom at 550: just enough to show it
  EXPECT_EQ(FPanel.GetVertScrollBar().GetPosition(), 550 - FPanel.GetClientHeight());
  FPanel.GetVertScrollBar().SetPosition(800);
  FPanel.ScrollInView(FChild);
  EXPECT_EQ(FPanel.GetVertScrollBar().GetPosition(), 500);
}

TEST(ScrollingPanelHintTest, DefaultHintNamesTheTrackingPosition) {
  TkwScrollingPanel panel;
  panel.resize(100, 100);
  panel.GetVertScrollBar().SetRange(500);
  panel.DoOnVScroll(TScrollCode::scTrack, 42);
  EXPECT_EQ(panel.GetScrollHintText(), u"Page: 42");
  panel.DoOnVScroll(TScrollCode::scPosition, 42);
  EXPECT_FALSE(panel.IsPageToolTipShowing());
}

}  // namespace
}  // namespace kw
