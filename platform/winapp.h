// The application object, its message loop and the framework's entry.
#pragma once

#include "platform/cmdtarget.h"
#include "platform/types.h"
#include "platform/win32api.h"

class CWnd;

class CWinThread : public CCmdTarget {
 public:
  CWnd* m_pMainWnd = nullptr;

  virtual BOOL InitInstance() = 0;
  int Run();  // the message loop; returns the exit code
  int ExitInstance() { return m_nExitCode; }

 protected:
  int m_nExitCode = 0;
};

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCWSTR lpszAppName = nullptr);
  ~CWinApp() override;

  const wchar_t* m_pszAppName = nullptr;
  HINSTANCE m_hInstance = nullptr;

  BOOL InitInstance() override;
  // Names the key settings would live under; the framework keeps no
  // settings, so it does nothing.
  void SetRegistryKey(LPCWSTR lpszRegistryKey);

  afx_msg void OnAppExit();

 private:
  friend BOOL AfxWinStart(HINSTANCE, const wchar_t*);
  CString m_strAppName;

  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();

// What AfxWinMain does before its message loop: binds the application
// object to the module and, unless it has one, to appName, then runs its
// InitInstance. On failure the main window, if any, is destroyed again.
BOOL AfxWinStart(HINSTANCE hInstance, const wchar_t* appName);
// The system's entry calls this once; appName is the executable's name
// without extension. Returns the process exit code.
int AfxWinMain(HINSTANCE hInstance, const wchar_t* appName);
