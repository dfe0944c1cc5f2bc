// Window classes, windows and their lifetime, default processing, geometry,
// focus and caption, on Qt widgets.
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/qt/qt_internal.h"
#include "platform/qt/qtbackend.h"

namespace qtb {
namespace {

std::vector<std::unique_ptr<WndClass>>& Classes() {
  static std::vector<std::unique_ptr<WndClass>> classes;
  return classes;
}

std::unordered_map<HWND, Window*>& LiveWindows() {
  static std::unordered_map<HWND, Window*> live;
  return live;
}

// Handles are numbers counted up, so that a stale one never names a newer
// window; they stay clear of small values such as resource ids.
HWND NewHandle() {
  static UINT_PTR last = 0x10000;
  last += 4;
  return reinterpret_cast<HWND>(last);
}

Window* g_focus = nullptr;

WndClass* FindClass(LPCWSTR name) {
  if (name == nullptr) return nullptr;
  for (auto& c : Classes()) {
    if (c->name == name) return c.get();
  }
  return nullptr;
}

// The arrow cursor handle: a token of the backend's own.
struct CursorToken {
  Qt::CursorShape shape;
};
const CursorToken kArrow{Qt::ArrowCursor};

int g_instanceToken = 0;

QWidget* ParentClientWidget(Window* parent) {
  return parent != nullptr ? static_cast<QWidget*>(parent->client) : nullptr;
}

QSize DefaultFrameSize() {
  QSize size(640, 480);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    size = size.boundedTo(screen->availableGeometry().size());
  }
  return size;
}

void MakeWidgets(Window* w, int x, int y, int cx, int cy) {
  if (w->style & WS_CHILD) {
    auto* edge = new EdgeWidget(w, ParentClientWidget(w->parent));
    w->outer = edge;
    w->client = new ClientWidget(w, edge);
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
    edge->setGeometry(x, y, std::max(cx, 0), std::max(cy, 0));
    w->client->setGeometry(edge->rect().adjusted(EdgeOf(w), EdgeOf(w), -EdgeOf(w), -EdgeOf(w)));
    return;
  }
  auto* frame = new FrameWidget(w);
  w->outer = frame;
  w->client = new ClientWidget(w, frame);
  frame->setCentralWidget(w->client);
  frame->setWindowTitle(QString::fromStdWString(w->text));
  const QSize size = cx == CW_USEDEFAULT ? DefaultFrameSize() : QSize(cx, cy);
  frame->resize(size);
  if (x != CW_USEDEFAULT) frame->move(x, y);
}

void ApplyClassLook(Window* w) {
  if (w->cls.wc.hCursor == reinterpret_cast<HCURSOR>(const_cast<CursorToken*>(&kArrow))) {
    w->client->setCursor(kArrow.shape);
  }
  // A class with a background paints every pixel of what it repaints, so
  // what is not repainted keeps its pixels, as on Win32.
  if (w->cls.wc.hbrBackground != nullptr) w->client->setAttribute(Qt::WA_OpaquePaintEvent);
}

// The first showing of a frame maps it before its children are shown:
// showing them sets up the toolkit's accessibility (a wait on the session
// bus) and lays out the menu bar (which needs the fonts), and these then
// overlap the window manager's work on the new window. Nothing is painted
// before the event loop runs, so the first paint has the whole layout. The
// client is shown last, after the layout has given it its size, so that it
// hears of one size only, as when it is shown with the frame.
void ShowFrameFirst(Window* w) {
  QWidget* frame = w->outer;
  w->shownOnce = true;
  QList<QWidget*> kids;
  for (QObject* o : frame->children()) {
    auto* kid = qobject_cast<QWidget*>(o);
    if (kid != nullptr && !kid->isWindow() && !kid->isHidden()) kids.push_back(kid);
  }
  for (QWidget* kid : kids) kid->hide();
  frame->show();
  for (QWidget* kid : kids) {
    if (kid != w->client) kid->show();
  }
  if (QLayout* layout = frame->layout()) layout->activate();
  if (kids.contains(w->client)) w->client->show();
}

}  // namespace

