// The Qt backend as Win32 for the framework: the order of creation and
// destruction messages, default processing, the message queue and its
// timers, and line rasterisation, with windows of the test's own classes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/qtbackend.h"
#include "platform/resources.h"
#include "platform/win32api.h"
#include "qt_app_environment.h"

namespace {

const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new qttest::AppEnvironment("qt_backend_test"));

// Every message a window of the recording class gets, in order.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  bool inMessageBox = false;  // dispatched while the window's message box was open
  LPARAM lParam = 0;
};
std::vector<Seen> g_seen;
UINT g_failIn = 0;  // the creation message that answers failure
bool g_inMessageBox = false;

// Posted to a recording window, it opens a message box, which stays open
// until a message of WPARAM's value has been dispatched (or two seconds
// have passed).
constexpr UINT kOpenMessageBox = WM_USER + 100;
// Posted to a recording window, it quits with WPARAM's value as the code.
constexpr UINT kQuitWith = WM_USER + 101;

void ShowMessageBoxUntil(HWND hwnd, UINT awaited) {
  QElapsedTimer open;
  open.start();
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    const bool seen = std::any_of(g_seen.begin(), g_seen.end(),
                                  [&](const Seen& s) { return s.msg == awaited; });
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box != nullptr && (seen || open.elapsed() > 2000)) box->done(0);
  });
  closer.start(10);
  g_inMessageBox = true;
  MessageBoxW(hwnd, L"text", L"caption", MB_OK);
  g_inMessageBox = false;
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_DESTROY || msg == WM_NCDESTROY ||
      msg == WM_MOUSEWHEEL || msg == WM_TIMER || msg == WM_PAINT || msg == WM_COMMAND ||
      msg == WM_INITMENUPOPUP || msg >= WM_USER) {
    g_seen.push_back({hwnd, msg, wParam, g_inMessageBox, lParam});
  }
  if (msg == g_failIn) return msg == WM_CREATE ? -1 : FALSE;
  if (msg == kOpenMessageBox) ShowMessageBoxUntil(hwnd, static_cast<UINT>(wParam));
  if (msg == kQuitWith) PostQuitMessage(static_cast<int>(wParam));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The toolkit running a loop of its own for a while, as it does while a
// window is moved or resized.
void RunToolkitLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

class Backend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    if (GetClassInfoW(nullptr, L"Recording", &wc)) return;  // by an earlier suite
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = L"Recording";
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  void SetUp() override {
    g_seen.clear();
    g_failIn = 0;
  }
  static HWND Make(HWND parent = nullptr) {
    return CreateWindowExW(0, L"Recording", L"", parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPED,
                           0, 0, 100, 80, parent, nullptr, nullptr, nullptr);
  }
  static std::vector<std::pair<HWND, UINT>> Messages() {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Seen& s : g_seen) out.emplace_back(s.hwnd, s.msg);
    return out;
  }
  static bool Dispatched(UINT msg) {
    return std::any_of(g_seen.begin(), g_seen.end(), [&](const Seen& s) { return s.msg == msg; });
  }
  // What GetMessageW returns up to and including `last` (or WM_QUIT), without
  // dispatching it; a watchdog ends the wait after two seconds with
  // kWatchdog.
  static constexpr UINT kWatchdog = WM_USER + 99;
  static std::vector<UINT> Retrieve(UINT last) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { PostMessageW(nullptr, kWatchdog, 0, 0); });
    watchdog.start(2000);
    std::vector<UINT> got;
    MSG msg{};
    for (;;) {
      const BOOL more = GetMessageW(&msg, nullptr, 0, 0);
      got.push_back(msg.message);
      if (!more || msg.message == last || msg.message == kWatchdog) break;
    }
    return got;
  }
};

TEST_F(Backend, ClassIsRegisteredOnce) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &RecordingProc;
  wc.lpszClassName = L"Recording";
  EXPECT_EQ(RegisterClassW(&wc), 0);
  WNDCLASSW found{};
  ASSERT_TRUE(GetClassInfoW(nullptr, L"Recording", &found));
  EXPECT_EQ(found.lpfnWndProc, &RecordingProc);
  EXPECT_FALSE(GetClassInfoW(nullptr, L"NoSuchClass", &found));
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
}

