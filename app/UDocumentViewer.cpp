#include "UDocumentViewer.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "ApplicationExceptions.h"
#include "ToolIcons.h"

namespace kw {

namespace {

const QString kTitle = QStringLiteral("Lector de PDF");
constexpr QSize kClientSize(1072, 771);
constexpr int kLeftPanelWidth = 185;
constexpr int kSplitterWidth = 4;
constexpr int kTreeIndent = 19;
constexpr int kFontPixels = 11;
// How long the tree follows a newly marked file while its folders are read.
constexpr int kFollowMarkedMs = 3000;

}  // namespace

TForm1::TForm1(const QStringList& arguments, const TkwBrevoFramework& framework, QWidget* parent)
    : QMainWindow(parent),
      FFileSystemModel(new QFileSystemModel(this)),
      kwFileBrowserTree1(new QTreeView),
      fraViewer1(new TfraViewer(nullptr, framework)),
      FLoadAction(new TkwDocumentViewerLoadDocument(this)) {
  setWindowTitle(QStringLiteral("Velmora Document Viewer"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(kFontPixels);
  setFont(font);
  setAcceptDrops(true);

  // Left panel: the load button above the folder tree.
  auto* panel3 = new QWidget;
  auto* panelLayout = new QVBoxLayout(panel3);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  auto* toolBar = new QToolBar(panel3);
  toolBar->setIconSize(QSize(24, 24));
  toolBar->setMovable(false);
  toolBar->setContentsMargins(2, 2, 2, 2);
  FLoadAction->SetCategory(QStringLiteral("Velmora Document Viewer"));
  FLoadAction->setText(QStringLiteral("Load"));
  FLoadAction->setToolTip(QStringLiteral("Load"));
  FLoadAction->setIcon(FileToolIcon(0));
  toolBar->addAction(FLoadAction);
  if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(FLoadAction))) button->setFixedSize(31, 30);
  panelLayout->addWidget(toolBar);

  // Change watching would start a watcher per folder; the tree is read as it is.
  FFileSystemModel->setOption(QFileSystemModel::DontWatchForChanges);
  FFileSystemModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
  FFileSystemModel->setRootPath(QDir::rootPath());
  kwFileBrowserTree1->setModel(FFileSystemModel);
  for (int column = 1; column < FFileSystemModel->columnCount(); ++column) kwFileBrowserTree1->hideColumn(column);
  kwFileBrowserTree1->setHeaderHidden(true);
  kwFileBrowserTree1->setIndentation(kTreeIndent);
  kwFileBrowserTree1->setRootIsDecorated(true);
  const QModelIndex home = FFileSystemModel->index(QDir::homePath());
  for (QModelIndex i = home.parent(); i.isValid(); i = i.parent()) kwFileBrowserTree1->expand(i);
  kwFileBrowserTree1->scrollTo(home);
  connect(kwFileBrowserTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (FMarkingOpenFile) return;
            FOpenFailed = false;
            GuardEventHandler([&] { kwFileBrowserTree1Change(current); });
            // A click selects its row after telling the current one: the mark goes back to the document shown
            // once the click is done.
            if (FOpenFailed) QTimer::singleShot(0, this, [this] { MarkOpenFile(); });
          });
  connect(FFileSystemModel, &QFileSystemModel::directoryLoaded, this, &TForm1::FollowMarkedFile);
  connect(FFileSystemModel, &QFileSystemModel::rowsInserted, this, &TForm1::FollowMarkedFile);
  connect(FFileSystemModel, &QFileSystemModel::layoutChanged, this, &TForm1::FollowMarkedFile);
  fraViewer1->GetDocumentViewer().SetOnDocumentLoaded(
      [this](QObject&, TkwDocumentLoadedEventArgs&) { MarkOpenFile(); });
  panelLayout->addWidget(kwFileBrowserTree1, 1);

  // Right side: a page control whose single tab is hidden, holding the viewer frame.
  auto* panel2 = new QTabWidget;
  panel2->setDocumentMode(true);
  panel2->addTab(fraViewer1, QString());
  panel2->tabBar()->hide();

  auto* splitter1 = new QSplitter(Qt::Horizontal);
  splitter1->setOpaqueResize(true);
  splitter1->setHandleWidth(kSplitterWidth);
  splitter1->addWidget(panel3);
  splitter1->addWidget(panel2);
  splitter1->setStretchFactor(1, 1);
  splitter1->setSizes({kLeftPanelWidth, kClientSize.width() - kLeftPanelWidth - kSplitterWidth});
  setCentralWidget(splitter1);

  resize(kClientSize);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  setWindowState(Qt::WindowMaximized);

  GuardEventHandler([&] { FormCreate(arguments); });
}

void TForm1::FormCreate(const QStringList& arguments) {
  QApplication::setApplicationDisplayName(kTitle);
  setWindowTitle(kTitle);
  if (arguments.size() > 1) OpenFile(arguments.at(1));
}

void TForm1::kwFileBrowserTree1Change(const QModelIndex& node) {
  if (!node.isValid()) return;
  const QString fileName = FFileSystemModel->filePath(node);
  // Moving through a folder passes over scripts, archives and the like: a file no document type claims is
  // passed over without a word. A damaged file of a known kind still gets its message.
  if (!fraViewer1->GetDocumentViewer().CanOpen(fileName.toStdU16String())) return;
  OpenFile(fileName);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  event->acceptProposedAction();
  // The whole name of the first file; cutting a long one short could name another file.
  const QUrl& first = urls.first();
  if (first.isLocalFile()) GuardEventHandler([&] { OpenFile(first.toLocalFile()); });
}

void TForm1::OpenFile(const QString& fileName) {
  const QFileInfo info(fileName);
  if (fileName.isEmpty() || !info.exists() || !info.isFile()) return;
  try {
    fraViewer1->GetDocumentViewer().LoadFromFile(fileName.toStdU16String());
  } catch (const std::exception&) {
    // The document that stays open is the one the tree marks, not the file that failed.
    FOpenFailed = true;
    MarkOpenFile();
    throw;
  }
}

void TForm1::MarkOpenFile() {
  const UnicodeString& name = fraViewer1->GetDocumentViewer().GetFileName();
  FMarkedFile = QString::fromStdU16String(name);
  const QModelIndex node = name.empty() ? QModelIndex() : FFileSystemModel->index(FMarkedFile);
  const QScopedValueRollback<bool> marking(FMarkingOpenFile, true);
  if (!node.isValid()) {
    kwFileBrowserTree1->selectionModel()->clear();
    return;
  }
  kwFileBrowserTree1->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
  kwFileBrowserTree1->scrollTo(node);
  FMarkedSince.start();
}

// The model reads and sorts folders in the background, so rows above the file keep arriving after it was
// marked: for a short while after marking, the tree follows the file's row.
void TForm1::FollowMarkedFile() {
  if (FMarkedFile.isEmpty() || !FMarkedSince.isValid() || FMarkedSince.elapsed() > kFollowMarkedMs) return;
  QTimer::singleShot(0, this, [this] {
    const QModelIndex current = kwFileBrowserTree1->currentIndex();
    if (current.isValid() && FFileSystemModel->filePath(current) == FMarkedFile) kwFileBrowserTree1->scrollTo(current);
  });
}

}  // namespace kw
