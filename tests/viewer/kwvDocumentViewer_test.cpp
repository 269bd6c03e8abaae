#include "kwvDocumentViewer.h"

#include <QSplitter>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DocumentViewerDoubles.h"

namespace kw {
namespace {

using namespace kw::testing;

using TAnswer = std::optional<UnicodeString>;  // nullopt: the user cancels
const TAnswer kCancel = std::nullopt;

class DocumentViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoubles();
    FViewer = std::make_unique<TkwDocumentViewer>(nullptr, TestFramework());
    FViewer->resize(600, 400);
    FViewer->SetAskPassword([this](QWidget*, UnicodeString& password, bool wrongBefore) {
      ++FDialogs;
      FWrongBefore.push_back(wrongBefore);
      if (FAnswers.empty() || !FAnswers.front()) {
        if (!FAnswers.empty()) FAnswers.erase(FAnswers.begin());
        return false;
      }
      password = *FAnswers.front();
      FAnswers.erase(FAnswers.begin());
      return true;
    });
    FViewer->SetOnDocumentLoading([this](QObject& sender, TkwDocumentLoadingEventArgs&) {
      EXPECT_EQ(&sender, FViewer.get());
      FEvents.push_back("loading");
      FLiveAtLoading.push_back(gLiveDocuments);
    });
    FViewer->SetOnDocumentLoaded([this](QObject&, TkwDocumentLoadedEventArgs&) { FEvents.push_back("loaded"); });
  }
  void TearDown() override {
    FViewer.reset();
    EXPECT_EQ(gLiveDocuments, 0);
    EXPECT_EQ(gLivePanePages, 0);
  }

  template <typename TLoad>
  static void ExpectNotOpened(TLoad&& load, const UnicodeString& fileName, TkwOpenFailure reason) {
    try {
      load();
      ADD_FAILURE() << "no exception";
    } catch (const ExkwDocumentNotOpened& e) {
      EXPECT_EQ(e.GetFileName(), fileName);
      EXPECT_EQ(e.GetReason(), reason);
    }
  }

  std::unique_ptr<TkwDocumentViewer> FViewer;
  std::vector<TAnswer> FAnswers;
  int FDialogs = 0;
  // Per dialog: whether it was told that the password before was wrong.
  std::vector<bool> FWrongBefore;
  std::vector<std::string> FEvents;
  std::vector<int> FLiveAtLoading;
};

