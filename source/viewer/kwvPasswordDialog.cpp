#include "kwvPasswordDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kw {

TdlgPassword::TdlgPassword(QWidget* owner)
    : QDialog(owner), FEdit(new QLineEdit(this)), FOkButton(new QPushButton(tr("&Ok"), this)),
      FCancelButton(new QPushButton(tr("&Cancel"), this)) {
  setWindowTitle(tr("Password"));
  setFixedSize(515, 127);
  auto* prompt =
      new QLabel(tr("This document is password protected. Please enter the document open password."), this);
  QFont promptFont = prompt->font();
  promptFont.setPixelSize(12);
  prompt->setFont(promptFont);
  prompt->move(37, 20);
  auto* label = new QLabel(tr("Password"), this);
  label->move(176, 51);
  label->setBuddy(FEdit);
  FEdit->setGeometry(256, 48, 193, 21);
  FEdit->setEchoMode(QLineEdit::Password);
  // The mask character follows the style; the stylesheet pins it to "*".
  FEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  FOkButton->setGeometry(289, 88, 75, 25);
  FOkButton->setDefault(true);
  FCancelButton->setGeometry(374, 88, 75, 25);
  connect(FOkButton, &QPushButton::clicked, this, &TdlgPassword::OkClick);
  connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool TdlgPassword::Execute() {
  FResult = false;
  exec();
  return FResult;
}

void TdlgPassword::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FEdit->isEnabled()) FEdit->setFocus();
}

void TdlgPassword::OkClick() {
  FResult = true;
  FPassword = FEdit->text().toStdU16String();
  accept();
}

}  // namespace kw