TEST_F(Backend, DestroyingAParentTellsItFirstAndGoesAwayLast) {
  HWND parent = Make();
  HWND child = Make(parent);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), parent);
  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(parent));
  const std::vector<std::pair<HWND, UINT>> expected = {
      {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(Messages(), expected);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(Backend, FailedCreationTearsTheWindowDown) {
  const struct {
    UINT failIn;
    std::vector<UINT> heard;
  } cases[] = {
      {WM_NCCREATE, {WM_NCCREATE, WM_NCDESTROY}},
      {WM_CREATE, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const auto& c : cases) {
    g_seen.clear();
    g_failIn = c.failIn;
    EXPECT_EQ(Make(), nullptr);
    std::vector<UINT> heard;
    for (const Seen& s : g_seen) heard.push_back(s.msg);
    EXPECT_EQ(heard, c.heard);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_FALSE(IsWindow(g_seen[0].hwnd));
  }
}

// As on Win32, the handle of a destroyed window names no later window,
// even one that the backend places where the old one was.
TEST_F(Backend, ADestroyedWindowsHandleStaysInvalid) {
  HWND stale = Make();
  ASSERT_TRUE(DestroyWindow(stale));
  std::set<HWND> later;
  for (int i = 0; i < 50; ++i) {
    HWND w = Make();
    ASSERT_NE(w, nullptr);
    later.insert(w);
    g_seen.clear();
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(PostMessageW(stale, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageW(stale, WM_USER, 0, 0), 0);
    EXPECT_TRUE(g_seen.empty());
    DestroyWindow(w);
  }
  EXPECT_EQ(later.size(), 50u);
  EXPECT_EQ(later.count(stale), 0u);
}

TEST_F(Backend, DefaultProcessingClosesAndPassesTheWheelToTheParent) {
  HWND parent = Make();
  HWND child = Make(parent);
  g_seen.clear();
  SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  const std::vector<std::pair<HWND, UINT>> wheel = {{child, WM_MOUSEWHEEL},
                                                     {parent, WM_MOUSEWHEEL}};
  EXPECT_EQ(Messages(), wheel);
  SendMessageW(parent, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(Backend, UpdateWindowPaintsAtOnceOnlyWhatWasInvalidated) {
  HWND w = Make();
  ShowWindow(w, SW_SHOW);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  auto paints = [&] {
    return std::count_if(g_seen.begin(), g_seen.end(), [&](const Seen& s) {
      return s.hwnd == w && s.msg == WM_PAINT;
    });
  };
  EXPECT_GE(paints(), 1);  // shown: painted once exposed
  g_seen.clear();
  UpdateWindow(w);
  EXPECT_EQ(paints(), 0);  // nothing invalid
  InvalidateRect(w, nullptr, TRUE);
  EXPECT_EQ(paints(), 0);  // the paint comes later...
  UpdateWindow(w);
  EXPECT_EQ(paints(), 1);  // ...or now, when asked for
  UpdateWindow(w);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(paints(), 1);
  DestroyWindow(w);
}

TEST_F(Backend, QueueDeliversPostedMessagesInOrderThenQuit) {
  HWND w = Make();
  PostMessageW(w, WM_USER + 1, 10, 0);
  PostQuitMessage(7);
  PostMessageW(w, WM_USER + 2, 20, 0);  // still before the quit
  MSG msg{};
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  DispatchMessageW(&msg);
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  EXPECT_EQ(msg.hwnd, w);
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  ASSERT_EQ(g_seen.size(), 3u);  // WM_NCCREATE, WM_CREATE, the dispatched one
  EXPECT_EQ(g_seen[2].wParam, 10u);
  DestroyWindow(w);
  EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));  // a window that is gone
}

TEST_F(Backend, TimerTicksComeThroughTheQueueUntilKilled) {
  HWND w = Make();
  ASSERT_EQ(SetTimer(w, 5, 10, nullptr), 5u);
  MSG msg{};
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.hwnd, w);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_TRUE(KillTimer(w, 5));
  EXPECT_FALSE(KillTimer(w, 5));
  // Nothing more arrives from it: after a while the next message is ours.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 60) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  PostMessageW(w, WM_USER + 9, 0, 0);
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
  DestroyWindow(w);
}

TEST_F(Backend, ATimerHasAtMostOneTickWaiting) {
  HWND w = Make();
  constexpr UINT kAfter = WM_USER + 1;
  ASSERT_EQ(SetTimer(w, 5, 10, nullptr), 5u);
  // While GetMessageW waits, the toolkit's own loop runs long enough for
  // the timer to expire many times; one tick is waiting afterwards.
  QTimer::singleShot(0, [w] {
    RunToolkitLoop(150);
    PostMessageW(w, kAfter, 0, 0);
  });
  EXPECT_EQ(Retrieve(kAfter), (std::vector<UINT>{WM_TIMER, kAfter}));
  KillTimer(w, 5);
  DestroyWindow(w);
}

// A message loop inside a toolkit event (here a timer's) that arrives while
// GetMessageW waits, or inside a modal dialog: its GetMessageW returns
// what is posted meanwhile, and after it the waiting GetMessageW returns
// what comes next. Nothing is dispatched behind their backs.
TEST_F(Backend, ANestedMessageLoopRetrievesWhatIsPostedMeanwhile) {
  constexpr UINT kInner = WM_USER + 1, kOuter = WM_USER + 2;
  for (const bool inMessageBox : {false, true}) {
    SCOPED_TRACE(inMessageBox ? "inside a message box" : "inside a toolkit event");
    g_seen.clear();
    HWND w = Make();
    std::vector<UINT> inner;
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(10, [w] { PostMessageW(w, kInner, 0, 0); });
      inner = Retrieve(kInner);
      QTimer::singleShot(10, [w] { PostMessageW(w, kOuter, 0, 0); });
    });
    if (inMessageBox) {
      PostMessageW(w, kOpenMessageBox, kOuter, 0);
      MSG msg{};
      ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
      DispatchMessageW(&msg);
      ASSERT_TRUE(Dispatched(kOuter));  // the box's own loop dispatched it
      EXPECT_TRUE(g_seen.back().inMessageBox);
    } else {
      EXPECT_EQ(Retrieve(kOuter), std::vector<UINT>{kOuter});
      EXPECT_FALSE(Dispatched(kOuter));
    }
    EXPECT_EQ(inner, std::vector<UINT>{kInner});
    EXPECT_FALSE(Dispatched(kInner));
    DestroyWindow(w);
  }
}

// Posted messages are dispatched while a modal dialog runs: those waiting
// when it opens, even those that arrived together with the message that
// opened it, and those posted while it runs, also when it opens inside a
// toolkit event while GetMessageW waits.
TEST_F(Backend, AModalDialogDispatchesPostedMessages) {
  constexpr UINT kPosted = WM_USER + 1, kAfter = WM_USER + 2;
  for (const bool insideToolkitEvent : {false, true}) {
    SCOPED_TRACE(insideToolkitEvent ? "opened inside a toolkit event" : "opened by a message");
    g_seen.clear();
    HWND w = Make();
    if (insideToolkitEvent) {
      QTimer::singleShot(0, [w] {
        QTimer::singleShot(20, [w] { PostMessageW(w, kPosted, 0, 0); });
        SendMessageW(w, kOpenMessageBox, kPosted, 0);
        PostMessageW(w, kAfter, 0, 0);
      });
    } else {
      QTimer::singleShot(0, [w] {
        PostMessageW(w, kOpenMessageBox, kPosted, 0);
        PostMessageW(w, kPosted, 0, 0);
      });
      MSG msg{};
      ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
      ASSERT_EQ(msg.message, kOpenMessageBox);
      DispatchMessageW(&msg);
      PostMessageW(w, kAfter, 0, 0);
    }
    EXPECT_EQ(Retrieve(kAfter), std::vector<UINT>{kAfter});
    const auto it = std::find_if(g_seen.begin(), g_seen.end(),
                                 [&](const Seen& s) { return s.msg == kPosted; });
    ASSERT_NE(it, g_seen.end());
    EXPECT_TRUE(it->inMessageBox);
    DestroyWindow(w);
  }
}

// A quit while a dialog runs inside a toolkit event ends the GetMessageW
// that waited around it, once the dialog is closed.
TEST_F(Backend, AQuitDuringADialogEndsTheWaitingGetMessage) {
  HWND w = Make();
  QTimer::singleShot(0, [w] {
    PostMessageW(w, kQuitWith, 3, 0);
    SendMessageW(w, kOpenMessageBox, kQuitWith, 0);
  });
  EXPECT_EQ(Retrieve(WM_QUIT), std::vector<UINT>{WM_QUIT});
  ASSERT_TRUE(Dispatched(kQuitWith));
  MSG msg{};
  PostMessageW(w, WM_USER + 1, 0, 0);
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));  // the quit was taken
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  DestroyWindow(w);
}

