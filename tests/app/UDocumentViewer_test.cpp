#include "UDocumentViewer.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileSystemModel>
#include <QMimeData>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "ApplicationExceptions.h"
#include "kwExceptions.h"
#include "kwvBuiltins.h"
#include "kwvFixedLayoutViewer.h"
#include "kwvViewerBuiltins.h"

namespace kw {
namespace {

// The application object of the program, with every built-in type registered.
class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    RegisterBuiltins();
    RegisterViewerBuiltins(BrevoFramework());
    FApp = std::make_unique<TkwApplication>(FArgc, FArgv);
  }
  void TearDown() override { FApp.reset(); }

 private:
  int FArgc = 1;
  char FName[20] = "lector_forms_tests";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<TkwApplication> FApp;
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

const QString kDocuments = QStringLiteral(KW_TEST_DATA_DIR "/documents/");
const QString kThreePages = kDocuments + "frames3_le.tif";
const QString kOnePage = kDocuments + "quad24.png";
// Four wide, low pages: red, blue, green, yellow.
const QString kPdfPages = QStringLiteral(KW_TEST_DATA_DIR "/pdf/viewer/colour_pages.pdf");

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldHandler = SetApplicationExceptionHandler([this](const std::exception& e) {
      FErrors.push_back(e.what());
      const auto* notOpened = dynamic_cast<const ExkwDocumentNotOpened*>(&e);
      FFailedFiles.push_back(notOpened != nullptr ? QString::fromStdU16String(notOpened->GetFileName()) : QString());
    });
    ASSERT_TRUE(FFolder.isValid());
  }
  void TearDown() override { SetApplicationExceptionHandler(FOldHandler); }

  // 0: nothing loaded.
  static int PagesShown(const TForm1& form) {
    const TkwDocumentViewer& viewer = form.GetViewerFrame().GetDocumentViewer();
    return viewer.GetIsLoaded() ? const_cast<TkwDocumentViewer&>(viewer).GetPageCount() : 0;
  }
  static void Drop(TForm1& form, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
  }
  QString Copy(const QString& source, const QString& target) {
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target)) << target.toStdString();
    return target;
  }

  QTemporaryDir FFolder;
  std::vector<std::string> FErrors;
  // Per error: the file a load failure names; empty for other errors.
  std::vector<QString> FFailedFiles;
  TkwExceptionHandler FOldHandler;
};

