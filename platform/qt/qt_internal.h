// The records behind the Win32 handles of the Qt backend, shared by its
// files. A window is a record with two widgets: the outer one that its
// parent places (it draws the sunken edge, if any) and the client widget
// inside it, where the window paints and whose size is the client area.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QVector>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "platform/win32api.h"

namespace qtb {

struct WndClass {
  WNDCLASSW wc{};
  std::wstring name;
};

class ClientWidget;

struct Window {
  Window(const WndClass& c, HWND h) : cls(c), hwnd(h) {}
  const WndClass& cls;  // registered classes live as long as the process
  const HWND hwnd;      // never reused, as on Win32
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT ctrlId = 0;
  Window* parent = nullptr;
  std::vector<Window*> children;
  HMENU menu = nullptr;
  std::wstring text;
  QPointer<QWidget> outer;  // what the parent places: a child widget or the top-level frame
  QPointer<ClientWidget> client;
  bool destroying = false;
  bool pendingUpdate = false;  // an InvalidateRect since the last paint
  bool pendingErase = false;   // ... one that asked for the background to be erased
  bool shownOnce = false;      // a frame that has been shown before
  class QPaintEvent* paintEvent = nullptr;  // set while the client paints

  HWND handle() const { return hwnd; }
};

// The live window of a handle, or null for a stale or foreign handle.
Window* FromHandle(HWND hwnd);
Window* FromWidget(const QWidget* widget);  // the window whose client or frame this is
Window* RootOf(Window* w);                  // the top-level window above w, or w itself
LRESULT Send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
// Destroys a window and its children; one whose WM_NCCREATE failed never
// heard of its creation and hears only WM_NCDESTROY.
BOOL Teardown(Window* w, bool tellDestroy);

// The edge of a WS_EX_CLIENTEDGE window, in pixels on each side.
inline constexpr int kClientEdge = 2;
int EdgeOf(const Window* w);

// What each of a window's widgets knows of it: its window, until that is
// destroyed (the widget itself goes later).
struct WindowPart {
  explicit WindowPart(Window* w) : wnd(w) {}
  virtual ~WindowPart() = default;
  Window* wnd;
};

// The client widget: paints through WM_PAINT, reports its size as WM_SIZE.
class ClientWidget : public QWidget, public WindowPart {
 public:
  ClientWidget(Window* w, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

// The outer widget of a child window: draws the sunken edge around its
// client widget and keeps the client widget inside it.
class EdgeWidget : public QWidget, public WindowPart {
 public:
  EdgeWidget(Window* w, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

// The frame of a top-level window: caption, menu bar, client widget.
class FrameWidget : public QMainWindow, public WindowPart {
 public:
  explicit FrameWidget(Window* w);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
};

// A device context: a painter (or none, where nothing can be drawn), the
// font and colours for text and lines, and the current position. Lines are collected as runs of
// pixels and filled in one go.
struct DeviceContext {
  QPainter* painter = nullptr;
  bool ownsPainter = false;
  QFont font;
  POINT current{0, 0};
  QRect bounds;  // pixels outside it are never drawn
  QVector<QRect> runs;
  Window* wnd = nullptr;
  // The pen and the text's opaque background: a window's paint surface
  // takes the desktop palette's text and base colours.
  QColor ink{Qt::black};
  QColor paper{Qt::white};

  void Flush();
};

HDC MakeDC(DeviceContext* dc);
DeviceContext* FromDC(HDC hdc);

// The background of a class brush: COLOR_x + 1 values name system colours.
QColor BrushColor(HBRUSH brush, const QWidget* widget);

// The message queue: what a window leaves behind when it goes.
void RemoveQueued(HWND hwnd, UINT msg, UINT_PTR id, bool anyId);
void KillTimersOf(Window* w);

// Menus: the window's menu becomes its frame's menu bar, which goes with
// the frame.
void AttachMenuBar(Window* w);

// Routes the toolkit's wheel events of the program's windows as
// WM_MOUSEWHEEL to the focus window.
QObject* MakeWheelRouter(QObject* parent);
// The Win32 wheel delta of a toolkit wheel event on the running platform
// (QtWheelDelta); 0 when it is no wheel notification.
int WheelDelta(const class QWheelEvent& event);

// Modal loops of the backend's dialogs: posted messages and timers keep
// being dispatched inside them.
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  class QEventLoop* outer_;
};

}  // namespace qtb