TEST_F(DocumentViewerTest, PasswordSequencesThroughTheDialog) {
  struct TCase {
    const char* Name;
    int AllowedAttempts;
    std::vector<TAnswer> Answers;
    std::vector<UnicodeString> Tried;
    int Dialogs;
    int Requests;
    bool Loaded;
    bool WrongPassword = false;  // the load ends with a message that the password was wrong
  };
  const TCase cases[] = {
      {"right at once", 3, {u"secret"}, {u"secret"}, 1, 1, true},
      {"wrong then right", 3, {u"guess", u"secret"}, {u"guess", u"secret"}, 2, 2, true},
      {"cancel", 3, {kCancel}, {}, 1, 1, false},
      {"wrong then cancel", 3, {u"guess", kCancel}, {u"guess"}, 2, 2, false},
      // Each of the three allowed attempts tries its password; the fourth request ends without a dialog.
      {"right at the last attempt", 3, {u"a", u"b", u"secret"}, {u"a", u"b", u"secret"}, 3, 3, true},
      {"limit reached", 3, {u"a", u"b", u"c", u"secret"}, {u"a", u"b", u"c"}, 3, 4, false, true},
      {"limit of one", 1, {u"a", u"secret"}, {u"a"}, 1, 2, false, true},
      {"unlimited", 0, {u"a", u"b", u"c", u"d", u"e", u"secret"}, {u"a", u"b", u"c", u"d", u"e", u"secret"}, 6, 6,
       true},
      {"unlimited until cancel", 0, {u"a", u"b", u"c", u"d", kCancel}, {u"a", u"b", u"c", u"d"}, 5, 5, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FViewer->CloseDocument();
    ResetDoubles();
    FEvents.clear();
    FDialogs = 0;
    FWrongBefore.clear();
    FAnswers = c.Answers;
    FViewer->GetPreferences()->GetPassword().AllowedAttempts = c.AllowedAttempts;
    std::optional<TkwOpenFailure> failure;
    try {
      FViewer->LoadFromFile(u"report.lock");
    } catch (const ExkwDocumentNotOpened& e) {
      failure = e.GetReason();
      EXPECT_EQ(e.GetFileName(), u"report.lock");
    }
    // A cancel is the user's own choice: no message.
    EXPECT_EQ(failure, c.WrongPassword ? std::optional(TkwOpenFailure::ofWrongPassword) : std::nullopt);

    EXPECT_EQ(gTriedPasswords, c.Tried);
    EXPECT_EQ(FDialogs, c.Dialogs);
    // Every dialog after the first follows a password that did not open the file.
    std::vector<bool> wrongBefore(static_cast<std::size_t>(c.Dialogs), true);
    if (!wrongBefore.empty()) wrongBefore.front() = false;
    EXPECT_EQ(FWrongBefore, wrongBefore);
    ASSERT_EQ(static_cast<int>(gRequests.size()), c.Requests);
    for (std::size_t i = 0; i < gRequests.size(); ++i) EXPECT_EQ(gRequests[i], int(i) + 1);
    EXPECT_EQ(FViewer->GetIsLoaded(), c.Loaded);
    EXPECT_EQ(FViewer->GetViewer() != nullptr, c.Loaded);
    EXPECT_EQ(gLiveDocuments, c.Loaded ? 1 : 0);
    const std::vector<std::string> events =
        c.Loaded ? std::vector<std::string>{"loading", "loaded"} : std::vector<std::string>{"loading"};
    EXPECT_EQ(FEvents, events);
    EXPECT_EQ(FViewer->GetPageCount(), c.Loaded ? 3 : 1);
  }
}

TEST_F(DocumentViewerTest, HostHandlerDecidesWithoutDialogOrLimit) {
  FViewer->GetPreferences()->GetPassword().ForceFullPermission = true;
  std::vector<bool> forceSeen;
  TObject* sender = nullptr;
  FViewer->SetOnNeedPassword([&](TObject& s, TkwNeedPasswordEventArgs& args) {
    sender = &s;
    forceSeen.push_back(args.GetForceFullPermission());
    args.SetForceFullPermission(false);
    args.SetPassword(args.GetAttemptCount() < 5 ? u"guess" : u"secret");
  });
  FViewer->LoadFromFile(u"report.lock");

  EXPECT_EQ(FDialogs, 0);
  EXPECT_EQ(gRequests.size(), 5u);  // beyond the default limit of 3: the host decides
  EXPECT_TRUE(FViewer->GetIsLoaded());
  EXPECT_EQ(sender, FViewer->GetViewer()->GetDocument());
  EXPECT_EQ(forceSeen, (std::vector<bool>{true, false, false, false, false}));
  EXPECT_FALSE(FViewer->GetPreferences()->GetPassword().ForceFullPermission);
}

TEST_F(DocumentViewerTest, HostHandlerThatCancelsLeavesNothingLoaded) {
  FViewer->SetOnNeedPassword([](TObject&, TkwNeedPasswordEventArgs& args) { args.SetCancel(true); });
  FViewer->LoadFromFile(u"report.lock");
  EXPECT_FALSE(FViewer->GetIsLoaded());
  EXPECT_EQ(FViewer->GetViewer(), nullptr);
  EXPECT_EQ(FEvents, std::vector<std::string>{"loading"});
}

TEST_F(DocumentViewerTest, NoOneToAskEndsTheLoad) {
  FViewer->GetPreferences()->GetPassword().ShowDialog = false;
  // The document would otherwise ask until the cap.
  ExpectNotOpened([&] { FViewer->LoadFromFile(u"report.lock"); }, u"report.lock", TkwOpenFailure::ofNeedsPassword);
  EXPECT_EQ(gRequests, std::vector<int>{1});
  EXPECT_EQ(FDialogs, 0);
  EXPECT_FALSE(FViewer->GetIsLoaded());
  EXPECT_EQ(FViewer->GetViewer(), nullptr);
}

// A cancelled password request tells no message, but a view left empty says why it is; a view that keeps
// the open document says nothing, and the next load takes the notice away.
TEST_F(DocumentViewerTest, ACancelledPasswordLeavesAViewThatSaysSo) {
  const QString notice = QStringLiteral("\u201Creport.lock\u201D needs a password and was not opened.");
  FAnswers = {kCancel};
  FViewer->LoadFromFile(u"report.lock");
  EXPECT_EQ(FViewer->GetViewer(), nullptr);
  EXPECT_EQ(FViewer->GetNotice(), notice);
  FAnswers = {u"guess", kCancel};
  FViewer->LoadFromFile(u"report.lock");
  EXPECT_EQ(FViewer->GetNotice(), notice);
  FViewer->LoadFromFile(u"notes.plain");
  EXPECT_TRUE(FViewer->GetIsLoaded());
  EXPECT_EQ(FViewer->GetNotice(), QString());
  FAnswers = {kCancel};
  FViewer->LoadFromFile(u"report.lock");
  EXPECT_TRUE(FViewer->GetIsLoaded());
  EXPECT_EQ(FViewer->GetNotice(), QString());
  FViewer->CloseDocument();
  FAnswers = {kCancel};
  FViewer->LoadFromFile(u"report.lock");
  EXPECT_EQ(FViewer->GetNotice(), notice);
  FViewer->CloseDocument();
  EXPECT_EQ(FViewer->GetNotice(), QString());
}

TEST_F(DocumentViewerTest, CancelledLoadDoesNotStopTheNextOne) {
  FAnswers = {kCancel};
  FViewer->LoadFromFile(u"report.lock");
  FViewer->LoadFromFile(u"notes.plain");
  EXPECT_TRUE(FViewer->GetIsLoaded());
  EXPECT_EQ(FEvents, (std::vector<std::string>{"loading", "loading", "loaded"}));
  EXPECT_EQ(FViewer->GetPageCount(), 3);
}

TEST_F(DocumentViewerTest, LoadsAndClosesAskedForDuringThePasswordDialogAreIgnored) {
  FViewer->SetAskPassword([this](QWidget*, UnicodeString& password, bool) {
    FViewer->LoadFromFile(u"other.plain");
    FViewer->CloseDocument();
    password = u"secret";
    return true;
  });
  FViewer->LoadFromFile(u"report.lock");
  EXPECT_TRUE(FViewer->GetIsLoaded());
  EXPECT_EQ(gLiveDocuments, 1);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"loading", "loaded"}));
}

