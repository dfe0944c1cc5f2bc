/*
 * Ties C++ window objects to Win32 windows and runs the application around them. AfxWndProc finds
 * the object for a handle and passes the message to WindowProc, which tries the message map and
 * falls back to default processing. Commands are first checked through CCmdUI and then routed by
 * OnCmdMsg, from the frame on to the application. The handle map, the object under creation, the
 * current message and the application pointer are plain shared state without locks, so the windows
 * belong on one thread. A CWinApp object must exist before AfxWinMain is called.
 */
#include "platform/framework.h"

#include <cstddef>
#include <set>
#include <unordered_map>

namespace {

// Set by the CWinApp constructor and cleared by the destructor of the same object; null means
// there is no application, which the functions below check for.
CWinApp* g_app = nullptr;

// Which CWnd owns which window; filled as windows are created.
std::unordered_map<HWND, CWnd*>& HandleMap() {
  // Built on first use, so it does not depend on the order in which static objects are
  // initialised.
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
// AfxWndProc saves and restores this around each message, because handling one message can bring
// in another before it returns.
CurrentMessage g_current;

// Searches the map's own entries before those of its bases, so a derived class overrides an
// inherited entry. Window messages are looked up with code 0 and id 0, which only entries with
// code 0 and a range starting at id 0 match.
const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e) {
      if (e->nMessage == message && e->nCode == code && e->nID <= id && id <= e->nLastID) {
        return e;
      }
    }
  }
  return nullptr;
}

}  // namespace

// ---- CObject

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr,
                                             nullptr};

// Compares the addresses of the class records, not their names; a class counts as derived from
// itself.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
    if (c == base) return true;
  }
  return false;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

bool CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}

// ---- CCmdTarget

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // Holds just the end marker: the null pfn stops the search, and the null base below ends the
  // chain of maps.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  const AFX_MSGMAP_ENTRY* e =
      FindEntry(GetMessageMap(), WM_COMMAND, static_cast<UINT>(nCode), nID);
  if (e == nullptr) return FALSE;
  // A probe: the caller learns who would handle the command, and the handler does not run.
  if (pHandlerInfo != nullptr) {
    pHandlerInfo->pTarget = this;
    return TRUE;
  }
  AFX_MSGCALL call{WM_COMMAND, MAKEWPARAM(nID, nCode), 0, pExtra, 0};
  // The thunk's own answer is not used; finding an entry is what makes the command handled.
  e->pfn(this, call);
  return TRUE;
}

// ---- CCmdUI

void CCmdUI::Enable(BOOL bOn) {
  m_bEnableChanged = true;
  m_bEnabled = bOn != FALSE;
  // Without a menu, as when OnCommand asks before running a command, only the flag is kept.
  if (m_hMenu != nullptr) {
    ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (m_bEnabled ? MF_ENABLED : MF_GRAYED));
  }
}

// Works in two stages: an update handler may call Enable itself, and if none does, the command is
// enabled exactly when a command handler is found. ID_APP_EXIT, for example, has only a command
// entry in the CWinApp map, so with no update handler elsewhere on the route the probe enables it.
bool CCmdUI::DoUpdate(CCmdTarget* target) {
  m_bEnableChanged = false;
  target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  if (!m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr};
    Enable(target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, &info));
  }
  return m_bEnabled;
}

// ---- CWnd

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

CWnd::~CWnd() {
  // By now the derived parts are destroyed, so messages sent during the teardown reach CWnd's own
  // virtual functions; its PostNcDestroy does nothing, and the object is not deleted twice.
  if (m_hWnd != nullptr) DestroyWindow();
}

// Gives null for a window that no CWnd object is bound to, so SetFocus and GetParent can return
// null for a window that does exist.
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
  // WS_CHILD is always added, and for a child window the menu argument carries the control id. The
  // rectangle becomes a size: left 10 and right 110 give a width of 100.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top,
                  pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

