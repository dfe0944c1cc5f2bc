// The application framework the program's windows are built on: application
// object, windows with static message maps, command routing with update
// queries, paint surfaces and the Save dialog. Written once against the
// Win32 interface of platform/win32api.h, whichever backend supplies it.
#pragma once

#include <string>

#include "platform/frameworkids.h"
#include "platform/win32api.h"

#define afx_msg

// Command ids and styles of the framework itself.
#define FWS_ADDTOTITLE 0x00008000L
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (static_cast<int>(0xFFFFFFFFu))

using CString = std::wstring;

struct CPoint : POINT {
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
};

struct CSize : SIZE {
  CSize() : SIZE{0, 0} {}
  CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
};

struct CRect : RECT {
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};

class CObject;
class CCmdTarget;
class CCmdUI;
class CWnd;
class CWinApp;
struct CCreateContext;
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};

// Run-time class records.
struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF: not serialisable
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
#define DECLARE_DYNAMIC(class_name)             \
 public:                                        \
  static const CRuntimeClass class##class_name; \
  const CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                   \
  const CRuntimeClass class_name::class##class_name = {                                  \
      #class_name, sizeof(class_name), 0xFFFF, nullptr, RUNTIME_CLASS(base_class_name)}; \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class CObject {
 public:
  static const CRuntimeClass classCObject;
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* cls) const;
};

// Message maps. Each entry binds a message (and, for commands, a
// notification code and a range of ids) to a handler. The handler thunk
// unpacks the parameters and reports whether the message counts as handled.
struct AFX_MSGCALL {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  void* pExtra;  // CCmdUI* for update queries
  LRESULT result;
};
using AFX_PMSG = bool (*)(CCmdTarget* target, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                  \
 protected:                                    \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                     \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                \
    using ThisClass = theClass;                                                    \
    using TheBaseClass = baseClass;                                                \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                  \
  {0, 0, 0, 0, nullptr}                                                                    \
  }                                                                                        \
  ;                                                                                        \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                      \
  }

#define AFX_THIS(t) static_cast<ThisClass*>(t)

#define ON_WM_CREATE()                                                                        \
  {WM_CREATE, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                                    \
     c.result = AFX_THIS(t)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam));            \
     return true;                                                                             \
   }},
#define ON_WM_DESTROY()                                                                       \
  {WM_DESTROY, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                                   \
     AFX_THIS(t)->OnDestroy();                                                                \
     c.result = 0;                                                                            \
     return true;                                                                             \
   }},
#define ON_WM_SETFOCUS()                                                                      \
  {WM_SETFOCUS, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                                  \
     AFX_THIS(t)->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)));             \
     c.result = 0;                                                                            \
     return true;                                                                             \
   }},
#define ON_WM_TIMER()                                                                         \
  {WM_TIMER, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                                     \
     AFX_THIS(t)->OnTimer(static_cast<UINT_PTR>(c.wParam));                                   \
     c.result = 0;                                                                            \
     return true;                                                                             \
   }},
#define ON_WM_PAINT()                                                                         \
  {WM_PAINT, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                                     \
     AFX_THIS(t)->OnPaint();                                                                  \
     c.result = 0;                                                                            \
     return true;                                                                             \
   }},
#define ON_WM_SIZE()                                                                          \
  {WM_SIZE, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                                      \
     AFX_THIS(t)->OnSize(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));    \
     c.result = 0;                                                                            \
     return true;                                                                             \
   }},
#define ON_WM_INITMENUPOPUP()                                                                 \
  {WM_INITMENUPOPUP, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                             \
     AFX_THIS(t)->OnInitMenuPopup(reinterpret_cast<HMENU>(c.wParam), LOWORD(c.lParam),        \
                                  HIWORD(c.lParam) != 0);                                     \
     c.result = 0;                                                                            \
     return true;                                                                             \
   }},
// A wheel handler that answers FALSE leaves the message unhandled, so it
// goes on to default processing and from there to the parent window.
#define ON_WM_MOUSEWHEEL()                                                                    \
  {WM_MOUSEWHEEL, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                                \
     const BOOL handled = AFX_THIS(t)->OnMouseWheel(                                          \
         GET_KEYSTATE_WPARAM(c.wParam), GET_WHEEL_DELTA_WPARAM(c.wParam),                     \
         CPoint(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)));                             \
     c.result = handled;                                                                      \
     return handled != FALSE;                                                                 \
   }},
