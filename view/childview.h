// The view: the frame's only child. Hands wheel notifications and ticks to
// the flick recorder, paints the flick graph and carries File, Save.
#pragma once

#include "platform/cmdtarget.h"
#include "platform/wnd.h"

class CChildView : public CWnd {
 public:
  CChildView() = default;
  ~CChildView() override {}

  // Also called directly by the frame for each of its timer ticks.
  afx_msg void OnTimer(UINT_PTR nIDEvent);

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  afx_msg void OnPaint();
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnFileSaveData();
  afx_msg void OnUpdateFileSaveData(CCmdUI* pCmdUI);

  DECLARE_MESSAGE_MAP()
};
