#include "kwvDocumentViewerActions.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ApplicationExceptions.h"
#include "DocumentViewerDoubles.h"

namespace kw {
namespace {

using namespace kw::testing;

class TSinglePageDocument : public TPlainDocument {
 public:
  using inherited = TPlainDocument;
  void LoadFromFile(const UnicodeString&, const UnicodeString&) override {
    FPage = std::make_unique<TOnePage>();
    SetIsLoaded(true);
  }
  TkwPage* GetPage(int index) override { return index == 1 ? FPage.get() : nullptr; }
  int GetPageCount() override { return 1; }

 private:
  std::unique_ptr<TOnePage> FPage;
};

TkwBrevoFramework& ActionsFramework();

class TActionsViewer : public TkwFixedLayoutDocumentViewer {
 public:
  using inherited = TkwFixedLayoutDocumentViewer;
  explicit TActionsViewer(QWidget* owner) : TkwFixedLayoutDocumentViewer(owner, ActionsFramework()) {}
};

// ".plain" has three pages, ".one" one, ".broken" raises.
TkwBrevoFramework& ActionsFramework() {
  static TkwBrevoFramework framework;
  static const bool registered = [] {
    framework.RegisterDocument(DocumentClassOf<TPlainDocument>(), u".plain", u"Plain");
    framework.RegisterDocument(DocumentClassOf<TSinglePageDocument>(), u".one", u"One page");
    framework.RegisterDocument(DocumentClassOf<TBrokenDocument>(), u".broken", u"Broken");
    framework.RegisterViewer(u"*", ViewerClassOf<TActionsViewer>());
    return true;
  }();
  (void)registered;
  return framework;
}

// The sixteen actions bound to one viewer in a shown window, as the viewer frame binds them.
class DocumentViewerActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldHandler = SetApplicationExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
    FWindow.resize(700, 500);
    auto* layout = new QVBoxLayout(&FWindow);
    FPageEdit = new QLineEdit(&FWindow);
    FZoomEdit = new QLineEdit(&FWindow);
    FViewer = new TkwDocumentViewer(&FWindow, ActionsFramework());
    layout->addWidget(FPageEdit);
    layout->addWidget(FZoomEdit);
    layout->addWidget(FViewer, 1);
    for (TkwDocumentViewerBasicAction* action :
         std::initializer_list<TkwDocumentViewerBasicAction*>{&FFirst, &FPrevious, &FNext, &FLast, &FZoomOut, &FZoomIn,
                                                              &FRotate, &FActualSize, &FFitPage, &FFitWidth, &FGoToPage,
                                                              &FZoomTo})
      action->SetDocumentViewer(FViewer);
    FGoToPage.SetEditControl(FPageEdit);
    FZoomTo.SetEditControl(FZoomEdit);
    FLoad.SetDocumentViewer(FViewer);
    FWindow.show();
  }
  void TearDown() override { SetApplicationExceptionHandler(FOldHandler); }

  void Load(const char16_t* name) {
    FViewer->LoadFromFile(name);
    UpdateAll();
  }
  void UpdateAll() {
    for (TargetAction* action : std::initializer_list<TargetAction*>{
             &FFirst, &FPrevious, &FNext, &FLast, &FZoomOut, &FZoomIn, &FRotate, &FActualSize, &FFitPage,
             &FFitWidth, &FGoToPage, &FZoomTo, &FLoad})
      action->Update();
  }
  std::string PagingState() {
    std::string s;
    for (const QAction* a : std::initializer_list<const QAction*>{&FFirst, &FPrevious, &FNext, &FLast}) s += a->isEnabled() ? '1' : '0';
    return s;
  }

  QWidget FWindow;
  TkwDocumentViewer* FViewer = nullptr;  // child of FWindow
  QLineEdit* FPageEdit = nullptr;
  QLineEdit* FZoomEdit = nullptr;
  QObject FList;
  TkwDocumentViewerFirstPage FFirst{&FList};
  TkwDocumentViewerPreviousPage FPrevious{&FList};
  TkwDocumentViewerNextPage FNext{&FList};
  TkwDocumentViewerLastPage FLast{&FList};
  TkwDocumentViewerZoomOut FZoomOut{&FList};
  TkwDocumentViewerZoomIn FZoomIn{&FList};
  TkwDocumentViewerRotateClockwise FRotate{&FList};
  TkwDocumentViewerActualSize FActualSize{&FList};
  TkwDocumentViewerFitPage FFitPage{&FList};
  TkwDocumentViewerFitWidth FFitWidth{&FList};
  TkwDocumentViewerGoToPage FGoToPage{&FList};
  TkwDocumentViewerZoomTo FZoomTo{&FList};
  TkwDocumentViewerLoadDocument FLoad{&FList};
  std::vector<std::string> FErrors;
  TkwExceptionHandler FOldHandler;
};

