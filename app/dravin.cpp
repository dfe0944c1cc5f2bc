/*
 * Starts the program by creating the main frame, loading its resources and showing it; each
 * failure on the way returns FALSE, which ends the program before its message loop runs. The About
 * command opens the web page.
 */
#include "app/dravin.h"

#include <new>

#include "app/mainframe.h"
#include "platform/framewnd.h"
#include "res/resource.h"

CDravinApp theApp;

BEGIN_MESSAGE_MAP(CDravinApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, &CDravinApp::OnAppAbout)
END_MESSAGE_MAP()

BOOL CDravinApp::InitInstance() {
  CWinApp::InitInstance();
  SetRegistryKey(L"Local AppWizard-Generated Applications");

  CMainFrame* frame = new (std::nothrow) CMainFrame;
  if (frame == nullptr) return FALSE;
  m_pMainWnd = frame;
  // A failed LoadFrame has already destroyed the frame object.
  if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, nullptr)) {
    // Cleared so that the application keeps no pointer to the destroyed frame.
    m_pMainWnd = nullptr;
    return FALSE;
  }
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  return TRUE;
}

void CDravinApp::OnAppAbout() {
  ::ShellExecuteW(nullptr, nullptr, kDravinWebPage, nullptr, nullptr, SW_SHOWNORMAL);
}
