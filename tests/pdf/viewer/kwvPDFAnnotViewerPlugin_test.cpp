#include "kwvPDFAnnotViewerPlugin.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AnnotPluginFixture.h"
#include "CorpusTestUtil.h"
#include "Streams.h"
#include "kwvBuiltins.h"
#include "kwvFixedLayoutViewer.h"
#include "kwvPDAnnot.h"
#include "kwvPDFDocument.h"
#include "kwvPDDictionary.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPageManager.h"
#include "kwvViewerBuiltins.h"
#include "RegisterOnce.h"
#include "pdf/model/ModelTestUtil.h"

namespace kw {
namespace {

using test::AnnotPluginTest;
using test::Drag;
using test::SavedRect;

std::string FormStream(const std::string& bbox, const std::string& data) {
  return "<< /Type /XObject /Subtype /Form /BBox [" + bbox + "] /Length " + std::to_string(data.size()) +
         " >>\nstream\n" + data + "\nendstream";
}

// Letter pages; page 1 carries, in /Annots order: a link (4), a note with a red square appearance (5, form 6),
// a yellow highlight (7, form 8), a pop-up (9) and a stamp whose drawing overflows its box at the upper
// right (10, form 11). The other pages are empty.
std::string AnnotatedFile(int pageCount = 1) {
  std::string kids = "3 0 R";
  for (int i = 1; i < pageCount; ++i) kids += " " + std::to_string(11 + i) + " 0 R";
  std::vector<std::string> bodies{
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>",
      test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 7 0 R 9 0 R 10 0 R]"),
      "<< /Type /Annot /Subtype /Link /Rect [300 300 400 320] /Border [0 0 0] >>",
      "<< /Type /Annot /Subtype /Text /Rect [100 600 120 620] /AP << /N 6 0 R >> >>",
      FormStream("0 0 20 20", "1 0 0 rg 0 0 20 20 re f"),
      "<< /Type /Annot /Subtype /Highlight /Rect [100 500 200 520] /AP << /N 8 0 R >> >>",
      FormStream("0 0 100 20", "1 1 0 rg 0 0 100 20 re f"),
      "<< /Type /Annot /Subtype /Popup /Rect [300 600 400 700] >>",
      "<< /Type /Annot /Subtype /Stamp /Rect [200 400 240 440] /AP << /N 11 0 R >> >>",
      FormStream("0 0 40 40", "0 0 1 rg 20 20 60 60 re f"),
  };
  for (int i = 1; i < pageCount; ++i) bodies.push_back(test::Page(2, "/MediaBox [0 0 612 792]"));
  return test::BuildTree(std::move(bodies));
}

TEST_F(AnnotPluginTest, WidgetsCoverAnnotationsButLinksAndPopups) {
  Open(AnnotatedFile());
  ASSERT_NE(Plugin(), nullptr);
  std::vector<TkwPDAnnotType> types;
  for (TkwvViewerAnnotWidget* widget : Widgets()) types.push_back(widget->GetPageElement()->GetAnnotType());
  EXPECT_EQ(types, (std::vector<TkwPDAnnotType>{TkwPDAnnotType::annotText, TkwPDAnnotType::annotHighlight,
                                                TkwPDAnnotType::annotStamp}));
  // 20 points are 27 pixels at zoom 100.
  EXPECT_EQ(WidgetOf(TkwPDAnnotType::annotText)->size(), QSize(27, 27));
  ExpectPlaced();

  FViewer->ZoomTo(200);
  Deliver();
  // 53.3 pixels; each corner is rounded on its own.
  EXPECT_NEAR(WidgetOf(TkwPDAnnotType::annotText)->width(), 53, 1);
  ExpectPlaced();
  FViewer->Rotate(TkwRotationAngle::raCW90);
  Deliver();
  const QSize turned = WidgetOf(TkwPDAnnotType::annotHighlight)->size();
  EXPECT_NEAR(turned.width(), 53, 1);
  EXPECT_NEAR(turned.height(), 267, 1);
  ExpectPlaced();
}

// Hidden (flag 2) and NoView (flag 32) annotations get no widget, so they are neither painted nor moved,
// also when Print is set (6, 36); Print alone (4) and Invisible (1) keep theirs.
TEST_F(AnnotPluginTest, HiddenAndNoViewAnnotationsGetNoWidget) {
  const int flags[] = {2, 6, 32, 36, 4, 1};
  std::vector<std::string> bodies{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""};
  std::string annots;
  int x = 50;
  for (const int f : flags) {
    annots += std::to_string(bodies.size() + 2) + " 0 R ";
    bodies.push_back("<< /Type /Annot /Subtype /Square /F " + std::to_string(f) + " /Rect [" + std::to_string(x) +
                     " 600 " + std::to_string(x + 40) + " 640] /AP << /N " + std::to_string(bodies.size() + 3) +
                     " 0 R >> >>");
    bodies.push_back(FormStream("0 0 40 40", "1 0 0 rg 0 0 40 40 re f"));
    x += 80;
  }
  bodies[1] = test::Page(2, "/MediaBox [0 0 612 792] /Annots [" + annots + "]");
  Open(test::BuildTree(std::move(bodies)));
  ASSERT_NE(Plugin(), nullptr);
  std::vector<int> shown;
  for (TkwvViewerAnnotWidget* widget : Widgets())
    shown.push_back(static_cast<int>(widget->GetPageElement()->GetFlags().GetBits()));
  EXPECT_EQ(shown, (std::vector<int>{4, 1}));
}

TEST_F(AnnotPluginTest, PaintsAppearancesOverThePage) {
  Open(AnnotatedFile());
  TkwvViewerAnnotWidget* note = WidgetOf(TkwPDAnnotType::annotText);
  TkwvViewerAnnotWidget* highlight = WidgetOf(TkwPDAnnotType::annotHighlight);
  TkwvViewerAnnotWidget* stamp = WidgetOf(TkwPDAnnotType::annotStamp);
  ASSERT_TRUE(note && highlight && stamp);
  QWidget& panel = *note->parentWidget();
  const QImage image = panel.grab().toImage();
  const auto at = [&](QWidget* widget, double fx, double fy) {
    const QRect g = widget->geometry();
    return image.pixelColor(g.left() + static_cast<int>(g.width() * fx), g.top() + static_cast<int>(g.height() * fy));
  };
  EXPECT_EQ(at(note, 0.5, 0.5), QColor(255, 0, 0));
  // Yellow at 100/255 over white.
  const QColor blended = at(highlight, 0.5, 0.5);
  EXPECT_EQ(blended.red(), 255);
  EXPECT_EQ(blended.green(), 255);
  EXPECT_NEAR(blended.blue(), 155, 3);
  // The stamp's drawing keeps to its box: its upper right quarter only.
  EXPECT_EQ(at(stamp, 0.75, 0.25), QColor(0, 0, 255));
  EXPECT_EQ(at(stamp, 0.25, 0.75), QColor(255, 255, 255));
  EXPECT_EQ(at(stamp, 0.25, 0.25), QColor(255, 255, 255));
}

TEST_F(AnnotPluginTest, DraggingMovesAndSavesTheRectangle) {
  Open(AnnotatedFile());
  TkwvViewerAnnotWidget* note = WidgetOf(TkwPDAnnotType::annotText);
  ASSERT_NE(note, nullptr);
  const QPoint before = note->pos();
  Drag(*note, {5, 5}, {12, 20});
  EXPECT_EQ(note->pos(), before + QPoint(12, 20));
  EXPECT_FALSE(note->IsDragging());
  // 12 and 20 pixels are 9 and 15 points; each side is rounded to whole points on the way back.
  const std::vector<double> moved = SavedRect(*FViewer, "Text");
  ASSERT_EQ(moved.size(), 4u);
  const std::vector<double> expected{109, 585, 129, 605};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(moved[i], expected[i], 1.0) << i;
  // The widget stays over the annotation when the layout is made again.
  FViewer->ZoomTo(150);
  Deliver();
  ExpectPlaced();

  // Text mark-up stays with its text.
  TkwvViewerAnnotWidget* highlight = WidgetOf(TkwPDAnnotType::annotHighlight);
  const QPoint marked = highlight->pos();
  Drag(*highlight, {5, 5}, {30, 30});
  EXPECT_EQ(highlight->pos(), marked);
}

TEST_F(AnnotPluginTest, ShiftDragResizesOnlyAboveTwentyPixels) {
  Open(AnnotatedFile());
  TkwvViewerAnnotWidget* stamp = WidgetOf(TkwPDAnnotType::annotStamp);
  ASSERT_NE(stamp, nullptr);
  const QPoint at = stamp->pos();
  const int height = stamp->height();
  // The cursor ends at (80, 10) in the widget: the width follows, the height stays.
  Drag(*stamp, {5, 5}, {75, 5}, Qt::ShiftModifier);
  EXPECT_EQ(stamp->pos(), at);
  EXPECT_EQ(stamp->size(), QSize(80, height));
  const std::vector<double> resized = SavedRect(*FViewer, "Stamp");
  ASSERT_EQ(resized.size(), 4u);
  EXPECT_NEAR(resized[2] - resized[0], 60, 1.0);
  EXPECT_NEAR(resized[3] - resized[1], 40, 1.0);
}

TEST_F(AnnotPluginTest, ScrollingAwayAndBackKeepsTheWidgets) {
  Open(AnnotatedFile(8));
  ASSERT_EQ(Widgets().size(), 3u);
  FViewer->GoToPage(8, 0, 0);
  Deliver();
  // The panel of page 1 went, and its widgets with it.
  EXPECT_TRUE(Widgets().empty());
  FViewer->GoToPage(1, 0, 0);
  Deliver();
  EXPECT_EQ(Widgets().size(), 3u);
  ExpectPlaced();
}

TEST_F(AnnotPluginTest, AnotherFileReplacesThePlugin) {
  Open(AnnotatedFile(), "one.pdf");
  ASSERT_EQ(Widgets().size(), 3u);
  Open(test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", test::Page(2, "/MediaBox [0 0 612 792]")}),
       "two.pdf");
  EXPECT_TRUE(Widgets().empty());
}

// The object of the saved file's annotation with /Subtype subtype and /T title; empty when there is none.
QJsonObject SavedAnnot(const QJsonObject& objects, const QString& subtype, const QString& title, QString* key = nullptr) {
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    const QJsonObject value = it->toObject().value(QStringLiteral("value")).toObject();
    if (value.value(QStringLiteral("/Subtype")).toString() == subtype &&
        value.value(QStringLiteral("/T")).toString() == QStringLiteral("u:") + title) {
      if (key != nullptr) *key = it.key();
      return value;
    }
  }
  return {};
}

