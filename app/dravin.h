// The application object.
#pragma once

#include "platform/winapp.h"

// The program's web page, opened by Help, About.
inline constexpr wchar_t kDravinWebPage[] = L"https://dravin.example.org/";

class CDravinApp : public CWinApp {
 public:
  CDravinApp() : CWinApp(nullptr) {}

  BOOL InitInstance() override;

 protected:
  afx_msg void OnAppAbout();

  DECLARE_MESSAGE_MAP()
};

extern CDravinApp theApp;
