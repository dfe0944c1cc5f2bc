// The main frame: title, menu, the 100 ms timer, and the view as its one
// child.
#pragma once

#include "platform/framewnd.h"
#include "view/childview.h"

// The timer the frame runs: its id on success, 0 without one.
extern UINT_PTR g_timerId;

class CMainFrame : public CFrameWnd {
  DECLARE_DYNAMIC(CMainFrame)

 public:
  CMainFrame() = default;
  ~CMainFrame() override {}

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CChildView m_wndView;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR nIDEvent);

  DECLARE_MESSAGE_MAP()
};
