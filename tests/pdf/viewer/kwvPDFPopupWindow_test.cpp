#include "kwvPDFPopupWindow.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QStandardPaths>
#include <QKeyEvent>
#include <QTextEdit>
#include <QToolButton>

#include "AnnotPluginFixture.h"
#include "CorpusTestUtil.h"
#include "pdf/model/ModelTestUtil.h"

namespace kw {
namespace {

using test::Click;
using test::Drag;

// Letter pages. Page 1: a note (4) whose author and contents are UTF-16BE Greek, with a date; a square (5);
// a highlight (6); a file attachment without a file (7). Page 2: a note (9).
std::string NotesFile() {
  return test::BuildTree({
      "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 >>",
      test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R 7 0 R]"),
      "<< /Type /Annot /Subtype /Text /Rect [100.5 600.25 120.5 620.25] /T <FEFF039503BB03AD03BD03B7>"
      " /Contents <FEFF039303B503B903AC002003C303BF03C5> /M (D:20240105143000+01'00') >>",
      "<< /Type /Annot /Subtype /Square /Rect [300 600 340 640] /T (Bob) /Contents (square) >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [100 500 200 520] >>",
      "<< /Type /Annot /Subtype /FileAttachment /Rect [400 600 420 620] >>",
      test::Page(2, "/MediaBox [0 0 612 792] /Annots [9 0 R]"),
      "<< /Type /Annot /Subtype /Text /Rect [100 700 120 720] /T (Carl) /Contents (second page) >>",
  });
}

class NoteWindowTest : public test::AnnotPluginTest {
 protected:
  TkwvViewerAnnotWidget* WidgetOnPage(TkwPDAnnotType type, int page) const {
    for (TkwvViewerAnnotWidget* widget : Widgets())
      if (widget->GetPageElement()->GetAnnotType() == type &&
          qobject_cast<TkwBaseViewerPage*>(widget->parentWidget())->GetConnectedPage() == page)
        return widget;
    return nullptr;
  }
  // Opens NotesFile and clicks the note of page 1; answers its widget, or null.
  TkwvViewerAnnotWidget* ClickFirstNote() {
    Open(NotesFile());
    TkwvViewerAnnotWidget* note = WidgetOnPage(TkwPDAnnotType::annotText, 1);
    if (note != nullptr) Click(*note, {5, 5});
    return note;
  }
  // Counts the annotations-changed notices delivered to the plug-ins.
  class NoticeCounter : public QObject {
   public:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == TkwViewerMessage::EventType() &&
          static_cast<TkwViewerMessage*>(event)->GetMsg() == kPluginMsgAnnotationsChanged)
        ++Count;
      return false;
    }
    int Count = 0;
  };
};

// Types text as key presses carrying it (not only Latin-1).
void Type(QWidget& widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&widget, &release);
  }
}

QString LocalDateTime(const QDateTime& at) {
  const QLocale locale = QLocale::system();
  return locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(at.time(), QLocale::ShortFormat);
}

TEST_F(NoteWindowTest, ClickShowsAuthorDateAndContents) {
  TkwvViewerAnnotWidget* note = ClickFirstNote();
  ASSERT_NE(note, nullptr);
  TkwPopupWindow* window = note->GetPopup();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetCurrentPopupWindow(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->parentWidget(), note->parentWidget());
  EXPECT_EQ(window->size(), QSize(TkwPopupWindow::kWidth, TkwPopupWindow::kHeight));
  // Below and to the right of the note.
  EXPECT_EQ(window->y(), note->y() + note->height() + 25);
  EXPECT_NEAR(window->x(), note->x() + note->width() / 2.0 + 25, 1);
  EXPECT_EQ(window->GetAuthorText(), QStringLiteral("Ελένη"));
  EXPECT_EQ(window->GetNotes().toPlainText(), QStringLiteral("Γειά σου"));
  EXPECT_EQ(window->GetDateText(), LocalDateTime(QDateTime(QDate(2024, 1, 5), QTime(14, 30))));
  const QImage image = window->grab().toImage();
  EXPECT_EQ(image.pixelColor(window->width() / 2, 3), QColor(Qt::yellow));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0x80, 0x80, 0x80));
  // A click moves nothing: the rectangle is not rounded to whole points.
  EXPECT_EQ(test::SavedRect(*FViewer, "Text"), (std::vector<double>{100.5, 600.25, 120.5, 620.25}));
}

