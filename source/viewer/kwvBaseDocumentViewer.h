#pragma once

// The viewer contract: IkwDocumentViewer and its base widget TkwBaseDocumentViewer, the zoom object and
// viewer preferences they share, the viewer events with their argument classes, and the bases of
// navigation-pane pages and page panels, with the class-reference templates for viewers and pages.

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kwvDocumentFramework.h"
#include "kwvFieldDataLink.h"
#include "kwvViewerTypes.h"

namespace kw {

class IkwDocumentViewer;
class TkwBaseDocumentViewer;

// Zoom state shared by the viewer control, its inner viewer and the plug-ins. With a viewer attached,
// reading Percent asks the viewer and writing either property zooms the viewer. The viewer is not owned.
class TkwZoom : public TObject {
 public:
  explicit TkwZoom(IkwDocumentViewer* viewer = nullptr) : FViewer(viewer) {}
  IkwDocumentViewer* GetViewer() const noexcept { return FViewer; }
  void SetViewer(IkwDocumentViewer* value) noexcept { FViewer = value; }
  int GetPercent();
  // The percent last written or read, without asking the viewer.
  int GetStoredPercent() const noexcept { return FPercent; }
  // Makes the mode zmCustom.
  void SetPercent(int value);
  TkwZoomMode GetZoomMode() const noexcept { return FZoomMode; }
  void SetZoomMode(TkwZoomMode value);

 private:
  IkwDocumentViewer* FViewer;
  int FPercent = 100;
  TkwZoomMode FZoomMode = TkwZoomMode::zmFitWidth;
};

struct TkwPasswordOptions {
  int AllowedAttempts = 3;  // 0: unlimited
  bool ForceFullPermission = false;
  bool ShowDialog = true;
};

struct TkwRenderingOptions {
  int DPIX = 96;  // resolution at which page sizes become screen pixels
  int DPIY = 96;
};

class TkwViewerPreferences : public TObject {
 public:
  TkwPasswordOptions& GetPassword() noexcept { return FPassword; }
  const TkwPasswordOptions& GetPassword() const noexcept { return FPassword; }
  TkwRenderingOptions& GetRendering() noexcept { return FRendering; }
  const TkwRenderingOptions& GetRendering() const noexcept { return FRendering; }
  TkwViewerOperations GetAllowedOperations() const noexcept { return FAllowedOperations; }
  void SetAllowedOperations(TkwViewerOperations value) noexcept { FAllowedOperations = value; }

 private:
  TkwPasswordOptions FPassword;
  TkwRenderingOptions FRendering;
  TkwViewerOperations FAllowedOperations{TkwViewerOperation::voFormFilling, TkwViewerOperation::voCommenting};
};

// Event arguments: made by the raiser for each call; answers travel back in the object.
class TkwPageChangedEventArgs : public TObject {
 public:
  TkwPageChangedEventArgs(int pageNumber, int pageCount) : FPageNumber(pageNumber), FPageCount(pageCount) {}
  int GetPageNumber() const noexcept { return FPageNumber; }
  int GetPageCount() const noexcept { return FPageCount; }

 private:
  int FPageNumber;
  int FPageCount;
};

class TkwZoomChangedEventArgs : public TObject {
 public:
  TkwZoom* GetZoom() const noexcept { return FZoom; }
  void SetZoom(TkwZoom* value) noexcept { FZoom = value; }

 private:
  TkwZoom* FZoom = nullptr;
};

class TkwDocumentLoadingEventArgs : public TObject {};
class TkwDocumentLoadedEventArgs : public TObject {};
class TkwDocumentClosingEventArgs : public TObject {};
class TkwDocumentClosedEventArgs : public TObject {};

class TkwDocItemActivityEventArgs : public TObject {
 public:
  TkwDocItemActivityEventArgs(TkwDocItemActivity activity, TObject* docItem)
      : FActivity(activity), FDocItem(docItem) {}
  TkwDocItemActivity GetActivity() const noexcept { return FActivity; }
  TObject* GetDocItem() const noexcept { return FDocItem; }