// A menu of the test's own: a popup with an item, a separator and a popup
// of its own, then an item on the bar itself.
constexpr UINT kMenu = 7, kFirst = 101, kDeep = 102, kOnBar = 103;
const AfxMenuEntry kMenuEntries[] = {
    {AfxMenuEntry::kPopup, L"&One", 0},
    {AfxMenuEntry::kItem, L"&First", kFirst},
    {AfxMenuEntry::kSeparator, nullptr, 0},
    {AfxMenuEntry::kPopup, L"&Inner", 0},
    {AfxMenuEntry::kItem, L"&Deep", kDeep},
    {AfxMenuEntry::kEnd, nullptr, 0},
    {AfxMenuEntry::kEnd, nullptr, 0},
    {AfxMenuEntry::kItem, L"&Two", kOnBar},
    {AfxMenuEntry::kLast, nullptr, 0},
};
const AfxMenuResource kMenus[] = {{kMenu, kMenuEntries}, {0, nullptr}};
const AfxStringResource kStrings[] = {{5, L"five"}, {0, nullptr}};

class Menus : public Backend {
 protected:
  void SetUp() override {
    Backend::SetUp();
    AfxSetResourceTables(kMenus, kStrings);
    menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(kMenu));
    ASSERT_NE(menu, nullptr);
    w = CreateWindowExW(0, L"Recording", L"", WS_OVERLAPPED, 0, 0, 100, 80, nullptr, menu,
                        nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    bar = static_cast<QMainWindow*>(QtOuterWidget(w))->menuBar();
  }
  void TearDown() override {
    DestroyWindow(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AfxSetResourceTables(nullptr, nullptr);
  }
  static QStringList Texts(const QWidget* m) {
    QStringList texts;
    for (const QAction* a : m->actions()) texts << (a->isSeparator() ? "-" : a->text());
    return texts;
  }
  HMENU menu = nullptr;
  HWND w = nullptr;
  QMenuBar* bar = nullptr;
};

TEST_F(Menus, TheWindowsMenuIsItsMenuBarAndGoesWithIt) {
  EXPECT_EQ(GetMenu(w), menu);
  ASSERT_EQ(Texts(bar), (QStringList{"&One", "&Two"}));
  QPointer<QMenu> one = bar->actions()[0]->menu();
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(Texts(one), (QStringList{"&First", "-", "&Inner"}));
  ASSERT_NE(one->actions()[2]->menu(), nullptr);
  EXPECT_EQ(Texts(one->actions()[2]->menu()), QStringList{"&Deep"});

  // The same as the framework sees it.
  HMENU oneMenu = GetSubMenu(menu, 0);
  HMENU inner = GetSubMenu(oneMenu, 2);
  const struct {
    HMENU menu;
    std::vector<UINT> ids;  // -1 for a popup, 0 for a separator
  } levels[] = {{menu, {static_cast<UINT>(-1), kOnBar}},
                {oneMenu, {kFirst, 0, static_cast<UINT>(-1)}},
                {inner, {kDeep}}};
  for (const auto& level : levels) {
    ASSERT_EQ(GetMenuItemCount(level.menu), static_cast<int>(level.ids.size()));
    for (std::size_t i = 0; i < level.ids.size(); ++i) {
      EXPECT_EQ(GetMenuItemID(level.menu, static_cast<int>(i)), level.ids[i]) << i;
      EXPECT_EQ(GetSubMenu(level.menu, static_cast<int>(i)) != nullptr,
                level.ids[i] == static_cast<UINT>(-1));
    }
    EXPECT_EQ(GetMenuItemID(level.menu, static_cast<int>(level.ids.size())),
              static_cast<UINT>(-1));
  }

  ASSERT_TRUE(DestroyWindow(w));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(one.isNull());
  for (HMENU gone : {menu, oneMenu, inner}) EXPECT_EQ(GetMenuItemCount(gone), -1);
  EXPECT_EQ(EnableMenuItem(oneMenu, 0, MF_BYPOSITION | MF_GRAYED), -1);
}

TEST_F(Menus, ItemsAreEnabledByPositionOrByCommandAnywhereBelow) {
  HMENU oneMenu = GetSubMenu(menu, 0);
  QMenu* one = bar->actions()[0]->menu();
  QAction* first = one->actions()[0];
  QAction* deep = one->actions()[2]->menu()->actions()[0];
  const struct {
    HMENU menu;
    UINT ref;
    UINT flags;
    BOOL previous;
    QAction* item;
    bool enabled;
  } steps[] = {
      {oneMenu, 0, MF_BYPOSITION | MF_GRAYED, MF_ENABLED, first, false},
      {oneMenu, 0, MF_BYPOSITION | MF_GRAYED, MF_GRAYED, first, false},
      {oneMenu, kFirst, MF_BYCOMMAND | MF_ENABLED, MF_GRAYED, first, true},
      {menu, kDeep, MF_BYCOMMAND | MF_DISABLED, MF_ENABLED, deep, false},
      {menu, kDeep, MF_BYCOMMAND | MF_ENABLED, MF_GRAYED, deep, true},
      {oneMenu, 3, MF_BYPOSITION | MF_GRAYED, -1, nullptr, false},
      {menu, 999, MF_BYCOMMAND | MF_GRAYED, -1, nullptr, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.ref) + " " + std::to_string(s.flags));
    EXPECT_EQ(EnableMenuItem(s.menu, s.ref, s.flags), s.previous);
    if (s.item != nullptr) {
      EXPECT_EQ(s.item->isEnabled(), s.enabled);
    }
  }
}

