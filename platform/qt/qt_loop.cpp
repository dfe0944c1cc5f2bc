// The thread's message queue on the toolkit's event loop: posted messages,
// timers, the quit message. GetMessageW waits in a toolkit event loop until
// a message is posted; inside the backend's modal dialogs (and wherever no
// GetMessageW is waiting) posted messages are dispatched as they come.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimerEvent>
#include <algorithm>
#include <deque>

#include "platform/qt/qt_internal.h"

namespace qtb {
namespace {

std::deque<MSG> g_queue;
bool g_quit = false;
int g_quitCode = 0;
QEventLoop* g_waiting = nullptr;  // the loop GetMessageW waits in
int g_modal = 0;
bool g_pumpPosted = false;

DWORD TickCount() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<DWORD>(clock.elapsed());
}

bool GetMessageCollects() { return g_waiting != nullptr && g_modal == 0; }

void DispatchQueued() {
  while (!g_queue.empty() && !GetMessageCollects()) {
    const MSG msg = g_queue.front();
    g_queue.pop_front();
    DispatchMessageW(&msg);
  }
}

class Pump : public QObject {
 public:
  using QObject::QObject;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    g_pumpPosted = false;
    if (GetMessageCollects()) {
      g_waiting->quit();
    } else {
      DispatchQueued();
    }
    return true;
  }
};

struct TimerRec {
  HWND hwnd;
  UINT_PTR id;
  TIMERPROC proc;
  int qtId;
};

class TimerHost : public QObject {
 public:
  using QObject::QObject;
  std::vector<TimerRec> timers;

 protected:
  void timerEvent(QTimerEvent* e) override;
};

QPointer<Pump> g_pump;
QPointer<TimerHost> g_timers;
UINT_PTR g_nextThreadTimer = 0x7F00;

void Wake() {
  if (GetMessageCollects()) {
    g_waiting->quit();
  } else if (!g_pumpPosted && g_pump) {
    g_pumpPosted = true;
    QCoreApplication::postEvent(g_pump, new QEvent(QEvent::User));
  }
}

bool HasQueued(HWND hwnd, UINT message, UINT_PTR id) {
  return std::any_of(g_queue.begin(), g_queue.end(), [&](const MSG& m) {
    return m.hwnd == hwnd && m.message == message && m.wParam == id;
  });
}

void TimerHost::timerEvent(QTimerEvent* e) {
  for (const TimerRec& t : timers) {
    if (t.qtId != e->timerId()) continue;
    // Like Win32, a timer has at most one WM_TIMER waiting.
    if (!HasQueued(t.hwnd, WM_TIMER, t.id)) {
      g_queue.push_back(MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), TickCount(),
                            POINT{0, 0}});
      Wake();
    }
    return;
  }
}

bool StopTimer(HWND hwnd, UINT_PTR id) {
  if (!g_timers) return false;
  auto& timers = g_timers->timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const TimerRec& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return false;
  g_timers->killTimer(it->qtId);
  timers.erase(it);
  RemoveQueued(hwnd, WM_TIMER, id, false);
  return true;
}

}  // namespace

void EnsureApplicationSetup() {
  if (g_pump || QCoreApplication::instance() == nullptr) return;
  // The program ends through its own quit message, not the toolkit's.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    app->setQuitOnLastWindowClosed(false);
  }
  // The menu bar stays in the window, as on Win32; asking the desktop for a
  // global menu bar only slows the start.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  g_pump = new Pump(QCoreApplication::instance());
  g_timers = new TimerHost(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(MakeWheelRouter(QCoreApplication::instance()));
}

void RemoveQueued(HWND hwnd, UINT msg, UINT_PTR id, bool anyId) {
  g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(),
                               [&](const MSG& m) {
                                 return m.hwnd == hwnd &&
                                        (anyId || (m.message == msg && m.wParam == id));
                               }),
                g_queue.end());
}

void KillTimersOf(Window* w) {
  if (!g_timers) return;
  std::vector<UINT_PTR> ids;
  for (const TimerRec& t : g_timers->timers) {
    if (t.hwnd == w->handle()) ids.push_back(t.id);
  }
  for (UINT_PTR id : ids) StopTimer(w->handle(), id);
}

ModalScope::ModalScope() {
  ++g_modal;
  if (!g_queue.empty()) Wake();
}

ModalScope::~ModalScope() { --g_modal; }

}  // namespace qtb

using namespace qtb;

BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
  EnsureApplicationSetup();
  for (;;) {
    if (!g_queue.empty()) {
      *msg = g_queue.front();
      g_queue.pop_front();
      return TRUE;
    }
    if (g_quit) {
      g_quit = false;
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, TickCount(), POINT{0, 0}};
      return FALSE;
    }
    QEventLoop loop;
    QEventLoop* const outer = g_waiting;
    g_waiting = &loop;
    // A loop refuses to run once the toolkit has been told to quit; then
    // wait for events directly.
    if (loop.exec() == -1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    g_waiting = outer;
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
  EnsureApplicationSetup();
  if (hwnd != nullptr && FromHandle(hwnd) == nullptr) return FALSE;
  g_queue.push_back(MSG{hwnd, msg, wParam, lParam, TickCount(), POINT{0, 0}});
  Wake();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  g_quit = true;
  g_quitCode = exitCode;
  Wake();
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  EnsureApplicationSetup();
  if (!g_timers || (hwnd != nullptr && FromHandle(hwnd) == nullptr)) return 0;
  if (hwnd == nullptr) id = ++g_nextThreadTimer;
  StopTimer(hwnd, id);
  constexpr UINT kMinimumMs = 10;  // USER_TIMER_MINIMUM
  const int qtId = g_timers->startTimer(static_cast<int>(std::max(elapse, kMinimumMs)),
                                        Qt::PreciseTimer);
  if (qtId == 0) return 0;
  g_timers->timers.push_back(TimerRec{hwnd, id, proc, qtId});
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) { return StopTimer(hwnd, id) ? TRUE : FALSE; }
