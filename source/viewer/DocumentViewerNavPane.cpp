#include "DocumentViewerNavPane.h"

#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace kw {

TkwDocumentViewerNavigationPane::TkwDocumentViewerNavigationPane(TkwBaseDocumentViewer* documentViewer,
                                                                 const TkwBrevoFramework& framework)
    : QWidget(documentViewer), FFramework(framework), FDocumentViewer(documentViewer), FContainer(new QTabWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FContainer);
  // documentMode drops the frame around the sheets.
  FContainer->setTabPosition(QTabWidget::West);
  FContainer->setDocumentMode(true);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  hide();
}

TkwDocumentViewerNavigationPane::~TkwDocumentViewerNavigationPane() = default;

void TkwDocumentViewerNavigationPane::ClearPages() {
  hide();
  FDocument = nullptr;
  FActivePage = nullptr;
  FEnabledPages.clear();
  FVisiblePages.clear();
  while (FContainer->count() > 0) {
    QWidget* sheet = FContainer->widget(0);
    FContainer->removeTab(0);
    delete sheet;
  }
}

void TkwDocumentViewerNavigationPane::CreatePage(const TkwNavigationPanePageClass& pageClass) {
  if (pageClass.Create == nullptr) return;
  auto sheet = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(sheet.get());
  layout->setContentsMargins(0, 0, 0, 0);
  // The page's parent is the sheet, which owns it from here on.
  TkwBaseNavigationPanePage* page = pageClass.Create(sheet.get(), FDocumentViewer, FDocument).release();
  layout->addWidget(page);
  const int index = FContainer->addTab(sheet.release(), QString::fromStdU16String(page->GetCaption()));
  FEnabledPages.push_back(page);
  if (page->GetisEmpty()) {
    FContainer->setTabVisible(index, false);
    FContainer->widget(index)->hide();
  } else {
    FVisiblePages.push_back(page);
    page->Activate();
  }
}

void TkwDocumentViewerNavigationPane::LoadPages(TkwBaseDocument* document) {
  ClearPages();
  FDocument = document;
  if (document != nullptr)
    for (const TkwNavigationPanePageClass* pageClass : FFramework.LookupNavPanepage(*document))
      CreatePage(*pageClass);
  // The first tab stays current even when its page is empty and hidden: show the first page that is not.
  if (!FVisiblePages.empty() && !FContainer->isTabVisible(FContainer->currentIndex()))
    FContainer->setCurrentIndex(FContainer->indexOf(FVisiblePages.front()->parentWidget()));
  ApplyVisiblity();
}

void TkwDocumentViewerNavigationPane::SetVisiblity(TkwNavPaneVisiblity value) {
  FVisiblity = value;
  ApplyVisiblity();
}

void TkwDocumentViewerNavigationPane::ApplyVisiblity() {
  // The splitter beside the pane follows the pane's visibility.
  setVisible(FVisiblity == TkwNavPaneVisiblity::npvAlways ||
             (FVisiblity == TkwNavPaneVisiblity::npvAuto && !FVisiblePages.empty()));
}

}  // namespace kw