TEST_F(NoteWindowTest, OnlyNotesAndShapesOpenAWindowAndEachHidesTheLast) {
  Open(NotesFile());
  struct TCase {
    TkwPDAnnotType Type;
    bool Opens;
  };
  TkwPopupWindow* previous = nullptr;
  for (const TCase& c : {TCase{TkwPDAnnotType::annotHighlight, false}, TCase{TkwPDAnnotType::annotText, true},
                         TCase{TkwPDAnnotType::annotFileAttachment, false}, TCase{TkwPDAnnotType::annotSquare, true}}) {
    SCOPED_TRACE(static_cast<int>(c.Type));
    TkwvViewerAnnotWidget* widget = WidgetOnPage(c.Type, 1);
    ASSERT_NE(widget, nullptr);
    Click(*widget, {5, 5});
    EXPECT_EQ(widget->GetPopup() != nullptr, c.Opens);
    if (!c.Opens) continue;
    EXPECT_TRUE(widget->GetPopup()->isVisible());
    if (previous != nullptr) {
      EXPECT_FALSE(previous->isVisible());
    }
    previous = widget->GetPopup();
  }
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->GetAuthorText(), QStringLiteral("Bob"));
  // "_" hides the window; the next click shows the same one again.
  QToolButton* close = previous->findChild<QToolButton*>();
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QStringLiteral("_"));
  close->click();
  EXPECT_FALSE(previous->isVisible());
  Click(*WidgetOnPage(TkwPDAnnotType::annotSquare, 1), {5, 5});
  EXPECT_TRUE(previous->isVisible());
  EXPECT_EQ(WidgetOnPage(TkwPDAnnotType::annotSquare, 1)->GetPopup(), previous);
}

TEST_F(NoteWindowTest, TypingWritesTheContentsAndKeepsTextAndCursor) {
  TkwvViewerAnnotWidget* note = ClickFirstNote();
  ASSERT_NE(note, nullptr);
  TkwPopupWindow* window = note->GetPopup();
  ASSERT_NE(window, nullptr);
  Deliver();
  NoticeCounter notices;
  for (const auto& plugin : FViewer->GetPlugins()) plugin->installEventFilter(&notices);

  QTextEdit& notes = window->GetNotes();
  notes.moveCursor(QTextCursor::End);
  Type(notes, QStringLiteral("!Ω"));
  const QString typed = QStringLiteral("Γειά σου!Ω");
  EXPECT_EQ(note->GetPageElement()->GetContents(), "Γειά σου!Ω");
  // Both keys were announced; the notices come back to the window that made the change.
  EXPECT_EQ(notices.Count, 0);
  Deliver();
  EXPECT_GE(notices.Count, 2);
  EXPECT_EQ(notes.toPlainText(), typed);
  EXPECT_EQ(notes.textCursor().position(), typed.size());

  // A change made elsewhere and announced shows in the window.
  note->GetPageElement()->SetContents("changed elsewhere");
  SendViewerMessage(FViewer.get(), kPluginMsgAnnotationsChanged, nullptr);
  Deliver();
  EXPECT_EQ(notes.toPlainText(), QStringLiteral("changed elsewhere"));

  // The saved file holds what was typed last, as UTF-16.
  notes.moveCursor(QTextCursor::End);
  Type(notes, QStringLiteral(" ω"));
  Deliver();
  const QJsonObject objects = test::QpdfObjects(test::SavedBytes(*FViewer), FFolder.path());
  const QJsonObject saved = objects.value(QStringLiteral("obj:4 0 R")).toObject().value(QStringLiteral("value")).toObject();
  EXPECT_EQ(saved.value(QStringLiteral("/Contents")).toString(), QStringLiteral("u:changed elsewhere ω"));
  for (const auto& plugin : FViewer->GetPlugins()) plugin->removeEventFilter(&notices);
}

