/*
 * Drives the modal password dialog through real clicks and key presses and checks its result, text
 * and layout. Showing it modally blocks the caller, so each such test first queues a step through
 * WhenShown and then starts the dialog; the step acts from inside the modal loop and has to close
 * the dialog for the test to go on. The steps capture the test's locals by reference, which works
 * because those locals outlive the blocking call. The font test instead shows the dialog without a
 * modal loop and measures its geometry.
 */
#include "kwvPasswordDialog.h"

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "kwvDocumentViewer.h"

namespace kw {
namespace {

// Runs `step` on the dialog once its modal loop is running.
void WhenShown(std::function<void(TdlgPassword&)> step) {
  // A zero timeout fires only when an event loop next runs, here the dialog's own, so this call
  // must come before the one that blocks.
  QTimer::singleShot(0, [step = std::move(step)] {
    auto* dialog = qobject_cast<TdlgPassword*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    step(*dialog);
  });
}

TEST(TdlgPasswordTest, MasksTheInputAndFocusesIt) {
  TdlgPassword dialog;
  EXPECT_EQ(dialog.windowTitle(), "Password");
  EXPECT_EQ(dialog.GetEdit().echoMode(), QLineEdit::Password);
  EXPECT_TRUE(dialog.GetOkButton().isDefault());
  EXPECT_EQ(dialog.GetOkButton().text(), "&Ok");
  EXPECT_EQ(dialog.GetCancelButton().text(), "&Cancel");
  bool focused = false;
  WhenShown([&](TdlgPassword& shown) {
    // focusWidget() names the child that holds focus within the dialog even if the window system
    // has not activated the window, unlike hasFocus().
    focused = shown.focusWidget() == &shown.GetEdit();
    shown.reject();
  });
  dialog.Execute();
  EXPECT_TRUE(focused);
}

TEST(TdlgPasswordTest, ResultByWayOfClosing) {
  struct TCase {
    const char* Name;
    std::function<void(TdlgPassword&)> Close;
    bool Result;
  };
  const TCase cases[] = {
      {"ok button", [](TdlgPassword& d) { d.GetOkButton().click(); }, true},
      {"enter", [](TdlgPassword& d) { QTest::keyClick(&d.GetEdit(), Qt::Key_Return); }, true},
      {"cancel button", [](TdlgPassword& d) { d.GetCancelButton().click(); }, false},
      {"escape", [](TdlgPassword& d) { QTest::keyClick(&d.GetEdit(), Qt::Key_Escape); }, false},
      {"closed", [](TdlgPassword& d) { d.close(); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TdlgPassword dialog;
    WhenShown([&](TdlgPassword& shown) {
      // Text is typed in every case, so a false result comes from the way of closing and not from
      // an empty field.
      QTest::keyClicks(&shown.GetEdit(), "s3cr*t");
      c.Close(shown);
    });
    EXPECT_EQ(dialog.Execute(), c.Result);
    if (c.Result) {
      EXPECT_EQ(dialog.GetPassword(), u"s3cr*t");
    }
  }
}

TEST(TdlgPasswordTest, SizesToItsMessageAtAnyFontSize) {
  const QFont saved = QApplication::font();
  for (const int pixels : {11, 16, 24, 36}) {
    SCOPED_TRACE(pixels);
    QFont font = saved;
    font.setPixelSize(pixels);
    QApplication::setFont(font);
    TdlgPassword dialog;
    dialog.show();
    // Lets pending layout and resize events run before any geometry is read.
    QApplication::processEvents();
    const auto* prompt = dialog.findChild<QLabel*>(QStringLiteral("prompt"));
    ASSERT_NE(prompt, nullptr);
    const QRect client = dialog.rect();
    EXPECT_GE(client.width(), 515);
    // The whole message: its wrapped height fits the label, and the label lies within the dialog.
    EXPECT_GE(prompt->height(), prompt->heightForWidth(prompt->width()));
    EXPECT_TRUE(client.contains(prompt->geometry())) << prompt->geometry().width() << " in " << client.width();
    // The prompt's font follows the application font but not below 12 pixels: 11 must give at
    // least 12, while 24 must give at least 24.
    EXPECT_GE(QFontInfo(prompt->font()).pixelSize(), std::max(12, pixels));
    // The casts give the list one element type, since the edit and the buttons have different
    // classes.
    for (const QWidget* below : {static_cast<const QWidget*>(&dialog.GetEdit()),
                                 static_cast<const QWidget*>(&dialog.GetOkButton()),
                                 static_cast<const QWidget*>(&dialog.GetCancelButton())}) {
      EXPECT_TRUE(client.contains(below->geometry()));
      EXPECT_GE(below->geometry().top(), prompt->geometry().bottom());
    }
    dialog.hide();
  }
  QApplication::setFont(saved);
}

TEST(TdlgPasswordTest, DefaultAskFunctionUsesTheDialog) {
  // A marker value: cancelling must leave the caller's string as it was.
  UnicodeString password = u"unchanged";
  WhenShown([](TdlgPassword& shown) { shown.GetCancelButton().click(); });
  EXPECT_FALSE(AskPasswordWithDialog(nullptr, password));
  EXPECT_EQ(password, u"unchanged");
  WhenShown([](TdlgPassword& shown) {
    shown.GetEdit().setText("abc");
    shown.GetOkButton().click();
  });
  EXPECT_TRUE(AskPasswordWithDialog(nullptr, password));
  EXPECT_EQ(password, u"abc");
}

// Asked again after a wrong password, the dialog says so above its prompt; the first time it does not.
TEST(TdlgPasswordTest, SaysWhenThePasswordBeforeWasWrong) {
  for (const bool wrongBefore : {false, true}) {
    SCOPED_TRACE(wrongBefore);
    UnicodeString password;
    bool shown = false;
    QRect message, prompt;
    WhenShown([&](TdlgPassword& dialog) {
      // Read while the dialog is open, as isVisible() is true only when the parent is shown too.
      shown = dialog.GetWrongPasswordLabel().isVisible();
      message = dialog.GetWrongPasswordLabel().geometry();
      prompt = dialog.findChild<QLabel*>(QStringLiteral("prompt"))->geometry();
      dialog.GetCancelButton().click();
    });
    EXPECT_FALSE(AskPasswordWithDialog(nullptr, password, wrongBefore));
    EXPECT_EQ(shown, wrongBefore);
    if (wrongBefore) {
      EXPECT_LE(message.bottom(), prompt.top());
    }
  }
  TdlgPassword dialog;
  EXPECT_EQ(dialog.GetWrongPasswordLabel().text(), "The password is not correct.");
}

}  // namespace
}  // namespace kw
