// The program's entry on Windows: the framework's entry, with the
// executable's file name without its extension as the application's name.
// The resources are the executable's own, from the resource script.
#include <string>

#include "platform/winapp.h"

namespace {

std::wstring ModuleBaseName(HINSTANCE instance) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(instance, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // truncated: try a longer buffer
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos && dot != 0) name.resize(dot);
  return name;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int) {
  const std::wstring name = ModuleBaseName(hInstance);
  return AfxWinMain(hInstance, name.empty() ? nullptr : name.c_str());
}
