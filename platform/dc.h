// Drawing surfaces. CDC is what the figure draws on: four operations, all
// virtual, so that it needs no window system and a test can record them.
// CDeviceDC draws them on a device context of the window system, and
// CPaintDC is the one a window paints with.
#pragma once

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

class CDeviceDC : public CDC {
 public:
  explicit CDeviceDC(HDC hDC = nullptr) : m_hDC(hDC) {}

  HDC m_hDC;

  CPoint MoveTo(int x, int y) override;
  BOOL LineTo(int x, int y) override;
  CSize GetTextExtent(LPCWSTR lpszString, int nCount) const override;
  BOOL TextOut(int x, int y, LPCWSTR lpszString, int nCount) override;
};

class CPaintDC : public CDeviceDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps{};

 private:
  HWND m_hWnd;
};
