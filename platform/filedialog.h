// The common Save dialog.
#pragma once

#include "platform/types.h"
#include "platform/win32api.h"

class CWnd;

class CFileDialog {
 public:
  CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
              CWnd* pParentWnd = nullptr, DWORD dwSize = 0);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // Shows the dialog modally, owned by pParentWnd or else the main window.
  // Only the Save dialog exists: an Open dialog answers IDCANCEL.
  int DoModal();
  CString GetPathName() const;

  OPENFILENAMEW m_ofn{};

 private:
  BOOL m_bOpenFileDialog;
  CWnd* m_pParentWnd;
  CString m_strDefExt;
  wchar_t m_szFileName[32768]{};
};
