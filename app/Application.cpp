#include "Application.h"

#include "ApplicationExceptions.h"

namespace kw {

TkwApplication::TkwApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TkwApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    HandleApplicationException(error);
    return false;
  }
}

}  // namespace kw