// The open document stays until the next one has loaded, and goes before the loaded event.
TEST_F(DocumentViewerTest, SecondLoadReplacesTheFirstOnceItLoads) {
  FViewer->LoadFromFile(u"one.plain");
  TkwBaseDocumentViewer* first = FViewer->GetViewer();
  ASSERT_NE(first, nullptr);
  int liveAtLoaded = -1;
  FViewer->SetOnDocumentLoaded([&](QObject&, TkwDocumentLoadedEventArgs&) { liveAtLoaded = gLiveDocuments; });
  FViewer->LoadFromFile(u"two.plain");
  EXPECT_EQ(FEvents, (std::vector<std::string>{"loading", "loaded", "loading"}));
  EXPECT_EQ(FLiveAtLoading, (std::vector<int>{0, 1}));
  EXPECT_EQ(liveAtLoaded, 1);
  EXPECT_EQ(gLiveDocuments, 1);
  EXPECT_EQ(FViewer->GetFileName(), u"two.plain");
}

// A file that does not open raises one ExkwDocumentNotOpened naming it and changes nothing that was open:
// no viewer or no document type for it, or a document type that raises (its message as detail).
TEST_F(DocumentViewerTest, FilesThatDoNotOpenKeepTheOpenDocument) {
  struct TCase {
    const char16_t* File;
    TkwOpenFailure Reason;
    const char* Detail;
  };
  const TCase cases[] = {
      {u"archive.zip", TkwOpenFailure::ofUnsupported, ""},
      {u"scan.xps", TkwOpenFailure::ofUnsupported, ""},
      {u"bad.broken", TkwOpenFailure::ofDamaged, "unreadable"},
  };
  for (const bool withOpenDocument : {false, true}) {
    ResetDoubles();
    FViewer->CloseDocument();
    if (withOpenDocument) {
      FViewer->LoadFromFile(u"one.plain");
      FViewer->LastPage();
    }
    TkwBaseDocumentViewer* open = FViewer->GetViewer();
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.File, c.File + std::char_traits<char16_t>::length(c.File)) +
                   (withOpenDocument ? " over a document" : " alone"));
      FEvents.clear();
      try {
        FViewer->LoadFromFile(c.File);
        ADD_FAILURE() << "no exception";
      } catch (const ExkwDocumentNotOpened& e) {
        EXPECT_EQ(e.GetFileName(), c.File);
        EXPECT_EQ(e.GetReason(), c.Reason);
        EXPECT_EQ(e.GetDetail(), c.Detail);
      }
      EXPECT_EQ(FEvents, std::vector<std::string>{"loading"});
      EXPECT_EQ(FViewer->GetViewer(), open);
      EXPECT_EQ(FViewer->GetIsLoaded(), withOpenDocument);
      EXPECT_EQ(gLiveDocuments, withOpenDocument ? 1 : 0);
      EXPECT_EQ(FViewer->GetPageNumber(), withOpenDocument ? 3 : 1);
      EXPECT_EQ(FViewer->GetFileName(), withOpenDocument ? u"one.plain" : u"");
      if (open != nullptr) {
        EXPECT_EQ(open->parentWidget(), &FViewer->GetSplitter());
        EXPECT_FALSE(open->isHidden());
      }
    }
  }
  // The next file that opens replaces it as usual.
  FViewer->LoadFromFile(u"good.plain");
  EXPECT_TRUE(FViewer->GetIsLoaded());
  EXPECT_EQ(gLiveDocuments, 1);
}

