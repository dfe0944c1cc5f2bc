// The window-system interface the framework is written against: the Win32
// API. On Windows it is the real one. Elsewhere this header declares the
// part of it that the framework, the program and the backend's tests use,
// with Win32's types and values, and a backend (platform/qt) supplies the
// functions; the note above each says what of Win32's behaviour it keeps.
#pragma once

#ifdef _WIN32
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>
#else

#include <cstdint>

using BOOL = int;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using SHORT = std::int16_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPVOID = void*;

#define TRUE 1
#define FALSE 0
#define CALLBACK
#define WINAPI

#define DECLARE_WIN32_HANDLE(name) \
  struct name##__;                 \
  using name = name##__*
DECLARE_WIN32_HANDLE(HWND);
DECLARE_WIN32_HANDLE(HMENU);
DECLARE_WIN32_HANDLE(HDC);
DECLARE_WIN32_HANDLE(HCURSOR);
DECLARE_WIN32_HANDLE(HBRUSH);
DECLARE_WIN32_HANDLE(HICON);
DECLARE_WIN32_HANDLE(HINSTANCE);
#undef DECLARE_WIN32_HANDLE
using HMODULE = HINSTANCE;

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
using CREATESTRUCT = CREATESTRUCTW;
using LPCREATESTRUCT = CREATESTRUCTW*;

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
};

#define LOWORD(l) (static_cast<WORD>(static_cast<UINT_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<UINT_PTR>(l) >> 16) & 0xffff))
#define MAKELONG(a, b) \
  (static_cast<LONG>(static_cast<DWORD>((static_cast<DWORD>(a) & 0xffffu) | ((static_cast<DWORD>(b) & 0xffffu) << 16))))
#define MAKEWPARAM(l, h) static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h)))
#define MAKELPARAM(l, h) static_cast<LPARAM>(MAKELONG(l, h))
#define GET_WHEEL_DELTA_WPARAM(w) (static_cast<SHORT>(HIWORD(w)))
#define GET_KEYSTATE_WPARAM(w) (LOWORD(w))
#define GET_X_LPARAM(l) (static_cast<int>(static_cast<SHORT>(LOWORD(l))))
#define GET_Y_LPARAM(l) (static_cast<int>(static_cast<SHORT>(HIWORD(l))))
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(r) ((reinterpret_cast<UINT_PTR>(r) >> 16) == 0)

// Window messages.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_SETTEXT 0x000C
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_INITMENUPOPUP 0x0117
#define WM_MOUSEWHEEL 0x020A
#define WM_USER 0x0400

#define SC_CLOSE 0xF060
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_CLIENTEDGE 0x00000200L

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

#define CW_USEDEFAULT (static_cast<int>(0x80000000u))
#define COLOR_WINDOW 5
#define IDC_ARROW MAKEINTRESOURCEW(32512)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

#define MF_BYCOMMAND 0x0000
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_BYPOSITION 0x0400

#define IDOK 1
#define IDCANCEL 2
#define MB_OK 0x0000
#define MB_ICONERROR 0x0010
#define MB_ICONQUESTION 0x0020
#define MB_ICONWARNING 0x0030
#define MB_ICONINFORMATION 0x0040
#define MB_ICONMASK 0x00F0

#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_EXPLORER 0x00080000

// Functions, with Win32's meaning as far as the program relies on it; the
// backend defines them, once QtBackendSetUp (platform/qt/qtbackend.h) has
// run. Each note says what the Linux side honours.

// Classes keep style, procedure, cursor, background brush and name; no
// extra bytes, no menu name.
ATOM RegisterClassW(const WNDCLASSW* wc);
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc);
// WM_NCCREATE, then WM_CREATE (-1 destroys the window again); WS_CHILD,
// WS_VISIBLE, WS_EX_CLIENTEDGE, a top-level window's menu, a child's id.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
// WM_DESTROY to the window, then its children, then WM_NCDESTROY; its
// timers and queued messages go with it.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// WM_CLOSE destroys, SC_CLOSE closes, an unhandled wheel goes to the
// parent, WM_ERASEBKGND fills with the class brush, WM_PAINT validates,
// WM_SETTEXT sets the text; everything else answers 0.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Synchronous, on the one thread.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// In order, after what is already queued; also inside modal dialogs.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetParent(HWND hwnd);
// SW_HIDE hides; anything else shows, and a top-level window is activated
// and gets the focus.
BOOL ShowWindow(HWND hwnd, int cmdShow);
// Paints at once what was invalidated, if anything.
BOOL UpdateWindow(HWND hwnd);
// WM_KILLFOCUS to the old focus window, then WM_SETFOCUS to the new.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// A rectangle or the whole client area; the erase flag asks for
// WM_ERASEBKGND at the next paint.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
// A child's rectangle, edge included, in its parent's client area; a
// top-level window's, menu bar included, on the screen.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// A top-level window's text is its caption.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max);
// Window and thread timers, at least 10 ms apart; an id set again is
// restarted; at most one WM_TIMER of a timer waits in the queue.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// Only the program's own module (a null name).
HMODULE GetModuleHandleW(LPCWSTR name);
// Only the system's arrow.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);

// Menus and strings come from the tables handed over with
// AfxSetResourceTables (platform/resources.h).
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
HMENU GetMenu(HWND hwnd);
int GetMenuItemCount(HMENU menu);
// -1 for a popup, 0 for a separator.
UINT GetMenuItemID(HMENU menu, int pos);
HMENU GetSubMenu(HMENU menu, int pos);
// By position or by command; MF_GRAYED and MF_DISABLED both grey the item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int max);

// The paint comes with WM_ERASEBKGND first when the window was invalidated
// with erase, or exposed; drawing is clipped to the area being painted.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
// One pixel wide, in the desktop's text colour; the end point excluded.
BOOL LineTo(HDC hdc, int x, int y);
// The same as LineTo to each point in turn, in one call.
BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count);
// In the window's font.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size);
// Opaque, in the desktop's text colour on its base colour.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length);

// No filtering by window or message range; WM_QUIT comes once the queue is
// empty.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last);
// There are no keyboard messages to translate.
BOOL TranslateMessage(const MSG* msg);
// A WM_TIMER with a callback calls it; everything else is sent.
LRESULT DispatchMessageW(const MSG* msg);
void PostQuitMessage(int exitCode);

// The toolkit's own dialog, modal, its owner's top-level window disabled:
// OFN_OVERWRITEPROMPT, the default extension, the initial name, title and
// folder; the chosen path with its name and extension offsets.
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);
// One OK button, the MB_ICON* icon, modal; answers IDOK.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// Opens file, an address, with the desktop's handler; the verb, parameters
// and folder are not used.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int showCmd);

#endif  // _WIN32
