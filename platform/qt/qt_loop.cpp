// The thread's message queue on the toolkit's own. A posted message is an
// event in the toolkit's queue; a timer is a QTimer, and its expiry is its
// WM_TIMER. GetMessageW runs the toolkit's loop until one of them arrives
// and returns it; wherever no GetMessageW waits (inside the backend's modal
// dialogs, or in a loop of the toolkit's run by anybody else) they are
// dispatched as they arrive.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <utility>

#include "platform/qt/qt_internal.h"
#include "platform/qt/qtbackend.h"

namespace qtb {
namespace {

// The loop of the innermost GetMessageW while it waits; none while a modal
// dialog runs inside it.
QEventLoop* g_waiting = nullptr;
// What arrived for the waiting GetMessageW and is not returned yet: the
// toolkit hands over all that is posted in one go.
std::deque<MSG> g_arrived;
bool g_quit = false;
int g_quitCode = 0;

DWORD TickCount() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<DWORD>(clock.elapsed());
}

// A message the toolkit hands over: the waiting GetMessageW takes it; with
// none waiting it is dispatched now.
void Arrive(const MSG& msg) {
  if (msg.hwnd != nullptr && FromHandle(msg.hwnd) == nullptr) return;  // its window is gone
  if (g_waiting == nullptr) {
    DispatchMessageW(&msg);
    return;
  }
  g_arrived.push_back(msg);
  g_waiting->quit();
}

// A posted message on its way through the toolkit's queue.
class MessageEvent : public QEvent {
 public:
  static Type Kind() {
    static const auto kind = static_cast<Type>(registerEventType());
    return kind;
  }
  explicit MessageEvent(const MSG& m) : QEvent(Kind()), msg(m) {}
  const MSG msg;
};

// Receives the posted messages.
class Queue : public QObject {
 public:
  using QObject::QObject;
  bool event(QEvent* e) override {
    if (e->type() != MessageEvent::Kind()) return QObject::event(e);
    Arrive(static_cast<MessageEvent*>(e)->msg);
    return true;
  }
};

QPointer<Queue> g_queue;

void Post(const MSG& msg, int priority = Qt::NormalEventPriority) {
  QCoreApplication::postEvent(g_queue, new MessageEvent(msg), priority);
}

class Timer : public QTimer {
 public:
  Timer(HWND h, UINT_PTR i, TIMERPROC p) : hwnd(h), id(i), proc(p) {
    setTimerType(Qt::PreciseTimer);
    connect(this, &QTimer::timeout, this, &Timer::Expire);
  }
  ~Timer() override;
  const HWND hwnd;
  const UINT_PTR id;
  const TIMERPROC proc;

 private:
  void Expire() {
    // Like Win32, a timer has at most one WM_TIMER waiting.
    const bool waiting = std::any_of(g_arrived.begin(), g_arrived.end(), [&](const MSG& m) {
      return m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == id;
    });
    if (!waiting) {
      Arrive(MSG{hwnd, WM_TIMER, id, reinterpret_cast<LPARAM>(proc), TickCount(), POINT{0, 0}});
    }
  }
};

std::vector<Timer*> g_timers;  // the running ones
UINT_PTR g_nextThreadTimer = 0x7F00;

// Also when the application goes, with the queue that owns them.
Timer::~Timer() {
  g_timers.erase(std::remove(g_timers.begin(), g_timers.end(), this), g_timers.end());
}

bool StopTimer(HWND hwnd, UINT_PTR id) {
  auto it = std::find_if(g_timers.begin(), g_timers.end(),
                         [&](const Timer* t) { return t->hwnd == hwnd && t->id == id; });
  if (it == g_timers.end()) return false;
  // It may be in the middle of its own expiry.
  (*it)->stop();
  (*it)->deleteLater();
  g_timers.erase(it);
  RemoveQueued(hwnd, WM_TIMER, id, false);
  return true;
}

}  // namespace

void RemoveQueued(HWND hwnd, UINT msg, UINT_PTR id, bool anyId) {
  g_arrived.erase(std::remove_if(g_arrived.begin(), g_arrived.end(),
                                 [&](const MSG& m) {
                                   return m.hwnd == hwnd &&
                                          (anyId || (m.message == msg && m.wParam == id));
                                 }),
                  g_arrived.end());
}

void KillTimersOf(Window* w) {
  std::vector<UINT_PTR> ids;
  for (const Timer* t : g_timers) {
    if (t->hwnd == w->handle()) ids.push_back(t->id);
  }
  for (UINT_PTR id : ids) StopTimer(w->handle(), id);
}

ModalScope::ModalScope() : outer_(std::exchange(g_waiting, nullptr)) {
  // What the waiting GetMessageW has not returned yet goes back to the
  // toolkit's queue, ahead of the rest, for the dialog to dispatch.
  for (const MSG& msg : std::exchange(g_arrived, {})) Post(msg, Qt::HighEventPriority);
}

ModalScope::~ModalScope() {
  g_waiting = outer_;
  // A GetMessageW that waited around the dialog returns what came meanwhile.
  if (g_waiting != nullptr && (g_quit || !g_arrived.empty())) g_waiting->quit();
}

}  // namespace qtb

using namespace qtb;

void QtBackendSetUp(QApplication& app) {
  // The program ends through its own quit message, not the toolkit's.
  app.setQuitOnLastWindowClosed(false);
  // The menu bar stays in the window, as on Win32; asking the desktop for a
  // global menu bar only slows the start.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  g_queue = new Queue(&app);
  app.installEventFilter(MakeWheelRouter(&app));
}

BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
  for (;;) {
    QEventLoop loop;
    QEventLoop* const outer = std::exchange(g_waiting, &loop);
    // What is posted already comes first, in order, as on Win32.
    QCoreApplication::sendPostedEvents(g_queue, MessageEvent::Kind());
    // A loop refuses to run once the toolkit has been told to quit; then
    // wait for events directly.
    if (g_arrived.empty() && !g_quit && loop.exec() == -1) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    g_waiting = outer;
    if (!g_arrived.empty()) {
      *msg = g_arrived.front();
      g_arrived.pop_front();
      return TRUE;
    }
    if (g_quit) {
      g_quit = false;
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, TickCount(), POINT{0, 0}};
      return FALSE;
    }
  }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!g_queue || (hwnd != nullptr && FromHandle(hwnd) == nullptr)) return FALSE;
  Post(MSG{hwnd, msg, wParam, lParam, TickCount(), POINT{0, 0}});
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  g_quit = true;
  g_quitCode = exitCode;
  if (g_waiting != nullptr) g_waiting->quit();
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (!g_queue || (hwnd != nullptr && FromHandle(hwnd) == nullptr)) return 0;
  if (hwnd == nullptr) id = ++g_nextThreadTimer;
  StopTimer(hwnd, id);
  constexpr UINT kMinimumMs = 10;  // USER_TIMER_MINIMUM
  auto* timer = new Timer(hwnd, id, proc);
  timer->setParent(g_queue);
  timer->start(static_cast<int>(std::max(elapse, kMinimumMs)));
  g_timers.push_back(timer);
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) { return StopTimer(hwnd, id) ? TRUE : FALSE; }
