#include "ApplicationExceptions.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstring>
#include <utility>

#include "GraphicsExceptions.h"
#include "kwExceptions.h"
#include "kwvPDBaseExceptions.h"

namespace kw {

namespace {

const char16_t* ReasonText(TkwOpenFailure reason) {
  switch (reason) {
    case TkwOpenFailure::ofUnsupported: return u"Files of this kind cannot be shown.";
    case TkwOpenFailure::ofDamaged:
      return u"The file is damaged, or it is not a document of the kind its name says.";
    case TkwOpenFailure::ofUnreadable:
      return u"The file could not be read. Check that it still exists and that you may read it.";
    case TkwOpenFailure::ofWrongPassword: return u"The password is not correct.";
    case TkwOpenFailure::ofNeedsPassword: return u"The document is protected by a password.";
    case TkwOpenFailure::ofEncrypted: return u"The file uses an encryption this version does not open.";
    case TkwOpenFailure::ofTooLarge: return u"Its pages are too large to show.";
    case TkwOpenFailure::ofWordVersion:
      return u"Documents of this Word version (Word 95 or earlier) are not supported.";
  }
  return u"";
}

QString FileNameOnly(const UnicodeString& path) { return QFileInfo(QString::fromStdU16String(path)).fileName(); }

UnicodeString Quoted(const UnicodeString& path) { return u"\u201C" + FileNameOnly(path).toStdU16String() + u"\u201D"; }

// The window is named after the file, so that it can be told from other messages.
void ShowFileMessage(QMessageBox::Icon icon, const UnicodeString& fileName, const TkwOpenFailureText& text) {
  const QString name = FileNameOnly(fileName);
  QMessageBox box(icon, name.isEmpty() ? QApplication::applicationDisplayName() : name,
                  QString::fromStdU16String(text.Title), QMessageBox::Ok, QApplication::activeWindow());
  box.setInformativeText(QString::fromStdU16String(text.Reason));
  if (!text.Detail.empty()) box.setDetailedText(QString::fromStdU16String(text.Detail));
  box.exec();
}

void ShowExceptionMessage(const std::exception& error) {
  if (const auto* notOpened = dynamic_cast<const ExkwDocumentNotOpened*>(&error)) {
    ShowFileMessage(QMessageBox::Critical, notOpened->GetFileName(), DescribeOpenFailure(*notOpened));
    return;
  }
  if (const auto* notRead = dynamic_cast<const ExkwPagesNotRead*>(&error)) {
    ShowFileMessage(QMessageBox::Warning, notRead->GetFileName(), DescribePagesNotRead(*notRead));
    return;
  }
  if (const auto* repaired = dynamic_cast<const ExkwDocumentRepaired*>(&error)) {
    ShowFileMessage(QMessageBox::Warning, repaired->GetFileName(), DescribeDocumentRepaired(*repaired));
    return;
  }
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                        QString::fromUtf8(error.what()));
}

TkwExceptionHandler& CurrentHandler() {
  static TkwExceptionHandler handler;
  return handler;
}

}  // namespace

TkwOpenFailure ClassifyOpenFailure(const std::exception& error) {
  if (const auto* notOpened = dynamic_cast<const ExkwDocumentNotOpened*>(&error)) return notOpened->GetReason();
  if (dynamic_cast<const EFileError*>(&error) != nullptr || dynamic_cast<const ExFileNotFound*>(&error) != nullptr ||
      dynamic_cast<const ExFileOpenError*>(&error) != nullptr ||
      dynamic_cast<const kiln::ExFileNotFound*>(&error) != nullptr ||
      dynamic_cast<const kiln::ExFileOpenError*>(&error) != nullptr)
    return TkwOpenFailure::ofUnreadable;
  // A document raises ExPasswordRequired only when it had nobody to ask.
  if (dynamic_cast<const ExPasswordRequired*>(&error) != nullptr) return TkwOpenFailure::ofNeedsPassword;
  if (dynamic_cast<const kiln::ExInvalidPassword*>(&error) != nullptr) return TkwOpenFailure::ofWrongPassword;
  if (dynamic_cast<const ExUnsupportedEncryption*>(&error) != nullptr ||
      dynamic_cast<const kiln::ExUnsupportedEncryption*>(&error) != nullptr)
    return TkwOpenFailure::ofEncrypted;
  if (dynamic_cast<const EImageTooLarge*>(&error) != nullptr) return TkwOpenFailure::ofTooLarge;
  if (dynamic_cast<const EDOCXExceptions*>(&error) != nullptr) {
    if (std::strcmp(error.what(), kMsgEncryptedDocument) == 0) return TkwOpenFailure::ofEncrypted;
    if (std::strcmp(error.what(), kMsgUnsupportedWordVersion) == 0) return TkwOpenFailure::ofWordVersion;
  }
  return TkwOpenFailure::ofDamaged;
}

TkwOpenFailureText DescribeOpenFailure(const ExkwDocumentNotOpened& error) {
  // A stream has no name.
  UnicodeString title = error.GetFileName().empty() ? UnicodeString(u"The document could not be opened.")
                                                    : Quoted(error.GetFileName()) + u" could not be opened.";
  return {std::move(title), ReasonText(error.GetReason()), QString::fromUtf8(error.GetDetail()).toStdU16String()};
}

TkwOpenFailureText DescribePagesNotRead(const ExkwPagesNotRead& error) {
  UnicodeString title = error.GetFileName().empty() ? UnicodeString(u"Some pages could not be read.")
                                                    : u"Some pages of " + Quoted(error.GetFileName()) +
                                                          u" could not be read.";
  const UnicodeString page = QString::number(error.GetPage()).toStdU16String();
  return {std::move(title),
          u"The file is damaged. Page " + page + u" and any others that cannot be read are shown blank.",
          QString::fromUtf8(error.GetDetail()).toStdU16String()};
}

TkwOpenFailureText DescribeDocumentRepaired(const ExkwDocumentRepaired& error) {
  UnicodeString title = error.GetFileName().empty() ? UnicodeString(u"The document is damaged.")
                                                    : Quoted(error.GetFileName()) + u" is damaged.";
  return {std::move(title), u"It has been repaired: what could be read of it is shown.", {}};
}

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
