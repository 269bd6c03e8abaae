/*
 * Scrolls the viewer's page panels, keeping each offset in a TControlScrollBar and using the
 * matching QScrollBar as display and input. User actions on a Qt bar pass through ConnectBar to
 * DoOnHScroll or DoOnVScroll, then to ScrollMessage and SetPosition, which moves the viewport's
 * children through ScrollContent. Changes of range, visibility or panel size meet in
 * UpdateScrollBars, which settles the client size and has both models recompute their limits.
 * Ranges come from SetRange or, while automatic scrolling is on, from the extents of the
 * viewport's children. Dragging the vertical thumb also drives a tool tip that a timer or the
 * thumb's release hides.
 */
#include "kwvScrollingPanel.h"

#include <QCursor>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "Numbers.h"

namespace kw {

namespace {

constexpr int kToolTipDisplayTime = 3000;  // milliseconds
constexpr int kToolTipMaxWidth = 100;
constexpr int kMaxStep = 32767;

}  // namespace

// The scroll area leaves moving the content to the models, so that a position set by the viewer and a
// position set by the user move the page panels the same way.
class TkwScrollingPanel::TScrollArea : public QAbstractScrollArea {
 public:
  explicit TScrollArea(TkwScrollingPanel& panel) : QAbstractScrollArea(&panel), FPanel(panel) {
    setFrameShape(QFrame::NoFrame);
  }

 protected:
  void scrollContentsBy(int, int) override {}
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(viewport());
    FPanel.PaintViewport(painter, event->rect());
  }
  void wheelEvent(QWheelEvent* event) override {
    // A turn the panel declines goes on to Qt, which moves a bar; that move comes back through the
    // bar's actionTriggered signal as scPosition, so the model still decides the offset.
    if (FPanel.DoMouseWheel(event->modifiers(), event->angleDelta().y(), event->globalPosition().toPoint())) {
      event->accept();
      return;
    }
    QAbstractScrollArea::wheelEvent(event);
  }

 private:
  TkwScrollingPanel& FPanel;
};

// TControlScrollBar

TControlScrollBar::TControlScrollBar(TkwScrollingPanel& control, TScrollBarKind kind)
    : FControl(control), FKind(kind) {}

QScrollBar* TControlScrollBar::GetBar() const {
  return FKind == TScrollBarKind::sbHorizontal ? FControl.FArea->horizontalScrollBar()
                                               : FControl.FArea->verticalScrollBar();
}

void TControlScrollBar::SetPosition(int value) {
  // Clamping uses the limit from the last Update, so a new range must be in place before a
  // position that depends on it.
  value = std::clamp(value, 0, FCalcRange);
  if (value != FPosition) {
    // Content moves against the offset: going from 100 to 130 gives -30, which shifts the children
    // up or left by 30.
    const int delta = FPosition - value;
    FPosition = value;
    if (FKind == TScrollBarKind::sbHorizontal)
      FControl.ScrollContent(delta, 0);
    else
      FControl.ScrollContent(0, delta);
  }
  QScrollBar* bar = GetBar();
  // Checked even when the model did not change, because the Qt bar may have moved by itself.
  // setValue does not raise actionTriggered, so this does not loop back into ScrollMessage.
  if (bar->value() != FPosition) bar->setValue(FPosition);
}

void TControlScrollBar::SetRange(int value) {
  FRange = std::max(value, 0);
  // Must be off before anything recalculates, or CalcAutoRange would replace the range given here
  // with one measured from the children.
  FControl.FAutoScroll = false;
  FScaled = true;
  FControl.UpdateScrollBars();
}

void TControlScrollBar::SetIncrement(int value) {
  // Holds until the next Update when smooth scrolling is on, since Update then derives the step
  // from the page size.
  FIncrement = std::clamp(value, 1, kMaxStep);
  GetBar()->setSingleStep(FIncrement);
}

void TControlScrollBar::SetMargin(std::uint16_t value) {
  FMargin = value;
  // The margin widens the range only while automatic scrolling is on; otherwise CalcAutoRange
  // returns at once and the margin just affects InViewPositions.
  FControl.CalcAutoRange();
}