 private:
  TkwDocItemActivity FActivity;
  TObject* FDocItem;
};

template <typename TArgs>
using TkwViewerEvent = std::function<void(QObject& sender, TArgs& args)>;
using TkwPageChangedEvent = TkwViewerEvent<TkwPageChangedEventArgs>;
using TkwZoomChangedEvent = TkwViewerEvent<TkwZoomChangedEventArgs>;
using TkwDocumentLoadingEvent = TkwViewerEvent<TkwDocumentLoadingEventArgs>;
using TkwDocumentLoadedEvent = TkwViewerEvent<TkwDocumentLoadedEventArgs>;
using TkwDocumentClosingEvent = TkwViewerEvent<TkwDocumentClosingEventArgs>;
using TkwDocumentClosedEvent = TkwViewerEvent<TkwDocumentClosedEventArgs>;
using TkwDocItemActivityEvent = TkwViewerEvent<TkwDocItemActivityEventArgs>;

// Field data links by form-field name, owned by the dictionary.
using TkwFieldDataLinks = std::map<UnicodeString, std::unique_ptr<TkwFieldDataLink>>;

// What a viewer offers its users, independent of the widget. Not reference-counted: a viewer lives as
// long as its owner keeps it.
class IkwDocumentViewer {
 public:
  virtual void CloseDocument() = 0;
  virtual void FirstPage() = 0;
  virtual int GetPageNumber() = 0;
  virtual int GetPageCount() = 0;
  virtual TkwZoomMode GetStdZoomType() = 0;
  virtual TkwZoom* GetZoom() = 0;
  virtual int GetZoomPercent() = 0;
  virtual void GotoHScrollPos(int position) = 0;
  virtual void GoToPage(int pageNumber, int top, int left) = 0;
  virtual void GotoVScrollPos(int position) = 0;
  virtual void LastPage() = 0;
  virtual void LoadFromDocumentObject(TkwBaseDocumentHandler* document) = 0;
  virtual void LoadFromFile(const UnicodeString& fileName) = 0;
  virtual void LoadFromStream(Stream* stream) = 0;
  virtual bool SaveToFile(const UnicodeString& fileName) = 0;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual void NextPage() = 0;
  virtual void PreviousPage() = 0;
  virtual void Rotate(TkwRotationAngle angle) = 0;
  virtual void RotateCounterClockwise() = 0;
  virtual void RotateClockwise() = 0;
  virtual void ScrollHBy(int delta) = 0;
  virtual void ScrollVBy(int delta) = 0;
  virtual void SetActive(bool value) = 0;
  virtual void SetPageNumber(int value) = 0;
  virtual void SetOnPageChanged(TkwPageChangedEvent handler) = 0;
  virtual void SetOnDocumentClosed(TkwDocumentClosedEvent handler) = 0;
  virtual void SetOnDocumentClosing(TkwDocumentClosingEvent handler) = 0;
  virtual void SetOnDocumentLoaded(TkwDocumentLoadedEvent handler) = 0;
  virtual void SetOnDocumentLoading(TkwDocumentLoadingEvent handler) = 0;
  virtual void SetZoom(TkwZoom* value) = 0;
  virtual void ZoomIn(int step) = 0;
  virtual void ZoomIn(const TRect& rect) = 0;
  virtual void ZoomOut(int step) = 0;
  virtual void ZoomOut(const TRect& rect) = 0;
  virtual void ZoomTo(int percentage) = 0;
  virtual void ZoomTo(TkwZoomMode zoomType) = 0;

 protected:
  ~IkwDocumentViewer() = default;
};

// Base of the viewer control and of the inner viewers. Operations a viewer does not implement raise
// EAbstractError. The zoom, preferences, field data links and data source are shared objects that the
// viewer control owns and hands to its inner viewer; the document is owned by the inner viewer that
// loaded it (FDocument here only observes it).
class TkwBaseDocumentViewer : public QWidget, public IkwDocumentViewer {
  Q_OBJECT

 public:
  explicit TkwBaseDocumentViewer(QWidget* owner = nullptr);
  ~TkwBaseDocumentViewer() override;