QJsonArray PageAnnots(const QJsonObject& objects) {
  return objects.value(QStringLiteral("obj:3 0 R")).toObject().value(QStringLiteral("value")).toObject()
      .value(QStringLiteral("/Annots")).toArray();
}

// "Add a note" where the page's context menu popped up: the same page point at any zoom gives the same
// rectangle, 18 points square with its upper left corner there.
TEST_F(AnnotPluginTest, AddedNoteLandsOnThePagePointAtAnyZoom) {
  const QString user = QStringLiteral("Ζωή");
  FViewer->SetUser(user.toStdU16String());
  std::vector<QJsonArray> rects;
  for (const int zoom : {100, 200}) {
    SCOPED_TRACE(zoom);
    Open(AnnotatedFile(3));
    FViewer->ZoomTo(zoom);
    Deliver();
    const std::size_t before = Widgets().size();
    auto* panel = qobject_cast<TkwBaseViewerPage*>(WidgetOf(TkwPDAnnotType::annotText)->parentWidget());
    ASSERT_NE(panel, nullptr);
    // Only one panel has the menu.
    int menus = 0;
    for (TkwBaseViewerPage* each : FViewer->findChildren<TkwBaseViewerPage*>())
      menus += each->findChild<QMenu*>() != nullptr ? 1 : 0;
    EXPECT_EQ(menus, 1);
    ASSERT_EQ(Plugin()->GetNoteMenuPanel(), panel);
    QMenu* menu = panel->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* add = menu->actions().front();
    EXPECT_EQ(add->text(), QStringLiteral("Add a note"));
    // (300, 150) points down from the page's upper left corner.
    const TRect at = Plugin()->GetTransferedRect({300, 150, 300, 150}, 1);
    emit panel->customContextMenuRequested(QPoint(at.Left, at.Top));
    add->trigger();
    menu->hide();
    Deliver();
    EXPECT_EQ(Widgets().size(), before + 1);
    ExpectPlaced();
    const QJsonObject note = SavedAnnot(test::QpdfObjects(test::SavedBytes(*FViewer), FFolder.path()),
                                        QStringLiteral("/Text"), user);
    ASSERT_FALSE(note.isEmpty());
    rects.push_back(note.value(QStringLiteral("/Rect")).toArray());
  }
  EXPECT_EQ(rects[0], rects[1]);
  EXPECT_EQ(rects[0], (QJsonArray{300, 624, 318, 642}));
}

