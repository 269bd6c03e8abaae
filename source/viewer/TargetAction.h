#pragma once

// TargetAction: a QAction that acts on a target object found when it runs, the way tool buttons drive
// whichever viewer the user works in. While the application is idle (a shared 100 ms timer) every action
// looks for a target and lets it set its enabled and checked state; a trigger runs the action on the target
// found then. Without a target the action is disabled. Exceptions raised while running go to
// HandleApplicationException. Actions of one parent with the same GroupIndex (> 0) form a radio group.
// User-interface thread only.

#include <QAction>
#include <QString>

namespace kw {

class TargetAction : public QAction {
  Q_OBJECT

 public:
  explicit TargetAction(QObject* parent = nullptr);

  const QString& GetCategory() const noexcept { return FCategory; }
  void SetCategory(const QString& value) { FCategory = value; }
  int GetGroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(int value) noexcept { FGroupIndex = value; }
  bool GetAutoCheck() const noexcept { return FAutoCheck; }
  // Makes the action checkable; a trigger checks it (in a group it cannot be unchecked that way).
  void SetAutoCheck(bool value);
  // Checking an action of a group unchecks the others of its group.
  void SetChecked(bool value);

  virtual bool HandlesTarget(QObject* target);
  virtual void UpdateTarget(QObject* target);
  virtual void ExecuteTarget(QObject* target);

  // Finds a target and lets it update the action; false (and disabled) when there is none.
  bool Update();
  // Finds a target and runs the action on it; false when there is none or the action is disabled.
  bool Execute();

 protected:
  // The first object that HandlesTarget: the focus widget or one of its parents, then a widget of the active
  // window, then one of the window that holds the action's owner.
  virtual QObject* FindTarget();

 private:
  void Triggered();

  QString FCategory;
  int FGroupIndex = 0;
  bool FAutoCheck = false;
};

}  // namespace kw