TEST_F(MainFormTest, StartTitlesTheWindowAndOpensOnlyAnExistingFirstArgument) {
  const QString damaged = FFolder.filePath("damaged.png");
  {
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
  }
  struct TCase {
    const char* Name;
    QStringList Arguments;
    int Pages;
    size_t Errors;
  };
  const TCase cases[] = {
      {"none", {"lector"}, 0, 0},
      {"missing", {"lector", FFolder.filePath("missing.tif")}, 0, 0},
      {"folder", {"lector", FFolder.path()}, 0, 0},
      {"file, others ignored", {"lector", kThreePages, kOnePage}, 3, 0},
      {"unregistered type", {"lector", Copy(kOnePage, FFolder.filePath("quad24.xyz"))}, 0, 1},
      {"damaged", {"lector", damaged}, 0, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FErrors.clear();
    FFailedFiles.clear();
    QApplication::setApplicationDisplayName(QString());
    TForm1 form(c.Arguments);
    EXPECT_EQ(form.windowTitle(), "Lector de PDF");
    EXPECT_EQ(QApplication::applicationDisplayName(), "Lector de PDF");
    EXPECT_EQ(PagesShown(form), c.Pages);
    ASSERT_EQ(FErrors.size(), c.Errors);
    // A file that did not open is named by its message.
    if (c.Errors == 1) {
      EXPECT_EQ(FFailedFiles.front(), c.Arguments.at(1));
    }
  }
}

// Neither a file of no document type nor a damaged one replaces the open document. Selected in the tree, a
// damaged file of a known kind is named in one message and the tree marks the open document's file again; a
// file no document type claims is passed over without a message, the tree staying on it.
TEST_F(MainFormTest, FilesThatDoNotOpenKeepTheOpenDocument) {
  const QString script = FFolder.filePath("run.sh");
  const QString damaged = FFolder.filePath("damaged.pdf");
  const QString wrongType = FFolder.filePath("picture.docx");
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho hello\n");
  }
  {
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\nnothing else");
  }
  Copy(kPdfPages, wrongType);
  const QString open = Copy(kThreePages, FFolder.filePath("three.tif"));
  TForm1 form({"lector", open});
  QTreeView& tree = form.GetFileBrowserTree();
  QFileSystemModel& model = form.GetFileSystemModel();
  TkwDocumentViewer& viewer = form.GetViewerFrame().GetDocumentViewer();
  ASSERT_EQ(PagesShown(form), 3);
  EXPECT_TRUE(tree.currentIndex().isValid());
  EXPECT_EQ(model.filePath(tree.currentIndex()), open);
  viewer.GoToPage(2, 0, 0);
  TkwBaseDocumentViewer* inner = viewer.GetViewer();

  for (const QString& file : {script, damaged, wrongType}) {
    SCOPED_TRACE(file.toStdString());
    FErrors.clear();
    FFailedFiles.clear();
    tree.setCurrentIndex(model.index(file));
    const bool claimed = file != script;
    EXPECT_EQ(FFailedFiles, claimed ? std::vector<QString>{file} : std::vector<QString>{});
    EXPECT_EQ(viewer.GetViewer(), inner);
    EXPECT_EQ(PagesShown(form), 3);
    EXPECT_EQ(viewer.GetPageNumber(), 2);
    EXPECT_EQ(form.GetViewerFrame().GetGotoPageEdit().text(), "2 / 3");
    EXPECT_FALSE(inner->isHidden());
    EXPECT_EQ(tree.currentIndex(), model.index(claimed ? open : file));
  }
  // Dropped, a file no document type claims is still told.
  FFailedFiles.clear();
  Drop(form, {QUrl::fromLocalFile(script)});
  EXPECT_EQ(FFailedFiles, std::vector<QString>{script});
  EXPECT_EQ(PagesShown(form), 3);
}

