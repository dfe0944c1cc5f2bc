/*
 * Ties C++ window objects to system windows and routes messages to them. CreateEx parks the object
 * in g_wndInit, the first message to reach AfxWndProc records the pair in HandleMap, and from then
 * on WindowProc tries commands and the message map before default processing. WM_NCDESTROY undoes
 * the pairing and ends with PostNcDestroy. The handle map, g_wndInit and g_current have no lock,
 * so windows must be created and served on one thread.
 */
#include "platform/wnd.h"

#include <set>
#include <string>
#include <unordered_map>

#include "platform/winapp.h"
#include "platform/wnd_system.h"

namespace {

// Which CWnd owns which window; filled as windows are created.
std::unordered_map<HWND, CWnd*>& HandleMap() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

// The object whose window is being created: bound to its handle by the
// first message the new window receives.
CWnd* g_wndInit = nullptr;

// The message being handled, for Default().
struct CurrentMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
CurrentMessage g_current;

// A window object that is gone before its window exists is no longer the
// application's main window.
void ForgetMainWnd(CWnd* pWnd) {
  CWinApp* app = AfxGetApp();
  // Runs before PostNcDestroy, where a derived class may delete the object; AfxWinStart would
  // otherwise call DestroyWindow through the stale pointer when InitInstance fails.
  if (app != nullptr && app->m_pMainWnd == pWnd) app->m_pMainWnd = nullptr;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  // The single all-zero entry maps no message, so a lookup that gets this far goes on to
  // CCmdTarget's map.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

CWnd::~CWnd() {
  if (m_hWnd != nullptr) DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  auto& map = HandleMap();
  auto it = map.find(hWnd);
  return it == map.end() ? nullptr : it->second;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.lpszClass == nullptr) {
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
  }
  return TRUE;
}

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext*) {
  // The rectangle's corners become a position and a size: {10, 20, 110, 70} gives x 10, y 20,
  // width 100, height 50. The control id travels in the menu argument, as Win32 expects for a
  // child window.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top,
                  pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName,
                    DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                    HMENU nIDorHMenu) {
  CREATESTRUCT cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  if (!PreCreateWindow(cs)) {
    ForgetMainWnd(this);
    PostNcDestroy();
    return FALSE;
  }
  // Tested after PreCreateWindow, which may have changed the style. Only for a child is hMenu an
  // id; for a top-level window it is a real menu handle.
  if (cs.style & WS_CHILD) {
    m_nCtrlID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(cs.hMenu));
  }
  CWnd* const previousInit = g_wndInit;
  g_wndInit = this;
  HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // AfxWndProc clears g_wndInit when it binds the object, so finding it unchanged means that no
  // message arrived. Only the pointer is compared, because a failed creation may already have run
  // PostNcDestroy, and the object may be gone.
  const bool neverBound = g_wndInit == this;
  g_wndInit = previousInit;
  if (hWnd != nullptr) return TRUE;
  // A window that failed in WM_CREATE has already been torn down and
  // PostNcDestroy has run for it; one that never got a message has not.
  if (neverBound) {
    ForgetMainWnd(this);
    PostNcDestroy();
  }
  return FALSE;
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy() {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) {
    result = DefWindowProc(message, wParam, lParam);
  }
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Commands go through OnCommand, not the lookup by message below. When it answers FALSE, the
  // message falls through to DefWindowProc.
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 0;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), message, 0, 0);
  if (e == nullptr) return FALSE;
  AFX_MSGCALL call{message, wParam, lParam, nullptr, 0};
  // A handler can decline the message by answering FALSE; WindowProc then gives it default
  // processing.
  if (!e->pfn(this, call)) return FALSE;
  *pResult = call.result;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
  const UINT nID = LOWORD(wParam);
  // A command whose update handler disables it is dropped.
  CCmdUI state;
  state.m_nID = nID;
  // TRUE counts as handled, so a disabled command gets no default processing either.
  if (!state.DoUpdate(this)) return TRUE;
  return OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return AfxDefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  // Uses the message as it arrived, so changes a handler makes to its own arguments have no effect
  // here.
  return DefWindowProc(g_current.message, g_current.wParam, g_current.lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }

void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

int CWnd::MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) {
  CWinApp* app = AfxGetApp();
  if (lpszCaption == nullptr && app != nullptr) lpszCaption = app->m_pszAppName;
  return ::MessageBoxW(m_hWnd, lpszText, lpszCaption, nType);
}

CWnd* CWnd::GetDescendantWindow(UINT nID) const {
  for (const auto& [hWnd, pWnd] : HandleMap()) {
    // Matches direct children only, not deeper descendants. The map has no order, so sibling ids
    // should be unique.
    if (pWnd->m_nCtrlID == nID && ::GetParent(hWnd) == m_hWnd) return pWnd;
  }
  return nullptr;
}

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandle(hWnd);
  // Cleared at once, so that a window created while this message is handled cannot bind to the
  // same object.
  if (pWnd == nullptr && g_wndInit != nullptr) {
    pWnd = g_wndInit;
    g_wndInit = nullptr;
    pWnd->m_hWnd = hWnd;
    HandleMap()[hWnd] = pWnd;
  }
  if (pWnd == nullptr) return ::DefWindowProcW(hWnd, message, wParam, lParam);

  // Handlers can send messages that re-enter this function; restoring the outer one keeps a later
  // Default() in the outer handler correct.
  const CurrentMessage saved = g_current;
  g_current = {message, wParam, lParam};
  const LRESULT result = pWnd->WindowProc(message, wParam, lParam);
  g_current = saved;

  // The last message of a window. The map entry and handle are cleared first, and PostNcDestroy
  // comes last because an override may delete the object; pWnd must not be used after it.
  if (message == WM_NCDESTROY) {
    HandleMap().erase(hWnd);
    pWnd->m_hWnd = nullptr;
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == pWnd) {
      ::PostQuitMessage(0);
      app->m_pMainWnd = nullptr;
    }
    pWnd->PostNcDestroy();
  }
  return result;
}

// ---- Window classes

LPCWSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground,
                            HICON hIcon) {
  // Class names stay valid for the life of the process.
  static std::set<std::wstring> names;
  std::wstring name = L"Afx";
  // Builds the name from the four values in hexadecimal, so equal arguments share one class. Style
  // 8 with cursor 0x1002b and no brush or icon gives "Afx:8:1002b:0:0". Digits come out lowest
  // first and are appended in reverse; the do loop makes a zero yield one digit.
  for (UINT_PTR part : {static_cast<UINT_PTR>(nClassStyle), reinterpret_cast<UINT_PTR>(hCursor),
                        reinterpret_cast<UINT_PTR>(hbrBackground),
                        reinterpret_cast<UINT_PTR>(hIcon)}) {
    name += L':';
    wchar_t digits[2 * sizeof(UINT_PTR) + 1];
    int n = 0;
    do {
      digits[n++] = L"0123456789abcdef"[part & 0xF];
      part >>= 4;
    } while (part != 0);
    while (n > 0) name += digits[--n];
  }
  auto it = names.find(name);
  if (it != names.end()) return it->c_str();

  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSW wc{};
  if (!::GetClassInfoW(instance, name.c_str(), &wc)) {
    wc = WNDCLASSW{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = &AfxWndProc;
    wc.hInstance = instance;
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = name.c_str();
    // Throws before the name is stored, so a later call tries to register again.
    if (!::RegisterClassW(&wc)) throw CResourceException();
  }
  // Set elements do not move as the set grows, so pointers returned earlier stay valid.
  return names.insert(name).first->c_str();
}

