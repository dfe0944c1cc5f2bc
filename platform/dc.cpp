/*
 * Draws on a GDI device context, holding back runs of lines so that many of them share one system
 * call. MoveTo and TextOut flush first to keep the drawing order.
 */
#include "platform/dc.h"

#include "platform/wnd.h"

CDeviceDC::~CDeviceDC() { Flush(); }

BOOL CDeviceDC::Flush() {
  if (m_lines.empty()) return TRUE;
  const BOOL drawn = ::PolylineTo(m_hDC, m_lines.data(), static_cast<DWORD>(m_lines.size()));
  m_lines.clear();
  return drawn;
}

CPoint CDeviceDC::MoveTo(int x, int y) {
  Flush();
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old.x, old.y);
}

BOOL CDeviceDC::LineTo(int x, int y) {
  if (m_lines.empty()) m_lines.reserve(kLineBatch);
  m_lines.push_back(POINT{x, y});
  return m_lines.size() < kLineBatch ? TRUE : Flush();
}

CSize CDeviceDC::GetTextExtent(LPCWSTR lpszString, int nCount) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(m_hDC, lpszString, nCount, &size);
  return CSize(size.cx, size.cy);
}

BOOL CDeviceDC::TextOut(int x, int y, LPCWSTR lpszString, int nCount) {
  Flush();
  return ::TextOutW(m_hDC, x, y, lpszString, nCount);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() {
  // Must precede EndPaint, which gives up m_hDC; the base destructor's Flush then finds no lines
  // left.
  Flush();
  ::EndPaint(m_hWnd, &m_ps);
}
