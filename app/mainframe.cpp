/*
 * Hosts the view as the frame's child and passes focus, timer ticks and commands on to it. The
 * timer starts only once the view exists, since each tick goes straight to the view. OnDestroy
 * stops it before the base class takes over.
 */
#include "app/mainframe.h"

UINT_PTR g_timerId = 0;

namespace {
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerPeriodMs = 100;
}  // namespace

IMPLEMENT_DYNAMIC(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  // A class with no brush leaves the background unerased.
  cs.lpszClass = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_wndView.Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this,
                        AFX_IDW_PANE_FIRST, nullptr)) {
    return -1;
  }
  g_timerId = SetTimer(kTimerId, kTimerPeriodMs, nullptr);
  return 0;
}

void CMainFrame::OnSetFocus(CWnd*) { m_wndView.SetFocus(); }

void CMainFrame::OnDestroy() {
  KillTimer(g_timerId);
  g_timerId = 0;
  CFrameWnd::OnDestroy();
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) { m_wndView.OnTimer(nIDEvent); }

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The view is asked first; the frame's own handlers get only what it leaves.
  if (m_wndView.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
