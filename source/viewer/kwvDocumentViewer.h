#pragma once

// TkwDocumentViewer: the format-independent viewer control that an application places in its window. For
// every file or stream it creates the inner viewer that the registry names, hands it the shared zoom,
// preferences, field data links and password handling, forwards every navigation, zoom, rotation, scroll
// and save request to it and relays its events. It owns the inner viewer (and through it the document), the
// zoom object, the preferences, the field-data-link dictionary and the navigation pane on its left; the
// registry must outlive it. Loads raise ExkwDocumentNotOpened; user-interface thread only (the password
// dialog runs a nested event loop).

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ApplicationExceptions.h"
#include "DocumentViewerNavPane.h"
#include "kwvBaseDocumentViewer.h"

class QLabel;
class QSplitter;

namespace kw {

// Asks the user for a document's open password. Answers true with the typed password, false when the user
// cancelled. parent: the widget to centre a dialog on (may be null); wrongBefore: the password typed last
// time did not open the document.
using TkwAskPasswordFunc = std::function<bool(QWidget* parent, UnicodeString& password, bool wrongBefore)>;

// The default TkwAskPasswordFunc: the modal password dialog, saying so when the last password was wrong.
bool AskPasswordWithDialog(QWidget* parent, UnicodeString& password, bool wrongBefore = false);

class TkwDocumentViewer : public TkwBaseDocumentViewer {
  Q_OBJECT

 public:
  using inherited = TkwBaseDocumentViewer;

  explicit TkwDocumentViewer(QWidget* owner = nullptr, const TkwBrevoFramework& framework = BrevoFramework());
  ~TkwDocumentViewer() override;

  // Raises OnDocumentLoading, loads through a new inner viewer and, once its document has loaded, closes what
  // was open, rebuilds the pane, gives the page view the focus and raises OnDocumentLoaded. A load that ends
  // without a loaded document frees the new inner viewer and keeps what was open, unchanged; unless the user
  // cancelled a password request (then a view left empty says so) it raises ExkwDocumentNotOpened naming the
  // file (no viewer or no document type for it, the document type's own error as detail, or a password that
  // never came right). Ignored while a load is running.
  void LoadFromFile(const UnicodeString& fileName) override;
  void LoadFromStream(Stream* stream) override;
  // Whether a viewer and a document type are registered for the file's name.
  bool CanOpen(const UnicodeString& fileName) const;
  // Ignored while a load is running.
  void CloseDocument() override;
  // True while an inner viewer holds a loaded document.
  bool GetIsLoaded() const noexcept { return FIsLoaded; }
  // The file the open document came from; empty without one or for a stream.
  const UnicodeString& GetFileName() const noexcept { return FFileName; }
  bool SaveToFile(const UnicodeString& fileName) override;
  bool SaveToStream(Stream& stream) override;

  // Forwarded to the inner viewer; nothing happens without one.
  void FirstPage() override;
  void LastPage() override;
  void NextPage() override;
  void PreviousPage() override;
  void GoToPage(int pageNumber, int top, int left) override;
  void GotoHScrollPos(int position) override;
  void GotoVScrollPos(int position) override;
  void ScrollHBy(int delta) override;
  void ScrollVBy(int delta) override;
  void Rotate(TkwRotationAngle angle) override;
  void RotateClockwise() override;
  void RotateCounterClockwise() override;
  void ZoomIn(int step) override;
  void ZoomIn(const TRect& rect) override;
  void ZoomOut(int step) override;
  void ZoomOut(const TRect& rect) override;
  // Ignored while the control copies the inner viewer's zoom into Zoom.
  void ZoomTo(int percentage) override;
  void ZoomTo(TkwZoomMode zoomType) override;

  // The inner viewer's answers; without one: 1, 1, the stored zoom, 0 and the standard zoom steps.
  int GetPageNumber() override;
  int GetPageCount() override;
  int GetZoomPercent() override;
  TkwZoomMode GetStdZoomType() override;
  double GetZoomPercentForZoomMode(TkwZoomMode zoomMode) override;
  std::vector<double> GetZoomSteps() override;
  void SetPageNumber(int value) override;
  void SetUser(const UnicodeString& value) override;

  const TkwBrevoFramework& GetFramework() const noexcept { return FFramework; }
  TkwDocumentViewerNavigationPane& GetNavigationPane() const noexcept { return *FNavigationPane; }
  QSplitter& GetSplitter() const noexcept { return *FSpliter; }
  // The inner viewer; null while no document is open.
  TkwBaseDocumentViewer* GetViewer() const noexcept { return FViewer.get(); }
  // Replaces how passwords are asked for when the host has no OnNeedPassword handler; the default shows
  // the modal password dialog.
  void SetAskPassword(TkwAskPasswordFunc value) { FAskPassword = std::move(value); }
  // What the view says in place of a document while none shows: that the file last tried was not opened,
  // and why (its password request cancelled, or the failure its message told); empty otherwise.
  QString GetNotice() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Shows text over the empty view; empty text hides it.
  void ShowNotice(const QString& text);
  // Raises error, a view left empty saying what its message tells.
  [[noreturn]] void Refuse(ExkwDocumentNotOpened error);
  // previous: the open viewer, whose place in the splitter the new one takes.
  void CreateViewer(const TkwvViewerClass& viewerClass, TkwBaseDocumentViewer* previous);
  void Load(const TkwvViewerClass* viewerClass, const UnicodeString& fileName,
            const std::function<void(TkwBaseDocumentViewer&)>& load);
  std::optional<TkwOpenFailure> LoadOutcome() const;
  void KeepPrevious(std::unique_ptr<TkwBaseDocumentViewer> previous, bool previousLoaded);
  void DoDocumentLoading();
  void DoDocumentLoaded();
  void PasswordHandler(TObject& sender, TkwNeedPasswordEventArgs& args);
  void ZoomRelay(TkwZoomChangedEventArgs& args);

  const TkwBrevoFramework& FFramework;
  std::unique_ptr<TkwZoom> FOwnedZoom;
  std::unique_ptr<TkwViewerPreferences> FOwnedPreferences;
  TkwFieldDataLinks FFieldDataLinkDict;
  TkwAskPasswordFunc FAskPassword = AskPasswordWithDialog;
  QSplitter* FSpliter;  // child widgets
  TkwDocumentViewerNavigationPane* FNavigationPane;
  QLabel* FNotice;  // child widget
  std::unique_ptr<TkwBaseDocumentViewer> FViewer;
  bool FIsLoaded = false;
  UnicodeString FFileName;
  bool FLoadingCanceled = false;
  // Why the password handler ended the running load, when it did.
  std::optional<TkwOpenFailure> FPasswordOutcome;
  bool FZoomLocked = false;
  // The password dialog runs a nested event loop; a load or close requested from it would free the inner
  // viewer under the running load, so those requests are ignored until the load returns.
  bool FLoading = false;
};

}  // namespace kw
