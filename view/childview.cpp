/*
 * Routes window messages to the flick functions and keeps no state of its own: wheel and timer
 * handlers feed the recorder, and painting redraws from whatever the record then holds.
 */
#include "view/childview.h"

#include "export/flickexport.h"
#include "export/savedata.h"
#include "flick/flick.h"
#include "platform/dc.h"
#include "res/resource.h"
#include "view/flickgraph.h"

BEGIN_MESSAGE_MAP(CChildView, CWnd)
ON_WM_PAINT()
ON_WM_MOUSEWHEEL()
ON_WM_TIMER()
ON_COMMAND(ID_FILE_SAVE_DATA, &CChildView::OnFileSaveData)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_DATA, &CChildView::OnUpdateFileSaveData)
END_MESSAGE_MAP()

BOOL CChildView::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CWnd::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  cs.style &= static_cast<LONG>(0xFF7FFFFFu);  // no flat border
  HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
  // The redraw styles repaint the whole client area on resize, which the centred prompt needs
  // because its position depends on the client size.
  cs.lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, arrow,
                                     reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
  return TRUE;
}

void CChildView::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  FlickDraw(dc, client);
}

BOOL CChildView::OnMouseWheel(UINT, short zDelta, CPoint) {
  FlickOnWheel(zDelta);
  return FALSE;  // default processing passes it on to the frame
}

void CChildView::OnTimer(UINT_PTR) {
  // Repaints only when the tick reports a change; TRUE erases the background, since drawing never
  // clears the old polyline.
  if (FlickOnTick()) InvalidateRect(nullptr, TRUE);
}

void CChildView::OnUpdateFileSaveData(CCmdUI* pCmdUI) {
  pCmdUI->Enable(static_cast<BOOL>(FlickSaveEnableFlag() != 0));
}

void CChildView::OnFileSaveData() { FlickSaveData(); }