#define ON_COMMAND(id, memberFxn)                                                             \
  {WM_COMMAND, CN_COMMAND, (id), (id), [](CCmdTarget* t, AFX_MSGCALL&) {                      \
     (AFX_THIS(t)->*(memberFxn))();                                                           \
     return true;                                                                             \
   }},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                   \
  {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), (id), (id),                           \
   [](CCmdTarget* t, AFX_MSGCALL& c) {                                                        \
     (AFX_THIS(t)->*(memberFxn))(static_cast<CCmdUI*>(c.pExtra));                             \
     return true;                                                                             \
   }},

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // Looks for a command or update handler for nID in the message map and
  // its bases. With pHandlerInfo set it only reports whether one exists.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The enabling of one menu item, asked of the command targets before the
// menu shows and again before its command runs.
class CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  HMENU m_hMenu = nullptr;  // none when asked before a command runs

  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL bOn = TRUE);

  // Asks target; an item nobody answers for is enabled exactly when some
  // target has a command handler for it. Returns the enabling.
  bool DoUpdate(CCmdTarget* target);
  bool IsEnabled() const { return m_bEnabled; }

 private:
  bool m_bEnableChanged = false;
  bool m_bEnabled = false;
};

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  HWND m_hWnd = nullptr;

  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  ~CWnd() override;

  static CWnd* FromHandle(HWND hWnd);  // the CWnd bound to hWnd, or null
  HWND GetSafeHwnd() const { return m_hWnd; }

  virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                      const RECT& rect, CWnd* pParentWnd, UINT nID,
                      CCreateContext* pContext = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu);
  virtual BOOL DestroyWindow();
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PostNcDestroy();

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Default();  // default processing of the message being handled

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL ShowWindow(int nCmdShow);
  void UpdateWindow();
  CWnd* SetFocus();
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void Invalidate(BOOL bErase = TRUE) { InvalidateRect(nullptr, bErase); }
  void GetClientRect(LPRECT lpRect) const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
  BOOL KillTimer(UINT_PTR nIDEvent);
  int MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption = nullptr, UINT nType = MB_OK);
  CWnd* GetParent() const;
  UINT GetDlgCtrlID() const { return m_nCtrlID; }
  CWnd* GetDescendantWindow(UINT nID) const;  // a direct child with that id

  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;

 protected:
  // Handlers with default processing, for derived classes to call on.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

 private:
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  UINT m_nCtrlID = 0;
};

// The window procedure of every class the framework registers.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)

 public:
  static const RECT rectDefault;

  // Creates the frame with title string and menu nIDResource.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                         CCreateContext* pContext);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;  // the frame object goes with its window
  // Makes the AFX_IDW_PANE_FIRST child fill the client area.
  virtual void RecalcLayout();

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnInitMenuPopup(HMENU hPopup, UINT nIndex, bool bSysMenu);

  CString m_strTitle;

  DECLARE_MESSAGE_MAP()
};

class CWinThread : public CCmdTarget {
 public:
  CWnd* m_pMainWnd = nullptr;

  virtual BOOL InitInstance();
  virtual int Run();  // the message loop; returns the exit code
  virtual int ExitInstance();

 protected:
  int m_nExitCode = 0;
};

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCWSTR lpszAppName = nullptr);
  ~CWinApp() override;

  const wchar_t* m_pszAppName = nullptr;
  const wchar_t* m_pszRegistryKey = nullptr;
  HINSTANCE m_hInstance = nullptr;

  BOOL InitInstance() override;
  int ExitInstance() override;
  // Names the key settings would live under; the framework keeps none.
  void SetRegistryKey(LPCWSTR lpszRegistryKey);

  afx_msg void OnAppExit();

 private:
  friend int AfxWinMain(HINSTANCE, const wchar_t*);
  CString m_strAppName;

  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The backend's entry calls this once; appName is the executable's name
// without extension. Returns the process exit code.
int AfxWinMain(HINSTANCE hInstance, const wchar_t* appName);

class CResourceException {};

// A window class with exactly these attributes, registered on first use.
LPCWSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                            HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);

// Drawing surfaces. The operations are virtual so a test can record them.
class CDC {
 public:
  HDC m_hDC = nullptr;

  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC() = default;

  virtual CPoint MoveTo(int x, int y);
  virtual BOOL LineTo(int x, int y);
  virtual CSize GetTextExtent(LPCWSTR lpszString, int nCount) const;
  virtual BOOL TextOut(int x, int y, LPCWSTR lpszString, int nCount);
};

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps{};

 private:
  HWND m_hWnd;
};

class CFileDialog {
 public:
  CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
              CWnd* pParentWnd = nullptr, DWORD dwSize = 0);
  virtual ~CFileDialog() = default;

  virtual int DoModal();
  CString GetPathName() const;

  OPENFILENAMEW m_ofn{};

 private:
  BOOL m_bOpenFileDialog;
  CWnd* m_pParentWnd;
  CString m_strDefExt;
  wchar_t m_szFileName[32768]{};
};
