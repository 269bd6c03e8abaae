#include "kwvDocumentViewer.h"

#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QSplitter>
#include <algorithm>

#include "kwvFixedLayoutViewer.h"
#include "kwvPasswordDialog.h"

namespace kw {

namespace {

constexpr int kPaneWidth = 250;

}  // namespace

bool AskPasswordWithDialog(QWidget* parent, UnicodeString& password) {
  TdlgPassword dialog(parent);
  if (!dialog.Execute()) return false;
  password = dialog.GetPassword();
  return true;
}

TkwDocumentViewer::TkwDocumentViewer(QWidget* owner, const TkwBrevoFramework& framework)
    : TkwBaseDocumentViewer(owner),
      FFramework(framework),
      FOwnedZoom(std::make_unique<TkwZoom>(this)),
      FOwnedPreferences(std::make_unique<TkwViewerPreferences>()),
      FSpliter(new QSplitter(Qt::Horizontal, this)),
      FNavigationPane(new TkwDocumentViewerNavigationPane(this, framework)) {
  AttachZoom(FOwnedZoom.get());
  SetPreferences(FOwnedPreferences.get());
  SetFieldDataLinks(&FFieldDataLinkDict);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::gray);
  setPalette(palette);
  resize(450, 300);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::ArrowCursor);
  FCurrentPage = 1;

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FSpliter);
  FSpliter->setOpaqueResize(true);
  FSpliter->setChildrenCollapsible(false);
  // The splitter's handle shows only while the pane does.
  FSpliter->addWidget(FNavigationPane);
  FSpliter->setStretchFactor(0, 0);
  FNavigationPane->resize(kPaneWidth, FNavigationPane->height());
  FNavigationPane->SetVisiblity(TkwNavPaneVisiblity::npvAuto);
}

TkwDocumentViewer::~TkwDocumentViewer() {
  // The pane's pages may use the document: they go before the inner viewer frees it.
  FNavigationPane->ClearPages();
  FViewer.reset();
}

// Loading

void TkwDocumentViewer::DoDocumentLoading() {
  if (!FOnDocumentLoading) return;
  TkwDocumentLoadingEventArgs args;
  FOnDocumentLoading(*this, args);
}

void TkwDocumentViewer::DoDocumentLoaded() {
  if (!FOnDocumentLoaded) return;
  TkwDocumentLoadedEventArgs args;
  FOnDocumentLoaded(*this, args);
}

void TkwDocumentViewer::CreateViewer(const TkwvViewerClass& viewerClass) {
  FViewer = viewerClass.Create(this);
  TkwBaseDocumentViewer& viewer = *FViewer;
  FSpliter->addWidget(&viewer);
  FSpliter->setStretchFactor(1, 1);
  FSpliter->setSizes({kPaneWidth, std::max(width() - kPaneWidth, 1)});
  viewer.SetOnNeedPassword([this](TObject& sender, TkwNeedPasswordEventArgs& args) { PasswordHandler(sender, args); });
  viewer.SetUser(GetUser());
  viewer.SetOnZoomChanged([this](QObject&, TkwZoomChangedEventArgs& args) { ZoomRelay(args); });
  viewer.SetOnPageChanged([this](QObject&, TkwPageChangedEventArgs& args) {
    if (FOnPageChanged) FOnPageChanged(*this, args);
  });
  viewer.SetOnDocItemActivity(GetOnDocItemActivity());
  viewer.SetPreferences(GetPreferences());
  viewer.AttachZoom(GetZoom());
  viewer.SetFieldDataSource(GetFieldDataSource());
  viewer.SetFieldDataLinks(&FFieldDataLinkDict);
}

bool TkwDocumentViewer::FinishLoad() {
  TkwBaseDocument* document = FViewer->GetDocument();
  // A document that asked for a password and was refused, or gave up, is not shown as loaded.
  if (FLoadingCanceled || (document != nullptr && !document->GetIsLoaded())) {
    FNavigationPane->ClearPages();
    FViewer.reset();
    return false;
  }
  FNavigationPane->LoadPages(document);
  FIsLoaded = true;
  return true;
}

