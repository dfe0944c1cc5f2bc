/*
 * Carries out the save command: asks for a path, writes the samples through a safe-file writer and
 * commits only a complete record. The steps share one reason string, which the message box at the
 * end shows.
 */
#include "export/savedata.h"

#include "export/flickexport.h"
#include "platform/filedialog.h"
#include "platform/safefile.h"
#include "platform/winapp.h"
#include "platform/wnd.h"

void FlickSaveData() {
  CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr,
                     nullptr, 0);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();

  // The record is read only now, after the dialog has closed.
  CString reason;
  CSafeFileWriter writer;
  bool saved = writer.Open(path, &reason);
  if (saved) {
    const int error = FlickWriteSamples(writer.Stream());
    if (error != 0) {
      reason = CSafeFileWriter::ReasonFor(error);
      saved = false;
    } else {
      // Reached only once FlickWriteSamples has returned 0, so a half-written record is not
      // committed.
      saved = writer.Commit(&reason);
    }
  }
  if (!saved) {
    const CString text = L"The samples could not be saved to \"" + path + L"\".\n\n" + reason;
    CWnd* owner = AfxGetMainWnd();
    if (owner != nullptr) {
      owner->MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONERROR);
    } else {
      ::MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONERROR);
    }
  }
}
