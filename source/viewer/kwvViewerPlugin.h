#pragma once

// Viewer plug-ins and the messages the viewer and its page panels post to them. A plug-in is a QObject; its
// message window (Handle) is the object it allocates for that, normally itself. Messages are
// TkwViewerMessage events posted through the Qt event loop, so a plug-in receives them after the fact; the
// object named in wParam may be gone by then and reads back as null. Events posted to a plug-in that is
// destroyed before delivery are dropped with it.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "kwvBaseDocumentViewer.h"

class QKeyEvent;
class QMouseEvent;

namespace kw {

// Notifications of the viewer and its page panels; wParam as noted.
inline constexpr std::uint32_t kPluginMsgPaintBegin = 0xBF41;        // page panel
inline constexpr std::uint32_t kPluginMsgPaintEnd = 0xBF42;          // page panel
inline constexpr std::uint32_t kPluginMsgBoundsChanging = 0xBF43;    // page panel
inline constexpr std::uint32_t kPluginMsgDocumentClosing = 0xBF46;   // viewer
inline constexpr std::uint32_t kPluginMsgLayoutChanged = 0xBF47;     // page manager or viewer
inline constexpr std::uint32_t kPluginMsgVScrolled = 0xBF48;         // viewer
inline constexpr std::uint32_t kPluginMsgPageCreated = 0xBF4A;       // page panel
inline constexpr std::uint32_t kPluginMsgTabReleased = 0xBF4B;       // page panel
inline constexpr std::uint32_t kPluginMsgAnnotationsChanged = 0xBF4C;  // viewer

// Input that page panels forward, numbered as the platform messages they stand for; wParam is the panel.
inline constexpr std::uint32_t kWmKeyDown = 0x0100;      // lParam: virtual-key code
inline constexpr std::uint32_t kWmKeyUp = 0x0101;        // lParam: virtual-key code
inline constexpr std::uint32_t kWmMouseMove = 0x0200;    // lParam: packed panel position
inline constexpr std::uint32_t kWmLButtonDown = 0x0201;  // lParam: packed panel position
inline constexpr std::uint32_t kWmRButtonDown = 0x0204;  // lParam: packed panel position
inline constexpr std::uint32_t kCmDialogKey = 0xB005;    // lParam: virtual-key code

class TkwViewerMessage : public QEvent {
 public:
  TkwViewerMessage(std::uint32_t msg, QObject* wParam, std::intptr_t lParam);
  static QEvent::Type EventType();

  std::uint32_t GetMsg() const noexcept { return FMsg; }
  // Null when the object was destroyed since the message was made.
  QObject* GetWParam() const noexcept { return FWParam.data(); }
  std::intptr_t GetLParam() const noexcept { return FLParam; }

 private:
  std::uint32_t FMsg;
  QPointer<QObject> FWParam;
  std::intptr_t FLParam;
};

class TkwvViewerPlugin;
using TkwViewerPlugins = std::vector<std::unique_ptr<TkwvViewerPlugin>>;

// Posts a message to `target`, delivered later by the event loop. A null target receives nothing.
void PostViewerMessage(QObject* target, std::uint32_t msg, QObject* wParam, std::intptr_t lParam = 0);
// Delivers a message at once (the viewer's Perform); answers whether the target accepted it.
bool SendViewerMessage(QObject* target, std::uint32_t msg, QObject* wParam, std::intptr_t lParam = 0);
// Posts to every plug-in's Handle, in the order of the list.
void PostToPlugins(std::span<const std::unique_ptr<TkwvViewerPlugin>> plugins, std::uint32_t msg, QObject* wParam,
                   std::intptr_t lParam = 0);

// The platform virtual-key code of a Qt key; 0 for keys without one. Keypad digits and operators need
// Qt::KeypadModifier to map to their keypad codes.
int QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers) noexcept;
// A panel position packed as the platform's mouse messages carry it: x in the low and y in the high 16 bits.
std::intptr_t MakeMouseLParam(int x, int y) noexcept;
int GetXLParam(std::intptr_t lParam) noexcept;
int GetYLParam(std::intptr_t lParam) noexcept;

// Page-panel input forwarding. Key presses and releases become kWmKeyDown/kWmKeyUp with the virtual key;
// keys without one are not forwarded. Left and right presses and moves become the mouse messages; other
// mouse events are not forwarded.
void ForwardKeyEvent(std::span<const std::unique_ptr<TkwvViewerPlugin>> plugins, QObject* panel,
                     const QKeyEvent& event);
void ForwardMouseEvent(std::span<const std::unique_ptr<TkwvViewerPlugin>> plugins, QObject* panel,
                       const QMouseEvent& event);
void ForwardDialogKey(std::span<const std::unique_ptr<TkwvViewerPlugin>> plugins, QObject* panel, int virtualKey);

// Base of viewer plug-ins: overlays the viewer's page panels with controls of its own and answers the
// viewer's messages in WndProc. Document and viewer outlive the plug-in (the viewer frees its plug-ins
// first). A plug-in that allocates no handle receives nothing.
class TkwvViewerPlugin : public QObject {
  Q_OBJECT

 public:
  TkwvViewerPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer);

  QObject* GetHandle() const noexcept { return FHandle.data(); }
  // A rectangle in page points (1/72 inch, page origin, unrotated) as pixels of the page's panel at the
  // viewer's zoom and rotation. connectedPage 0 means the viewer's current page.
  TRect GetTransferedRect(const TRect& value, int connectedPage = 0) const;

 protected:
  // Makes the plug-in its own message window.
  void AllocateHandle() noexcept { FHandle = this; }
  void DeallocateHandle() noexcept { FHandle = nullptr; }
  virtual void WndProc(TkwViewerMessage& message) {}
  bool event(QEvent* event) override;

  TkwBaseDocument* FDocument;
  TkwBaseDocumentViewer* FViewer;

 private:
  QPointer<QObject> FHandle;
};

template <typename T>
const TkwvViewerPluginClass& ViewerPluginClassOf() {
  static_assert(std::is_base_of_v<TkwvViewerPlugin, T>);
  static const TkwvViewerPluginClass value = [] {
    TkwvViewerPluginClass c;
    c.TypeInfo = &typeid(T);
    if constexpr (!std::is_same_v<T, TkwvViewerPlugin>) {
      if constexpr (detail::DeclaresInherited<T>)
        c.Parent = &ViewerPluginClassOf<typename T::inherited>();
      else
        c.Parent = &ViewerPluginClassOf<TkwvViewerPlugin>();
    }
    c.Create = [](TkwBaseDocument* document, TkwBaseDocumentViewer* viewer) -> std::unique_ptr<TkwvViewerPlugin> {
      return std::make_unique<T>(document, viewer);
    };
    return c;
  }();
  return value;
}

}  // namespace kw
