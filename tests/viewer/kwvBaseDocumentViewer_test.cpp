#include "kwvBaseDocumentViewer.h"

#include <gtest/gtest.h>

#include <functional>

namespace kw {
namespace {

// Records what the zoom object asks of its viewer.
class TZoomRecordingViewer : public TkwBaseDocumentViewer {
 public:
  int GetZoomPercent() override { return FReported; }
  void ZoomTo(int percentage) override { FLastPercent = percentage; }
  void ZoomTo(TkwZoomMode zoomType) override { FLastMode = zoomType; }
  int FReported = 73;
  int FLastPercent = 0;
  TkwZoomMode FLastMode = TkwZoomMode::zmActualSize;
};

TEST(TkwZoomTest, WithoutViewerKeepsWhatIsWritten) {
  TkwZoom zoom;
  EXPECT_EQ(zoom.GetPercent(), 100);
  EXPECT_EQ(zoom.GetZoomMode(), TkwZoomMode::zmFitWidth);
  zoom.SetPercent(150);
  EXPECT_EQ(zoom.GetPercent(), 150);
  EXPECT_EQ(zoom.GetZoomMode(), TkwZoomMode::zmCustom);
  zoom.SetZoomMode(TkwZoomMode::zmFitPage);
  EXPECT_EQ(zoom.GetZoomMode(), TkwZoomMode::zmFitPage);
  EXPECT_EQ(zoom.GetPercent(), 150);
}

TEST(TkwZoomTest, WithViewerReadsAndZoomsIt) {
  TZoomRecordingViewer viewer;
  TkwZoom zoom(&viewer);
  EXPECT_EQ(zoom.GetPercent(), 73);
  zoom.SetPercent(200);
  EXPECT_EQ(viewer.FLastPercent, 200);
  EXPECT_EQ(viewer.FLastMode, TkwZoomMode::zmActualSize);  // the mode goes to zmCustom without a second call
  EXPECT_EQ(zoom.GetZoomMode(), TkwZoomMode::zmCustom);
  zoom.SetZoomMode(TkwZoomMode::zmFitHeight);
  EXPECT_EQ(viewer.FLastMode, TkwZoomMode::zmFitHeight);
}

TEST(TkwViewerPreferencesTest, Defaults) {
  const TkwViewerPreferences preferences;
  EXPECT_EQ(preferences.GetPassword().AllowedAttempts, 3);
  EXPECT_FALSE(preferences.GetPassword().ForceFullPermission);
  EXPECT_TRUE(preferences.GetPassword().ShowDialog);
  EXPECT_EQ(preferences.GetRendering().DPIX, 96);
  EXPECT_EQ(preferences.GetRendering().DPIY, 96);
  EXPECT_TRUE(preferences.GetAllowedOperations().Contains(TkwViewerOperation::voFormFilling));
  EXPECT_TRUE(preferences.GetAllowedOperations().Contains(TkwViewerOperation::voCommenting));
}

TEST(TkwBaseDocumentViewerTest, BaseAnswersAndAbstractOperations) {
  TkwBaseDocumentViewer viewer;
  EXPECT_EQ(viewer.GetPageNumber(), 1);
  EXPECT_EQ(viewer.GetPageCount(), 1);
  EXPECT_EQ(viewer.GetZoomPercentForZoomMode(TkwZoomMode::zmFitPage), 100);
  EXPECT_TRUE(viewer.GetZoomSteps().empty());
  viewer.SetUser(u"Ana");
  EXPECT_EQ(viewer.GetUser(), u"Ana");

  IkwDocumentViewer& contract = viewer;
  const std::function<void()> abstractCalls[] = {
      [&] { contract.FirstPage(); },
      [&] { contract.GoToPage(1, 0, 0); },
      [&] { contract.NextPage(); },
      [&] { contract.RotateClockwise(); },
      [&] { contract.ZoomIn(TRect{0, 0, 10, 10}); },
      [&] { contract.LoadFromFile(u"a.pdf"); },
      [&] { contract.CloseDocument(); },
      [&] { static_cast<void>(contract.GetZoomPercent()); },
      [&] { contract.ZoomTo(TkwZoomMode::zmFitPage); },
  };
  for (const auto& call : abstractCalls) EXPECT_THROW(call(), EAbstractError);
}

TEST(TkwBaseDocumentViewerTest, FieldMappingMakesOneLinkPerNameOnTheDataSource) {
  TkwDataSet dataSet;
  TkwDataSource source(&dataSet);
  TkwFieldDataLinks shared;
  TkwBaseDocumentViewer viewer;
  viewer.SetFieldDataSource(&source);
  viewer.SetFieldDataLinks(&shared);

  TkwFieldDataLink& name = viewer.FieldMapping(u"Name");
  EXPECT_EQ(&viewer.FieldMapping(u"Name"), &name);
  EXPECT_NE(&viewer.FieldMapping(u"City"), &name);
  EXPECT_EQ(name.GetDataSource(), &source);
  EXPECT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared.at(u"Name").get(), &name);
}

TEST(TkwBaseDocumentViewerTest, FieldMappingWorksWithoutSharedDictionary) {
  TkwBaseDocumentViewer viewer;
  TkwFieldDataLink& link = viewer.FieldMapping(u"Name");
  EXPECT_EQ(&viewer.FieldMapping(u"Name"), &link);
  EXPECT_EQ(link.GetDataSource(), nullptr);
}

class TBookmarksPage : public TkwBaseNavigationPanePage {
 public:
  TBookmarksPage(QWidget* pane, TkwBaseDocumentViewer* viewer, TkwBaseDocument* document)
      : TkwBaseNavigationPanePage(pane, viewer, document), FDocument(document) {}
  void Activate() override { FActivated = true; }
  TkwBaseDocument* FDocument;
  bool FActivated = false;
};

TEST(TkwBaseNavigationPanePageTest, CaptionDefaultsAndClassReferenceCreatesChildOfPane) {
  QWidget pane;
  TkwBaseDocument document;
  const TkwNavigationPanePageClass& pageClass = NavigationPanePageClassOf<TBookmarksPage>();
  EXPECT_TRUE(pageClass.InheritsFrom(NavigationPanePageClassOf<TkwBaseNavigationPanePage>()));

  std::unique_ptr<TkwBaseNavigationPanePage> page = pageClass.Create(&pane, nullptr, &document);
  EXPECT_EQ(page->GetCaption(), u"Default");
  EXPECT_EQ(page->parentWidget(), &pane);
  EXPECT_FALSE(page->GetisEmpty());
  EXPECT_EQ(static_cast<TBookmarksPage&>(*page).FDocument, &document);
  page->Activate();
  EXPECT_TRUE(static_cast<TBookmarksPage&>(*page).FActivated);

  TkwBaseNavigationPanePage base(&pane, nullptr, &document);
  EXPECT_THROW(base.Activate(), EAbstractError);
}

class TInnerViewer : public TkwBaseDocumentViewer {
 public:
  using TkwBaseDocumentViewer::TkwBaseDocumentViewer;
};
class TSpecialViewer : public TInnerViewer {
 public:
  using inherited = TInnerViewer;
  using TInnerViewer::TInnerViewer;
};

TEST(TkwvViewerClassTest, CreatesWithOwnerAndKnowsItsParents) {
  QWidget owner;
  const TkwvViewerClass& special = ViewerClassOf<TSpecialViewer>();
  EXPECT_TRUE(special.InheritsFrom(ViewerClassOf<TInnerViewer>()));
  EXPECT_TRUE(special.InheritsFrom(ViewerClassOf<TkwBaseDocumentViewer>()));
  EXPECT_FALSE(ViewerClassOf<TInnerViewer>().InheritsFrom(special));
  std::unique_ptr<TkwBaseDocumentViewer> viewer = special.Create(&owner);
  EXPECT_EQ(viewer->parentWidget(), &owner);
  EXPECT_NE(dynamic_cast<TSpecialViewer*>(viewer.get()), nullptr);
}

}  // namespace
}  // namespace kw
