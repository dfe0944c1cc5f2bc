// The real application object started in-process, with the program's own
// resources linked into the test, and hooks that watch what reaches which
// window.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/dravin.h"
#include "app/mainframe.h"
#include "flick/flick.h"
#include "platform/win32api.h"
#include "platform/winapp.h"

// Messages sent to the program's windows, as a WH_CALLWNDPROC hook sees
// them, and the dialogs that open, as a WH_CBT hook sees them. Each dialog
// gets the next step of a script shortly after it has been activated (from
// a thread timer, inside the dialog's own modal loop); without one it is
// cancelled.
struct Watch {
  struct Sent {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
  };
  struct Dialog {
    HWND hwnd;
    HWND owner;
    bool ownerEnabled;  // when it was activated
    std::wstring text;  // of its static controls: a message box's message
  };
  using Step = std::function<void(HWND dialog)>;

  static std::vector<Sent>& SentMessages() {
    static std::vector<Sent> v;
    return v;
  }
  static std::vector<Dialog>& Dialogs() {
    static std::vector<Dialog> v;
    return v;
  }
  static std::deque<Step>& Script() {
    static std::deque<Step> v;
    return v;
  }
  static void Reset() {
    SentMessages().clear();
    Dialogs().clear();
    Script().clear();
    Seen().clear();
    Pending().clear();
  }
  static int Count(HWND hwnd, UINT message) {
    int n = 0;
    for (const Sent& s : SentMessages()) n += s.hwnd == hwnd && s.message == message;
    return n;
  }

  // Steps for a script.
  static Step Press(int id) {
    return [id](HWND dialog) { ::PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); };
  }
  // Types a file name into the Save dialog and presses Save.
  static Step ChooseFile(std::wstring path) {
    return [path](HWND dialog) {
      HWND name = ::GetDlgItem(dialog, 0x47C);                  // the name box (cmb13)
      if (name == nullptr) name = ::GetDlgItem(dialog, 0x480);  // or its plain edit (edt1)
      ::SetWindowTextW(name, path.c_str());
      ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
  }

  static LRESULT CALLBACK OnSent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
      const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
      SentMessages().push_back({cwp->hwnd, cwp->message, cwp->wParam});
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
      HWND hwnd = reinterpret_cast<HWND>(wParam);
      // Only this thread's own dialogs: the window system may activate
      // another program's window from here.
      if (ClassOf(hwnd) == L"#32770" &&
          ::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId() &&
          Seen().insert(hwnd).second) {
        HWND owner = ::GetWindow(hwnd, GW_OWNER);
        Dialogs().push_back(
            {hwnd, owner, owner != nullptr && ::IsWindowEnabled(owner) != FALSE, {}});
        Pending()[::SetTimer(nullptr, 0, 50, &Watch::Act)] = hwnd;
      }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }

 private:
  static std::set<HWND>& Seen() {
    static std::set<HWND> v;
    return v;
  }
  static std::wstring ClassOf(HWND hwnd) {
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    return cls;
  }
  static BOOL CALLBACK AddText(HWND child, LPARAM param) {
    if (ClassOf(child) == L"Static") {
      wchar_t text[1024] = {};
      ::GetWindowTextW(child, text, 1024);
      *reinterpret_cast<std::wstring*>(param) += text;
    }
    return TRUE;
  }
  static std::map<UINT_PTR, HWND>& Pending() {
    static std::map<UINT_PTR, HWND> v;
    return v;
  }
  static void CALLBACK Act(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    const HWND hwnd = Pending()[id];
    Pending().erase(id);
    if (!::IsWindow(hwnd)) return;
    for (Dialog& d : Dialogs()) {
      if (d.hwnd == hwnd) ::EnumChildWindows(hwnd, &AddText, reinterpret_cast<LPARAM>(&d.text));
    }
    Step step = Press(IDCANCEL);
    if (!Script().empty()) {
      step = Script().front();
      Script().pop_front();
    }
    step(hwnd);
  }
};

class Program : public ::testing::Test {
 protected:
  // One frame for the whole process, as in the program: every suite
  // derived from this one shares it.
  static void SetUpTestSuite() {
    if (started_) return;
    started_ = AfxWinStart(::GetModuleHandleW(nullptr), nullptr) != FALSE &&
               theApp.m_pMainWnd != nullptr;
    if (!started_) return;
    mainFrame_ = static_cast<CMainFrame*>(theApp.m_pMainWnd);
    frame_ = mainFrame_->m_hWnd;
    view_ = mainFrame_->m_wndView.m_hWnd;
    sentHook_ =
        ::SetWindowsHookExW(WH_CALLWNDPROC, &Watch::OnSent, nullptr, ::GetCurrentThreadId());
    cbtHook_ = ::SetWindowsHookExW(WH_CBT, &Watch::OnCbt, nullptr, ::GetCurrentThreadId());
  }
  void SetUp() override {
    ASSERT_TRUE(started_) << "InitInstance failed";
    ASSERT_TRUE(::IsWindow(frame_));
    ASSERT_TRUE(::IsWindow(view_));
    ResetRecord();
    Pump();
    Watch::Reset();
  }
  void TearDown() override { ResetRecord(); }

  static void ResetRecord() {
    g_flickState = FlickIdle;
    g_times.clear();
    g_deltas.clear();
    g_positions.clear();
  }

  // Handles every message already queued.
  static void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }

  static LRESULT Wheel(HWND target, short delta, WORD keys = 0, POINT at = {10, 10}) {
    return ::SendMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)),
                          MAKELPARAM(at.x, at.y));
  }

  // Paints the view now, so that only what follows can mark it for
  // repainting.
  static void PaintViewNow() {
    ::UpdateWindow(view_);
    ::ValidateRect(view_, nullptr);
    Watch::SentMessages().clear();
  }

  // Whether the whole view is marked for repainting, and then, by painting
  // it, whether its background gets erased first.
  struct Repaint {
    bool whole = false;
    bool any = false;
    bool erased = false;
  };
  static Repaint RepaintRequested() {
    Repaint r;
    RECT update{}, client{};
    r.any = ::GetUpdateRect(view_, &update, FALSE) != FALSE;
    ::GetClientRect(view_, &client);
    r.whole = r.any && ::EqualRect(&update, &client) != FALSE;
    Watch::SentMessages().clear();
    ::UpdateWindow(view_);
    r.erased = Watch::Count(view_, WM_ERASEBKGND) > 0;
    return r;
  }

  static bool started_;
  static CMainFrame* mainFrame_;
  static HWND frame_;
  static HWND view_;
  static HHOOK sentHook_;
  static HHOOK cbtHook_;
};

inline bool Program::started_ = false;
inline CMainFrame* Program::mainFrame_ = nullptr;
inline HWND Program::frame_ = nullptr;
inline HWND Program::view_ = nullptr;
inline HHOOK Program::sentHook_ = nullptr;
inline HHOOK Program::cbtHook_ = nullptr;
