#include "ApplicationExceptions.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace kw {

namespace {

void ShowExceptionMessage(const std::exception& error) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                        QString::fromUtf8(error.what()));
}

TkwExceptionHandler& CurrentHandler() {
  static TkwExceptionHandler handler;
  return handler;
}

}  // namespace

TkwExceptionHandler SetApplicationExceptionHandler(TkwExceptionHandler handler) {
  return std::exchange(CurrentHandler(), std::move(handler));
}

void HandleApplicationException(const std::exception& error) {
  if (const TkwExceptionHandler& handler = CurrentHandler())
    handler(error);
  else
    ShowExceptionMessage(error);
}

}  // namespace kw
