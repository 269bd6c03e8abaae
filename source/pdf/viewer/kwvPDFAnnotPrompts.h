#pragma once

// What the annotation plug-in asks the user, one replaceable function each: the default members show the
// dialogs (modal), tests put answers of their own in their place. User-interface thread only.

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kw {

struct TkwAnnotPrompts {
  // The text of a reply; nullopt when the user cancels.
  std::function<std::optional<QString>(QWidget* parent)> AskReply;
  // The path to save an attachment to, starting from the suggested file name; empty when the user cancels.
  // The dialog itself does not ask about existing files: ConfirmOverwrite does.
  std::function<QString(QWidget* parent, const QString& suggestedName)> ChooseSavePath;
  std::function<bool(QWidget* parent, const QString& path)> ConfirmOverwrite;
  // Asked before a saved attachment is opened; fileName is the name the user sees.
  std::function<bool(QWidget* parent, const QString& fileName)> ConfirmOpen;
  // Opens a saved file with the program the desktop associates with it; false when that failed.
  std::function<bool(const QString& path)> OpenFile;
  std::function<void(QWidget* parent, const QString& message)> Warn;

  // The dialogs and the desktop's file opener.
  static TkwAnnotPrompts Dialogs();
};

}  // namespace kw