// When this returns FALSE, PostNcDestroy has already run, so an object that deletes itself there,
// as CFrameWnd does, is gone and the caller must not touch it.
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
  // The override may change every creation parameter, so cs is read again only after this call.
  if (!PreCreateWindow(cs)) {
    if (g_app != nullptr && g_app->m_pMainWnd == this) g_app->m_pMainWnd = nullptr;
    PostNcDestroy();
    return FALSE;
  }
  // For a child, hMenu is an id, which GetDescendantWindow later searches for; for other windows
  // it is a real menu handle and not kept as an id.
  if (cs.style & WS_CHILD) {
    m_nCtrlID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(cs.hMenu));
  }
  // Creations can nest, for instance when a frame makes its pane while handling WM_CREATE; the
  // inner one puts back the value it found.
  CWnd* const previousInit = g_wndInit;
  g_wndInit = this;
  HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // AfxWndProc clears g_wndInit when it binds the object, so finding it unchanged means that no
  // message arrived. Only the pointer is compared, since the object itself may already be deleted.
  const bool neverBound = g_wndInit == this;
  g_wndInit = previousInit;
  if (hWnd != nullptr) return TRUE;
  // A window that failed in WM_CREATE has already been torn down and
  // PostNcDestroy has run for it; one that never got a message has not.
  if (neverBound) {
    // Cleared before PostNcDestroy, which may delete the object, so that the application does not
    // keep a dangling pointer.
    if (g_app != nullptr && g_app->m_pMainWnd == this) g_app->m_pMainWnd = nullptr;
    PostNcDestroy();
  }
  return FALSE;
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy() {}

#ifdef WM_SETCURSOR
namespace {

// A child's request for the cursor over its client area, passed up by the
// child's default processing to a top-level window whose class has no
// cursor: default processing there would leave the cursor to the child
// (answer FALSE). Wine's instead sets the child's class cursor and still
// answers FALSE, so the child sets it a second time, one more trip to the
// server for every mouse message (every wheel notification included).
bool IsChildCursorLeftToChild(HWND hWnd, WPARAM wParam, LPARAM lParam) {
  // wParam names the window under the cursor; if that is not hWnd, a child has passed the message
  // up.
  return LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) != hWnd &&
         (::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD) == 0 &&
         ::GetClassLongPtrW(hWnd, GCLP_HCURSOR) == 0;
}

}  // namespace
#endif

// Default processing runs only for what OnWndMsg leaves unhandled, and its result then replaces
// the initial 0.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) {
#ifdef WM_SETCURSOR
    if (message == WM_SETCURSOR && IsChildCursorLeftToChild(m_hWnd, wParam, lParam)) {
      return FALSE;
    }
#endif
    result = DefWindowProc(message, wParam, lParam);
  }
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    // FALSE here sends the command on to default processing.
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 0;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), message, 0, 0);
  if (e == nullptr) return FALSE;
  AFX_MSGCALL call{message, wParam, lParam, nullptr, 0};
  // A handler found in the map can still decline the message through its thunk, and default
  // processing follows.
  if (!e->pfn(this, call)) return FALSE;
  *pResult = call.result;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
  const UINT nID = LOWORD(wParam);
  // A command whose update handler disables it is dropped.
  CCmdUI state;
  state.m_nID = nID;
  // TRUE reports the command as dealt with although nothing ran. A command with no handler at all
  // ends here too, because DoUpdate finds it disabled.
  if (!state.DoUpdate(this)) return TRUE;
  return OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Repeats the message as it arrived, from g_current, so values a handler has changed in its own
// parameters have no effect here. It is meant to be called while a message is being handled.
LRESULT CWnd::Default() {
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
  // The application name stands in for a missing caption; if that is null as well, Windows shows
  // its own default title.
  if (lpszCaption == nullptr && g_app != nullptr) lpszCaption = g_app->m_pszAppName;
  return ::MessageBoxW(m_hWnd, lpszText, lpszCaption, nType);
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

// Goes through every bound window, but accepts only direct children of this one that carry the id.
CWnd* CWnd::GetDescendantWindow(UINT nID) const {
  for (const auto& [hWnd, pWnd] : HandleMap()) {
    if (pWnd->m_nCtrlID == nID && ::GetParent(hWnd) == m_hWnd) return pWnd;
  }
  return nullptr;
}

// This and the handlers below are what an override calls to get the default behaviour; those with
// a result hand back the one from default processing.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }

// The window procedure of the classes registered by AfxRegisterWndClass. It binds a new object on
// its first message, dispatches, and unbinds on WM_NCDESTROY, the last message a window gets.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandle(hWnd);
  if (pWnd == nullptr && g_wndInit != nullptr) {
    pWnd = g_wndInit;
    // Cleared at once, so that a window created while this message is handled is not bound to the
    // same object, and so that CreateEx can tell the binding took place.
    g_wndInit = nullptr;
    pWnd->m_hWnd = hWnd;
    // Must be in place before WindowProc runs, since handlers use m_hWnd and FromHandle.
    HandleMap()[hWnd] = pWnd;
  }
  if (pWnd == nullptr) return ::DefWindowProcW(hWnd, message, wParam, lParam);

  const CurrentMessage saved = g_current;
  g_current = {message, wParam, lParam};
  const LRESULT result = pWnd->WindowProc(message, wParam, lParam);
  g_current = saved;

  if (message == WM_NCDESTROY) {
    // The unbinding waits until WindowProc has returned, because handlers and default processing
    // still need the handle.
    HandleMap().erase(hWnd);
    pWnd->m_hWnd = nullptr;
    // The end of the main window ends the program: the posted WM_QUIT makes GetMessageW in Run
    // return 0.
    if (g_app != nullptr && g_app->m_pMainWnd == pWnd) {
      ::PostQuitMessage(0);
      g_app->m_pMainWnd = nullptr;
    }
    // Comes last because an override may delete the object; after it only the local result is
    // used.
    pWnd->PostNcDestroy();
  }
  return result;
}

