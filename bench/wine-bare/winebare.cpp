// The floor the Wine benchmarks measure Dravin.exe against: a bare Win32
// window that only counts WM_MOUSEWHEEL and draws one centred line of text.
// Each time the wheel has been still for 300 ms after some messages (or when
// it is closed, if that never happened) it writes "<wheel messages>
// <microseconds from the first to the last> <sum of the deltas>" for the
// messages since the last report to the file named by its argument, and
// starts counting afresh. With "--times FILE " before it, it first writes the
// time of each of those messages to FILE, in nanoseconds of the performance
// counter, one per line. With "--child " before it (after --times, if both),
// the counting is done by a child window
// filling the client area that holds the focus and passes each wheel message
// on to default processing, hence to its parent, as the program's view does:
// this tells how much of a difference is the child window's.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

long g_count = 0;
long g_sum = 0;
LARGE_INTEGER g_first{};
LARGE_INTEGER g_last{};
const wchar_t* g_outPath = nullptr;
std::wstring g_timesPath;
std::vector<long long> g_times;  // performance counter readings
bool g_reported = false;

long long Nanoseconds(long long ticks, long long freq) {
  return ticks / freq * 1000000000 + ticks % freq * 1000000000 / freq;
}

// Reports the messages since the last report; at exit, only if there never was one.
void Report(bool atExit = false) {
  if (atExit && g_reported) return;
  g_reported = true;
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  if (!g_timesPath.empty()) {
    if (std::FILE* log = _wfopen(g_timesPath.c_str(), L"w")) {
      for (const long long t : g_times) std::fprintf(log, "%lld\n", Nanoseconds(t, freq.QuadPart));
      std::fclose(log);
    }
  }
  const long long us = (g_last.QuadPart - g_first.QuadPart) * 1000000 / freq.QuadPart;
  std::FILE* out = g_outPath != nullptr && *g_outPath != 0 ? _wfopen(g_outPath, L"w") : nullptr;
  if (out != nullptr) {
    std::fprintf(out, "%ld %lld %ld\n", g_count, us, g_sum);
    std::fclose(out);
  }
  g_count = 0;
  g_sum = 0;
  g_times.clear();
}

HWND g_child = nullptr;

void CountWheel(WPARAM wParam) {
  QueryPerformanceCounter(&g_last);
  if (g_count++ == 0) g_first = g_last;
  g_sum += GET_WHEEL_DELTA_WPARAM(wParam);
  if (!g_timesPath.empty() && g_times.size() < g_times.capacity()) g_times.push_back(g_last.QuadPart);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  DrawTextW(dc, L"Flick your mouse wheel!", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK ChildWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEWHEEL) CountWheel(wParam);
  if (msg == WM_PAINT) {
    Paint(hwnd);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK BareWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEWHEEL:
      if (g_child == nullptr) CountWheel(wParam);
      return 0;
    case WM_SIZE:
      if (g_child != nullptr) MoveWindow(g_child, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (g_child != nullptr) SetFocus(g_child);
      return 0;
    case WM_TIMER: {
      // Like the program's 100 ms timer; here it notices the end of a burst.
      LARGE_INTEGER now, freq;
      QueryPerformanceCounter(&now);
      QueryPerformanceFrequency(&freq);
      if (g_count > 0 && (now.QuadPart - g_last.QuadPart) * 1000 / freq.QuadPart >= 300) Report();
      return 0;
    }
    case WM_PAINT:
      Paint(hwnd);
      return 0;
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
  g_outPath = cmdLine;
  if (std::wcsncmp(g_outPath, L"--times ", 8) == 0) {
    const wchar_t* name = g_outPath + 8;
    const wchar_t* end = std::wcschr(name, L' ');
    if (end != nullptr) {
      g_timesPath.assign(name, end);
      g_outPath = end + 1;
      // Reserved up front, so that logging allocates nothing while the wheel turns.
      g_times.reserve(std::size_t{1} << 21);
    }
  }
  if (std::wcsncmp(g_outPath, L"--child ", 8) == 0) {
    g_outPath += 8;
    WNDCLASSW child{};
    child.style = CS_HREDRAW | CS_VREDRAW;
    child.lpfnWndProc = ChildWndProc;
    child.hInstance = instance;
    child.hCursor = wc.hCursor;
    child.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    child.lpszClassName = L"BareChild";
    RegisterClassW(&child);
    g_child = CreateWindowExW(WS_EX_CLIENTEDGE, child.lpszClassName, nullptr, WS_CHILD | WS_VISIBLE,
                              0, 0, 0, 0, hwnd, nullptr, instance, nullptr);
    RECT rc;
    GetClientRect(hwnd, &rc);
    MoveWindow(g_child, 0, 0, rc.right, rc.bottom, FALSE);
  }
  SetTimer(hwnd, 1, 100, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  Report(true);
  return static_cast<int>(msg.wParam);
}
