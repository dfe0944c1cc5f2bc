// The floor the Wine benchmarks measure Dravin.exe against: a bare Win32
// window that only counts WM_MOUSEWHEEL and draws one centred line of text.
// When it is closed it writes "<wheel messages> <microseconds from the first
// to the last> <sum of the deltas>" to the file named by its first argument.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

long g_count = 0;
long g_sum = 0;
LARGE_INTEGER g_first{};
LARGE_INTEGER g_last{};

LRESULT CALLBACK BareWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEWHEEL:
      QueryPerformanceCounter(&g_last);
      if (g_count++ == 0) g_first = g_last;
      g_sum += GET_WHEEL_DELTA_WPARAM(wParam);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      DrawTextW(dc, L"Flick your mouse wheel!", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR cmdLine, int) {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = BareWndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"BareWindow";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              instance, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  const long long us = (g_last.QuadPart - g_first.QuadPart) * 1000000 / freq.QuadPart;
  std::FILE* out = cmdLine != nullptr && *cmdLine != 0 ? _wfopen(cmdLine, L"w") : nullptr;
  if (out != nullptr) {
    std::fprintf(out, "%ld %lld %ld\n", g_count, us, g_sum);
    std::fclose(out);
  }
  return static_cast<int>(msg.wParam);
}
