#pragma once

// TdlgPassword: the modal dialog that asks for a document's open password (masked input). User-interface
// thread only; Execute runs a nested event loop.

#include <QDialog>

#include "Strings.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kw {

class TdlgPassword : public QDialog {
  Q_OBJECT

 public:
  explicit TdlgPassword(QWidget* owner = nullptr);

  // Shows the dialog modally; true only when the OK button closed it.
  bool Execute();
  const UnicodeString& GetPassword() const noexcept { return FPassword; }
  // Shows above the prompt that the password typed before was not correct.
  void SetWrongPassword(bool value);
  QLabel& GetWrongPasswordLabel() const noexcept { return *FWrong; }

  QLineEdit& GetEdit() const noexcept { return *FEdit; }
  QPushButton& GetOkButton() const noexcept { return *FOkButton; }
  QPushButton& GetCancelButton() const noexcept { return *FCancelButton; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OkClick();

  QLabel* FWrong;
  QLineEdit* FEdit;
  QPushButton* FOkButton;
  QPushButton* FCancelButton;
  UnicodeString FPassword;
  bool FResult = false;
};

}  // namespace kw