TEST_F(AnnotPluginTest, ReplyInsertsAnsweredTextAndCancelInsertsNothing) {
  const QString user = QStringLiteral("Ελένη Παπαδοπούλου");
  FViewer->SetUser(user.toStdU16String());
  Open(AnnotatedFile());
  TkwvViewerAnnotWidget* note = WidgetOf(TkwPDAnnotType::annotText);
  ASSERT_NE(note, nullptr);
  QAction* reply = nullptr;
  for (QAction* action : note->actions())
    if (action->text() == QStringLiteral("Reply")) reply = action;
  ASSERT_NE(reply, nullptr);
  const std::size_t widgets = Widgets().size();
  const int annots = PageAnnots(test::QpdfObjects(test::SavedBytes(*FViewer), FFolder.path())).size();

  Plugin()->GetPrompts().AskReply = [](QWidget*) -> std::optional<QString> { return std::nullopt; };
  reply->trigger();
  EXPECT_EQ(PageAnnots(test::QpdfObjects(test::SavedBytes(*FViewer), FFolder.path())).size(), annots);

  Plugin()->GetPrompts().AskReply = [](QWidget*) -> std::optional<QString> { return QStringLiteral("Καλημέρα"); };
  reply->trigger();
  Deliver();
  const QJsonObject objects = test::QpdfObjects(test::SavedBytes(*FViewer), FFolder.path());
  EXPECT_EQ(PageAnnots(objects).size(), annots + 1);
  const QJsonObject answer = SavedAnnot(objects, QStringLiteral("/Text"), user);
  ASSERT_FALSE(answer.isEmpty());
  EXPECT_EQ(answer.value(QStringLiteral("/IRT")).toString(), QStringLiteral("5 0 R"));
  EXPECT_EQ(answer.value(QStringLiteral("/Contents")).toString(), QStringLiteral("u:Καλημέρα"));
  EXPECT_EQ(answer.value(QStringLiteral("/Rect")).toArray(), (QJsonArray{100, 600, 120, 620}));
  // A reply gets no widget of its own.
  EXPECT_EQ(Widgets().size(), widgets);
}

