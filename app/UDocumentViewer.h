#pragma once

// TForm1: the main window. A left panel with the load button above the folder tree, a splitter, and the
// viewer frame. A file reaches the viewer from the first command-line argument, from the tree's selection,
// from the first file dropped on the window, or through the load button; a name that is not an existing
// file is ignored; a file that does not open is told in a message and the open document stays. The tree
// marks the open document's file. Owns all its widgets and actions; the registry must outlive it.

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>

#include "UViewerFrame.h"

class QFileSystemModel;
class QModelIndex;
class QTreeView;

namespace kw {

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // arguments: the program's arguments, the program name first.
  explicit TForm1(const QStringList& arguments, const TkwBrevoFramework& framework = BrevoFramework(),
                  QWidget* parent = nullptr);

  TfraViewer& GetViewerFrame() const noexcept { return *fraViewer1; }
  QTreeView& GetFileBrowserTree() const noexcept { return *kwFileBrowserTree1; }
  QFileSystemModel& GetFileSystemModel() const noexcept { return *FFileSystemModel; }
  TkwDocumentViewerLoadDocument& GetLoadAction() const noexcept { return *FLoadAction; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FormCreate(const QStringList& arguments);
  void kwFileBrowserTree1Change(const QModelIndex& node);
  void OpenFile(const QString& fileName);
  // Selects the open document's file in the tree (nothing without one) without opening it again.
  void MarkOpenFile();
  void FollowMarkedFile();

  QFileSystemModel* FFileSystemModel;  // children of the form
  QTreeView* kwFileBrowserTree1;
  TfraViewer* fraViewer1;
  TkwDocumentViewerLoadDocument* FLoadAction;
  bool FMarkingOpenFile = false;
  bool FOpenFailed = false;  // the last file tried did not open
  QString FMarkedFile;
  QElapsedTimer FMarkedSince;
};

}  // namespace kw