// ---- CFrameWnd

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext*) {
  // The zeroed buffer leaves an empty title if the string cannot be loaded; a longer one is cut to
  // 255 characters.
  wchar_t title[256] = {};
  ::LoadStringW(AfxGetInstanceHandle(), nIDResource, title, 256);
  m_strTitle = title;
  HMENU hMenu = ::LoadMenuW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(nIDResource));
  // With rectDefault as defined above, right is 0 and the width becomes CW_USEDEFAULT. The
  // subtraction must be skipped then, as left is the smallest int and 0 minus it would overflow.
  const int cx = rectDefault.right == 0 ? CW_USEDEFAULT : rectDefault.right - rectDefault.left;
  const int cy = rectDefault.bottom == 0 ? CW_USEDEFAULT : rectDefault.bottom - rectDefault.top;
  if (!CreateEx(0, nullptr, m_strTitle.c_str(), dwDefaultStyle, rectDefault.left,
                rectDefault.top, cx, cy, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                hMenu)) {
    return FALSE;  // the frame object is gone with its window
  }
  // Fits a pane that was created together with the frame.
  RecalcLayout();
  return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.lpszClass == nullptr) {
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  }
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  return TRUE;
}

// Runs after the window is gone or could not be created, so a frame must come from new and must
// not be deleted by its owner as well.
void CFrameWnd::PostNcDestroy() { delete this; }

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) { return CWnd::OnCreate(lpCreateStruct); }

void CFrameWnd::OnDestroy() { CWnd::OnDestroy(); }

void CFrameWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CFrameWnd::RecalcLayout() {
  if (m_hWnd == nullptr) return;
  CWnd* pane = GetDescendantWindow(AFX_IDW_PANE_FIRST);
  // Normal while the frame has no pane yet, since WM_SIZE can arrive before one exists.
  if (pane == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  pane->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
}

void CFrameWnd::OnInitMenuPopup(HMENU hPopup, UINT, bool bSysMenu) {
  // The system menu's items are left to Windows.
  if (bSysMenu) return;
  const int count = ::GetMenuItemCount(hPopup);
  for (int i = 0; i < count; ++i) {
    const UINT id = ::GetMenuItemID(hPopup, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separator, submenu
    CCmdUI state;
    state.m_nID = id;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_hMenu = hPopup;
    // Asks through the frame's OnCmdMsg, the same route the command itself takes, so the item's
    // look and the later check in OnCommand agree on who answers.
    state.DoUpdate(this);
  }
}

// Handlers, update queries and probes all pass through here: the frame's maps come first, and the
// application is asked only if they have no entry.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CWinThread, CWinApp

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
  MSG msg{};
  BOOL got;
  while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    // GetMessageW answers -1 on an error, which a plain test for nonzero would take for a message.
    if (got == -1) break;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  m_nExitCode = static_cast<int>(msg.wParam);
  return ExitInstance();
}

int CWinThread::ExitInstance() { return m_nExitCode; }

CWinApp::CWinApp(LPCWSTR lpszAppName) {
  if (lpszAppName != nullptr) {
    m_strAppName = lpszAppName;
    // Points into the object's own string, so m_strAppName must not change without setting this
    // pointer again.
    m_pszAppName = m_strAppName.c_str();
  }
  g_app = this;
}

CWinApp::~CWinApp() {
  // Another application object constructed later may have taken over the pointer; it is then left
  // alone.
  if (g_app == this) g_app = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)
END_MESSAGE_MAP()

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return m_nExitCode; }

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey) { m_pszRegistryKey = lpszRegistryKey; }