TEST_F(AnnotPluginTest, WithoutCommentingThereIsNoReplyOrNewNote) {
  TkwViewerPreferences preferences;
  preferences.SetAllowedOperations({TkwViewerOperation::voFormFilling});
  FViewer->SetPreferences(&preferences);
  Open(AnnotatedFile());
  TkwvViewerAnnotWidget* note = WidgetOf(TkwPDAnnotType::annotText);
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->actions().isEmpty());
  EXPECT_EQ(note->contextMenuPolicy(), Qt::PreventContextMenu);
  EXPECT_EQ(Plugin()->GetNoteMenuPanel(), nullptr);
  EXPECT_EQ(note->parentWidget()->findChild<QMenu*>(), nullptr);
  FViewer.reset();
}

// Corpus files: which annotations get widgets, and where.
TEST_F(AnnotPluginTest, CorpusFiles) {
  KW_SKIP_WITHOUT_CORPUS();
  struct TCase {
    const char* File;
    bool HasWidgets;
  };
  for (const TCase& c : {TCase{"annotation-highlight.pdf", true}, TCase{"annotation-line.pdf", true},
                         TCase{"issue17215.pdf", true}, TCase{"issue17069.pdf", true},
                         TCase{"annotation-fileattachment.pdf", true}, TCase{"mixedfonts.pdf", false}}) {
    SCOPED_TRACE(c.File);
    OpenPath(UTF8ToUnicode(test::CorpusFile(std::string("pdf/") + c.File)));
    EXPECT_EQ(!Widgets().empty(), c.HasWidgets);
    ExpectPlaced();
    for (TkwvViewerAnnotWidget* widget : Widgets()) {
      const TkwPDAnnotType type = widget->GetPageElement()->GetAnnotType();
      EXPECT_NE(type, TkwPDAnnotType::annotLink);
      EXPECT_NE(type, TkwPDAnnotType::annotWidget);
      EXPECT_NE(type, TkwPDAnnotType::annotPopup);
      EXPECT_EQ(type == TkwPDAnnotType::annotFileAttachment,
                dynamic_cast<TkwvFileAttachmentAnnotWidget*>(widget) != nullptr);
    }
    // Painting every widget records and replays its appearance without fault.
    if (!Widgets().empty()) (void)Widgets().front()->parentWidget()->grab();
  }
}