void TkwDocumentViewer::LoadFromFile(const UnicodeString& fileName) {
  if (FLoading) return;
  FLoadingCanceled = false;
  // An inner viewer left by a load that raised counts as open too.
  if (FIsLoaded || FViewer) CloseDocument();
  const QScopedValueRollback<bool> loading(FLoading, true);
  DoDocumentLoading();
  const TkwvViewerClass* viewerClass = FFramework.LookupViewerController(fileName);
  if (viewerClass != nullptr && viewerClass->Create != nullptr) {
    CreateViewer(*viewerClass);
    FViewer->LoadFromFile(fileName);
    if (!FinishLoad()) return;
  }
  DoDocumentLoaded();
}

void TkwDocumentViewer::LoadFromStream(Stream* stream) {
  if (FLoading) return;
  FLoadingCanceled = false;
  if (FIsLoaded || FViewer) CloseDocument();
  const QScopedValueRollback<bool> loading(FLoading, true);
  DoDocumentLoading();
  const TkwvViewerClass* viewerClass = FFramework.LookupViewerController(stream);
  if (viewerClass != nullptr && viewerClass->Create != nullptr) {
    CreateViewer(*viewerClass);
    FViewer->setFocusPolicy(Qt::NoFocus);
    FViewer->LoadFromStream(stream);
    if (!FinishLoad()) return;
  }
  DoDocumentLoaded();
}

void TkwDocumentViewer::CloseDocument() {
  if (FLoading) return;
  FIsLoaded = false;
  FNavigationPane->ClearPages();
  if (!FViewer) return;
  FViewer->CloseDocument();
  FViewer.reset();
}

bool TkwDocumentViewer::SaveToFile(const UnicodeString& fileName) { return FViewer && FViewer->SaveToFile(fileName); }
bool TkwDocumentViewer::SaveToStream(Stream& stream) { return FViewer && FViewer->SaveToStream(stream); }

// Password requests; the sender is the document.

void TkwDocumentViewer::PasswordHandler(TObject& sender, TkwNeedPasswordEventArgs& args) {
  TkwPasswordOptions& options = GetPreferences()->GetPassword();
  if (FOnNeedPassword) {
    // The host decides; no attempt limit here.
    args.SetForceFullPermission(options.ForceFullPermission);
    FOnNeedPassword(sender, args);
    options.ForceFullPermission = args.GetForceFullPermission();
    return;
  }
  // Without anyone to ask, the document would retry the same password for ever.
  if (!options.ShowDialog || !FAskPassword) {
    args.SetCancel(true);
    return;
  }
  // Every allowed attempt tries what was typed for it; the request after the last one ends the load.
  if (options.AllowedAttempts != 0 && args.GetAttemptCount() > options.AllowedAttempts) {
    args.SetCancel(true);
    return;
  }
  UnicodeString password;
  if (FAskPassword(parentWidget(), password)) {
    args.SetForceFullPermission(options.ForceFullPermission);
    args.SetPassword(std::move(password));
  } else {
    args.SetCancel(true);
    FLoadingCanceled = true;
  }
}

// Relays

void TkwDocumentViewer::ZoomRelay(TkwZoomChangedEventArgs& args) {
  TkwZoom& zoom = *GetZoom();
  if (FViewer) {
    // Writing the shared zoom calls back into ZoomTo, which the lock turns away.
    const QScopedValueRollback<bool> lock(FZoomLocked, true);
    zoom.SetPercent(GetZoomPercent());
    zoom.SetZoomMode(GetStdZoomType());
  }
  if (!FOnZoomChanged) return;
  args.SetZoom(&zoom);
  FOnZoomChanged(*this, args);
  // The control keeps its own zoom object whatever the handler left in the argument: it owns that one, and
  // the viewers and plug-ins hold it.
}

