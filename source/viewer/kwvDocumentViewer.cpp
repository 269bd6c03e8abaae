#include "kwvDocumentViewer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QSplitter>
#include <algorithm>
#include <string>
#include <utility>

#include "ApplicationExceptions.h"
#include "kwvFixedLayoutViewer.h"
#include "kwvPasswordDialog.h"

namespace kw {

namespace {

constexpr int kPaneWidth = 250;

}  // namespace

bool AskPasswordWithDialog(QWidget* parent, UnicodeString& password, bool wrongBefore) {
  TdlgPassword dialog(parent);
  dialog.SetWrongPassword(wrongBefore);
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
      FNavigationPane(new TkwDocumentViewerNavigationPane(this, framework)),
      FNotice(new QLabel(this)) {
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
  FNotice->setAlignment(Qt::AlignCenter);
  FNotice->setWordWrap(true);
  FNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
  FNotice->hide();
}

QString TkwDocumentViewer::GetNotice() const { return FNotice->isHidden() ? QString() : FNotice->text(); }

void TkwDocumentViewer::ShowNotice(const QString& text) {
  FNotice->setText(text);
  FNotice->setGeometry(rect());
  FNotice->setVisible(!text.isEmpty());
  FNotice->raise();
}

void TkwDocumentViewer::resizeEvent(QResizeEvent* event) {
  TkwBaseDocumentViewer::resizeEvent(event);
  FNotice->setGeometry(rect());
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

void TkwDocumentViewer::CreateViewer(const TkwvViewerClass& viewerClass, TkwBaseDocumentViewer* previous) {
  FViewer = viewerClass.Create(this);
  TkwBaseDocumentViewer& viewer = *FViewer;
  // The new viewer takes the place of the open one, which waits, hidden, for the load to succeed.
  if (const int at = previous != nullptr ? FSpliter->indexOf(previous) : -1; at >= 0) {
    FSpliter->replaceWidget(at, &viewer);
  } else {
    FSpliter->addWidget(&viewer);
    FSpliter->setStretchFactor(1, 1);
    FSpliter->setSizes({kPaneWidth, std::max(width() - kPaneWidth, 1)});
  }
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

bool TkwDocumentViewer::CanOpen(const UnicodeString& fileName) const {
  const TkwvViewerClass* viewerClass = FFramework.LookupViewerController(fileName);
  return viewerClass != nullptr && viewerClass->Create != nullptr && FFramework.LookupDocument(fileName) != nullptr;
}

// Why the inner viewer holds no loaded document after its load returned, or nullopt when it holds one.
std::optional<TkwOpenFailure> TkwDocumentViewer::LoadOutcome() const {
  const TkwBaseDocument* document = FViewer->GetDocument();
  if (document != nullptr && document->GetIsLoaded()) return std::nullopt;
  if (FPasswordOutcome) return FPasswordOutcome;
  return document == nullptr ? TkwOpenFailure::ofUnsupported : TkwOpenFailure::ofDamaged;
}

void TkwDocumentViewer::Load(const TkwvViewerClass* viewerClass, const UnicodeString& fileName,
                             const std::function<void(TkwBaseDocumentViewer&)>& load) {
  FLoadingCanceled = false;
  FPasswordOutcome.reset();
  ShowNotice({});
  const QScopedValueRollback<bool> loading(FLoading, true);
  // The open document stays until the new one has loaded: a file that does not open replaces nothing.
  std::unique_ptr<TkwBaseDocumentViewer> previous = std::move(FViewer);
  const bool previousLoaded = std::exchange(FIsLoaded, false);
  DoDocumentLoading();
  if (viewerClass == nullptr || viewerClass->Create == nullptr) {
    KeepPrevious(std::move(previous), previousLoaded);
    Refuse(ExkwDocumentNotOpened(fileName, TkwOpenFailure::ofUnsupported));
  }
  std::optional<TkwOpenFailure> failure;
  std::string detail;
  try {
    CreateViewer(*viewerClass, previous.get());
    load(*FViewer);
    failure = LoadOutcome();
  } catch (const std::exception& error) {
    failure = ClassifyOpenFailure(error);
    detail = error.what();
  }
  if (failure || FLoadingCanceled) {
    KeepPrevious(std::move(previous), previousLoaded);
    // The user's own cancel needs no message; a view left empty says why it is.
    if (FLoadingCanceled) {
      if (!FViewer) {
        const QString name = QFileInfo(QString::fromStdU16String(fileName)).fileName();
        ShowNotice(name.isEmpty() ? tr("The document needs a password and was not opened.")
                                  : tr("\u201C%1\u201D needs a password and was not opened.").arg(name));
      }
      return;
    }
    Refuse(ExkwDocumentNotOpened(fileName, *failure, std::move(detail)));
  }
  // Pages of the pane use the document they were made for: they go before it.
  FNavigationPane->ClearPages();
  if (previous) {
    previous->CloseDocument();
    previous.reset();
  }
  FNavigationPane->LoadPages(FViewer->GetDocument());
  FIsLoaded = true;
  FFileName = fileName;
  if (FViewer->focusPolicy() != Qt::NoFocus) FViewer->setFocus(Qt::OtherFocusReason);
  DoDocumentLoaded();
  // A damaged file that opened is told once, after the load, while its pages show.
  if (TkwBaseDocument* document = FViewer->GetDocument(); document != nullptr && document->GetIsRepaired())
    QMetaObject::invokeMethod(
        this, [notice = ExkwDocumentRepaired(fileName)] { HandleApplicationException(notice); },
        Qt::QueuedConnection);
}

void TkwDocumentViewer::Refuse(ExkwDocumentNotOpened error) {
  // The message goes to the user; a view left empty keeps saying why it is.
  if (!FViewer) {
    const TkwOpenFailureText text = DescribeOpenFailure(error);
    ShowNotice(QString::fromStdU16String(text.Title) + u'\n' + QString::fromStdU16String(text.Reason));
  }
  throw std::move(error);
}

// Frees a viewer whose load failed and puts back the one that was open before it.
void TkwDocumentViewer::KeepPrevious(std::unique_ptr<TkwBaseDocumentViewer> previous, bool previousLoaded) {
  if (FViewer) {
    if (previous) {
      if (const int at = FSpliter->indexOf(FViewer.get()); at >= 0) FSpliter->replaceWidget(at, previous.get());
    }
    FViewer.reset();
  }
  if (previous && FSpliter->indexOf(previous.get()) < 0) FSpliter->addWidget(previous.get());
  FViewer = std::move(previous);
  FIsLoaded = previousLoaded;
  if (!FViewer) {
    FNavigationPane->ClearPages();
    return;
  }
  FViewer->show();
  // The failed load may have shown its own page and zoom.
  if (FOnPageChanged) {
    TkwPageChangedEventArgs pageArgs(GetPageNumber(), GetPageCount());
    FOnPageChanged(*this, pageArgs);
  }
  TkwZoomChangedEventArgs zoomArgs;
  ZoomRelay(zoomArgs);
  if (FViewer->focusPolicy() != Qt::NoFocus) FViewer->setFocus(Qt::OtherFocusReason);
}

void TkwDocumentViewer::LoadFromFile(const UnicodeString& fileName) {
  if (FLoading) return;
  Load(FFramework.LookupViewerController(fileName), fileName,
       [&fileName](TkwBaseDocumentViewer& viewer) { viewer.LoadFromFile(fileName); });
}

void TkwDocumentViewer::LoadFromStream(Stream* stream) {
  if (FLoading) return;
  Load(FFramework.LookupViewerController(stream), UnicodeString(), [stream](TkwBaseDocumentViewer& viewer) {
    viewer.setFocusPolicy(Qt::NoFocus);
    viewer.LoadFromStream(stream);
  });
}

void TkwDocumentViewer::CloseDocument() {
  if (FLoading) return;
  ShowNotice({});
  FIsLoaded = false;
  FFileName.clear();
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
    // The host's cancel is the user's.
    if (args.GetCancel()) FLoadingCanceled = true;
    return;
  }
  // Without anyone to ask, the document would retry the same password for ever.
  if (!options.ShowDialog || !FAskPassword) {
    args.SetCancel(true);
    FPasswordOutcome = TkwOpenFailure::ofNeedsPassword;
    return;
  }
  // Every allowed attempt tries what was typed for it; the request after the last one ends the load.
  if (options.AllowedAttempts != 0 && args.GetAttemptCount() > options.AllowedAttempts) {
    args.SetCancel(true);
    FPasswordOutcome = TkwOpenFailure::ofWrongPassword;
    return;
  }
  UnicodeString password;
  // The first request follows the password the load started with, which the user did not type.
  if (FAskPassword(parentWidget(), password, args.GetAttemptCount() > 1)) {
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
