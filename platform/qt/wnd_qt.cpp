// Default processing on the Qt backend: the backend's own, which sets no
// cursor that a framework rule would have to leave to a child.
#include "platform/wnd_system.h"

LRESULT AfxDefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(hWnd, message, wParam, lParam);
}