TEST_F(DocumentViewerActionsTest, WithoutADocumentOnlyLoadIsEnabled) {
  UpdateAll();
  for (const QAction* action : std::initializer_list<const QAction*>{
           &FFirst, &FPrevious, &FNext, &FLast, &FZoomOut, &FZoomIn, &FRotate, &FActualSize, &FFitPage, &FFitWidth,
           &FGoToPage, &FZoomTo})
    EXPECT_FALSE(action->isEnabled()) << action->metaObject()->className();
  EXPECT_FALSE(FPageEdit->isEnabled());
  EXPECT_FALSE(FZoomEdit->isEnabled());
  EXPECT_TRUE(FLoad.isEnabled());

  Load(u"doc.plain");
  EXPECT_TRUE(FRotate.isEnabled());
  EXPECT_TRUE(FPageEdit->isEnabled());
  EXPECT_TRUE(FZoomEdit->isEnabled());
  FViewer->CloseDocument();
  UpdateAll();
  EXPECT_FALSE(FRotate.isEnabled());
  EXPECT_FALSE(FPageEdit->isEnabled());
}

TEST_F(DocumentViewerActionsTest, PagingFollowsThePosition) {
  Load(u"doc.one");
  EXPECT_EQ(PagingState(), "0000");

  Load(u"doc.plain");
  EXPECT_EQ(PagingState(), "0011");
  EXPECT_TRUE(FNext.Execute());
  EXPECT_EQ(FViewer->GetPageNumber(), 2);
  UpdateAll();
  EXPECT_EQ(PagingState(), "1111");
  FLast.trigger();
  EXPECT_EQ(FViewer->GetPageNumber(), 3);
  UpdateAll();
  EXPECT_EQ(PagingState(), "1100");
  // A disabled action does nothing.
  EXPECT_FALSE(FNext.Execute());
  FPrevious.trigger();
  FFirst.trigger();
  EXPECT_EQ(FViewer->GetPageNumber(), 1);
}

TEST_F(DocumentViewerActionsTest, ZoomModesTickWhileTheirPercentHolds) {
  Load(u"doc.plain");
  FFitWidth.trigger();
  EXPECT_EQ(FViewer->GetStdZoomType(), TkwZoomMode::zmFitWidth);
  EXPECT_TRUE(FFitWidth.isChecked());
  EXPECT_FALSE(FFitPage.isChecked());
  EXPECT_FALSE(FActualSize.isChecked());

  FViewer->ZoomTo(static_cast<int>(FViewer->GetZoomPercentForZoomMode(TkwZoomMode::zmFitWidth)) + 7);
  UpdateAll();
  EXPECT_FALSE(FFitWidth.isChecked());

  FActualSize.trigger();
  EXPECT_EQ(FViewer->GetZoomPercent(), 100);
  EXPECT_TRUE(FActualSize.isChecked());
  EXPECT_FALSE(FFitWidth.isChecked());
  // Triggering the ticked member of the group again keeps its tick.
  FActualSize.trigger();
  EXPECT_TRUE(FActualSize.isChecked());
}

TEST_F(DocumentViewerActionsTest, OfTwoModesWithTheSamePercentTheChosenOneIsTicked) {
  // In a window taller than the landscape page, fit page and fit width give the same zoom.
  FWindow.resize(400, 900);
  Load(u"doc.one");
  ASSERT_EQ(std::nearbyint(FViewer->GetZoomPercentForZoomMode(TkwZoomMode::zmFitPage)),
            std::nearbyint(FViewer->GetZoomPercentForZoomMode(TkwZoomMode::zmFitWidth)));
  for (TkwDocumentViewerStdZoomAction* chosen :
       std::initializer_list<TkwDocumentViewerStdZoomAction*>{&FFitPage, &FFitWidth, &FFitPage}) {
    SCOPED_TRACE(chosen->metaObject()->className());
    chosen->trigger();
    UpdateAll();
    EXPECT_EQ(FFitPage.isChecked(), chosen == &FFitPage);
    EXPECT_EQ(FFitWidth.isChecked(), chosen == &FFitWidth);
  }
  // A percent typed in that equals both ticks both: neither was chosen.
  FViewer->ZoomTo(FViewer->GetZoomPercent());
  UpdateAll();
  EXPECT_TRUE(FFitPage.isChecked());
  EXPECT_TRUE(FFitWidth.isChecked());
}

TEST_F(DocumentViewerActionsTest, ZoomStepsStopAtTheEndsOfTheTable) {
  Load(u"doc.plain");
  struct TCase {
    int Percent;
    bool OutEnabled, InEnabled;
  };
  for (const TCase c : {TCase{100, true, true}, TCase{1, false, true}, TCase{3200, true, false}}) {
    SCOPED_TRACE(c.Percent);
    FViewer->ZoomTo(c.Percent);
    UpdateAll();
    EXPECT_EQ(FZoomOut.isEnabled(), c.OutEnabled);
    EXPECT_EQ(FZoomIn.isEnabled(), c.InEnabled);
  }
  FViewer->ZoomTo(100);
  UpdateAll();
  FZoomIn.trigger();
  EXPECT_EQ(FViewer->GetZoomPercent(), 150);
  FZoomOut.trigger();
  FZoomOut.trigger();
  EXPECT_LT(FViewer->GetZoomPercent(), 100);
}

TEST_F(DocumentViewerActionsTest, RotateTurnsThePages) {
  Load(u"doc.plain");
  auto* inner = dynamic_cast<TkwFixedLayoutDocumentViewer*>(FViewer->GetViewer());
  ASSERT_NE(inner, nullptr);
  FRotate.trigger();
  EXPECT_EQ(inner->GetRotationAngle(), TkwRotationAngle::raCW90);
}

TEST_F(DocumentViewerActionsTest, PageBoxTakesDigitsAndGoesWhereTheViewerLimits) {
  Load(u"doc.plain");
  FWindow.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&FWindow));
  // The window's activation may hand the focus to the viewer after we gave it to the box; ask until it stays.
  for (int i = 0; i < 40 && !FPageEdit->hasFocus(); ++i) {
    FPageEdit->setFocus();
    QTest::qWait(25);
  }
  ASSERT_TRUE(FPageEdit->hasFocus());
  EXPECT_EQ(FPageEdit->text(), "1");  // the focus shows the bare number

  FPageEdit->clear();
  QTest::keyClicks(FPageEdit, "12a-");
  EXPECT_EQ(FPageEdit->text(), "12");
  QTest::keyClick(FPageEdit, Qt::Key_Backspace);
  QTest::keyClick(FPageEdit, Qt::Key_9);
  QTest::keyClick(FPageEdit, Qt::Key_Return);
  EXPECT_EQ(FViewer->GetPageNumber(), 3);
  EXPECT_EQ(FPageEdit->text(), "3");

  FZoomEdit->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(FPageEdit->text(), "3 / 3");
  // Paging elsewhere refreshes the box too.
  FViewer->FirstPage();
  EXPECT_EQ(FPageEdit->text(), "1 / 3");
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(DocumentViewerActionsTest, EnterWithoutANumberReportsAndLeavesTheViewer) {
  Load(u"doc.plain");
  FViewer->GoToPage(2, 0, 0);
  for (const char* text : {"", "99999999999"}) {
    SCOPED_TRACE(text);
    FErrors.clear();
    FPageEdit->setText(text);
    QTest::keyClick(FPageEdit, Qt::Key_Enter);
    EXPECT_EQ(FErrors, std::vector<std::string>{kMsgConvertError});
    EXPECT_EQ(FViewer->GetPageNumber(), 2);

    FErrors.clear();
    FZoomEdit->setText(text);
    QTest::keyClick(FZoomEdit, Qt::Key_Return);
    EXPECT_EQ(FErrors, std::vector<std::string>{kMsgConvertError});
  }
}

TEST_F(DocumentViewerActionsTest, ZoomBoxShowsAndSetsThePercent) {
  Load(u"doc.plain");
  FViewer->ZoomTo(150);
  EXPECT_EQ(FZoomEdit->text(), "150");
  FZoomEdit->clear();
  QTest::keyClicks(FZoomEdit, "2x00");
  QTest::keyClick(FZoomEdit, Qt::Key_Return);
  EXPECT_EQ(FViewer->GetZoomPercent(), 200);
  EXPECT_EQ(FZoomEdit->text(), "200");
}

// Typed twice as a user does: Ctrl+A selects what the box holds, so that the next number replaces it; a zoom
// beyond the zoom list (1 % to its last step, which stops where the page would grow too large) is refused and
// the box shows the zoom again.
TEST_F(DocumentViewerActionsTest, ZoomBoxTypedTwiceReplacesItsTextAndRefusesZoomsBeyondTheList) {
  Load(u"doc.plain");
  FZoomEdit->setFocus();
  FZoomEdit->clear();
  QTest::keyClicks(FZoomEdit, "200");
  QTest::keyClick(FZoomEdit, Qt::Key_Return);
  EXPECT_EQ(FViewer->GetZoomPercent(), 200);
  const std::vector<double> steps = FViewer->GetZoomSteps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), 1);
  const std::string last = std::to_string(int(steps.back()));
  const std::string beyond = std::to_string(int(steps.back()) + 1);
  struct TCase {
    std::string Typed;
    int Zoom;  // after Return
  };
  const TCase cases[] = {{"100", 100},   {"120000", 100},         {"0", 100}, {last, int(steps.back())},
                         {beyond, int(steps.back())}, {"99999", int(steps.back())}, {"1", 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    QTest::keyClick(FZoomEdit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(FZoomEdit->selectedText(), FZoomEdit->text());
    QTest::keyClicks(FZoomEdit, QString::fromStdString(c.Typed));
    EXPECT_EQ(FZoomEdit->text().toStdString(), c.Typed);
    QTest::keyClick(FZoomEdit, Qt::Key_Return);
    EXPECT_EQ(FViewer->GetZoomPercent(), c.Zoom);
    EXPECT_EQ(FZoomEdit->text(), QString::number(c.Zoom));
  }
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(DocumentViewerActionsTest, RebindingChainsTheHostHandlerOnceAndGivesItBack) {
  int hostPageCalls = 0;
  int hostZoomCalls = 0;
  TkwDocumentViewer other(nullptr, ActionsFramework());
  other.resize(600, 400);
  other.SetOnPageChanged([&](QObject&, TkwPageChangedEventArgs&) { ++hostPageCalls; });
  other.SetOnZoomChanged([&](QObject&, TkwZoomChangedEventArgs&) { ++hostZoomCalls; });
  other.LoadFromFile(u"doc.plain");
  const auto countCalls = [&] {
    other.FirstPage();
    other.ZoomTo(100);
    hostPageCalls = hostZoomCalls = 0;
    other.LastPage();
    other.ZoomTo(200);
    return std::make_pair(hostPageCalls, hostZoomCalls);
  };
  const auto alone = countCalls();
  ASSERT_GT(alone.first, 0);
  ASSERT_GT(alone.second, 0);
  {
    TkwDocumentViewerGoToPage goToPage;
    TkwDocumentViewerZoomTo zoomTo;
    QLineEdit edit;
    goToPage.SetEditControl(&edit);
    for (int i = 0; i < 2; ++i) {
      goToPage.SetDocumentViewer(&other);
      zoomTo.SetDocumentViewer(&other);
    }
    EXPECT_EQ(countCalls(), alone);
    EXPECT_EQ(edit.text(), QStringLiteral("%1 / 3").arg(other.GetPageNumber()));

    // Moving to another viewer gives the first its handler back.
    goToPage.SetDocumentViewer(FViewer);
    edit.clear();
    EXPECT_EQ(countCalls(), alone);
    EXPECT_EQ(edit.text(), "");
  }
  // The actions are gone; the viewer calls only the host's handlers.
  EXPECT_EQ(countCalls(), alone);
}

TEST_F(DocumentViewerActionsTest, ViewerOrEditBoxGoingFirstIsForgotten) {
  auto* viewer = new TkwDocumentViewer(&FWindow, ActionsFramework());
  auto* edit = new QLineEdit(&FWindow);
  TkwDocumentViewerGoToPage action;
  action.SetDocumentViewer(viewer);
  action.SetEditControl(edit);
  delete viewer;
  delete edit;
  EXPECT_EQ(action.GetDocumentViewer(), nullptr);
  EXPECT_EQ(action.GetEditControl(), nullptr);
  action.Update();
}

TEST_F(DocumentViewerActionsTest, UnboundActionsFindTheViewerOfTheirWindow) {
  auto* owner = new QObject(&FWindow);
  TkwDocumentViewerNextPage next(owner);
  TkwDocumentViewerLoadDocument load(owner);
  Load(u"doc.plain");
  EXPECT_TRUE(next.Update());
  EXPECT_TRUE(next.isEnabled());
  next.trigger();
  EXPECT_EQ(FViewer->GetPageNumber(), 2);
  EXPECT_TRUE(load.Update());

  TkwDocumentViewerNextPage lonely;
  EXPECT_FALSE(lonely.Update());
  EXPECT_FALSE(lonely.isEnabled());
  next.setParent(nullptr);
  load.setParent(nullptr);
}

TEST_F(DocumentViewerActionsTest, LoadRunsTheDialogWithTheRegistryFilter) {
  QFileDialog& dialog = FLoad.GetDialog();
  EXPECT_EQ(dialog.objectName(), "LoadDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  QTemporaryDir folder;
  for (const char* name : {"doc.one", "doc.plain", "doc.broken"}) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  struct TCase {
    const char* File;
    bool Accept;
    int PageCount;  // 0: nothing loaded
    size_t Errors;
  };
  // A file that does not open is told and leaves the open document in place.
  for (const TCase c :
       {TCase{"doc.one", true, 1, 0}, TCase{"doc.plain", false, 1, 0}, TCase{"doc.broken", true, 1, 1}}) {
    SCOPED_TRACE(c.File);
    FErrors.clear();
    QTimer::singleShot(0, &dialog, [&] {
      // selectFile() does not reach a folder the dialog has not finished reading; the typed name does.
      dialog.setDirectory(folder.path());
      dialog.findChild<QLineEdit*>("fileNameEdit")->setText(c.File);
      static_cast<QDialog&>(dialog).done(c.Accept ? QDialog::Accepted : QDialog::Rejected);
    });
    FLoad.trigger();
    EXPECT_EQ(FErrors.size(), c.Errors);
    EXPECT_EQ(dialog.nameFilters(),
              QStringList({"All Supported Documents (*.plain *.one *.broken)", "Plain (*.plain)",
                           "One page (*.one)", "Broken (*.broken)"}));
    if (c.PageCount == 0) {
      EXPECT_FALSE(FViewer->GetIsLoaded());
    } else {
      EXPECT_TRUE(FViewer->GetIsLoaded());
      EXPECT_EQ(FViewer->GetPageCount(), c.PageCount);
    }
  }
}

TEST(DocumentViewerActionsFilterTest, RegistryFilterBecomesNameFilters) {
  struct TCase {
    const char16_t* Filter;
    QStringList Expected;
  };
  const TCase cases[] = {
      {u"All Supported Documents |*.tif;*.png;|TIFF|*.tif|GIF |*.gif|",
       {"All Supported Documents (*.tif *.png)", "TIFF (*.tif)", "GIF (*.gif)"}},
      {u"", {}},
      {u"Nothing|;|Odd", {}},
      {u"|*.a", {"(*.a)"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.Filter).toStdString());
    EXPECT_EQ(DialogFilterToNameFilters(c.Filter), c.Expected);
  }
}

TEST(DocumentViewerActionsGroupTest, NewZoomActionsStartGroupsOfTheirOwn) {
  QObject list;
  TkwDocumentViewerNextPage other(&list);
  other.SetCategory("Elsewhere");
  other.SetGroupIndex(7);
  TkwDocumentViewerActualSize first(&list);
  TkwDocumentViewerFitPage second(&list);
  TkwDocumentViewerFitWidth third(&list);
  EXPECT_EQ(first.GetGroupIndex(), 1);
  EXPECT_EQ(second.GetGroupIndex(), 2);
  EXPECT_EQ(third.GetGroupIndex(), 3);
  EXPECT_TRUE(third.GetAutoCheck());
  EXPECT_EQ(TkwDocumentViewerFitWidth().GetGroupIndex(), 0);
}

}  // namespace
}  // namespace kw
