#pragma once

// TkwDocumentViewerNavigationPane: the side pane of the viewer control. For each document it shows one tab
// (tabs on the left) per navigation-pane page class registered for the document's class; it knows no format.
// Each page is owned by its tab sheet and the sheets by the tab control, so the pane frees them all; the
// viewer control and the registry must outlive it, and its pages must not outlive the document they were
// made for (the viewer control clears the pane before it frees a document). User-interface thread only.

#include <QWidget>
#include <cstdint>
#include <vector>

#include "kwvBaseDocumentViewer.h"

class QTabWidget;

namespace kw {

enum class TkwNavPaneVisiblity : std::uint8_t { npvAuto, npvAlways, npvNever };

class TkwDocumentViewerNavigationPane : public QWidget {
  Q_OBJECT

 public:
  // documentViewer: the viewer control handed to every page; not owned.
  explicit TkwDocumentViewerNavigationPane(TkwBaseDocumentViewer* documentViewer,
                                           const TkwBrevoFramework& framework = BrevoFramework());
  ~TkwDocumentViewerNavigationPane() override;

  // Rebuilds the pane for a document; a null document (a viewer without a document type) leaves it empty.
  void LoadPages(TkwBaseDocument* document);
  // Hides the pane and frees every tab with its page.
  void ClearPages();
  // Adds the tab of one page class for the present document; an empty page keeps its tab hidden.
  void CreatePage(const TkwNavigationPanePageClass& pageClass);

  TkwNavPaneVisiblity GetVisiblity() const noexcept { return FVisiblity; }
  void SetVisiblity(TkwNavPaneVisiblity value);

  TkwBaseNavigationPanePage* GetActivePage() const noexcept { return FActivePage; }
  void SetActivePage(TkwBaseNavigationPanePage* value) noexcept { FActivePage = value; }
  TkwBaseDocument* GetDocument() const noexcept { return FDocument; }
  // Every page made for the document, in order; the pages that are not empty. Neither list owns.
  const std::vector<TkwBaseNavigationPanePage*>& GetEnabledPages() const noexcept { return FEnabledPages; }
  const std::vector<TkwBaseNavigationPanePage*>& GetVisiblePages() const noexcept { return FVisiblePages; }
  QTabWidget& GetContainer() const noexcept { return *FContainer; }

 private:
  void ApplyVisiblity();

  const TkwBrevoFramework& FFramework;
  TkwBaseDocumentViewer* FDocumentViewer;
  TkwBaseDocument* FDocument = nullptr;
  TkwBaseNavigationPanePage* FActivePage = nullptr;
  QTabWidget* FContainer;  // a child widget
  std::vector<TkwBaseNavigationPanePage*> FEnabledPages;
  std::vector<TkwBaseNavigationPanePage*> FVisiblePages;
  TkwNavPaneVisiblity FVisiblity = TkwNavPaneVisiblity::npvAuto;
};

}  // namespace kw
