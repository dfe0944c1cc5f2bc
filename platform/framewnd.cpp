/*
 * Creates the main frame, keeps its pane fitted to the client area and greys menu items just
 * before they show. Commands and enabling queries take the same route, the frame's own maps first
 * and then the application's. The frame deletes itself when its window is gone, so it must be
 * allocated with new.
 */
#include "platform/framewnd.h"

#include "platform/winapp.h"

namespace {

// The enabling of an item of a popup about to show: greys it too.
class CMenuItemUI : public CCmdUI {
 public:
  HMENU m_hMenu = nullptr;

  void Enable(BOOL bOn = TRUE) override {
    CCmdUI::Enable(bOn);
    ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
  }
};

}  // namespace

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_SIZE()
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext*) {
  wchar_t title[256] = {};
  ::LoadStringW(AfxGetInstanceHandle(), nIDResource, title, 256);
  m_strTitle = title;
  HMENU hMenu = ::LoadMenuW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(nIDResource));
  // A right edge of 0 stands for the default size; subtracting a left of CW_USEDEFAULT, the
  // smallest int, from it would overflow.
  const int cx = rectDefault.right == 0 ? CW_USEDEFAULT : rectDefault.right - rectDefault.left;
  const int cy = rectDefault.bottom == 0 ? CW_USEDEFAULT : rectDefault.bottom - rectDefault.top;
  if (!CreateEx(0, nullptr, m_strTitle.c_str(), dwDefaultStyle, rectDefault.left,
                rectDefault.top, cx, cy, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                hMenu)) {
    return FALSE;  // the frame object is gone with its window
  }
  RecalcLayout();
  return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.lpszClass == nullptr) {
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  }
  // Added whether or not the caller chose a window class.
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  return TRUE;
}

void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CFrameWnd::RecalcLayout() {
  if (m_hWnd == nullptr) return;
  CWnd* pane = GetDescendantWindow(AFX_IDW_PANE_FIRST);
  if (pane == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  pane->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
}

void CFrameWnd::OnInitMenuPopup(HMENU hPopup, UINT, bool bSysMenu) {
  if (bSysMenu) return;
  const int count = ::GetMenuItemCount(hPopup);
  for (int i = 0; i < count; ++i) {
    const UINT id = ::GetMenuItemID(hPopup, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separator, submenu
    CMenuItemUI state;
    state.m_nID = id;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_hMenu = hPopup;
    // The question goes through OnCmdMsg below, and the answer comes back through
    // CMenuItemUI::Enable, which sets the item.
    state.DoUpdate(this);
  }
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // Also serves DoUpdate's probes, so a handler in the application alone is enough to enable a
  // command.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
