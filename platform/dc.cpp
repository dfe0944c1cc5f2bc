#include "platform/dc.h"

#include "platform/wnd.h"

CPoint CDeviceDC::MoveTo(int x, int y) {
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old.x, old.y);
}

BOOL CDeviceDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }

CSize CDeviceDC::GetTextExtent(LPCWSTR lpszString, int nCount) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(m_hDC, lpszString, nCount, &size);
  return CSize(size.cx, size.cy);
}

BOOL CDeviceDC::TextOut(int x, int y, LPCWSTR lpszString, int nCount) {
  return ::TextOutW(m_hDC, x, y, lpszString, nCount);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }
