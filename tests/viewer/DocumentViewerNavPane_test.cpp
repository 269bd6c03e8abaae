#include "DocumentViewerNavPane.h"

#include <QCoreApplication>
#include <QSplitter>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "DocumentViewerDoubles.h"

namespace kw {
namespace {

using namespace kw::testing;

class NavigationPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoubles();
    FViewer = std::make_unique<TkwDocumentViewer>(nullptr, TestFramework());
    FViewer->SetOnNeedPassword([](TObject&, TkwNeedPasswordEventArgs& args) { args.SetPassword(u"secret"); });
    FViewer->resize(800, 500);
    FViewer->show();
  }
  void TearDown() override {
    FViewer.reset();
    EXPECT_EQ(gLiveDocuments, 0);
    EXPECT_EQ(gLivePanePages, 0);
  }
  TkwDocumentViewerNavigationPane& Pane() { return FViewer->GetNavigationPane(); }
  bool SplitterShown() {
    QCoreApplication::sendPostedEvents();
    return FViewer->GetSplitter().count() > 1 && !FViewer->GetSplitter().handle(1)->isHidden();
  }

  std::unique_ptr<TkwDocumentViewer> FViewer;
};

TEST_F(NavigationPaneTest, OneTabPerRegisteredPageEmptyOnesHidden) {
  FViewer->LoadFromFile(u"doc.lock");
  TkwDocumentViewerNavigationPane& pane = Pane();
  ASSERT_EQ(pane.GetEnabledPages().size(), 2u);
  ASSERT_EQ(pane.GetVisiblePages().size(), 1u);
  auto* bookmarks = dynamic_cast<TProbePage*>(pane.GetEnabledPages()[0]);
  auto* comments = dynamic_cast<TProbePage*>(pane.GetEnabledPages()[1]);
  ASSERT_TRUE(bookmarks && comments);
  EXPECT_EQ(pane.GetVisiblePages()[0], bookmarks);
  EXPECT_EQ(bookmarks->GetActivations(), 1);
  EXPECT_EQ(comments->GetActivations(), 0);
  EXPECT_EQ(bookmarks->GetViewer(), FViewer.get());
  EXPECT_EQ(bookmarks->GetDocument(), FViewer->GetViewer()->GetDocument());
  EXPECT_EQ(pane.GetDocument(), FViewer->GetViewer()->GetDocument());

  QTabWidget& tabs = pane.GetContainer();
  EXPECT_EQ(tabs.tabPosition(), QTabWidget::West);
  ASSERT_EQ(tabs.count(), 2);
  EXPECT_EQ(tabs.tabText(0), "Bookmarks");
  EXPECT_EQ(tabs.tabText(1), "Comments");
  EXPECT_TRUE(tabs.isTabVisible(0));
  EXPECT_FALSE(tabs.isTabVisible(1));
  EXPECT_FALSE(pane.isHidden());
  EXPECT_TRUE(SplitterShown());
}

TEST_F(NavigationPaneTest, VisibilityRule) {
  struct TCase {
    const char* Name;
    const char16_t* File;
    bool BookmarksEmpty;
    TkwNavPaneVisiblity Visiblity;
    bool Shown;
  };
  const TCase cases[] = {
      {"no pages, auto", u"a.plain", false, TkwNavPaneVisiblity::npvAuto, false},
      {"no pages, always", u"a.plain", false, TkwNavPaneVisiblity::npvAlways, true},
      {"only empty pages, auto", u"a.lock", true, TkwNavPaneVisiblity::npvAuto, false},
      {"visible page, auto", u"a.lock", false, TkwNavPaneVisiblity::npvAuto, true},
      {"visible page, never", u"a.lock", false, TkwNavPaneVisiblity::npvNever, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    gBookmarksEmpty = c.BookmarksEmpty;
    Pane().SetVisiblity(c.Visiblity);
    FViewer->LoadFromFile(c.File);
    EXPECT_EQ(!Pane().isHidden(), c.Shown);
    EXPECT_EQ(SplitterShown(), c.Shown);
  }
  // Empty pages still exist.
  gBookmarksEmpty = true;
  Pane().SetVisiblity(TkwNavPaneVisiblity::npvAuto);
  FViewer->LoadFromFile(u"b.lock");
  EXPECT_EQ(Pane().GetEnabledPages().size(), 2u);
  EXPECT_TRUE(Pane().GetVisiblePages().empty());
}

TEST_F(NavigationPaneTest, SwitchingToNeverAndBack) {
  FViewer->LoadFromFile(u"doc.lock");
  Pane().SetVisiblity(TkwNavPaneVisiblity::npvNever);
  EXPECT_TRUE(Pane().isHidden());
  EXPECT_FALSE(SplitterShown());
  Pane().SetVisiblity(TkwNavPaneVisiblity::npvAuto);
  EXPECT_FALSE(Pane().isHidden());
  EXPECT_TRUE(SplitterShown());
}

TEST_F(NavigationPaneTest, RebuiltPerDocumentAndClearedWhenTheDocumentGoes) {
  FViewer->LoadFromFile(u"one.lock");
  EXPECT_EQ(gLivePanePages, 2);
  FViewer->LoadFromFile(u"two.plain");
  EXPECT_EQ(gLivePanePages, 0);
  EXPECT_TRUE(Pane().GetEnabledPages().empty());
  EXPECT_EQ(Pane().GetContainer().count(), 0);
  EXPECT_TRUE(Pane().isHidden());

  FViewer->LoadFromFile(u"three.lock");
  EXPECT_EQ(gLivePanePages, 2);
  FViewer->CloseDocument();
  EXPECT_EQ(gLivePanePages, 0);
  EXPECT_EQ(Pane().GetDocument(), nullptr);
  EXPECT_TRUE(Pane().isHidden());

  // A refused password keeps the open document with its pages and leaves none for the freed one.
  FViewer->LoadFromFile(u"four.lock");
  TkwBaseDocument* four = FViewer->GetViewer()->GetDocument();
  FViewer->SetOnNeedPassword([](TObject&, TkwNeedPasswordEventArgs& args) { args.SetCancel(true); });
  FViewer->LoadFromFile(u"five.lock");
  EXPECT_EQ(gLivePanePages, 2);
  EXPECT_EQ(Pane().GetDocument(), four);
  FViewer->CloseDocument();
  EXPECT_EQ(gLivePanePages, 0);
  EXPECT_EQ(Pane().GetContainer().count(), 0);
}

}  // namespace
}  // namespace kw
