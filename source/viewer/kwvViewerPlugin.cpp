#include "kwvViewerPlugin.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "Numbers.h"

namespace kw {
namespace {

// Platform virtual-key codes of the keys that are not their own character code.
int KeypadVirtualKey(int qtKey) noexcept {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x60 + (qtKey - Qt::Key_0);
  switch (qtKey) {
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Minus: return 0x6D;
    case Qt::Key_Period:
    case Qt::Key_Comma: return 0x6E;
    case Qt::Key_Slash: return 0x6F;
    case Qt::Key_Enter: return 0x0D;
    default: return -1;  // the main-keyboard code applies
  }
}

int MainVirtualKey(int qtKey) noexcept {
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Select: return 0x29;
    case Qt::Key_Printer: return 0x2A;
    case Qt::Key_Execute: return 0x2B;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Help: return 0x2F;
    case Qt::Key_Meta: return 0x5B;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_Sleep: return 0x5F;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 0xDE;
    default: return 0;
  }
}

}  // namespace

// Messages

TkwViewerMessage::TkwViewerMessage(std::uint32_t msg, QObject* wParam, std::intptr_t lParam)
    : QEvent(EventType()), FMsg(msg), FWParam(wParam), FLParam(lParam) {}

QEvent::Type TkwViewerMessage::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType(0xBF40));
  return type;
}

void PostViewerMessage(QObject* target, std::uint32_t msg, QObject* wParam, std::intptr_t lParam) {
  if (target != nullptr) QCoreApplication::postEvent(target, new TkwViewerMessage(msg, wParam, lParam));
}

bool SendViewerMessage(QObject* target, std::uint32_t msg, QObject* wParam, std::intptr_t lParam) {
  if (target == nullptr) return false;
  TkwViewerMessage message(msg, wParam, lParam);
  return QCoreApplication::sendEvent(target, &message);
}

void PostToPlugins(std::span<const std::unique_ptr<TkwvViewerPlugin>> plugins, std::uint32_t msg, QObject* wParam,
                   std::intptr_t lParam) {
  for (const auto& plugin : plugins)
    if (plugin) PostViewerMessage(plugin->GetHandle(), msg, wParam, lParam);
}

int QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers) noexcept {
  if (modifiers.testFlag(Qt::KeypadModifier)) {
    const int keypad = KeypadVirtualKey(qtKey);
    if (keypad >= 0) return keypad;
  }
  return MainVirtualKey(qtKey);
}

std::intptr_t MakeMouseLParam(int x, int y) noexcept {
  return static_cast<std::intptr_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16 |
                                    static_cast<std::uint16_t>(x));
}

int GetXLParam(std::intptr_t lParam) noexcept { return static_cast<std::int16_t>(lParam & 0xFFFF); }
int GetYLParam(std::intptr_t lParam) noexcept { return static_cast<std::int16_t>(lParam >> 16 & 0xFFFF); }

void ForwardKeyEvent(std::span<const std::unique_ptr<TkwvViewerPlugin>> plugins, QObject* panel,
                     const QKeyEvent& event) {
  std::uint32_t msg;
  if (event.type() == QEvent::KeyPress)
    msg = kWmKeyDown;
  else if (event.type() == QEvent::KeyRelease)
    msg = kWmKeyUp;
  else
    return;
  const int virtualKey = QtKeyToVirtualKey(event.key(), event.modifiers());
  if (virtualKey != 0) PostToPlugins(plugins, msg, panel, virtualKey);
}

void ForwardMouseEvent(std::span<const std::unique_ptr<TkwvViewerPlugin>> plugins, QObject* panel,
                       const QMouseEvent& event) {
  std::uint32_t msg;
  if (event.type() == QEvent::MouseMove)
    msg = kWmMouseMove;
  else if (event.type() == QEvent::MouseButtonPress && event.button() == Qt::LeftButton)
    msg = kWmLButtonDown;
  else if (event.type() == QEvent::MouseButtonPress && event.button() == Qt::RightButton)
    msg = kWmRButtonDown;
  else
    return;
  const QPoint position = event.position().toPoint();
  PostToPlugins(plugins, msg, panel, MakeMouseLParam(position.x(), position.y()));
}

void ForwardDialogKey(std::span<const std::unique_ptr<TkwvViewerPlugin>> plugins, QObject* panel, int virtualKey) {
  PostToPlugins(plugins, kCmDialogKey, panel, virtualKey);
}

// TkwvViewerPlugin

TkwvViewerPlugin::TkwvViewerPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer)
    : FDocument(document), FViewer(viewer) {}

bool TkwvViewerPlugin::event(QEvent* event) {
  if (event->type() != TkwViewerMessage::EventType()) return QObject::event(event);
  // Messages posted before the handle was given up are dropped, as a destroyed window's would be.
  if (GetHandle() == this) WndProc(static_cast<TkwViewerMessage&>(*event));
  return true;
}

TRect TkwvViewerPlugin::GetTransferedRect(const TRect& value, int connectedPage) const {
  auto toPixels = [](int points) {
    return RoundInt(std::abs(points * static_cast<double>(kViewerScreenPixelsPerInch) / 72.0));
  };
  TPoint topLeft{toPixels(value.Left), toPixels(value.Top)};
  TPoint bottomRight{toPixels(value.Right), toPixels(value.Bottom)};
  if (FViewer != nullptr) {
    const int page = connectedPage > 0 ? connectedPage : FViewer->GetPageNumber();
    topLeft = FViewer->GetTransformedPoint(topLeft, page);
    bottomRight = FViewer->GetTransformedPoint(bottomRight, page);
  }
  // Corners given in reverse order, and rotation, can swap them.
  return {std::min(topLeft.X, bottomRight.X), std::min(topLeft.Y, bottomRight.Y),
          std::max(topLeft.X, bottomRight.X), std::max(topLeft.Y, bottomRight.Y)};
}

}  // namespace kw
