#pragma once

// TkwDocumentViewer: the format-independent viewer control that an application places in its window. For
// every file or stream it creates the inner viewer that the registry names, hands it the shared zoom,
// preferences, field data links and password handling, forwards every navigation, zoom, rotation, scroll
// and save request to it and relays its events. It owns the inner viewer (and through it the document), the
// zoom object, the preferences, the field-data-link dictionary and the navigation pane on its left; the
// registry must outlive it. Loads may raise what the document type raises; user-interface thread only (the
// password dialog runs a nested event loop).

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "DocumentViewerNavPane.h"
#include "kwvBaseDocumentViewer.h"

class QSplitter;

namespace kw {

// Asks the user for a document's open password. Answers true with the typed password, false when the user
// cancelled. parent: the widget to centre a dialog on (may be null).
using TkwAskPasswordFunc = std::function<bool(QWidget* parent, UnicodeString& password)>;

// The default TkwAskPasswordFunc: the modal password dialog.
bool AskPasswordWithDialog(QWidget* parent, UnicodeString& password);

class TkwDocumentViewer : public TkwBaseDocumentViewer {
  Q_OBJECT

 public:
  using inherited = TkwBaseDocumentViewer;

  explicit TkwDocumentViewer(QWidget* owner = nullptr, const TkwBrevoFramework& framework = BrevoFramework());
  ~TkwDocumentViewer() override;

  // Closes what is open, raises OnDocumentLoading, loads through a new inner viewer and raises
  // OnDocumentLoaded. A load that ends without a loaded document (password cancelled, attempts used up, the
  // document type gave up) frees the inner viewer and raises no loaded event. A file or stream for which no
  // viewer is registered creates nothing and still raises the loaded event. Ignored while a load is running.
  void LoadFromFile(const UnicodeString& fileName) override;
  void LoadFromStream(Stream* stream) override;
  // Ignored while a load is running.
  void CloseDocument() override;
  // True while an inner viewer holds a loaded document.
  bool GetIsLoaded() const noexcept { return FIsLoaded; }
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

 private:
  void CreateViewer(const TkwvViewerClass& viewerClass);
  // After the inner viewer's load: keeps it and rebuilds the pane, or frees it when no document came of it.
  bool FinishLoad();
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
  std::unique_ptr<TkwBaseDocumentViewer> FViewer;
  bool FIsLoaded = false;
  bool FLoadingCanceled = false;
  bool FZoomLocked = false;
  // The password dialog runs a nested event loop; a load or close requested from it would free the inner
  // viewer under the running load, so those requests are ignored until the load returns.
  bool FLoading = false;
};

}  // namespace kw