Window* FromHandle(HWND hwnd) {
  const auto it = LiveWindows().find(hwnd);
  return it != LiveWindows().end() ? it->second : nullptr;
}

Window* FromWidget(const QWidget* widget) {
  for (const QWidget* q = widget; q != nullptr; q = q->parentWidget()) {
    if (auto* part = dynamic_cast<const WindowPart*>(q)) return part->wnd;
    if (q->isWindow()) break;  // a dialog or a menu of the toolkit's own
  }
  return nullptr;
}

Window* RootOf(Window* w) {
  while (w != nullptr && w->parent != nullptr) w = w->parent;
  return w;
}

LRESULT Send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (w == nullptr || w->cls.wc.lpfnWndProc == nullptr) return 0;
  return w->cls.wc.lpfnWndProc(w->handle(), msg, wParam, lParam);
}

int EdgeOf(const Window* w) { return (w->exStyle & WS_EX_CLIENTEDGE) ? kClientEdge : 0; }

namespace {

void ForgetFocus(Window* w) {
  if (g_focus == w) g_focus = nullptr;
}

}  // namespace

}  // namespace qtb

using namespace qtb;

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || FindClass(wc->lpszClassName) != nullptr) {
    return 0;
  }
  auto c = std::make_unique<WndClass>();
  c->wc = *wc;
  c->name = wc->lpszClassName;
  c->wc.lpszClassName = c->name.c_str();
  c->wc.lpszMenuName = nullptr;
  Classes().push_back(std::move(c));
  return static_cast<ATOM>(0xC000 + Classes().size());
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* wc) {
  WndClass* c = FindClass(className);
  if (c == nullptr || wc == nullptr) return FALSE;
  *wc = c->wc;
  wc->lpszClassName = className;
  return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parentHandle, HMENU menu,
                     HINSTANCE instance, LPVOID param) {
  WndClass* cls = FindClass(className);
  Window* parent = FromHandle(parentHandle);
  if (cls == nullptr || ((style & WS_CHILD) && parent == nullptr)) return nullptr;

  auto* w = new Window(*cls, NewHandle());
  w->style = style;
  w->exStyle = exStyle;
  w->parent = parent;
  if (windowName != nullptr) w->text = windowName;
  if (style & WS_CHILD) {
    w->ctrlId = static_cast<UINT>(reinterpret_cast<UINT_PTR>(menu));
  } else {
    w->menu = menu;
  }
  LiveWindows().emplace(w->handle(), w);
  if (parent != nullptr) parent->children.push_back(w);
  MakeWidgets(w, x, y, width, height);
  ApplyClassLook(w);
  if (w->menu != nullptr) AttachMenuBar(w);

  CREATESTRUCTW cs{param, instance, menu, parentHandle, height, width, y, x, static_cast<LONG>(style),
                   windowName, className, exStyle};
  const HWND h = w->handle();
  if (Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
    Teardown(w, false);
    return nullptr;
  }
  if (Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (FromHandle(h) == nullptr) return nullptr;  // destroyed while being created
  if ((style & WS_CHILD) && (style & WS_VISIBLE)) w->outer->show();
  if (!(style & WS_CHILD) && (style & WS_VISIBLE)) ShowWindow(h, SW_SHOW);
  return h;
}

namespace qtb {

BOOL Teardown(Window* w, bool tellDestroy) {
  if (w == nullptr || w->destroying) return FALSE;
  const HWND hwnd = w->handle();
  w->destroying = true;
  if (w->outer) w->outer->hide();
  if (tellDestroy) Send(w, WM_DESTROY, 0, 0);
  // Children go after their parent has heard of it, as on Win32.
  while (!w->children.empty()) {
    Window* child = w->children.back();
    if (!DestroyWindow(child->handle())) w->children.pop_back();
  }
  KillTimersOf(w);
  RemoveQueued(hwnd, 0, 0, true);
  ForgetFocus(w);
  Send(w, WM_NCDESTROY, 0, 0);

  if (w->parent != nullptr) {
    auto& siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
  }
  LiveWindows().erase(hwnd);
  for (QWidget* widget : {static_cast<QWidget*>(w->client), w->outer.data()}) {
    if (auto* part = dynamic_cast<WindowPart*>(widget)) part->wnd = nullptr;
  }
  // The widget may be in the middle of one of its own events.
  if (w->outer) w->outer->deleteLater();
  delete w;
  return TRUE;
}

}  // namespace qtb

BOOL DestroyWindow(HWND hwnd) { return Teardown(FromHandle(hwnd), true); }

BOOL IsWindow(HWND hwnd) { return FromHandle(hwnd) != nullptr; }

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FromHandle(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) Send(w, WM_CLOSE, 0, 0);
      return 0;
    case WM_MOUSEWHEEL:
      // An unhandled wheel goes on to the parent.
      return (w->style & WS_CHILD) && w->parent != nullptr
                 ? Send(w->parent, msg, wParam, lParam)
                 : 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      DeviceContext* dc = FromDC(reinterpret_cast<HDC>(wParam));
      if (w->cls.wc.hbrBackground == nullptr || dc == nullptr || dc->painter == nullptr) return 0;
      dc->Flush();
      dc->painter->fillRect(dc->bounds, BrushColor(w->cls.wc.hbrBackground, w->client));
      return 1;
    }
    case WM_SETTEXT:
      SetWindowTextW(hwnd, reinterpret_cast<LPCWSTR>(lParam));
      return TRUE;
    default:
      return 0;
  }
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Send(FromHandle(hwnd), msg, wParam, lParam);
}