  virtual void SetUser(const UnicodeString& value);
  void SetOnPageChanged(TkwPageChangedEvent handler) override;
  void SetOnDocumentClosed(TkwDocumentClosedEvent handler) override;
  void SetOnDocumentClosing(TkwDocumentClosingEvent handler) override;
  void SetOnDocumentLoaded(TkwDocumentLoadedEvent handler) override;
  void SetOnDocumentLoading(TkwDocumentLoadingEvent handler) override;
  virtual void SetOnZoomChanged(TkwZoomChangedEvent handler);
  // The installed handlers, for hosts that chain their own in front of them.
  const TkwPageChangedEvent& GetOnPageChanged() const noexcept { return FOnPageChanged; }
  const TkwZoomChangedEvent& GetOnZoomChanged() const noexcept { return FOnZoomChanged; }
  int GetPageNumber() override;
  int GetPageCount() override;
  void SetPageNumber(int value) override;
  void SetActive(bool value) override;
  void FirstPage() override;
  void GoToPage(int pageNumber, int top, int left) override;
  virtual double GetZoomPercentForZoomMode(TkwZoomMode zoomMode);
  virtual std::vector<double> GetZoomSteps();
  void GotoHScrollPos(int position) override;
  void GotoVScrollPos(int position) override;
  void LastPage() override;
  void LoadFromDocumentObject(TkwBaseDocumentHandler* document) override;
  void NextPage() override;
  void PreviousPage() override;
  void Rotate(TkwRotationAngle angle) override;
  void RotateCounterClockwise() override;
  void RotateClockwise() override;
  void ScrollHBy(int delta) override;
  void ScrollVBy(int delta) override;
  void ZoomIn(int step) override;
  void ZoomIn(const TRect& rect) override;
  void ZoomOut(int step) override;
  void ZoomOut(const TRect& rect) override;
  void LoadFromFile(const UnicodeString& fileName) override;
  void LoadFromStream(Stream* stream) override;
  void CloseDocument() override;
  TkwZoomMode GetStdZoomType() override;
  int GetZoomPercent() override;
  void ZoomTo(int percentage) override;
  void ZoomTo(TkwZoomMode zoomType) override;
  bool SaveToFile(const UnicodeString& fileName) override;
  bool SaveToStream(Stream& stream) override;
  // The link for a form field, made and attached to FieldDataSource on first request; never null.
  virtual TkwFieldDataLink& FieldMapping(const UnicodeString& fieldName);

  // Maps a point of page `connectedPage` (unrotated, zoom 100, 96 pixels per inch) into the pixels of
  // that page's panel. Plug-ins place their widgets through it. The base knows no pages: it scales by the
  // zoom percent and turns nothing; viewers that lay pages out answer with their rotation and exact zoom.
  virtual TPoint GetTransformedPoint(TPoint point, int connectedPage);

  TkwZoom* GetZoom() override { return FZoom; }
  void SetZoom(TkwZoom*) override {}
  // Hands over the shared objects; none is owned.
  void AttachZoom(TkwZoom* value) noexcept { FZoom = value; }
  TkwViewerPreferences* GetPreferences() const noexcept { return FPreferences; }
  void SetPreferences(TkwViewerPreferences* value) noexcept { FPreferences = value; }
  TkwDataSource* GetFieldDataSource() const noexcept { return FFieldDataSource; }
  void SetFieldDataSource(TkwDataSource* value) noexcept { FFieldDataSource = value; }
  TkwFieldDataLinks* GetFieldDataLinks() const noexcept { return FFieldDataLinks; }
  void SetFieldDataLinks(TkwFieldDataLinks* value) noexcept { FFieldDataLinks = value; }

  const UnicodeString& GetUser() const noexcept { return FUser; }
  bool GetIsDocumentModified() const noexcept { return FIsDocumentModified; }
  void SetIsDocumentModified(bool value) noexcept { FIsDocumentModified = value; }
  TkwBaseDocument* GetDocument() const noexcept { return FDocument; }
  void SetOnNeedPassword(TkwNeedPasswordEvent handler) { FOnNeedPassword = std::move(handler); }
  const TkwDocItemActivityEvent& GetOnDocItemActivity() const noexcept { return FOnDocItemActivity; }
  void SetOnDocItemActivity(TkwDocItemActivityEvent handler) { FOnDocItemActivity = std::move(handler); }

