// Drawing surfaces. CDC is what the figure draws on: four operations, all
// virtual, so that it needs no window system and a test can record them.
// CDeviceDC draws them on a device context of the window system, and
// CPaintDC is the one a window paints with.
#pragma once

#include <vector>

#include "platform/types.h"
#include "platform/win32api.h"

class CWnd;

class CDC {
 public:
  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC() = default;

  virtual CPoint MoveTo(int x, int y) = 0;
  virtual BOOL LineTo(int x, int y) = 0;
  virtual CSize GetTextExtent(LPCWSTR lpszString, int nCount) const = 0;
  virtual BOOL TextOut(int x, int y, LPCWSTR lpszString, int nCount) = 0;
};

// A run of LineTo calls reaches the system as one PolylineTo, which draws
// the same pixels as the same LineTo calls one by one, at a fraction of the
// cost per line: a long flick is one run. The run is handed over before
// anything else is drawn or the current position is read (MoveTo, TextOut),
// when it reaches kLineBatch points, at Flush, and when the DC ends, so
// what reaches the surface comes in the order of the calls. A LineTo kept
// for later answers TRUE; the system's answer comes with the run.
class CDeviceDC : public CDC {
 public:
  explicit CDeviceDC(HDC hDC = nullptr) : m_hDC(hDC) {}
  ~CDeviceDC() override;

  HDC m_hDC;

  CPoint MoveTo(int x, int y) override;
  BOOL LineTo(int x, int y) override;
  CSize GetTextExtent(LPCWSTR lpszString, int nCount) const override;
  BOOL TextOut(int x, int y, LPCWSTR lpszString, int nCount) override;

  // Draws the lines kept so far; FALSE if the system refused them.
  BOOL Flush();

  static constexpr std::size_t kLineBatch = 4096;

 private:
  std::vector<POINT> m_lines;  // ends of the lines not yet drawn, in order
};

// Ends the paint (EndPaint) once the lines kept for later are drawn.
class CPaintDC : public CDeviceDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps{};

 private:
  HWND m_hWnd;
};
