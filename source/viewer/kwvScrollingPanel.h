#pragma once

// TkwScrollingPanel: the scrolling base of the fixed-layout viewer. A viewer widget that holds a scroll area
// whose viewport carries the page panels as child widgets and scrolls them through two scroll-bar models
// (TControlScrollBar), with thumb-tracking events and a tool tip naming the page the dragged thumb points
// at. Wheel turns reach the widget under the pointer (Qt delivers them there), which hands them to
// DoMouseWheel.

#include <QAbstractScrollArea>
#include <functional>
#include <memory>

#include "kwvBaseDocumentViewer.h"

class QLabel;
class QPainter;
class QScrollBar;
class QTimer;

namespace kw {

class TkwScrollingPanel;

enum class TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };
enum class TScrollBarStyle : std::uint8_t { ssRegular, ssFlat, ssHotTrack };
// What a scroll notification asks for; scPosition is the thumb's release, scTrack a drag step.
enum class TScrollCode : std::uint8_t {
  scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};

// The model of one scroll bar: the content's extent (Range) and offset (Position), the steps, and the thumb
// events. It drives the matching QScrollBar of its panel's scroll area. Owned by the panel.
class TControlScrollBar {
 public:
  using TNotifyEvent = std::function<void(TControlScrollBar& sender)>;

  TControlScrollBar(TkwScrollingPanel& control, TScrollBarKind kind);
  TControlScrollBar(const TControlScrollBar&) = delete;
  TControlScrollBar& operator=(const TControlScrollBar&) = delete;

  TScrollBarKind GetKind() const noexcept { return FKind; }
  int GetPosition() const noexcept { return FPosition; }
  // Limited to [0, GetCalcRange()]; scrolls the viewport's children by the change.
  void SetPosition(int value);
  int GetRange() const noexcept { return FRange; }
  // Switches the panel's automatic range off.
  void SetRange(int value);
  // The largest position: Range minus the visible extent, at least 0.
  int GetCalcRange() const noexcept { return FCalcRange; }
  int GetIncrement() const noexcept { return FIncrement; }
  void SetIncrement(int value);
  int GetPageIncrement() const noexcept { return FPageIncrement; }
  int GetMargin() const noexcept { return FMargin; }
  void SetMargin(std::uint16_t value);
  bool GetVisible() const noexcept { return FVisible; }
  void SetVisible(bool value);
  bool GetTracking() const noexcept { return FTracking; }
  void SetTracking(bool value);
  // Smooth line and page steps land at once; the GUI thread never waits for them.
  bool GetSmooth() const noexcept { return FSmooth; }
  void SetSmooth(bool value) noexcept { FSmooth = value; }
  TScrollBarStyle GetStyle() const noexcept { return FStyle; }
  void SetStyle(TScrollBarStyle value) noexcept { FStyle = value; }
  // The thumb position of the last drag step.
  int GetTrackingPos() const noexcept { return FTrackingPos; }
  bool GetScaled() const noexcept { return FScaled; }

  void SetOnThumbTracking(TNotifyEvent handler) { FOnThumbTracking = std::move(handler); }
  void SetOnThumbPositionSet(TNotifyEvent handler) { FOnThumbPositionSet = std::move(handler); }

  // Handles one scroll notification as the platform's bar would.
  void ScrollMessage(TScrollCode code, int pos);
  // Recomputes the largest position for a visible extent and pushes the state to the QScrollBar.
  void Update(int visibleExtent);

 private:
  friend class TkwScrollingPanel;
  QScrollBar* GetBar() const;

  TkwScrollingPanel& FControl;
  TScrollBarKind FKind;
  int FIncrement = 8;
  int FPageIncrement = 80;
  int FPosition = 0;
  int FRange = 0;
  int FCalcRange = 0;
  int FVisibleExtent = 0;
  std::uint16_t FMargin = 0;
  bool FVisible = true;
  bool FTracking = false;
  bool FScaled = false;
  bool FSmooth = false;
  TScrollBarStyle FStyle = TScrollBarStyle::ssRegular;
  int FTrackingPos = 0;
  TNotifyEvent FOnThumbTracking;
  TNotifyEvent FOnThumbPositionSet;
};

