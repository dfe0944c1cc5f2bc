// Invalidation and painting: paint surfaces on the client widget, lines
// rasterised as GDI does (one pixel wide, end pixel left out) and text on
// an opaque box, in the desktop palette's text colour on its base colour.
#include <QFontMetrics>
#include <QPalette>
#include <QPaintEvent>
#include <algorithm>
#include <cstdint>
#include <set>

#include "platform/qt/qt_internal.h"
#include "platform/qt/qtbackend.h"

namespace qtb {
namespace {

std::set<DeviceContext*>& LiveDCs() {
  static std::set<DeviceContext*> live;
  return live;
}

// A run of pixels along the major axis of a line.
struct Run {
  bool open = false;
  std::int64_t minor = 0;
  std::int64_t from = 0;
  std::int64_t to = 0;
};

void CloseRun(DeviceContext& dc, Run& run, bool xMajor) {
  if (!run.open) return;
  run.open = false;
  const int lo = static_cast<int>(std::min(run.from, run.to));
  const int len = static_cast<int>(std::max(run.from, run.to) - lo + 1);
  const int m = static_cast<int>(run.minor);
  dc.runs.push_back(xMajor ? QRect(lo, m, len, 1) : QRect(m, lo, 1, len));
}

// Bresenham from (x0, y0) towards (x1, y1), the end pixel excluded, only
// over the part inside dc.bounds. Exact for any 32-bit coordinates.
void AppendLine(DeviceContext& dc, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                std::int64_t y1) {
  const QRect& b = dc.bounds;
  if (b.isEmpty()) return;
  const std::int64_t dx = x1 - x0;
  const std::int64_t dy = y1 - y0;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const std::int64_t a0 = xMajor ? x0 : y0;
  const std::int64_t m0 = xMajor ? y0 : x0;
  const std::int64_t da = xMajor ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
  const std::int64_t dm = xMajor ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
  if (da == 0) return;  // a line to the current position draws nothing
  const int sa = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int sm = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t lo = xMajor ? b.left() : b.top();
  const std::int64_t hi = xMajor ? b.right() : b.bottom();
  const std::int64_t mlo = xMajor ? b.top() : b.left();
  const std::int64_t mhi = xMajor ? b.bottom() : b.right();

  // Steps k in [first, last] lie inside the bounds along the major axis.
  const std::int64_t first = std::max<std::int64_t>(0, sa > 0 ? lo - a0 : a0 - hi);
  const std::int64_t last = std::min<std::int64_t>(da - 1, sa > 0 ? hi - a0 : a0 - lo);
  if (first > last) return;

  // Minor offset at step k: floor((2 k dm + da) / (2 da)), i.e. k dm / da
  // rounded half up; carried forward with its remainder.
  const auto product = static_cast<std::uint64_t>(first) * static_cast<std::uint64_t>(dm);
  const auto uda = static_cast<std::uint64_t>(da);
  const std::uint64_t r1 = product % uda;
  std::int64_t offset = static_cast<std::int64_t>(product / uda + (2 * r1 + uda) / (2 * uda));
  std::int64_t rem = static_cast<std::int64_t>((2 * r1 + uda) % (2 * uda));
  const std::int64_t step = 2 * dm;
  const std::int64_t wrap = 2 * da;

  Run run;
  for (std::int64_t k = first; k <= last; ++k) {
    const std::int64_t m = m0 + sm * offset;
    const std::int64_t a = a0 + sa * k;
    if (m < mlo || m > mhi) {
      CloseRun(dc, run, xMajor);
      // Once past the bounds along the minor axis, the line never returns.
      if ((sm > 0 && m > mhi) || (sm < 0 && m < mlo)) break;
    } else if (run.open && run.minor == m) {
      run.to = a;
    } else {
      CloseRun(dc, run, xMajor);
      run = Run{true, m, a, a};
    }
    rem += step;
    if (rem >= wrap) {
      rem -= wrap;
      ++offset;
    }
  }
  CloseRun(dc, run, xMajor);
}

QColor SystemColor(int index, const QWidget* widget) {
  const QPalette pal = widget != nullptr ? widget->palette() : QPalette();
  switch (index) {
    case COLOR_WINDOW:
      return pal.color(QPalette::Base);
    default:
      return pal.color(QPalette::Window);
  }
}

}  // namespace

void DeviceContext::Flush() {
  if (runs.isEmpty()) return;
  if (painter != nullptr) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    painter->drawRects(runs);
  }
  runs.clear();
}

HDC MakeDC(DeviceContext* dc) {
  LiveDCs().insert(dc);
  return reinterpret_cast<HDC>(dc);
}