void TControlScrollBar::SetVisible(bool value) {
  FVisible = value;
  FControl.UpdateScrollBars();
}

void TControlScrollBar::SetTracking(bool value) {
  FTracking = value;
  GetBar()->setTracking(value);
}

void TControlScrollBar::ScrollMessage(TScrollCode code, int pos) {
  switch (code) {
    case TScrollCode::scLineUp: SetPosition(FPosition - FIncrement); break;
    case TScrollCode::scLineDown: SetPosition(FPosition + FIncrement); break;
    // A page step moves by the whole visible extent, the same distance as the Qt bar's page step
    // set in Update.
    case TScrollCode::scPageUp: SetPosition(FPosition - FVisibleExtent); break;
    case TScrollCode::scPageDown: SetPosition(FPosition + FVisibleExtent); break;
    case TScrollCode::scTop: SetPosition(0); break;
    case TScrollCode::scBottom: SetPosition(FCalcRange); break;
    case TScrollCode::scPosition:
      SetPosition(pos);
      if (FOnThumbPositionSet) FOnThumbPositionSet(*this);
      break;
    case TScrollCode::scTrack:
      // Recorded even with tracking off, when the content stays put until release, so that the
      // tool tip can still follow the thumb.
      FTrackingPos = pos;
      if (FTracking) SetPosition(pos);
      if (FOnThumbTracking) FOnThumbTracking(*this);
      break;
    case TScrollCode::scEndScroll: break;
  }
}

void TControlScrollBar::Update(int visibleExtent) {
  FVisibleExtent = std::max(visibleExtent, 0);
  // A range of 1000 with 300 visible gives a largest position of 700. A hidden bar gets 0, so the
  // SetPosition below returns its content to the origin.
  FCalcRange = FVisible ? std::max(FRange - FVisibleExtent, 0) : 0;
  QScrollBar* bar = GetBar();
  const Qt::ScrollBarPolicy policy = FVisible ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  if (FKind == TScrollBarKind::sbHorizontal)
    FControl.FArea->setHorizontalScrollBarPolicy(policy);
  else
    FControl.FArea->setVerticalScrollBarPolicy(policy);
  bar->setRange(0, FCalcRange);
  bar->setPageStep(std::max(FVisibleExtent, 1));
  // Applies the new limit to the old offset: at 700, a limit that drops to 500 pulls the content
  // back by 200. It follows setRange because the Qt bar would otherwise clamp the value to its
  // former range.
  SetPosition(FPosition);
  // With 300 visible this is 270, and the smooth line step below becomes 27. The lower bound of 1
  // keeps the steps usable when nothing is visible.
  FPageIncrement = std::clamp(FVisibleExtent * 9 / 10, 1, kMaxStep);
  if (FSmooth) FIncrement = std::clamp(FPageIncrement / 10, 1, kMaxStep);
  bar->setSingleStep(FIncrement);
}

// TkwScrollingPanel

TkwScrollingPanel::TkwScrollingPanel(QWidget* owner)
    : TkwBaseDocumentViewer(owner),
      FArea(new TScrollArea(*this)),
      FHorzScrollBar(std::make_unique<TControlScrollBar>(*this, TScrollBarKind::sbHorizontal)),
      FVertScrollBar(std::make_unique<TControlScrollBar>(*this, TScrollBarKind::sbVertical)),
      FScrollToolTip(std::make_unique<QLabel>(nullptr, Qt::ToolTip)) {
  // The horizontal bar gets no thumb handlers, so dragging it shows no tool tip.
  FVertScrollBar->SetOnThumbPositionSet([this](TControlScrollBar& sender) { ThumbPositionSet(sender); });
  FVertScrollBar->SetOnThumbTracking([this](TControlScrollBar& sender) { ThumbTracking(sender); });
  ConnectBar(*FHorzScrollBar);
  ConnectBar(*FVertScrollBar);
  // The model already starts with tracking off, but a QScrollBar starts with it on; these calls
  // bring the two into agreement, so content moves on release and not during the drag.
  FHorzScrollBar->SetTracking(false);
  FVertScrollBar->SetTracking(false);
  FScrollToolTip->setPalette(QToolTip::palette());
  FScrollToolTip->setFont(QToolTip::font());
  FScrollToolTip->setFrameStyle(QFrame::Box | QFrame::Plain);
  FScrollToolTip->setMargin(2);
  FScrollToolTip->setWordWrap(true);
  FScrollToolTip->setMaximumWidth(kToolTipMaxWidth);
  FArea->setGeometry(rect());
  UpdateScrollBars();
}

