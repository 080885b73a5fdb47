#include "ui/win32/text.h"

namespace gerador::win32 {

std::string WindowTextUtf8(HWND hwnd) {
  // WM_GETTEXTLENGTH may overstate, never understate; the copy's own count is the truth.
  const LRESULT length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                      reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(copied));
  return Narrow(text);
}

void SetWindowTextUtf8(HWND hwnd, std::string_view text) {
  const std::wstring wide = Widen(text);
  SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

}  // namespace gerador::win32
