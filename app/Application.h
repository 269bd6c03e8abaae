#pragma once

// TkwApplication: the application object. An exception that leaves an event handler reaches
// HandleApplicationException (a message box unless replaced) and the event loop goes on.

#include <QApplication>

namespace kw {

class TkwApplication : public QApplication {
  Q_OBJECT

 public:
  TkwApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kw