DeviceContext* FromDC(HDC hdc) {
  auto* dc = reinterpret_cast<DeviceContext*>(hdc);
  return LiveDCs().count(dc) != 0 ? dc : nullptr;
}

QColor BrushColor(HBRUSH brush, const QWidget* widget) {
  const auto value = reinterpret_cast<UINT_PTR>(brush);
  return value >= 1 && value <= 31 ? SystemColor(static_cast<int>(value - 1), widget)
                                   : SystemColor(COLOR_WINDOW, widget);
}

}  // namespace qtb

using namespace qtb;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Window* w = FromHandle(hwnd);
  if (w == nullptr || !w->client) return FALSE;
  w->pendingUpdate = true;
  if (erase) w->pendingErase = true;
  if (rect == nullptr) {
    w->client->update();
  } else {
    w->client->update(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  if (w == nullptr || !w->client) return FALSE;
  // Paints now what InvalidateRect asked for; the first paint of a window
  // just shown comes with its exposure.
  if (w->pendingUpdate && w->client->isVisible()) w->client->repaint();
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = FromHandle(hwnd);
  if (w == nullptr || ps == nullptr || !w->client) return nullptr;
  auto* dc = new DeviceContext;
  dc->wnd = w;
  dc->font = w->client->font();
  const QPalette& palette = w->client->palette();
  dc->ink = palette.color(QPalette::Text);
  dc->paper = palette.color(QPalette::Base);
  if (w->paintEvent != nullptr) {
    dc->painter = new QPainter(w->client);
    dc->ownsPainter = true;
    dc->bounds = w->paintEvent->rect() & w->client->rect();
  }
  const HDC hdc = MakeDC(dc);
  *ps = PAINTSTRUCT{};
  ps->hdc = hdc;
  ps->rcPaint = RECT{dc->bounds.left(), dc->bounds.top(), dc->bounds.right() + 1,
                     dc->bounds.bottom() + 1};
  // A paint nobody asked for is an exposure, which Win32 erases too.
  const bool erase = w->pendingErase || !w->pendingUpdate;
  w->pendingErase = w->pendingUpdate = false;
  ps->fErase = TRUE;
  if (erase && dc->painter != nullptr) {
    ps->fErase = Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0 ? TRUE : FALSE;
  }
  return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps == nullptr) return FALSE;
  QtDeleteDC(ps->hdc);
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  DeviceContext* dc = FromDC(hdc);
  if (dc == nullptr) return FALSE;
  if (old != nullptr) *old = dc->current;
  dc->current = POINT{x, y};
  return TRUE;
}

namespace {

void DrawLineTo(DeviceContext& dc, int x, int y) {
  AppendLine(dc, dc.current.x, dc.current.y, x, y);
  dc.current = POINT{x, y};
  // Keep the batch of runs bounded.
  if (dc.runs.size() >= 4096) dc.Flush();
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = FromDC(hdc);
  if (dc == nullptr) return FALSE;
  DrawLineTo(*dc, x, y);
  return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) {
  DeviceContext* dc = FromDC(hdc);
  if (dc == nullptr || (points == nullptr && count > 0)) return FALSE;
  for (DWORD i = 0; i < count; ++i) DrawLineTo(*dc, points[i].x, points[i].y);
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size) {
  DeviceContext* dc = FromDC(hdc);
  if (dc == nullptr || size == nullptr || text == nullptr || length < 0) return FALSE;
  const QFontMetrics fm(dc->font);
  size->cx = fm.horizontalAdvance(QString::fromWCharArray(text, length));
  size->cy = fm.height();
  return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
  DeviceContext* dc = FromDC(hdc);
  if (dc == nullptr || text == nullptr || length < 0) return FALSE;
  dc->Flush();
  if (dc->painter == nullptr) return TRUE;
  const QString s = QString::fromWCharArray(text, length);
  const QFontMetrics fm(dc->font);
  dc->painter->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), dc->paper);
  dc->painter->setFont(dc->font);
  dc->painter->setPen(dc->ink);
  dc->painter->drawText(QPoint(x, y + fm.ascent()), s);
  return TRUE;
}

HDC QtCreateDC(QPainter* painter, const QFont& font, const QRect& bounds) {
  auto* dc = new DeviceContext;
  dc->painter = painter;
  dc->font = font;
  dc->bounds = bounds;
  return MakeDC(dc);
}

void QtDeleteDC(HDC hdc) {
  DeviceContext* dc = FromDC(hdc);
  if (dc == nullptr) return;
  dc->Flush();
  if (dc->ownsPainter) {
    dc->painter->end();
    delete dc->painter;
  }
  LiveDCs().erase(dc);
  delete dc;
}
