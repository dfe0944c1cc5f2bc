// The part of CWnd that differs from one window system to the next, in
// that system's folder (platform/win32, platform/qt); the build picks one.
#pragma once

#include "platform/win32api.h"

// Default processing of a message that no message map handled.
LRESULT AfxDefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