// The scroll area goes first, while the models its bars report to still exist.
TkwScrollingPanel::~TkwScrollingPanel() { delete FArea; }

void TkwScrollingPanel::ConnectBar(TControlScrollBar& model) {
  QScrollBar* bar = model.GetBar();
  const auto dispatch = [this, &model](TScrollCode code, int pos) {
    if (model.GetKind() == TScrollBarKind::sbHorizontal)
      DoOnHScroll(code, pos);
    else
      DoOnVScroll(code, pos);
  };
  // Qt emits this signal after proposing a slider position and before making it the value. The
  // model works out its own position, and writing that back as the slider position makes Qt adopt
  // it, including any change made by an OnHScroll or OnVScroll handler.
  connect(bar, &QAbstractSlider::actionTriggered, this, [bar, &model, dispatch](int action) {
    TScrollCode code;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = TScrollCode::scLineDown; break;
      case QAbstractSlider::SliderSingleStepSub: code = TScrollCode::scLineUp; break;
      case QAbstractSlider::SliderPageStepAdd: code = TScrollCode::scPageDown; break;
      case QAbstractSlider::SliderPageStepSub: code = TScrollCode::scPageUp; break;
      case QAbstractSlider::SliderToMinimum: code = TScrollCode::scTop; break;
      case QAbstractSlider::SliderToMaximum: code = TScrollCode::scBottom; break;
      case QAbstractSlider::SliderMove:
        // Drag steps arrive through sliderMoved; what is left is the wheel or keys over the bar.
        if (bar->isSliderDown()) return;
        code = TScrollCode::scPosition;
        break;
      default: return;
    }
    dispatch(code, bar->sliderPosition());
    // Qt applies the slider position after this signal: make it the model's.
    bar->setSliderPosition(model.GetPosition());
  });
  connect(bar, &QAbstractSlider::sliderMoved, this, [dispatch](int pos) { dispatch(TScrollCode::scTrack, pos); });
  connect(bar, &QAbstractSlider::sliderReleased, this,
          [bar, dispatch] { dispatch(TScrollCode::scPosition, bar->sliderPosition()); });
}

QWidget* TkwScrollingPanel::GetViewport() const { return FArea->viewport(); }

// This overload of QWidget::scroll, without a rectangle, moves child widgets too; the one that
// takes a rectangle would leave the page panels where they are.
void TkwScrollingPanel::ScrollContent(int dx, int dy) { GetViewport()->scroll(dx, dy); }

void TkwScrollingPanel::SetHorzScrollBar(const TControlScrollBar& value) {
  // Visible and Range come before Position because both feed the limit that SetPosition clamps to.
  // Setting the range also ends automatic scrolling for the whole panel.
  FHorzScrollBar->SetVisible(value.GetVisible());
  FHorzScrollBar->SetRange(value.GetRange());
  FHorzScrollBar->SetPosition(value.GetPosition());
  FHorzScrollBar->SetIncrement(value.GetIncrement());
}

void TkwScrollingPanel::SetVertScrollBar(const TControlScrollBar& value) {
  FVertScrollBar->SetVisible(value.GetVisible());
  FVertScrollBar->SetRange(value.GetRange());
  FVertScrollBar->SetPosition(value.GetPosition());
  FVertScrollBar->SetIncrement(value.GetIncrement());
}

void TkwScrollingPanel::SetAutoScroll(bool value) {
  if (value == FAutoScroll) return;
  FAutoScroll = value;
  if (value) {
    CalcAutoRange();
  } else {
    // Written directly so that both ranges are cleared before a single update. With no range left,
    // both offsets fall to 0 and the content returns to its origin.
    FHorzScrollBar->FRange = 0;
    FVertScrollBar->FRange = 0;
    UpdateScrollBars();
  }
}