// Before a popup opens its window hears WM_INITMENUPOPUP with the popup and
// its position; a chosen item posts its command.
TEST_F(Menus, APopupAnnouncesItselfAndAnItemPostsItsCommand) {
  QMenu* one = bar->actions()[0]->menu();
  QMenu* inner = one->actions()[2]->menu();
  const struct {
    QMenu* popup;
    HMENU menu;
    int position;
  } popups[] = {{one, GetSubMenu(menu, 0), 0}, {inner, GetSubMenu(GetSubMenu(menu, 0), 2), 2}};
  for (const auto& p : popups) {
    g_seen.clear();
    p.popup->popup(QPoint(0, 0));
    p.popup->hide();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(g_seen[0].wParam, reinterpret_cast<WPARAM>(p.menu));
    EXPECT_EQ(g_seen[0].lParam, MAKELPARAM(p.position, 0));
  }
  for (QAction* item : {bar->actions()[1], inner->actions()[0]}) {
    g_seen.clear();
    item->trigger();
    EXPECT_TRUE(g_seen.empty());  // posted, not sent
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(msg.wParam, MAKEWPARAM(item == inner->actions()[0] ? kDeep : kOnBar, 0));
  }
}

TEST_F(Menus, StringsComeFromTheTable) {
  wchar_t text[8] = {L'x'};
  const struct {
    UINT id;
    int max;
    int length;
    const wchar_t* text;
  } cases[] = {{5, 8, 4, L"five"}, {5, 3, 2, L"fi"}, {6, 8, 0, L""}};
  for (const auto& c : cases) {
    EXPECT_EQ(LoadStringW(nullptr, c.id, text, c.max), c.length);
    EXPECT_STREQ(text, c.text);
  }
}

