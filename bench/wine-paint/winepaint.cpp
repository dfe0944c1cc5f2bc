// Repaints a 100,000-sample flick in a Win32 window: FlickDraw on the
// framework's device context in the window's WM_PAINT, against a bare
// WM_PAINT that draws the same points with one Polyline, and against the
// same lines drawn with one LineTo call each. The three are repeated in
// turn and each one's fastest repaint is kept; prints the ratios, measured
// in the same run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "flick/flick.h"
#include "platform/dc.h"
#include "platform/win32api.h"
#include "view/flickgraph.h"

namespace {

constexpr int kSamples = 100000;
constexpr int kWidth = 1200;
constexpr int kHeight = 900;
constexpr int kRepeats = 15;

enum Mode { kFigure, kPolyline, kLineByLine };
Mode g_mode = kFigure;
std::vector<POINT> g_points;

std::int32_t g_clock = 0;
std::int32_t BenchClock() { return g_clock; }

// A long flick that stays mostly inside the window: the clock advances one
// millisecond every 200 samples, the total climbs and falls in a sawtooth.
void RecordFlick() {
  FlickSetClock(&BenchClock);
  for (int i = 0; i < kSamples; ++i) {
    g_clock = i / 200;
    FlickOnWheel(static_cast<std::int16_t>((i / 300) % 2 == 0 ? 120 : -120));
  }
  g_points.push_back(POINT{kFlickOrigin, kFlickOrigin});
  for (std::size_t i = 0; i < FlickSampleCount(); ++i) {
    const CPoint p = FlickPointAt(i);
    g_points.push_back(POINT{p.x, p.y});
  }
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  switch (g_mode) {
    case kFigure: {
      CDeviceDC dc(hdc);
      FlickDraw(dc, client);
      break;  // the DC hands over its last lines as it ends
    }
    case kPolyline:
      Polyline(hdc, g_points.data(), static_cast<int>(g_points.size()));
      break;
    case kLineByLine:
      MoveToEx(hdc, g_points[0].x, g_points[0].y, nullptr);
      for (std::size_t i = 1; i < g_points.size(); ++i) LineTo(hdc, g_points[i].x, g_points[i].y);
      break;
  }
  EndPaint(hwnd, &ps);
  return 0;
}

// One whole repaint, erase included, until GDI has done it; seconds.
double Repaint(HWND hwnd, Mode mode) {
  g_mode = mode;
  const auto start = std::chrono::steady_clock::now();
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  GdiFlush();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int wmain() {
  RecordFlick();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"PaintBench";
  RegisterClassW(&wc);
  RECT frame{0, 0, kWidth, kHeight};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Paint", WS_OVERLAPPEDWINDOW, 0, 0,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              instance, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

  const Mode modes[] = {kFigure, kPolyline, kLineByLine};
  double best[3] = {1e9, 1e9, 1e9};
  for (const Mode m : modes) Repaint(hwnd, m);  // warm-up
  for (int r = 0; r < kRepeats; ++r) {
    for (const Mode m : modes) best[m] = std::min(best[m], Repaint(hwnd, m));
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DestroyWindow(hwnd);

  std::printf("repaint of a %d-sample flick, fastest of %d: FlickDraw on the framework's DC %.1f ms, "
              "one Polyline %.1f ms, one LineTo per sample %.1f ms\n",
              kSamples, kRepeats, best[kFigure] * 1000, best[kPolyline] * 1000,
              best[kLineByLine] * 1000);
  const double ratio = best[kFigure] / best[kPolyline];
  std::printf("ratio repaint/Polyline = %.2f (target <= 1.2)%s\n", ratio,
              ratio <= 1.2 ? "" : "  <-- ABOVE TARGET");
  std::printf("  (one LineTo per sample against one Polyline: %.2f)\n",
              best[kLineByLine] / best[kPolyline]);
  return 0;
}
