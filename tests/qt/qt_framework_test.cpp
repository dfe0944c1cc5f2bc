// The framework's windows on the Qt backend: the message being handled
// stays the one Default() processes, whatever is sent from its handler.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "platform/wnd.h"
#include "qt_app_environment.h"

namespace {

const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new qttest::AppEnvironment("qt_framework_test"));

// The wheel messages that reach the parent.
std::vector<WPARAM> g_parentWheels;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEWHEEL) g_parentWheels.push_back(wParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A child whose wheel handler first sends itself another message, then has
// the wheel processed by default, which passes it to the parent.
class CNestingChild : public CWnd {
 public:
  UINT nested = 0;
  WPARAM nestedWParam = 0;
  LPARAM nestedLParam = 0;

 protected:
  afx_msg BOOL OnMouseWheel(UINT, short, CPoint) {
    SendMessage(nested, nestedWParam, nestedLParam);
    Default();
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNestingChild, CWnd)
ON_WM_MOUSEWHEEL()
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(AfxWndProc, DefaultAfterANestedMessageProcessesTheOuterOne) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &ParentProc;
  wc.lpszClassName = L"WheelParent";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND parent = CreateWindowExW(0, L"WheelParent", L"", WS_OVERLAPPED, 0, 0, 100, 80, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);

  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } cases[] = {
      {"left to default processing", WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"nested")},
      {"handled, then left to default processing", WM_TIMER, 3, 0},
      {"unknown", WM_USER + 5, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CNestingChild child;
    child.nested = c.message;
    child.nestedWParam = c.wParam;
    child.nestedLParam = c.lParam;
    ASSERT_TRUE(
        child.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 40, parent, nullptr));
    g_parentWheels.clear();
    const WPARAM wheel = MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-240));
    child.SendMessage(WM_MOUSEWHEEL, wheel, MAKELPARAM(7, 9));
    EXPECT_EQ(g_parentWheels, std::vector<WPARAM>{wheel});
    child.DestroyWindow();
  }
  DestroyWindow(parent);
}

}  // namespace
