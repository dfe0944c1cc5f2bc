// The common dialogs: Save file name, message box, opening an address.
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>
#include <algorithm>

#include "platform/qt/qt_internal.h"

namespace qtb {
namespace {

QWidget* OwnerWidget(HWND owner) {
  Window* w = RootOf(FromHandle(owner));
  return w != nullptr ? w->outer.data() : nullptr;
}

QMessageBox::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// Win32 disables the owner of a modal dialog while it is open, so that it
// takes no input; the toolkit's modality already blocks it on screen.
class OwnerDisabled {
 public:
  explicit OwnerDisabled(HWND owner) {
    Window* w = RootOf(FromHandle(owner));
    if (w == nullptr) return;
    hwnd_ = w->handle();
    wasDisabled_ = (w->style & WS_DISABLED) != 0;
    w->style |= WS_DISABLED;
  }
  ~OwnerDisabled() {
    // The owner may have been destroyed meanwhile.
    Window* w = FromHandle(hwnd_);
    if (w != nullptr && !wasDisabled_) w->style &= ~static_cast<DWORD>(WS_DISABLED);
  }
  OwnerDisabled(const OwnerDisabled&) = delete;
  OwnerDisabled& operator=(const OwnerDisabled&) = delete;

 private:
  HWND hwnd_ = nullptr;
  bool wasDisabled_ = false;
};

QString FromWide(LPCWSTR s) { return s != nullptr ? QString::fromWCharArray(s) : QString(); }

// The program stores nothing, but the toolkit's file dialog keeps its
// folder history in a settings file of its own. Its user settings are sent
// where no file can be made, so nothing is written.
void KeepNoSettings() {
  static const bool done = [] {
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
      QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
    return true;
  }();
  static_cast<void>(done);
}

}  // namespace
}  // namespace qtb

using namespace qtb;

BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) {
  if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) return FALSE;
  KeepNoSettings();
  // The toolkit's own dialog, the same on every desktop.
  QFileDialog dialog(OwnerWidget(ofn->hwndOwner), FromWide(ofn->lpstrTitle),
                     FromWide(ofn->lpstrInitialDir));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(ofn->Flags & OFN_OVERWRITEPROMPT));
  if (ofn->lpstrDefExt != nullptr) dialog.setDefaultSuffix(FromWide(ofn->lpstrDefExt));
  if (ofn->lpstrFile[0] != L'\0') dialog.selectFile(FromWide(ofn->lpstrFile));
  dialog.setWindowModality(Qt::ApplicationModal);

  int result;
  {
    OwnerDisabled disabled(ofn->hwndOwner);
    ModalScope modal;
    result = dialog.exec();
  }
  const QStringList files = dialog.selectedFiles();
  if (result != QDialog::Accepted || files.isEmpty()) return FALSE;

  const std::wstring path = files.front().toStdWString();
  if (path.size() + 1 > ofn->nMaxFile) return FALSE;
  std::copy(path.begin(), path.end(), ofn->lpstrFile);
  ofn->lpstrFile[path.size()] = L'\0';
  const std::size_t slash = path.find_last_of(L'/');
  const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of(L'.');
  ofn->nFileOffset = static_cast<WORD>(std::min<std::size_t>(nameStart, 0xFFFF));
  ofn->nFileExtension = static_cast<WORD>(
      dot != std::wstring::npos && dot > nameStart ? std::min<std::size_t>(dot + 1, 0xFFFF) : 0);
  return TRUE;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  QMessageBox box(IconOf(type), caption != nullptr ? FromWide(caption) : QStringLiteral("Error"),
                  FromWide(text), QMessageBox::Ok, OwnerWidget(owner));
  box.setWindowModality(Qt::ApplicationModal);
  OwnerDisabled disabled(owner);
  ModalScope modal;
  box.exec();
  return IDOK;
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
  constexpr UINT_PTR kSucceeded = 33;  // above 32, as Win32 reports success
  constexpr UINT_PTR kNoHandler = 31;  // SE_ERR_NOASSOC
  const bool opened = file != nullptr && QDesktopServices::openUrl(QUrl(FromWide(file)));
  return reinterpret_cast<HINSTANCE>(opened ? kSucceeded : kNoHandler);
}