 protected:
  TkwBaseDocument* FDocument = nullptr;
  int FCurrentPage = 0;
  TkwPageChangedEvent FOnPageChanged;
  TkwDocumentClosedEvent FOnDocumentClosed;
  TkwDocumentClosingEvent FOnDocumentClosing;
  TkwDocumentLoadedEvent FOnDocumentLoaded;
  TkwDocumentLoadingEvent FOnDocumentLoading;
  TkwNeedPasswordEvent FOnNeedPassword;
  TkwZoomChangedEvent FOnZoomChanged;

 private:
  TkwDocItemActivityEvent FOnDocItemActivity;
  TkwDataSource* FFieldDataSource = nullptr;
  TkwFieldDataLinks* FFieldDataLinks = nullptr;
  // Serves FieldMapping on a viewer that was given no shared dictionary.
  std::unique_ptr<TkwFieldDataLinks> FOwnFieldDataLinks;
  TkwViewerPreferences* FPreferences = nullptr;
  TkwZoom* FZoom = nullptr;
  UnicodeString FUser;
  bool FIsDocumentModified = false;
};

// A page of the navigation pane. The widget is a child of the pane; viewer and document are not kept here:
// subclasses store what they need.
class TkwBaseNavigationPanePage : public QWidget {
  Q_OBJECT

 public:
  TkwBaseNavigationPanePage(QWidget* navigationPane, TkwBaseDocumentViewer* documentViewer,
                            TkwBaseDocument* document);

  virtual bool GetisEmpty() const { return FisEmpty; }
  void SetisEmpty(bool value) noexcept { FisEmpty = value; }
  const UnicodeString& GetCaption() const noexcept { return FCaption; }
  void SetCaption(const UnicodeString& value) { FCaption = value; }
  // Called when the page's tab is shown.
  virtual void Activate();
  virtual void Refresh() {}

 private:
  UnicodeString FCaption = u"Default";
  bool FisEmpty = false;
};

// A panel showing one document page (1-based ConnectedPage).
class TkwBaseViewerPage : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  int GetConnectedPage() const noexcept { return FConnectedPage; }
  void SetConnectedPage(int value) noexcept { FConnectedPage = value; }

 private:
  int FConnectedPage = 0;
};

template <typename T>
const TkwvViewerClass& ViewerClassOf() {
  static_assert(std::is_base_of_v<TkwBaseDocumentViewer, T>);
  static const TkwvViewerClass value = [] {
    TkwvViewerClass c;
    c.TypeInfo = &typeid(T);
    if constexpr (!std::is_same_v<T, TkwBaseDocumentViewer>) {
      if constexpr (detail::DeclaresInherited<T>)
        c.Parent = &ViewerClassOf<typename T::inherited>();
      else
        c.Parent = &ViewerClassOf<TkwBaseDocumentViewer>();
    }
    c.Create = [](QWidget* owner) -> std::unique_ptr<TkwBaseDocumentViewer> { return std::make_unique<T>(owner); };
    return c;
  }();
  return value;
}

template <typename T>
const TkwNavigationPanePageClass& NavigationPanePageClassOf() {
  static_assert(std::is_base_of_v<TkwBaseNavigationPanePage, T>);
  static const TkwNavigationPanePageClass value = [] {
    TkwNavigationPanePageClass c;
    c.TypeInfo = &typeid(T);
    if constexpr (!std::is_same_v<T, TkwBaseNavigationPanePage>) {
      if constexpr (detail::DeclaresInherited<T>)
        c.Parent = &NavigationPanePageClassOf<typename T::inherited>();
      else
        c.Parent = &NavigationPanePageClassOf<TkwBaseNavigationPanePage>();
    }
    c.Create = [](QWidget* pane, TkwBaseDocumentViewer* viewer,
                  TkwBaseDocument* document) -> std::unique_ptr<TkwBaseNavigationPanePage> {
      return std::make_unique<T>(pane, viewer, document);
    };
    return c;
  }();
  return value;
}

}  // namespace kw
