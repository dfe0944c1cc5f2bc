// The real application object started in-process, with the program's own
// resources linked into the test, and hooks that watch what reaches which
// window.
#pragma once

#include <gtest/gtest.h>

#include "platform/win32api.h"

#include <vector>

#include "app/dravin.h"
#include "app/mainframe.h"
#include "flick/flick.h"

// Messages sent to the program's windows, as a WH_CALLWNDPROC hook sees
// them, and the dialogs opened, as a WH_CBT hook sees them; every dialog is
// cancelled as soon as it is activated.
struct Watch {
  struct Sent {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
  };
  struct Dialog {
    HWND hwnd;
    HWND owner;
    bool ownerEnabled;
  };
  static std::vector<Sent>& SentMessages() {
    static std::vector<Sent> v;
    return v;
  }
  static std::vector<Dialog>& Dialogs() {
    static std::vector<Dialog> v;
    return v;
  }
  static int Count(HWND hwnd, UINT message) {
    int n = 0;
    for (const Sent& s : SentMessages()) n += s.hwnd == hwnd && s.message == message;
    return n;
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
      wchar_t cls[32] = {};
      ::GetClassNameW(hwnd, cls, 32);
      if (std::wstring(cls) == L"#32770") {
        HWND owner = ::GetWindow(hwnd, GW_OWNER);
        Dialogs().push_back({hwnd, owner, owner != nullptr && ::IsWindowEnabled(owner) != FALSE});
        ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
      }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
};

class Program : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    theApp.m_hInstance = ::GetModuleHandleW(nullptr);
    started_ = theApp.InitInstance() != FALSE && theApp.m_pMainWnd != nullptr;
    if (!started_) return;
    mainFrame_ = static_cast<CMainFrame*>(theApp.m_pMainWnd);
    frame_ = mainFrame_->m_hWnd;
    view_ = mainFrame_->m_wndView.m_hWnd;
    sentHook_ = ::SetWindowsHookExW(WH_CALLWNDPROC, &Watch::OnSent, nullptr, ::GetCurrentThreadId());
    cbtHook_ = ::SetWindowsHookExW(WH_CBT, &Watch::OnCbt, nullptr, ::GetCurrentThreadId());
  }
  static void TearDownTestSuite() {
    if (sentHook_ != nullptr) ::UnhookWindowsHookEx(sentHook_);
    if (cbtHook_ != nullptr) ::UnhookWindowsHookEx(cbtHook_);
    sentHook_ = cbtHook_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << "InitInstance failed";
    ASSERT_TRUE(::IsWindow(frame_));
    ASSERT_TRUE(::IsWindow(view_));
    ResetRecord();
    Pump();
    Watch::SentMessages().clear();
    Watch::Dialogs().clear();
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