void CWinApp::OnAppExit() {
  // Takes the same path as the window's close button: default processing of WM_CLOSE destroys the
  // window, WM_NCDESTROY posts the quit message, and Run returns.
  if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app != nullptr ? g_app->m_hInstance : nullptr; }

int AfxWinMain(HINSTANCE hInstance, const wchar_t* appName) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return -1;
  // Must precede InitInstance, because window classes, menus and strings are looked up with this
  // handle.
  app->m_hInstance = hInstance;
  // A name given to the constructor takes precedence over the argument.
  if (app->m_pszAppName == nullptr && appName != nullptr) {
    app->m_strAppName = appName;
    app->m_pszAppName = app->m_strAppName.c_str();
  }
  if (!app->InitInstance()) {
    // A failed start does not enter the message loop, so a main window that was already created is
    // destroyed here.
    if (app->m_pMainWnd != nullptr) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}

// ---- Window classes

LPCWSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground,
                            HICON hIcon) {
  // Class names stay valid for the life of the process.
  static std::set<std::wstring> names;
  // The name spells out the four parameters in hexadecimal, so equal requests share one class.
  // Style 8 with cursor handle 0x10003 and no brush or icon gives Afx:8:10003:0:0.
  std::wstring name = L"Afx";
  for (UINT_PTR part : {static_cast<UINT_PTR>(nClassStyle), reinterpret_cast<UINT_PTR>(hCursor),
                        reinterpret_cast<UINT_PTR>(hbrBackground),
                        reinterpret_cast<UINT_PTR>(hIcon)}) {
    name += L':';
    wchar_t digits[2 * sizeof(UINT_PTR) + 1];
    int n = 0;
    // Yields the lowest digit first, hence the backward copy below; testing at the end makes a
    // zero part produce one digit.
    do {
      digits[n++] = L"0123456789abcdef"[part & 0xF];
      part >>= 4;
    } while (part != 0);
    while (n > 0) name += digits[--n];
  }
  auto it = names.find(name);
  // The set's nodes do not move when more names are inserted, so pointers returned earlier stay
  // valid.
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
    // Leaves before the name is stored, so a later call with the same parameters tries the
    // registration again.
    if (!::RegisterClassW(&wc)) throw CResourceException();
  }
  return names.insert(name).first->c_str();
}

// ---- CDC

CPoint CDC::MoveTo(int x, int y) {
  // Stays at the origin if the call fails, and that is then the position returned.
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old.x, old.y);
}

BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }

CSize CDC::GetTextExtent(LPCWSTR lpszString, int nCount) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(m_hDC, lpszString, nCount, &size);
  return CSize(size.cx, size.cy);
}

BOOL CDC::TextOut(int x, int y, LPCWSTR lpszString, int nCount) {
  return ::TextOutW(m_hDC, x, y, lpszString, nCount);
}

// BeginPaint and EndPaint are paired by the object's lifetime, so it must be destroyed before its
// window is.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }

// ---- CFileDialog

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName,
                         DWORD dwFlags, LPCWSTR lpszFilter, CWnd* pParentWnd, DWORD dwSize)
    : m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd) {
  // A size of 0 selects the full structure.
  m_ofn.lStructSize = dwSize != 0 ? dwSize : static_cast<DWORD>(sizeof(m_ofn));
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
  m_ofn.lpstrFilter = lpszFilter;
  if (lpszDefExt != nullptr) {
    m_strDefExt = lpszDefExt;
    // Points to the member copy, so the caller's string need not outlive the constructor.
    m_ofn.lpstrDefExt = m_strDefExt.c_str();
  }
  if (lpszFileName != nullptr) {
    const std::size_t max = sizeof(m_szFileName) / sizeof(m_szFileName[0]) - 1;
    for (std::size_t i = 0; i < max && lpszFileName[i] != 0; ++i) m_szFileName[i] = lpszFileName[i];
  }
  // One buffer serves both ways: it offers the suggested name and receives the chosen path, which
  // GetPathName then copies.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof(m_szFileName) / sizeof(m_szFileName[0]);
}

int CFileDialog::DoModal() {
  CWnd* owner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
  m_ofn.hwndOwner = owner != nullptr ? owner->m_hWnd : nullptr;
  const BOOL ok = m_bOpenFileDialog ? FALSE : ::GetSaveFileNameW(&m_ofn);
  // A cancelled dialog and a failed one give the same answer, so the path is to be read only after
  // IDOK.
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_szFileName); }