// A cut PDF opens with the pages it still holds, and the user is told once, after the load, that it was
// damaged and repaired: a linearized file cut in half, an update cut before its table (which would otherwise
// open as its one blank first revision) and a file cut before its catalog. Whole files open without a word.
TEST_F(MainFormTest, ACutPdfOpensRepairedWithOneMessage) {
  struct TCase {
    const char* File;
    double Kept;
    int Pages;
  };
  const TCase cases[] = {
      {"pages23-linear.pdf", 0.5, 23},
      {"pages23-update.pdf", 0.7, 18},
      {"pages23-catalog-last.pdf", 0.5, 13},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    QFile whole(QStringLiteral(KW_TEST_DATA_DIR "/pdf/model/") + QString::fromLatin1(c.File));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = FFolder.filePath("cut.pdf");
    {
      QFile file(cut);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(bytes.left(static_cast<qsizetype>(bytes.size() * c.Kept)));
    }
    FErrors.clear();
    FFailedFiles.clear();
    TForm1 form({"lector", cut});
    EXPECT_EQ(PagesShown(form), c.Pages);
    EXPECT_TRUE(FErrors.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(FErrors, std::vector<std::string>{kMsgDocumentRepaired});
    EXPECT_EQ(FFailedFiles, std::vector<QString>{QString()});
    QCoreApplication::processEvents();
    EXPECT_EQ(FErrors.size(), 1u);

    FErrors.clear();
    TForm1 other({"lector", whole.fileName()});
    QCoreApplication::processEvents();
    EXPECT_EQ(PagesShown(other), 23);
    EXPECT_TRUE(FErrors.empty());
  }
  const TkwOpenFailureText text =
      DescribeDocumentRepaired(ExkwDocumentRepaired(FFolder.filePath("cut.pdf").toStdU16String()));
  EXPECT_EQ(text.Title, u"\u201Ccut.pdf\u201D is damaged.");
  EXPECT_EQ(text.Reason, u"It has been repaired: what could be read of it is shown.");
}

// After a document opens, the page view has the focus, so that the paging keys page instead of moving the
// tree's selection to the next file.
TEST_F(MainFormTest, ThePageViewHasTheFocusOnceADocumentOpens) {
  TForm1 form({"lector"});
  form.show();
  QTreeView& tree = form.GetFileBrowserTree();
  tree.setFocus();
  tree.setCurrentIndex(form.GetFileSystemModel().index(kPdfPages));
  TkwDocumentViewer& viewer = form.GetViewerFrame().GetDocumentViewer();
  ASSERT_EQ(PagesShown(form), 4);
  EXPECT_EQ(form.focusWidget(), viewer.GetViewer());
  EXPECT_TRUE(FErrors.empty());
}

// The idle updates touch an action only when its state changes, so the page and zoom boxes keep the focus
// while the user types in them; a typed page number and zoom apply on Return.
TEST_F(MainFormTest, TypedPageNumberAndZoomApply) {
  TForm1 form({"lector", kPdfPages});
  form.show();
  TfraViewer& frame = form.GetViewerFrame();
  TkwDocumentViewer& viewer = frame.GetDocumentViewer();
  const QList<TkwDocumentViewerBasicAction*> actions = frame.GetActions();
  int toggles = 0;
  for (TkwDocumentViewerBasicAction* action : actions) {
    action->Update();
    QObject::connect(action, &QAction::enabledChanged, [&toggles] { ++toggles; });
  }
  for (int i = 0; i < 3; ++i)
    for (TkwDocumentViewerBasicAction* action : actions) action->Update();
  EXPECT_EQ(toggles, 0);

  QLineEdit& page = frame.GetGotoPageEdit();
  EXPECT_TRUE(page.isEnabled());
  page.setFocus();
  page.selectAll();
  QTest::keyClicks(&page, "3");
  for (TkwDocumentViewerBasicAction* action : actions) action->Update();
  EXPECT_EQ(page.text(), "3");
  QTest::keyClick(&page, Qt::Key_Return);
  EXPECT_EQ(viewer.GetPageNumber(), 3);

  QLineEdit& zoom = frame.GetZoomToEdit();
  zoom.setFocus();
  zoom.selectAll();
  QTest::keyClicks(&zoom, "150");
  QTest::keyClick(&zoom, Qt::Key_Return);
  EXPECT_EQ(viewer.GetZoomPercent(), 150);
  EXPECT_EQ(zoom.text(), "150");
  EXPECT_TRUE(FErrors.empty());
}

// A Word 95 file clicked in the tree is refused: the tree marks the document shown again once the click is
// done, current and selected alike; with no document open the view keeps the refusal's reason.
TEST_F(MainFormTest, ARefusedFileClickedInTheTreeLeavesTheMarkOnTheDocumentShown) {
  const QString open = Copy(kThreePages, FFolder.filePath("a-three.tif"));
  const QString refused = Copy(QStringLiteral(KW_TEST_DATA_DIR "/readers/word95.doc"), FFolder.filePath("b-old.doc"));
  TForm1 form({"lector", open});
  form.resize(1000, 700);
  form.show();
  QTreeView& tree = form.GetFileBrowserTree();
  QFileSystemModel& model = form.GetFileSystemModel();
  ASSERT_EQ(PagesShown(form), 3);
  const QModelIndex target = model.index(refused);
  ASSERT_TRUE(target.isValid());
  tree.scrollTo(target);
  for (int i = 0; i < 100 && tree.visualRect(target).isEmpty(); ++i) QTest::qWait(20);
  ASSERT_FALSE(tree.visualRect(target).isEmpty());
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualRect(target).center());
  QTest::qWait(50);
  EXPECT_EQ(FFailedFiles, std::vector<QString>{refused});
  EXPECT_EQ(PagesShown(form), 3);
  EXPECT_EQ(model.filePath(tree.currentIndex()), open);
  const QModelIndexList selected = tree.selectionModel()->selectedIndexes();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(model.filePath(selected.first()), open);

  TForm1 empty({"lector", refused});
  const QString notice = empty.GetViewerFrame().GetDocumentViewer().GetNotice();
  EXPECT_TRUE(notice.contains(QStringLiteral("b-old.doc"))) << notice.toStdString();
  EXPECT_TRUE(notice.contains(QStringLiteral("Word 95 or earlier"))) << notice.toStdString();
}

