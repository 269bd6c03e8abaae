#include "kwvPasswordDialog.h"

#include <QBoxLayout>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace kw {

namespace {

// The form's design: a 515-pixel wide client area, the prompt 37 pixels in from the left at 20 from the
// top in a 12-pixel font, the edit 193 and the buttons 75 by 25 pixels. The dialog grows from there to
// whatever its text needs in the fonts it is shown in.
constexpr int kDesignWidth = 515;
constexpr int kLeftMargin = 37;
constexpr int kTopMargin = 20;
constexpr int kRightMargin = 66;  // right of the edit and the buttons
constexpr int kBottomMargin = 14;
constexpr int kPromptPixels = 12;
constexpr int kEditWidth = 193;
constexpr QSize kButtonSize(75, 25);

}  // namespace

TdlgPassword::TdlgPassword(QWidget* owner)
    : QDialog(owner), FWrong(new QLabel(tr("The password is not correct."), this)), FEdit(new QLineEdit(this)), FOkButton(new QPushButton(tr("&Ok"), this)),
      FCancelButton(new QPushButton(tr("&Cancel"), this)) {
  setWindowTitle(tr("Password"));
  auto* prompt =
      new QLabel(tr("This document is password protected. Please enter the document open password."), this);
  prompt->setObjectName(QStringLiteral("prompt"));
  QFont promptFont = prompt->font();
  // One pixel above the dialog's font, as designed, and never below the design's size.
  promptFont.setPixelSize(std::max(kPromptPixels, QFontInfo(font()).pixelSize() + 1));
  prompt->setFont(promptFont);
  // The message wraps within the design's width instead of running past the dialog's edge.
  prompt->setWordWrap(true);
  prompt->setMinimumWidth(kDesignWidth - 2 * kLeftMargin);
  FWrong->setObjectName(QStringLiteral("wrong"));
  FWrong->setFont(promptFont);
  FWrong->setWordWrap(true);
  QPalette warning = FWrong->palette();
  warning.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
  FWrong->setPalette(warning);
  FWrong->hide();
  auto* label = new QLabel(tr("Password"), this);
  label->setBuddy(FEdit);
  FEdit->setMinimumWidth(kEditWidth);
  FEdit->setEchoMode(QLineEdit::Password);
  // The mask character follows the style; the stylesheet pins it to "*".
  FEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  FOkButton->setMinimumSize(kButtonSize);
  FOkButton->setDefault(true);
  FCancelButton->setMinimumSize(kButtonSize);

  auto* passwordRow = new QHBoxLayout;
  passwordRow->addStretch(1);
  passwordRow->addWidget(label);
  passwordRow->addWidget(FEdit);
  passwordRow->addSpacing(kRightMargin - kLeftMargin);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(FOkButton);
  buttonRow->addWidget(FCancelButton);
  buttonRow->addSpacing(kRightMargin - kLeftMargin);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kLeftMargin, kTopMargin, kLeftMargin, kBottomMargin);
  layout->addWidget(FWrong);
  layout->addWidget(prompt);
  layout->addLayout(passwordRow);
  layout->addLayout(buttonRow);
  // Fixed at the size the contents ask for, the prompt's wrapped height included.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(FOkButton, &QPushButton::clicked, this, &TdlgPassword::OkClick);
  connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgPassword::SetWrongPassword(bool value) { FWrong->setVisible(value); }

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
