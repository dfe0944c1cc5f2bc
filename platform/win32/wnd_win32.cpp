// Default processing on Windows, and under Wine.
#include "platform/wnd_system.h"

namespace {

// A child's request for the cursor over its client area, passed up by the
// child's default processing to a top-level window whose class has no
// cursor: default processing there would leave the cursor to the child
// (answer FALSE). Wine's instead sets the child's class cursor and still
// answers FALSE, so the child sets it a second time, one more trip to the
// server for every mouse message (every wheel notification included).
bool IsChildCursorLeftToChild(HWND hWnd, WPARAM wParam, LPARAM lParam) {
  return LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) != hWnd &&
         (::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD) == 0 &&
         ::GetClassLongPtrW(hWnd, GCLP_HCURSOR) == 0;
}

}  // namespace

LRESULT AfxDefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETCURSOR && IsChildCursorLeftToChild(hWnd, wParam, lParam)) return FALSE;
  return ::DefWindowProcW(hWnd, message, wParam, lParam);
}