class TkwScrollingPanel : public TkwBaseDocumentViewer {
  Q_OBJECT

 public:
  using TScrollEvent = std::function<void(TkwScrollingPanel& sender, TScrollCode code, int& scrollPos)>;

  explicit TkwScrollingPanel(QWidget* owner = nullptr);
  ~TkwScrollingPanel() override;

  TControlScrollBar& GetHorzScrollBar() noexcept { return *FHorzScrollBar; }
  TControlScrollBar& GetVertScrollBar() noexcept { return *FVertScrollBar; }
  // Copies Visible, Range, Position and Increment from value.
  void SetHorzScrollBar(const TControlScrollBar& value);
  void SetVertScrollBar(const TControlScrollBar& value);
  void SetOnHScroll(TScrollEvent handler) { FOnHScroll = std::move(handler); }
  void SetOnVScroll(TScrollEvent handler) { FOnVScroll = std::move(handler); }

  // The widget the page panels are children of; its origin is the top-left of the visible area.
  QWidget* GetViewport() const;
  // The visible area, without the scroll bars that the ranges make appear.
  int GetClientWidth() const noexcept { return FClientWidth; }
  int GetClientHeight() const noexcept { return FClientHeight; }

  bool GetAutoScroll() const noexcept { return FAutoScroll; }
  void SetAutoScroll(bool value);
  virtual bool AutoScrollEnabled() { return true; }
  virtual void AutoScrollInView(QWidget* control);
  void ScrollInView(QWidget* control);
  // The horizontal and vertical positions ScrollInView gives the bars (theirs now for a control outside the
  // viewport).
  QPoint InViewPositions(QWidget* control) const;
  void DisableAutoRange() noexcept { ++FAutoRangeCount; }
  void EnableAutoRange();
  void CalcAutoRange();
  void UpdateScrollBars();

  // Text of the tool tip shown while the vertical thumb is dragged.
  virtual UnicodeString GetScrollHintText();
  void ActivatePageToolTip(const UnicodeString& toolText);
  void HidePageToolTip();
  bool IsPageToolTipShowing() const noexcept { return FScrollToolTipShowing; }
  QLabel* GetScrollToolTip() const noexcept { return FScrollToolTip.get(); }

  // A wheel turn over the panel or one of its page panels; mousePos in global coordinates. Answers
  // whether it was handled; unhandled turns scroll the bar under the pointer.
  virtual bool DoMouseWheel(Qt::KeyboardModifiers shift, int wheelDelta, QPoint mousePos) { return false; }

  // Paints the viewport's background under its children (rect in viewport coordinates); the viewport has
  // already been filled with the window colour.
  virtual void PaintViewport(QPainter& painter, const QRect& rect) {}

  // Scroll notifications of the panel's own bars: the bar handles them, then OnHScroll/OnVScroll may change
  // the position, which is applied.
  virtual void DoOnHScroll(TScrollCode code, int pos);
  virtual void DoOnVScroll(TScrollCode code, int pos);

 protected:
  virtual void Resizing(Qt::WindowStates state) {}
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  class TScrollArea;
  friend class TControlScrollBar;

  void ThumbTracking(TControlScrollBar& sender);
  void ThumbPositionSet(TControlScrollBar& sender);
  void ConnectBar(TControlScrollBar& model);
  // Moves the viewport's children (and its pixels) by the change of a position.
  void ScrollContent(int dx, int dy);

  TScrollArea* FArea;  // child widget, owned by Qt's parent chain
  std::unique_ptr<TControlScrollBar> FHorzScrollBar;
  std::unique_ptr<TControlScrollBar> FVertScrollBar;
  std::unique_ptr<QLabel> FScrollToolTip;
  int FToolTipTimer = 0;
  bool FScrollToolTipShowing = false;
  int FAutoRangeCount = 0;
  bool FAutoScroll = false;
  bool FUpdatingScrollBars = false;
  int FClientWidth = 0;
  int FClientHeight = 0;
  TScrollEvent FOnHScroll;
  TScrollEvent FOnVScroll;
};

}  // namespace kw
