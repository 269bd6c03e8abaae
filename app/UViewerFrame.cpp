#include "UViewerFrame.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "ToolIcons.h"

namespace kw {

namespace {

const QString kCategory = QStringLiteral("Velmora Document Viewer");
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 30;
constexpr int kImageSize = 24;
constexpr int kBarMinHeight = 38;
constexpr int kBarBorder = 2;
constexpr int kEditFontPixels = 13;

}  // namespace

TfraViewer::TfraViewer(QWidget* parent, const TkwBrevoFramework& framework)
    : QWidget(parent),
      ActionList1(new QObject(this)),
      kwDocumentViewer1(new TkwDocumentViewer(nullptr, framework)),
      edtGotoPage(MakeEditBox(65, QStringLiteral("Page #"))),
      edtZoomTo(MakeEditBox(72, QStringLiteral("Zoom %"))) {
  ActionList1->setObjectName(QStringLiteral("ActionList1"));
  kwDocumentViewer1->setObjectName(QStringLiteral("kwDocumentViewer1"));

  auto* bar = new QWidget(this);
  bar->setMinimumHeight(kBarMinHeight);
  auto* barLayout = new QVBoxLayout(bar);
  barLayout->setContentsMargins(kBarBorder, kBarBorder, kBarBorder, kBarBorder);
  barLayout->setSpacing(0);

  QToolBar* row1 = AddToolBarRow(bar);
  AddAction<TkwDocumentViewerFirstPage>(row1, 0, QStringLiteral("First page"));
  AddAction<TkwDocumentViewerPreviousPage>(row1, 1, QStringLiteral("Previous page"));
  row1->addWidget(edtGotoPage);
  AddAction<TkwDocumentViewerNextPage>(row1, 2, QStringLiteral("Next page"));
  AddAction<TkwDocumentViewerLastPage>(row1, 3, QStringLiteral("Last page"));

  QToolBar* row2 = AddToolBarRow(bar);
  AddAction<TkwDocumentViewerZoomOut>(row2, 4, QStringLiteral("Zoom out"));
  AddAction<TkwDocumentViewerZoomIn>(row2, 5, QStringLiteral("Zoom in"));
  row2->addWidget(edtZoomTo);
  // The three zoom modes form one radio group, whatever order their construction gave them.
  AddAction<TkwDocumentViewerActualSize>(row2, 6, QStringLiteral("Actual size"))->SetGroupIndex(1);
  AddAction<TkwDocumentViewerFitPage>(row2, 7, QStringLiteral("Fit page"))->SetGroupIndex(1);
  AddAction<TkwDocumentViewerFitWidth>(row2, 8, QStringLiteral("Fit width"))->SetGroupIndex(1);
  row2->addSeparator();
  AddAction<TkwDocumentViewerRotateClockwise>(row2, 9, QStringLiteral("Rotate clockwise"));

  auto* goToPage = new TkwDocumentViewerGoToPage(ActionList1);
  goToPage->SetCategory(kCategory);
  goToPage->SetDocumentViewer(kwDocumentViewer1);
  goToPage->SetEditControl(edtGotoPage);
  auto* zoomTo = new TkwDocumentViewerZoomTo(ActionList1);
  zoomTo->SetCategory(kCategory);
  zoomTo->SetDocumentViewer(kwDocumentViewer1);
  zoomTo->SetEditControl(edtZoomTo);

  kwDocumentViewer1->setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(kwDocumentViewer1, 1);
}

QToolBar* TfraViewer::AddToolBarRow(QWidget* bar) {
  auto* row = new QToolBar(bar);
  row->setIconSize(QSize(kImageSize, kImageSize));
  row->setToolButtonStyle(Qt::ToolButtonIconOnly);
  row->setMovable(false);
  row->setFloatable(false);
  bar->layout()->addWidget(row);
  return row;
}

QLineEdit* TfraViewer::MakeEditBox(int width, const QString& hint) {
  auto* edit = new QLineEdit(this);
  edit->setFixedWidth(width);
  edit->setAlignment(Qt::AlignCenter);
  edit->setPlaceholderText(hint);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(kEditFontPixels);
  edit->setFont(font);
  return edit;
}

template <typename TAction>
TAction* TfraViewer::AddAction(QToolBar* row, int imageIndex, const QString& caption) {
  auto* action = new TAction(ActionList1);
  action->SetCategory(kCategory);
  action->setText(caption);
  action->setToolTip(caption);
  action->setIcon(ViewerToolIcon(imageIndex));
  action->SetDocumentViewer(kwDocumentViewer1);
  row->addAction(action);
  if (auto* button = qobject_cast<QToolButton*>(row->widgetForAction(action)))
    button->setFixedSize(kButtonWidth, kButtonHeight);
  return action;
}

QList<TkwDocumentViewerBasicAction*> TfraViewer::GetActions() const {
  return ActionList1->findChildren<TkwDocumentViewerBasicAction*>(Qt::FindDirectChildrenOnly);
}

}  // namespace kw
