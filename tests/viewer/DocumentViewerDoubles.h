#pragma once

// Document types, navigation-pane pages and a registry for the viewer-control and navigation-pane tests.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DocumentViewerNavPane.h"
#include "kwvDocumentViewer.h"
#include "kwvFixedLayoutViewer.h"

namespace kw::testing {

inline int gLiveDocuments = 0;
inline int gLivePanePages = 0;
// Attempt counts and passwords the encrypted document saw, in order.
inline std::vector<int> gRequests;
inline std::vector<UnicodeString> gTriedPasswords;
// What the next document's navigation pages report as isEmpty (bookmarks, comments).
inline bool gBookmarksEmpty = false;
inline bool gCommentsEmpty = true;

class TOnePage : public TkwBasePage {
 public:
  TkwPageSize GetPageSize() override { return {11, 8.5}; }  // the viewer asks in inches
  void Draw(Canvas&, int, int, int, int, int) override {}
};

// Loads any file into pages.
class TPlainDocument : public TkwBaseDocument {
 public:
  static TkwEngineCapabilities GetEngineCapabilities() { return {TkwEngineCapability::ecOpen}; }
  TPlainDocument() { ++gLiveDocuments; }
  ~TPlainDocument() override { --gLiveDocuments; }

  void LoadFromFile(const UnicodeString&, const UnicodeString&) override { Open(); }
  void LoadFromStream(Stream*, const UnicodeString&, bool) override { Open(); }
  TkwPage* GetPage(int index) override {
    return index >= 1 && index <= GetPageCount() ? FPages[static_cast<std::size_t>(index - 1)].get() : nullptr;
  }
  int GetPageCount() override { return static_cast<int>(FPages.size()); }

 protected:
  void Open() {
    for (int i = 0; i < 3; ++i) FPages.push_back(std::make_unique<TOnePage>());
    SetIsLoaded(true);
  }

 private:
  std::vector<std::unique_ptr<TOnePage>> FPages;
};

// An encrypted document that opens with "secret": one argument object for the whole load, the attempt
// count raised before each request, the answered password tried next, Cancel ending the load without an
// error. Like the real one it asks again while nobody cancels; the cap only keeps a failing test finite.
class TEncryptedDocument : public TPlainDocument {
 public:
  using inherited = TPlainDocument;
  static constexpr int kRequestCap = 50;

  void LoadFromFile(const UnicodeString&, const UnicodeString& password) override {
    TkwNeedPasswordEventArgs args;
    UnicodeString tried = password;
    while (tried != u"secret") {
      if (static_cast<int>(gRequests.size()) >= kRequestCap) throw std::runtime_error("asks without end");
      args.SetAttemptCount(args.GetAttemptCount() + 1);
      gRequests.push_back(args.GetAttemptCount());
      DoNeedPassword(args);
      if (args.GetCancel()) return;
      tried = args.GetPassword();
      gTriedPasswords.push_back(tried);
    }
    Open();
  }
};

class TBrokenDocument : public TPlainDocument {
 public:
  using inherited = TPlainDocument;
  void LoadFromFile(const UnicodeString&, const UnicodeString&) override { throw std::runtime_error("unreadable"); }
};

// A navigation page that reads its document when it goes, so a page outliving its document shows up
// under the address sanitizer.
class TProbePage : public TkwBaseNavigationPanePage {
 public:
  TProbePage(QWidget* pane, TkwBaseDocumentViewer* viewer, TkwBaseDocument* document, const char16_t* caption,
             bool empty)
      : TkwBaseNavigationPanePage(pane, viewer, document), FViewer(viewer), FDocument(document) {
    SetCaption(caption);
    SetisEmpty(empty);
    ++gLivePanePages;
  }
  ~TProbePage() override {
    --gLivePanePages;
    if (FDocument != nullptr) FDocument->GetPageCount();
  }
  void Activate() override { ++FActivations; }
  TkwBaseDocumentViewer* GetViewer() const { return FViewer; }
  TkwBaseDocument* GetDocument() const { return FDocument; }
  int GetActivations() const { return FActivations; }

 private:
  TkwBaseDocumentViewer* FViewer;
  TkwBaseDocument* FDocument;
  int FActivations = 0;
};

class TBookmarkPage : public TProbePage {
 public:
  TBookmarkPage(QWidget* pane, TkwBaseDocumentViewer* viewer, TkwBaseDocument* document)
      : TProbePage(pane, viewer, document, u"Bookmarks", gBookmarksEmpty) {}
};

class TCommentsPage : public TProbePage {
 public:
  TCommentsPage(QWidget* pane, TkwBaseDocumentViewer* viewer, TkwBaseDocument* document)
      : TProbePage(pane, viewer, document, u"Comments", gCommentsEmpty) {}
};

TkwBrevoFramework& TestFramework();

// The fixed-layout viewer bound to the test registry, as the registry creates viewers with an owner only.
class TTestViewer : public TkwFixedLayoutDocumentViewer {
 public:
  using inherited = TkwFixedLayoutDocumentViewer;
  explicit TTestViewer(QWidget* owner) : TkwFixedLayoutDocumentViewer(owner, TestFramework()) {}
};

// ".lock" is encrypted, ".plain" and ".bmp" (also by signature) load plainly, ".broken" raises; ".lock" has
// a bookmarks and a comments page; ".xps" has a viewer but no document type.
inline TkwBrevoFramework& TestFramework() {
  static TkwBrevoFramework framework;
  static const bool registered = [] {
    framework.RegisterDocument(DocumentClassOf<TEncryptedDocument>(), u".lock", u"Locked");
    framework.RegisterDocument(DocumentClassOf<TPlainDocument>(), u".plain", u"Plain");
    framework.RegisterDocument(DocumentClassOf<TPlainDocument>(), u".bmp", u"Bitmap");
    framework.RegisterDocument(DocumentClassOf<TBrokenDocument>(), u".broken", u"Broken");
    framework.RegisterNavPanePage(DocumentClassOf<TEncryptedDocument>(), NavigationPanePageClassOf<TBookmarkPage>());
    framework.RegisterNavPanePage(DocumentClassOf<TEncryptedDocument>(), NavigationPanePageClassOf<TCommentsPage>());
    framework.RegisterViewer(u".xps", ViewerClassOf<TTestViewer>());
    framework.RegisterViewer(u"*", ViewerClassOf<TTestViewer>());
    return true;
  }();
  (void)registered;
  return framework;
}

inline void ResetDoubles() {
  gRequests.clear();
  gTriedPasswords.clear();
  gBookmarksEmpty = false;
  gCommentsEmpty = true;
}

}  // namespace kw::testing