void TkwScrollingPanel::AutoScrollInView(QWidget* control) {
  if (control != nullptr) ScrollInView(control);
}

void TkwScrollingPanel::ScrollInView(QWidget* control) {
  const QPoint to = InViewPositions(control);
  FHorzScrollBar->SetPosition(to.x());
  FVertScrollBar->SetPosition(to.y());
}

QPoint TkwScrollingPanel::InViewPositions(QWidget* control) const {
  const TControlScrollBar& h = *FHorzScrollBar;
  const TControlScrollBar& v = *FVertScrollBar;
  if (control == nullptr || !GetViewport()->isAncestorOf(control)) return {h.GetPosition(), v.GetPosition()};
  QRect r(control->mapTo(GetViewport(), QPoint(0, 0)), control->size());
  r.adjust(-h.GetMargin(), -v.GetMargin(), h.GetMargin(), v.GetMargin());
  // Works on one axis in viewport coordinates, margin included. At position 100 with extent 300, a
  // control from 250 to 400 needs min(100, 250), giving 200. One from 50 to 500 does not fit, so
  // min(200, 50) stops at 150, with its start at the edge. The result is not clamped here;
  // SetPosition does that.
  const auto bringIn = [](const TControlScrollBar& bar, int first, int end, int extent) {
    if (first < 0) return bar.GetPosition() + first;
    if (end > extent) return bar.GetPosition() + std::min(end - extent, first);
    return bar.GetPosition();
  };
  return {bringIn(h, r.left(), r.left() + r.width(), FClientWidth), bringIn(v, r.top(), r.top() + r.height(), FClientHeight)};
}

void TkwScrollingPanel::EnableAutoRange() {
  // A call without a matching DisableAutoRange is ignored; with nested pairs, the outermost one
  // recalculates.
  if (FAutoRangeCount == 0) return;
  if (--FAutoRangeCount == 0) CalcAutoRange();
}

void TkwScrollingPanel::CalcAutoRange() {
  if (FAutoRangeCount > 0 || !FAutoScroll || !AutoScrollEnabled()) return;
  int right = 0;
  int bottom = 0;
  for (QObject* child : GetViewport()->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->isHidden()) continue;
    // Child coordinates already include the scrolling, so the offset is added back: a panel at y
    // -200, 500 high, at position 200 ends at 500 in the content.
    right = std::max(right, widget->x() + widget->width() + FHorzScrollBar->FPosition);
    bottom = std::max(bottom, widget->y() + widget->height() + FVertScrollBar->FPosition);
  }
  // Stored directly because SetRange would switch automatic scrolling off.
  FHorzScrollBar->FRange = right + FHorzScrollBar->FMargin;
  FVertScrollBar->FRange = bottom + FVertScrollBar->FMargin;
  UpdateScrollBars();
}

void TkwScrollingPanel::UpdateScrollBars() {
  // Update changes the Qt bars while the sizes are being settled, so a nested call returns here.
  // resizeEvent also sets this flag to hold updates back.
  if (FUpdatingScrollBars) return;
  FUpdatingScrollBars = true;
  // Qt shows a bar when its maximum exceeds its minimum, so deciding here which bars appear gives the same
  // visible extents the viewport gets.
  const QSize full = FArea->contentsRect().size();
  const int vExtent = FArea->verticalScrollBar()->sizeHint().width();
  const int hExtent = FArea->horizontalScrollBar()->sizeHint().height();
  const TControlScrollBar& h = *FHorzScrollBar;
  const TControlScrollBar& v = *FVertScrollBar;
  // Each bar takes room from the other axis, hence the second look at the vertical one. In a 300
  // by 300 area with 16-pixel bars and ranges of 310 across and 290 down, the vertical bar is
  // first not needed; the horizontal bar then leaves 284, so both appear. No further pass is
  // needed, as the horizontal bar is already counted.
  bool vNeeded = v.FVisible && v.FRange > full.height();
  const bool hNeeded = h.FVisible && h.FRange > full.width() - (vNeeded ? vExtent : 0);
  if (hNeeded && !vNeeded) vNeeded = v.FVisible && v.FRange > full.height() - hExtent;
  FClientWidth = std::max(full.width() - (vNeeded ? vExtent : 0), 0);
  FClientHeight = std::max(full.height() - (hNeeded ? hExtent : 0), 0);
  FHorzScrollBar->Update(FClientWidth);
  FVertScrollBar->Update(FClientHeight);
  FUpdatingScrollBars = false;
}