// Lines as GDI draws them with a one-pixel pen: the start pixel, one pixel
// per step along the longer axis, the end pixel left out, each pixel the
// nearest to the ideal line; only what lies inside the bounds.
std::set<std::pair<int, int>> Draw(QPoint from, QPoint to, const QRect& bounds) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    HDC hdc = QtCreateDC(&painter, QFont(), bounds);
    MoveToEx(hdc, from.x(), from.y(), nullptr);
    LineTo(hdc, to.x(), to.y());
    QtDeleteDC(hdc);
  }
  std::set<std::pair<int, int>> black;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (image.pixel(x, y) == qRgb(0, 0, 0)) black.insert({x, y});
    }
  }
  return black;
}

TEST(LineTo, EverySegmentFollowsTheIdealLineWithoutItsEndPixel) {
  std::srand(12345);
  for (int n = 0; n < 300; ++n) {
    const QPoint a(std::rand() % 50 + 5, std::rand() % 50 + 5);
    const QPoint b(std::rand() % 50 + 5, std::rand() % 50 + 5);
    SCOPED_TRACE(std::to_string(a.x()) + "," + std::to_string(a.y()) + " to " +
                 std::to_string(b.x()) + "," + std::to_string(b.y()));
    const auto pixels = Draw(a, b, QRect(0, 0, 64, 64));
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    const int steps = std::max(std::abs(dx), std::abs(dy));
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(steps));
    if (steps == 0) continue;
    EXPECT_TRUE(pixels.count({a.x(), a.y()}));
    EXPECT_FALSE(pixels.count({b.x(), b.y()}));
    for (const auto& [x, y] : pixels) {
      // Distance from the ideal line along the shorter axis.
      const bool xMajor = std::abs(dx) >= std::abs(dy);
      const double t = xMajor ? double(x - a.x()) / dx : double(y - a.y()) / dy;
      const double off = xMajor ? y - (a.y() + t * dy) : x - (a.x() + t * dx);
      EXPECT_GE(t, 0.0);
      EXPECT_LT(t, 1.0);
      EXPECT_LE(std::abs(off), 0.5) << x << "," << y;
    }
    // Clipped to part of the surface, the line keeps exactly its pixels there.
    const QRect part(20, 15, 25, 30);
    std::set<std::pair<int, int>> inside;
    for (const auto& p : pixels) {
      if (part.contains(p.first, p.second)) inside.insert(p);
    }
    EXPECT_EQ(Draw(a, b, part), inside);
  }
}

}  // namespace
