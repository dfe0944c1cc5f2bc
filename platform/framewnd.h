// Frame windows: the main window with its title, menu and one pane.
#pragma once

#include "platform/cmdtarget.h"
#include "platform/frameworkids.h"
#include "platform/types.h"
#include "platform/wnd.h"

// Keeps the caption equal to the title string alone: with no document there
// is nothing to add to it, so LoadFrame needs to do nothing for it.
#define FWS_ADDTOTITLE 0x00008000L

class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)

 public:
  static const RECT rectDefault;

  // Creates the frame with title string and menu nIDResource.
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                 CCreateContext* pContext);
  // The frame's own map, then the application's.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;  // the frame object goes with its window
  // Makes the AFX_IDW_PANE_FIRST child fill the client area.
  void RecalcLayout();

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnInitMenuPopup(HMENU hPopup, UINT nIndex, bool bSysMenu);

  CString m_strTitle;

  DECLARE_MESSAGE_MAP()
};