void TkwScrollingPanel::resizeEvent(QResizeEvent* event) {
  FArea->setGeometry(rect());
  // Keeps changes made in Resizing from recalculating the range midway. The count is then lowered
  // by hand because EnableAutoRange would recalculate before the flag below is set. With the flag
  // set, CalcAutoRange just stores the ranges, and one UpdateScrollBars applies them with the new
  // size, also when automatic scrolling is off.
  DisableAutoRange();
  Resizing(windowState());
  --FAutoRangeCount;
  FUpdatingScrollBars = true;
  CalcAutoRange();
  FUpdatingScrollBars = false;
  UpdateScrollBars();
  TkwBaseDocumentViewer::resizeEvent(event);
}

void TkwScrollingPanel::DoOnHScroll(TScrollCode code, int pos) {
  FHorzScrollBar->ScrollMessage(code, pos);
  // The handler gets the offset reached, not the thumb's place: during a drag with tracking off it
  // is still the old offset. What it leaves in the variable is clamped by SetPosition, which does
  // not call the handler again.
  int position = FHorzScrollBar->GetPosition();
  if (FOnHScroll) {
    FOnHScroll(*this, code, position);
    FHorzScrollBar->SetPosition(position);
  }
}

void TkwScrollingPanel::DoOnVScroll(TScrollCode code, int pos) {
  FVertScrollBar->ScrollMessage(code, pos);
  int position = FVertScrollBar->GetPosition();
  if (FOnVScroll) {
    FOnVScroll(*this, code, position);
    FVertScrollBar->SetPosition(position);
  }
}

UnicodeString TkwScrollingPanel::GetScrollHintText() {
  const std::string number = IntToStr(FVertScrollBar->GetTrackingPos());
  // The number holds ASCII characters alone, so widening them one by one gives valid UTF-16.
  return u"Page: " + UnicodeString(number.begin(), number.end());
}

void TkwScrollingPanel::ActivatePageToolTip(const UnicodeString& toolText) {
  QLabel& tip = *FScrollToolTip;
  tip.setText(QString::fromStdU16String(toolText));
  tip.ensurePolished();
  // The size must be final before the tip is placed, since its width aligns it to the right edge:
  // 800 visible and a 90-pixel tip give x 710.
  tip.adjustSize();
  const QPoint origin = GetViewport()->mapToGlobal(QPoint(FClientWidth - tip.width(), 0));
  tip.move(origin.x(), QCursor::pos().y());
  tip.show();
  // Restarting the timer at each drag step hides the tip a full display time after the last step,
  // and leaves no older timer to hide it early.
  if (FToolTipTimer != 0) killTimer(FToolTipTimer);
  FToolTipTimer = startTimer(kToolTipDisplayTime);
  FScrollToolTipShowing = true;
}

void TkwScrollingPanel::HidePageToolTip() {
  FScrollToolTip->hide();
  if (FToolTipTimer != 0) killTimer(FToolTipTimer);
  FToolTipTimer = 0;
  FScrollToolTipShowing = false;
}

void TkwScrollingPanel::timerEvent(QTimerEvent* event) {
  // An id of 0 means no tip timer is running; other timers belong to the base class.
  if (event->timerId() == FToolTipTimer && FToolTipTimer != 0) {
    HidePageToolTip();
    return;
  }
  TkwBaseDocumentViewer::timerEvent(event);
}

void TkwScrollingPanel::ThumbTracking(TControlScrollBar&) { ActivatePageToolTip(GetScrollHintText()); }

void TkwScrollingPanel::ThumbPositionSet(TControlScrollBar&) {
  // scPosition also arrives from the wheel or keys over the bar, when no tip may be showing.
  if (FScrollToolTipShowing) HidePageToolTip();
}

}  // namespace kw