TEST_F(DocumentViewerTest, StreamsLoadByTheirLeadingBytes) {
  MemoryStream bitmap(std::vector<std::uint8_t>{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  FViewer->LoadFromStream(&bitmap);
  ASSERT_NE(FViewer->GetViewer(), nullptr);
  EXPECT_TRUE(FViewer->GetIsLoaded());
  EXPECT_EQ(FViewer->GetViewer()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(FViewer->GetFileName(), u"");

  FEvents.clear();
  TkwBaseDocumentViewer* open = FViewer->GetViewer();
  MemoryStream unknown(std::vector<std::uint8_t>{'x', 'y', 'z', 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ExpectNotOpened([&] { FViewer->LoadFromStream(&unknown); }, u"", TkwOpenFailure::ofUnsupported);
  EXPECT_EQ(FViewer->GetViewer(), open);
  EXPECT_TRUE(FViewer->GetIsLoaded());
  EXPECT_EQ(FEvents, std::vector<std::string>{"loading"});
}

TEST_F(DocumentViewerTest, AnswersWithoutADocument) {
  TkwDocumentViewer& viewer = *FViewer;
  EXPECT_EQ(viewer.GetPageCount(), 1);
  EXPECT_EQ(viewer.GetPageNumber(), 1);
  EXPECT_EQ(viewer.GetZoomPercentForZoomMode(TkwZoomMode::zmFitPage), 0);
  EXPECT_FALSE(viewer.SaveToFile(u"out.pdf"));
  MemoryStream out;
  EXPECT_FALSE(viewer.SaveToStream(out));
  EXPECT_EQ(viewer.GetZoomSteps(),
            (std::vector<double>{1, 5, 10, 25, 50, 75, 100, 150, 200, 400, 800, 1600, 2400, 3200}));
  // The zoom object asks the control, which answers from the zoom object's own field.
  viewer.GetZoom()->SetPercent(150);
  EXPECT_EQ(viewer.GetZoom()->GetPercent(), 150);
  EXPECT_EQ(viewer.GetZoomPercent(), 150);
  EXPECT_EQ(viewer.GetStdZoomType(), TkwZoomMode::zmCustom);
  viewer.NextPage();
  viewer.ZoomIn(1);
  viewer.RotateClockwise();
  viewer.GoToPage(3, 0, 0);
  viewer.CloseDocument();
  EXPECT_EQ(viewer.GetPageNumber(), 1);
}

TEST_F(DocumentViewerTest, ZoomRelayCopiesTheInnerZoomAndKeepsTheControlsZoomObject) {
  FViewer->show();
  FViewer->LoadFromFile(u"doc.plain");
  TkwZoom* own = FViewer->GetZoom();
  EXPECT_EQ(FViewer->GetViewer()->GetZoom(), own);
  TkwZoom foreign;
  std::vector<std::pair<int, TkwZoomMode>> seen;
  FViewer->SetOnZoomChanged([&](QObject& sender, TkwZoomChangedEventArgs& args) {
    EXPECT_EQ(&sender, FViewer.get());
    ASSERT_EQ(args.GetZoom(), own);
    seen.emplace_back(args.GetZoom()->GetStoredPercent(), args.GetZoom()->GetZoomMode());
    args.SetZoom(&foreign);
  });

  FViewer->ZoomTo(TkwZoomMode::zmFitPage);
  // Copying the percent into Zoom did not turn the inner viewer to a custom zoom.
  EXPECT_EQ(FViewer->GetStdZoomType(), TkwZoomMode::zmFitPage);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().first, FViewer->GetZoomPercent());
  EXPECT_EQ(seen.back().second, TkwZoomMode::zmFitPage);
  EXPECT_EQ(FViewer->GetZoom(), own);

  FViewer->ZoomTo(200);
  EXPECT_EQ(seen.back(), std::make_pair(200, TkwZoomMode::zmCustom));
  EXPECT_EQ(FViewer->GetZoom(), own);
  EXPECT_EQ(foreign.GetStoredPercent(), 100);
}

TEST_F(DocumentViewerTest, PageRelayNamesTheControl) {
  FViewer->show();
  FViewer->LoadFromFile(u"doc.plain");
  std::vector<std::pair<int, int>> pages;
  FViewer->SetOnPageChanged([&](QObject& sender, TkwPageChangedEventArgs& args) {
    EXPECT_EQ(&sender, FViewer.get());
    pages.emplace_back(args.GetPageNumber(), args.GetPageCount());
  });
  FViewer->LastPage();
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.back(), std::make_pair(3, 3));
  EXPECT_EQ(FViewer->GetPageNumber(), 3);
}

TEST_F(DocumentViewerTest, SharedObjectsReachTheInnerViewer) {
  FViewer->SetUser(u"ana");
  FViewer->LoadFromFile(u"doc.plain");
  TkwBaseDocumentViewer& inner = *FViewer->GetViewer();
  EXPECT_EQ(inner.GetPreferences(), FViewer->GetPreferences());
  EXPECT_EQ(inner.GetFieldDataLinks(), FViewer->GetFieldDataLinks());
  EXPECT_EQ(inner.GetUser(), u"ana");
  EXPECT_EQ(&inner.FieldMapping(u"name"), &FViewer->FieldMapping(u"name"));
  FViewer->SetUser(u"eva");
  EXPECT_EQ(inner.GetUser(), u"eva");
}

}  // namespace
}  // namespace kw