// Forwarding

void TkwDocumentViewer::FirstPage() { if (FViewer) FViewer->FirstPage(); }
void TkwDocumentViewer::LastPage() { if (FViewer) FViewer->LastPage(); }
void TkwDocumentViewer::NextPage() { if (FViewer) FViewer->NextPage(); }
void TkwDocumentViewer::PreviousPage() { if (FViewer) FViewer->PreviousPage(); }
void TkwDocumentViewer::GoToPage(int pageNumber, int top, int left) {
  if (FViewer) FViewer->GoToPage(pageNumber, top, left);
}
void TkwDocumentViewer::GotoHScrollPos(int position) { if (FViewer) FViewer->GotoHScrollPos(position); }
void TkwDocumentViewer::GotoVScrollPos(int position) { if (FViewer) FViewer->GotoVScrollPos(position); }
void TkwDocumentViewer::ScrollHBy(int delta) { if (FViewer) FViewer->ScrollHBy(delta); }
void TkwDocumentViewer::ScrollVBy(int delta) { if (FViewer) FViewer->ScrollVBy(delta); }
void TkwDocumentViewer::Rotate(TkwRotationAngle angle) { if (FViewer) FViewer->Rotate(angle); }
void TkwDocumentViewer::RotateClockwise() { if (FViewer) FViewer->RotateClockwise(); }
void TkwDocumentViewer::RotateCounterClockwise() { if (FViewer) FViewer->RotateCounterClockwise(); }
void TkwDocumentViewer::ZoomIn(int step) { if (FViewer) FViewer->ZoomIn(step); }
void TkwDocumentViewer::ZoomIn(const TRect& rect) { if (FViewer) FViewer->ZoomIn(rect); }
void TkwDocumentViewer::ZoomOut(int step) { if (FViewer) FViewer->ZoomOut(step); }
void TkwDocumentViewer::ZoomOut(const TRect& rect) { if (FViewer) FViewer->ZoomOut(rect); }

void TkwDocumentViewer::ZoomTo(int percentage) {
  if (!FZoomLocked && FViewer) FViewer->ZoomTo(percentage);
}

void TkwDocumentViewer::ZoomTo(TkwZoomMode zoomType) {
  if (!FZoomLocked && FViewer) FViewer->ZoomTo(zoomType);
}

int TkwDocumentViewer::GetPageNumber() { return FViewer ? FViewer->GetPageNumber() : 1; }
int TkwDocumentViewer::GetPageCount() { return FViewer ? FViewer->GetPageCount() : 1; }

// Without an inner viewer the stored percent is read directly: the Percent getter would ask this control
// again.
int TkwDocumentViewer::GetZoomPercent() { return FViewer ? FViewer->GetZoomPercent() : GetZoom()->GetStoredPercent(); }

TkwZoomMode TkwDocumentViewer::GetStdZoomType() {
  return FViewer ? FViewer->GetStdZoomType() : GetZoom()->GetZoomMode();
}

double TkwDocumentViewer::GetZoomPercentForZoomMode(TkwZoomMode zoomMode) {
  return FViewer ? FViewer->GetZoomPercentForZoomMode(zoomMode) : 0;
}

std::vector<double> TkwDocumentViewer::GetZoomSteps() {
  if (FViewer) return FViewer->GetZoomSteps();
  return {std::begin(kZoomSteps), std::end(kZoomSteps)};
}

void TkwDocumentViewer::SetPageNumber(int value) {
  inherited::SetPageNumber(value);
  if (FViewer) FViewer->SetPageNumber(value);
}

void TkwDocumentViewer::SetUser(const UnicodeString& value) {
  inherited::SetUser(value);
  if (FViewer) FViewer->SetUser(value);
}

}  // namespace kw
