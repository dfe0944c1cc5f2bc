/*
 * Fills an OPENFILENAMEW for the Save dialog and reads the chosen path back from the same buffer.
 * That structure points into the object's own members, so the object must outlive DoModal.
 */
#include "platform/filedialog.h"

#include <cstddef>

#include "platform/winapp.h"
#include "platform/wnd.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName,
                         DWORD dwFlags, LPCWSTR lpszFilter, CWnd* pParentWnd, DWORD dwSize)
    : m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd) {
  m_ofn.lStructSize = dwSize != 0 ? dwSize : static_cast<DWORD>(sizeof(m_ofn));
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
  m_ofn.lpstrFilter = lpszFilter;
  if (lpszDefExt != nullptr) {
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt.c_str();
  }
  if (lpszFileName != nullptr) {
    // Leaves the last of the 32768 zeroed elements alone, so a longer name is cut at 32767
    // characters and still ends in zero.
    const std::size_t max = sizeof(m_szFileName) / sizeof(m_szFileName[0]) - 1;
    for (std::size_t i = 0; i < max && lpszFileName[i] != 0; ++i) m_szFileName[i] = lpszFileName[i];
  }
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof(m_szFileName) / sizeof(m_szFileName[0]);
}

int CFileDialog::DoModal() {
  CWnd* owner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
  m_ofn.hwndOwner = owner != nullptr ? owner->m_hWnd : nullptr;
  const BOOL ok = m_bOpenFileDialog ? FALSE : ::GetSaveFileNameW(&m_ofn);
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_szFileName); }
