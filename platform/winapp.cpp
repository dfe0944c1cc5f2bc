/*
 * Holds the one registered application object and runs the program around it. The CWinApp
 * constructor registers the object, so one must exist before AfxWinMain is called; AfxWinMain then
 * starts it through AfxWinStart and stays in the message loop of Run until the program quits.
 */
#include "platform/winapp.h"

#include "platform/frameworkids.h"
#include "platform/wnd.h"

namespace {

CWinApp* g_app = nullptr;

}  // namespace

int CWinThread::Run() {
  MSG msg{};
  BOOL got;
  while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) break;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  // WM_QUIT makes GetMessageW answer 0, and its wParam is the code given to PostQuitMessage.
  m_nExitCode = static_cast<int>(msg.wParam);
  return ExitInstance();
}

CWinApp::CWinApp(LPCWSTR lpszAppName) {
  if (lpszAppName != nullptr) {
    m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName.c_str();
  }
  g_app = this;
}

CWinApp::~CWinApp() {
  // An older object must not clear the pointer once a newer one has registered itself.
  if (g_app == this) g_app = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)
END_MESSAGE_MAP()

BOOL CWinApp::InitInstance() { return TRUE; }

void CWinApp::SetRegistryKey(LPCWSTR) {}

void CWinApp::OnAppExit() {
  if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app != nullptr ? g_app->m_hInstance : nullptr; }

BOOL AfxWinStart(HINSTANCE hInstance, const wchar_t* appName) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return FALSE;
  app->m_hInstance = hInstance;
  // A name given to the constructor wins over the one passed in here.
  if (app->m_pszAppName == nullptr && appName != nullptr) {
    app->m_strAppName = appName;
    app->m_pszAppName = app->m_strAppName.c_str();
  }
  if (!app->InitInstance()) {
    if (app->m_pMainWnd != nullptr) app->m_pMainWnd->DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

int AfxWinMain(HINSTANCE hInstance, const wchar_t* appName) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return -1;
  if (!AfxWinStart(hInstance, appName)) return app->ExitInstance();
  return app->Run();
}