HWND GetParent(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w != nullptr && w->parent != nullptr ? w->parent->handle() : nullptr;
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  Window* w = FromHandle(hwnd);
  if (w == nullptr || !w->outer) return FALSE;
  const BOOL wasVisible = w->outer->isVisible() ? TRUE : FALSE;
  if (cmdShow == SW_HIDE) {
    w->outer->hide();
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    return wasVisible;
  }
  w->style |= WS_VISIBLE;
  w->pendingErase = true;
  if (!(w->style & WS_CHILD) && !w->shownOnce) {
    ShowFrameFirst(w);
  } else {
    w->outer->show();
  }
  if (!(w->style & WS_CHILD)) {
    w->outer->raise();
    w->outer->activateWindow();
    // Being shown activates the window; its frame then hears of the focus.
    SetFocus(hwnd);
  }
  return wasVisible;
}

HWND SetFocus(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  Window* old = g_focus;
  const HWND oldHwnd = old != nullptr ? old->handle() : nullptr;
  if (w == nullptr) return oldHwnd;
  if (w->client) w->client->setFocus(Qt::OtherFocusReason);
  if (old == w) return hwnd;
  g_focus = w;
  if (old != nullptr) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (g_focus == w) Send(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(oldHwnd), 0);
  return oldHwnd;
}

HWND GetFocus() { return g_focus != nullptr ? g_focus->handle() : nullptr; }

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = FromHandle(hwnd);
  if (w == nullptr || rect == nullptr || !w->client) return FALSE;
  *rect = RECT{0, 0, w->client->width(), w->client->height()};
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  Window* w = FromHandle(hwnd);
  if (w == nullptr || !w->outer) return FALSE;
  w->outer->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
  if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  Window* w = FromHandle(hwnd);
  if (w == nullptr) return FALSE;
  w->text = text != nullptr ? text : L"";
  if (!(w->style & WS_CHILD) && w->outer) {
    w->outer->setWindowTitle(QString::fromStdWString(w->text));
  }
  return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max) {
  Window* w = FromHandle(hwnd);
  if (w == nullptr || buffer == nullptr || max <= 0) return 0;
  const int n = std::min(static_cast<int>(w->text.size()), max - 1);
  std::copy_n(w->text.begin(), n, buffer);
  buffer[n] = L'\0';
  return n;
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  return name == nullptr ? reinterpret_cast<HMODULE>(&g_instanceToken) : nullptr;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (instance == nullptr && name == IDC_ARROW) {
    return reinterpret_cast<HCURSOR>(const_cast<CursorToken*>(&kArrow));
  }
  return nullptr;
}

QWidget* QtClientWidget(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w != nullptr ? w->client.data() : nullptr;
}

QWidget* QtOuterWidget(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w != nullptr ? w->outer.data() : nullptr;
}