TEST_F(MainFormTest, TreeSelectionOpensFilesAndIgnoresFolders) {
  TForm1 form({"lector"});
  QTreeView& tree = form.GetFileBrowserTree();
  QFileSystemModel& model = form.GetFileSystemModel();
  EXPECT_TRUE(model.testOption(QFileSystemModel::DontWatchForChanges));

  tree.setCurrentIndex(model.index(kOnePage));
  EXPECT_EQ(PagesShown(form), 1);
  tree.setCurrentIndex(model.index(kDocuments));
  EXPECT_EQ(PagesShown(form), 1);
  tree.setCurrentIndex(model.index(kThreePages));
  EXPECT_EQ(PagesShown(form), 3);
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(MainFormTest, DropOpensTheFirstFileOnly) {
  TForm1 form({"lector"});
  Drop(form, {QUrl::fromLocalFile(kOnePage), QUrl::fromLocalFile(kThreePages), QUrl::fromLocalFile(kThreePages)});
  EXPECT_EQ(PagesShown(form), 1);
  Drop(form, {QUrl::fromLocalFile(FFolder.filePath("missing.tif")), QUrl::fromLocalFile(kThreePages)});
  EXPECT_EQ(PagesShown(form), 1);
  Drop(form, {QUrl("https://example.invalid/a.tif"), QUrl::fromLocalFile(kThreePages)});
  EXPECT_EQ(PagesShown(form), 1);
  Drop(form, {QUrl::fromLocalFile(kThreePages)});
  EXPECT_EQ(PagesShown(form), 3);
}

TEST_F(MainFormTest, FrameButtonsPageZoomAndTurnATiff) {
  TForm1 form({"lector", kThreePages});
  form.show();
  TfraViewer& frame = form.GetViewerFrame();
  TkwDocumentViewer& viewer = frame.GetDocumentViewer();
  const QList<TkwDocumentViewerBasicAction*> actions = frame.GetActions();
  ASSERT_EQ(actions.size(), 12);
  const auto press = [&](int imageIndex) {
    for (TkwDocumentViewerBasicAction* action : actions) action->Update();
    actions[imageIndex]->trigger();
  };
  // Every zoom mode is in group 1, every action is bound to the frame's viewer.
  for (int i : {6, 7, 8}) EXPECT_EQ(actions[i]->GetGroupIndex(), 1);
  for (TkwDocumentViewerBasicAction* action : actions) EXPECT_EQ(action->GetDocumentViewer(), &viewer);

  press(2);
  EXPECT_EQ(viewer.GetPageNumber(), 2);
  press(3);
  EXPECT_EQ(viewer.GetPageNumber(), 3);
  EXPECT_EQ(frame.GetGotoPageEdit().text(), "3 / 3");
  press(6);
  EXPECT_EQ(viewer.GetZoomPercent(), 100);
  press(5);
  EXPECT_GT(viewer.GetZoomPercent(), 100);
  EXPECT_EQ(frame.GetZoomToEdit().text(), QString::number(viewer.GetZoomPercent()));
  press(9);
  auto* inner = dynamic_cast<TkwFixedLayoutDocumentViewer*>(viewer.GetViewer());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetRotationAngle(), TkwRotationAngle::raCW90);
  EXPECT_TRUE(FErrors.empty());
}