// Pixels of a's region that differ by more than 25 % of the colour distance from every pixel of b within one
// pixel of the same place: a corner rounded the other way moves a drawing by a pixel.
int DifferingPixels(const QImage& a, QPoint atA, const QImage& b, QPoint atB, QSize size) {
  const auto distance = [](const QColor& p, const QColor& q) {
    const double dr = p.redF() - q.redF(), dg = p.greenF() - q.greenF(), db = p.blueF() - q.blueF();
    return std::sqrt((dr * dr + dg * dg + db * db) / 3);
  };
  int count = 0;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      const QColor p = a.pixelColor(atA + QPoint(x, y));
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const QPoint at = atB + QPoint(x + dx, y + dy);
          near = b.rect().contains(at) && distance(p, b.pixelColor(at)) <= 0.25;
        }
      if (!near) ++count;
    }
  return count;
}

// Each painted widget over its page, against the oracle's drawing of the page with annotations at 96 dpi,
// cropped to the widget: at most 5 % of its pixels may differ (anti-aliased text edges). Highlights are left
// out: the viewer lays them over the text at 100/255 where the oracle multiplies.
TEST_F(AnnotPluginTest, PaintedWidgetsMatchTheOracle) {
  KW_SKIP_WITHOUT_CORPUS();
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) GTEST_SKIP() << "pdftoppm is not installed";
  for (const char* name : {"issue17069.pdf", "annotation-line.pdf", "issue17215.pdf"}) {
    SCOPED_TRACE(name);
    const std::string path = test::CorpusFile(std::string("pdf/") + name);
    const QString prefix = FFolder.filePath("oracle");
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "96", "-cropbox", "-png", "-singlefile", "-f", "1", "-l", "1",
                                              QString::fromStdString(path), prefix}),
              0);
    const QImage oracle(prefix + ".png");
    ASSERT_FALSE(oracle.isNull());
    OpenPath(UTF8ToUnicode(path));
    const TRect origin = Plugin()->GetTransferedRect({0, 0, 0, 0}, 1);
    for (TkwvViewerAnnotWidget* widget : Widgets()) {
      const auto* panel = qobject_cast<TkwBaseViewerPage*>(widget->parentWidget());
      if (panel->GetConnectedPage() != 1) continue;
      const QImage drawn = widget->parentWidget()->grab().toImage();
      if (widget->GetRecording() == nullptr ||
          widget->GetPageElement()->GetAnnotType() == TkwPDAnnotType::annotHighlight)
        continue;
      const QRect g = widget->geometry().intersected(drawn.rect());
      const QPoint atOracle = g.topLeft() - QPoint(origin.Left, origin.Top);
      const QRect inOracle(atOracle, g.size());
      if (!oracle.rect().contains(inOracle)) continue;
      const int differing = DifferingPixels(drawn, g.topLeft(), oracle, atOracle, g.size());
      const int total = g.width() * g.height();
      std::printf("%s: annotation type %d, %d of %d pixels differ\n", name,
                  static_cast<int>(widget->GetPageElement()->GetAnnotType()), differing, total);
      EXPECT_LE(differing, std::max(1, total / 20));
    }
  }
}

}  // namespace
}  // namespace kw
