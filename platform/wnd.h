// Windows: CWnd, bound to its window handle by the framework's window
// procedure AfxWndProc, which dispatches every message through the
// object's message map; and the registration of window classes.
#pragma once

#include "platform/cmdtarget.h"
#include "platform/types.h"
#include "platform/win32api.h"

// The message macros turn a window message into a typed handler call. Each expands to a message
// map entry whose lambda unpacks wParam and lParam, calls the handler on the target object, leaves
// the answer in c.result and returns whether the message counts as handled. CWnd ties an object to
// a window handle and declares the dispatch functions, thin window operations and default handlers
// that such entries work with. A derived class takes part by listing entries in its own map.
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

class CWnd;
// Used only as a pointer type in Create, so the incomplete type is enough here.
struct CCreateContext;

// Message map entries for window messages.
#define ON_WM_CREATE()                                                                        \
  {WM_CREATE, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                                    \
     c.result = AFX_THIS(t)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam));            \
     return true;                                                                             \
   }},
// OnDestroy returns nothing, so the entry supplies the result 0 itself and returns true to mark
// the message as handled. The expansion ends in a comma, so entries follow one another in a map
// without separators of their own.
#define ON_WM_DESTROY()                                                                       \
  {WM_DESTROY, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                                   \
     AFX_THIS(t)->OnDestroy();                                                                \
     c.result = 0;                                                                            \
     return true;                                                                             \
   }},
// wParam holds the handle of the window losing the focus and may be null. FromHandle also gives
// null for a window that has no CWnd, so an OnSetFocus handler must accept a null pOldWnd.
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
// Because the entry reports the message as handled whatever OnPaint did, OnPaint has to validate
// the update region itself, for instance with BeginPaint and EndPaint. Otherwise Windows keeps
// sending WM_PAINT.
#define ON_WM_PAINT()                                                                         \
  {WM_PAINT, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                                     \
     AFX_THIS(t)->OnPaint();                                                                  \
     c.result = 0;                                                                            \
     return true;                                                                             \
   }},
// The client width is in the low word of lParam and the height in the high word, both unsigned:
// 0x01E00280 gives cx 640 and cy 480.
#define ON_WM_SIZE()                                                                          \
  {WM_SIZE, 0, 0, 0, [](CCmdTarget* t, AFX_MSGCALL& c) {                                      \
     AFX_THIS(t)->OnSize(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));    \
     c.result = 0;                                                                            \
     return true;                                                                             \
   }},
// The low word of lParam is the position of the popup in its parent menu, and a nonzero high word
// marks the window menu. CWnd declares no OnInitMenuPopup, so a class using this entry must define
// or inherit one.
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

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  // Null as long as no window is bound, since the object can be constructed before its window
  // exists.
  HWND m_hWnd = nullptr;

  CWnd() = default;
  // FromHandle leads from one handle to one object. A copy would carry the same handle without
  // being the object that lookup finds, so copying is ruled out.
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  ~CWnd() override;

  static CWnd* FromHandle(HWND hWnd);  // the CWnd bound to hWnd, or null
  // The result may be null, but the object may not be: the handle is read through this.
  HWND GetSafeHwnd() const { return m_hWnd; }

  BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
  // Takes a position and a size where Create takes a rectangle. As in Win32, nIDorHMenu is the
  // child id cast to HMENU for a child window and a menu handle for other windows.
  BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu);
  BOOL DestroyWindow();
  // cs is a non-const reference so that an override can change the creation parameters.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PostNcDestroy();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Whether the message was handled is the return value, and its result goes through pResult. The
  // two must stay apart because 0 is a valid result of a handled message, as in the ON_WM_SIZE
  // entry.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Takes no arguments, so it makes sense only while a message is being handled.
  LRESULT Default();  // default processing of the message being handled

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL ShowWindow(int nCmdShow);
  void UpdateWindow();
  CWnd* SetFocus();
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void GetClientRect(LPRECT lpRect) const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
  BOOL KillTimer(UINT_PTR nIDEvent);
  int MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption = nullptr, UINT nType = MB_OK);
  CWnd* GetDescendantWindow(UINT nID) const;  // a direct child with that id

  static const AFX_MSGMAP* GetThisMessageMap();
  // Virtual, so a call through a CWnd pointer yields the map of the object's own class, while the
  // static GetThisMessageMap names the map of one fixed class.
  const AFX_MSGMAP* GetMessageMap() const override;

 protected:
  // Default processing, for the entries of derived classes' maps that
  // have no handler of their own, and for their handlers to call on.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  // These handlers are not declared virtual: a function of the same name in a derived class hides
  // this one, and messages reach it through that class's map entry.
  afx_msg void OnDestroy();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  // zDelta is signed: a wParam of 0xFF880000 gives -120. pt is in screen coordinates and is
  // unpacked as signed values, since a monitor left of or above the primary one has negative
  // coordinates.
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

 private:
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  UINT m_nCtrlID = 0;
};

// The window procedure of every class the framework registers.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Carries no data; a catch clause learns the cause from the type alone.
class CResourceException {};

// A window class with exactly these attributes, registered on first use.
// Throws CResourceException when the window system refuses it.
LPCWSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                            HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