// A panel built while a note window is shown leaves it the current one: the next window still hides it.
TEST_F(NoteWindowTest, BuildingAPanelKeepsTheCurrentWindow) {
  Open(NotesFile());
  TkwvViewerAnnotWidget* first = WidgetOnPage(TkwPDAnnotType::annotText, 1);
  TkwvViewerAnnotWidget* second = WidgetOnPage(TkwPDAnnotType::annotText, 2);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  Click(*first, {5, 5});
  ASSERT_NE(first->GetPopup(), nullptr);
  Plugin()->BuildWidgets(*qobject_cast<TkwBaseViewerPage*>(second->parentWidget()));
  EXPECT_EQ(GetCurrentPopupWindow(), first->GetPopup());
  Click(*second, {5, 5});
  EXPECT_FALSE(first->GetPopup()->isVisible());
  EXPECT_TRUE(second->GetPopup()->isVisible());
  EXPECT_EQ(second->GetPopup()->GetNotes().toPlainText(), QStringLiteral("second page"));
}

TEST_F(NoteWindowTest, TitleBarDragsAndShiftResizes) {
  TkwvViewerAnnotWidget* note = ClickFirstNote();
  ASSERT_NE(note, nullptr);
  TkwPopupWindow* window = note->GetPopup();
  ASSERT_NE(window, nullptr);
  QLabel* author = window->findChild<QLabel*>();
  ASSERT_NE(author, nullptr);
  ASSERT_TRUE(window->isAncestorOf(author));
  const QPoint at = window->pos();
  Drag(*author, {3, 3}, {30, 40});
  EXPECT_EQ(window->pos(), at + QPoint(30, 40));
  // With Shift the cursor's place in the window is its new size; a side of 20 pixels or less stays.
  const QPoint corner = author->mapTo(window, QPoint(3, 3));
  Drag(*author, {3, 3}, QPoint(260, 15) - corner, Qt::ShiftModifier);
  EXPECT_EQ(window->pos(), at + QPoint(30, 40));
  EXPECT_EQ(window->size(), QSize(260, TkwPopupWindow::kHeight));
}

// The corpus note: what the window shows is what the oracle reads from the file.
TEST_F(NoteWindowTest, CorpusNoteShowsItsEntries) {
  KW_SKIP_WITHOUT_CORPUS();
  if (QStandardPaths::findExecutable("qpdf").isEmpty()) GTEST_SKIP() << "qpdf is not installed";
  const std::string path = test::CorpusFile("pdf/issue17069.pdf");
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const QJsonObject objects = test::QpdfObjects(bytes.toStdString(), FFolder.path());
  QJsonObject expected;
  for (const QJsonValue& object : objects) {
    const QJsonObject value = object.toObject().value(QStringLiteral("value")).toObject();
    if (value.value(QStringLiteral("/Subtype")).toString() == QStringLiteral("/Text")) expected = value;
  }
  ASSERT_FALSE(expected.isEmpty());
  const auto text = [&](const char* key) { return expected.value(QLatin1String(key)).toString().mid(2); };
  // "D:YYYYMMDDHHmmSS" and a zone the window does not show.
  const QDateTime modified = QDateTime::fromString(text("/M").mid(2, 14), QStringLiteral("yyyyMMddHHmmss"));
  ASSERT_TRUE(modified.isValid());

  OpenPath(UTF8ToUnicode(path));
  TkwvViewerAnnotWidget* note = WidgetOf(TkwPDAnnotType::annotText);
  TkwvViewerAnnotWidget* stamp = WidgetOf(TkwPDAnnotType::annotStamp);
  ASSERT_TRUE(note != nullptr && stamp != nullptr);
  Click(*note, {3, 3});
  TkwPopupWindow* window = note->GetPopup();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetAuthorText(), text("/T"));
  EXPECT_EQ(window->GetNotes().toPlainText(), text("/Contents"));
  EXPECT_EQ(window->GetDateText(), LocalDateTime(modified));
  Click(*stamp, {3, 3});
  EXPECT_FALSE(window->isVisible());
  ASSERT_NE(stamp->GetPopup(), nullptr);
  EXPECT_TRUE(stamp->GetPopup()->isVisible());
}

}  // namespace
}  // namespace kw
