// Leaving the program: File, Exit, the close box and the system menu all
// destroy the frame at once, without a question and also with an unsaved
// flick; the timer is killed, the frame object deletes itself and the
// message loop ends with exit code 0.
#include <gtest/gtest.h>

#include "app/dravin.h"
#include "app/mainframe.h"
#include "flick/flick.h"
#include "platform/win32api.h"
#include "platform/winapp.h"

namespace {

int g_dialogs = 0;
std::string g_dialogText;

BOOL CALLBACK AddText(HWND child, LPARAM) {
  wchar_t text[512] = {};
  ::GetWindowTextW(child, text, 512);
  for (const wchar_t* p = text; *p != 0; ++p)
    g_dialogText += *p < 128 ? static_cast<char>(*p) : '?';
  g_dialogText += '|';
  return TRUE;
}

// Counts the dialogs that open (there should be none) and closes them.
LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    wchar_t cls[32] = {};
    ::GetClassNameW(hwnd, cls, 32);
    // Only this thread's own dialogs: another program's window may be
    // activated from here when the frame goes away.
    if (std::wstring(cls) == L"#32770" &&
        ::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId()) {
      ++g_dialogs;
      AddText(hwnd, 0);
      ::EnumChildWindows(hwnd, &AddText, 0);
      ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

struct ExitCase {
  const char* name;
  UINT message;
  WPARAM wParam;
};

class Leaving : public ::testing::TestWithParam<ExitCase> {};

TEST_P(Leaving, DestroysTheFrameAndEndsTheLoopWithCodeZero) {
  const ExitCase& c = GetParam();
  g_flickState = FlickIdle;
  g_times.clear();
  g_deltas.clear();
  g_positions.clear();
  ASSERT_TRUE(AfxWinStart(::GetModuleHandleW(nullptr), nullptr));
  ASSERT_NE(theApp.m_pMainWnd, nullptr);
  HWND frame = theApp.m_pMainWnd->m_hWnd;
  HWND view = static_cast<CMainFrame*>(theApp.m_pMainWnd)->m_wndView.m_hWnd;
  EXPECT_EQ(g_timerId, 1u);

  // An unsaved flick, still being recorded.
  ::SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  ASSERT_EQ(FlickSampleCount(), 1u);

  HHOOK hook = ::SetWindowsHookExW(WH_CBT, &OnCbt, nullptr, ::GetCurrentThreadId());
  g_dialogs = 0;
  g_dialogText.clear();
  ::PostMessageW(frame, c.message, c.wParam, 0);
  const int exitCode = theApp.Run();
  ::UnhookWindowsHookEx(hook);

  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(g_dialogs, 0) << "nothing is asked: " << g_dialogText;
  EXPECT_FALSE(::IsWindow(frame));
  EXPECT_FALSE(::IsWindow(view));
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(g_timerId, 0u) << "the timer is killed with the frame";

  MSG msg;
  EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) << "no tick after";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Leaving,
    ::testing::Values(ExitCase{"FileExit", WM_COMMAND, MAKEWPARAM(ID_APP_EXIT, 0)},
                      ExitCase{"CloseBox", WM_SYSCOMMAND, SC_CLOSE},
                      ExitCase{"Close", WM_CLOSE, 0}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

}  // namespace
