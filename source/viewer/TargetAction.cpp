#include "TargetAction.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ApplicationExceptions.h"

namespace kw {

namespace {

constexpr int kIdleUpdateInterval = 100;  // ms

// One timer for every action; it lives as long as the application object.
QTimer* IdleTimer() {
  static QPointer<QTimer> timer;
  if (timer.isNull() && QCoreApplication::instance() != nullptr) {
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(kIdleUpdateInterval);
    timer->start();
  }
  return timer.data();
}

QObject* FindInWindow(QWidget* window, TargetAction& action) {
  if (window == nullptr) return nullptr;
  if (action.HandlesTarget(window)) return window;
  const auto children = window->findChildren<QWidget*>();
  for (QWidget* child : children)
    if (action.HandlesTarget(child)) return child;
  return nullptr;
}

QWidget* OwnerWindow(const QObject* object) {
  for (QObject* o = object->parent(); o != nullptr; o = o->parent())
    if (auto* widget = qobject_cast<QWidget*>(o)) return widget->window();
  return nullptr;
}

}  // namespace

TargetAction::TargetAction(QObject* parent) : QAction(parent) {
  connect(this, &QAction::triggered, this, &TargetAction::Triggered);
  if (QTimer* timer = IdleTimer()) connect(timer, &QTimer::timeout, this, [this] { GuardEventHandler([this] { Update(); }); });
}

void TargetAction::SetAutoCheck(bool value) {
  FAutoCheck = value;
  setCheckable(value);
}

void TargetAction::SetChecked(bool value) {
  if (value && FGroupIndex > 0 && parent() != nullptr) {
    for (QObject* sibling : parent()->children()) {
      auto* other = qobject_cast<TargetAction*>(sibling);
      if (other != nullptr && other != this && other->FGroupIndex == FGroupIndex) other->setChecked(false);
    }
  }
  setChecked(value);
}

bool TargetAction::HandlesTarget(QObject*) { return false; }
void TargetAction::UpdateTarget(QObject*) {}
void TargetAction::ExecuteTarget(QObject*) {}

QObject* TargetAction::FindTarget() {
  for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
    if (HandlesTarget(w)) return w;
  if (QObject* target = FindInWindow(QApplication::activeWindow(), *this)) return target;
  return FindInWindow(OwnerWindow(this), *this);
}

bool TargetAction::Update() {
  QObject* target = FindTarget();
  if (target == nullptr) {
    setEnabled(false);
    return false;
  }
  UpdateTarget(target);
  return true;
}

bool TargetAction::Execute() {
  if (!Update() || !isEnabled()) return false;
  QObject* target = FindTarget();
  if (target == nullptr) return false;
  ExecuteTarget(target);
  Update();
  return true;
}

void TargetAction::Triggered() {
  // QAction has already flipped a checkable action; a group member stays checked.
  if (FAutoCheck && FGroupIndex > 0) SetChecked(true);
  GuardEventHandler([this] { Execute(); });
}

}  // namespace kw