// A name longer than 255 characters whose first 255 name another file: the whole name is opened.
TEST_F(MainFormTest, DropOpensLongNamesWhole) {
  QDir folder(FFolder.path());
  const QString nested = QString(100, u'd') + "/" + QString(100, u'e');
  ASSERT_TRUE(folder.mkpath(nested));
  const QString prefix = folder.filePath(nested) + "/";
  const qsizetype padding = 255 - prefix.size() - 4;
  ASSERT_GT(padding, 0);
  const QString cut = Copy(kOnePage, prefix + QString(padding, u'x') + ".png");
  ASSERT_EQ(cut.size(), 255);
  const QString whole = Copy(kThreePages, cut + ".tif");

  TForm1 form({"lector"});
  Drop(form, {QUrl::fromLocalFile(whole)});
  EXPECT_EQ(PagesShown(form), 3);
}

// A PDF file opens through the viewer's password dialog with a password outside ASCII, the second dialog told
// that the first password was wrong; an AES-256 file and a damaged one report their error and open nothing.
TEST_F(MainFormTest, PdfFilesOpenThroughThePasswordDialog) {
  TForm1 form({"lector"});
  TkwDocumentViewer& viewer = form.GetViewerFrame().GetDocumentViewer();
  std::vector<UnicodeString> answers{u"wrong", u"clé"};
  int dialogs = 0;
  std::vector<bool> toldWrong;
  viewer.SetAskPassword([&](QWidget*, UnicodeString& password, bool wrongBefore) {
    ++dialogs;
    toldWrong.push_back(wrongBefore);
    if (answers.empty()) return false;
    password = answers.front();
    answers.erase(answers.begin());
    return true;
  });
  viewer.LoadFromFile(QStringLiteral(KW_TEST_DATA_DIR "/pdf/viewer/quadrants-password.pdf").toStdU16String());
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(toldWrong, (std::vector<bool>{false, true}));
  EXPECT_EQ(PagesShown(form), 1);
  EXPECT_TRUE(FErrors.empty());

  // An encryption no password opens is told as such, without asking for a password.
  dialogs = 0;
  try {
    viewer.LoadFromFile(QStringLiteral(KW_TEST_DATA_DIR "/pdf/viewer/quadrants-aes256.pdf").toStdU16String());
    ADD_FAILURE() << "no exception";
  } catch (const ExkwDocumentNotOpened& e) {
    EXPECT_EQ(e.GetReason(), TkwOpenFailure::ofEncrypted);
    EXPECT_EQ(DescribeOpenFailure(e).Reason, u"The file uses an encryption this version does not open.");
  }
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(PagesShown(form), 1);

  // Word 95 and Word 2 documents are told as a Word version that is not supported, not as a kind of file.
  const QString word2 = FFolder.filePath("word2.doc");
  {
    QFile file(word2);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\xDB\xA5\x2D\x00\x31\x40\x09\x04", 8) + QByteArray(1024, '\0'));
  }
  for (const QString& path : {QStringLiteral(KW_TEST_DATA_DIR "/readers/word95.doc"), word2}) {
    SCOPED_TRACE(path.toStdString());
    try {
      viewer.LoadFromFile(path.toStdU16String());
      ADD_FAILURE() << "no exception";
    } catch (const ExkwDocumentNotOpened& e) {
      EXPECT_EQ(e.GetReason(), TkwOpenFailure::ofWordVersion);
      EXPECT_EQ(DescribeOpenFailure(e).Reason,
                u"Documents of this Word version (Word 95 or earlier) are not supported.");
      EXPECT_EQ(e.GetDetail(), kMsgUnsupportedWordVersion);
    }
    EXPECT_EQ(PagesShown(form), 1);
  }

  const QString damaged = FFolder.filePath("damaged.pdf");
  {
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\nnothing else");
  }
  TForm1 other({"lector", damaged});
  EXPECT_EQ(PagesShown(other), 0);
  EXPECT_EQ(FErrors.size(), 1u);
}

}  // namespace
}  // namespace kw
