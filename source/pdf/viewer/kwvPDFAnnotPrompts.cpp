/*
 * Fills each prompt with a modal Qt dialog, or with the desktop's opener for files, and returns
 * the set by value so that a caller can replace single members. The functions capture nothing and
 * keep no state between calls.
 */
#include "kwvPDFAnnotPrompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace kw {

TkwAnnotPrompts TkwAnnotPrompts::Dialogs() {
  TkwAnnotPrompts prompts;
  prompts.AskReply = [](QWidget* parent) -> std::optional<QString> {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, QStringLiteral("Reply"), QStringLiteral("Please type the reply"),
                              QLineEdit::Normal, QString(), &ok);
    // The text is empty both after a cancel and after accepting an empty reply; only the flag
    // tells them apart. An empty reply accepted with OK comes back as an empty string.
    if (!ok) return std::nullopt;
    return text;
  };
  prompts.ChooseSavePath = [](QWidget* parent, const QString& suggestedName) {
    // A bare name is offered in the process's current directory.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save attachment"),
                                        QDir::current().filePath(suggestedName), QString(), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
  };
  prompts.ConfirmOverwrite = [](QWidget* parent, const QString& path) {
    // No is the default button, so pressing Enter at once keeps the existing file; any answer
    // other than Yes counts as a refusal.
    return QMessageBox::question(parent, QStringLiteral("Save attachment"),
                                 QStringLiteral("\"%1\" already exists. Replace it?").arg(QFileInfo(path).fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
  prompts.ConfirmOpen = [](QWidget* parent, const QString& fileName) {
    return QMessageBox::question(parent, QStringLiteral("Open attachment"),
                                 QStringLiteral("Open \"%1\" with its associated program?").arg(fileName),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
  prompts.OpenFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  prompts.Warn = [](QWidget* parent, const QString& message) {
    QMessageBox::warning(parent, QStringLiteral("Attachment"), message);
  };
  return prompts;
}

}  // namespace kw
