// The widgets behind a window and the routing of the wheel.
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <qdrawutil.h>

#include "platform/qt/qt_internal.h"
#include "platform/qt/qtbackend.h"

namespace qtb {
namespace {

WORD KeyFlags(const QWheelEvent& e) {
  WORD flags = 0;
  const Qt::MouseButtons b = e.buttons();
  if (b & Qt::LeftButton) flags |= MK_LBUTTON;
  if (b & Qt::RightButton) flags |= MK_RBUTTON;
  if (b & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (b & Qt::XButton1) flags |= MK_XBUTTON1;
  if (b & Qt::XButton2) flags |= MK_XBUTTON2;
  if (e.modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (e.modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

class WheelRouter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::Wheel || !receiver->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    Window* under = FromWidget(widget);
    if (under == nullptr) return false;  // a dialog or a menu: the toolkit's own
    // A disabled window (the owner of an open dialog) takes no wheel.
    if (RootOf(under)->style & WS_DISABLED) return true;
    // The wheel goes to the window with the keyboard focus, as on Win32.
    Window* target = FromHandle(GetFocus());
    if (RootOf(target) != RootOf(under)) target = under;
    const auto& wheel = *static_cast<QWheelEvent*>(event);
    const int delta = WheelDelta(wheel);
    if (delta != 0) {
      const QPoint at = wheel.globalPosition().toPoint();
      Send(target, WM_MOUSEWHEEL, MAKEWPARAM(KeyFlags(wheel), static_cast<WORD>(delta)),
           MAKELPARAM(at.x(), at.y()));
    }
    return true;
  }
};

}  // namespace

int WheelDelta(const QWheelEvent& event) {
  static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
  return QtWheelDelta(event, x11);
}

}  // namespace qtb

int QtWheelDelta(const QWheelEvent& event, bool altSwapsAxes) {
  QPoint angle = event.angleDelta();
  // On X11 the toolkit swaps the axes of a wheel event while Alt is held: a
  // notch comes as horizontal and a tilt as vertical. Swapped back, a tilt
  // stays what it is with any key held: no notification of this wheel.
  if (altSwapsAxes && (event.modifiers() & Qt::AltModifier)) angle = angle.transposed();
  int delta = angle.y();
  // The wheel's own direction, whatever the desktop's scrolling setting.
  if (event.inverted()) delta = -delta;
  return std::clamp(delta, -32768, 32767);
}

namespace qtb {

QObject* MakeWheelRouter(QObject* parent) { return new WheelRouter(parent); }

ClientWidget::ClientWidget(Window* w, QWidget* parent) : QWidget(parent), WindowPart(w) {
  setFocusPolicy(Qt::NoFocus);
}

void ClientWidget::paintEvent(QPaintEvent* event) {
  if (wnd == nullptr) return;
  Window* w = wnd;
  w->paintEvent = event;
  Send(w, WM_PAINT, 0, 0);
  if (FromWidget(this) == w) w->paintEvent = nullptr;
}

void ClientWidget::resizeEvent(QResizeEvent* event) {
  if (wnd == nullptr) return;
  // CS_HREDRAW | CS_VREDRAW: a change of size repaints the whole client.
  if (wnd->cls.wc.style & (CS_HREDRAW | CS_VREDRAW)) InvalidateRect(wnd->handle(), nullptr, TRUE);
  wnd->pendingErase = true;
  const QSize s = event->size();
  Send(wnd, WM_SIZE, 0, MAKELPARAM(s.width(), s.height()));
}

EdgeWidget::EdgeWidget(Window* w, QWidget* parent) : QWidget(parent), WindowPart(w) {}

void EdgeWidget::paintEvent(QPaintEvent*) {
  if (wnd == nullptr || EdgeOf(wnd) == 0) return;
  QPainter p(this);
  qDrawWinPanel(&p, rect(), palette(), true);
}

void EdgeWidget::resizeEvent(QResizeEvent*) {
  if (wnd == nullptr || !wnd->client) return;
  const int e = EdgeOf(wnd);
  wnd->client->setGeometry(rect().adjusted(e, e, -e, -e));
}

FrameWidget::FrameWidget(Window* w) : WindowPart(w) {}

void FrameWidget::closeEvent(QCloseEvent* event) {
  // The window goes only through its own WM_CLOSE handling.
  event->ignore();
  if (wnd != nullptr) Send(wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void FrameWidget::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && wnd != nullptr) {
    SetFocus(wnd->handle());
  }
}

}  // namespace qtb
