#include "app/application_shell.h"

#include <map>

#include "text/utf16.h"

namespace gerador {

HICON MainIcon(int size) {
  // Loaded once per size for the whole process (on its one UI thread), and never destroyed. Not
  // LR_SHARED: a shared icon is the size first loaded, whatever size is asked for later.
  static std::map<int, HICON> loaded;
  HICON& icon = loaded[size];
  if (icon == nullptr) {
    icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, 0));
  }
  return icon;
}

std::wstring ApplicationTitle() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

void ShowError(HWND owner, std::string_view text) {
  MessageBoxW(owner, text::Widen(text).c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace gerador
