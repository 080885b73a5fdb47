#include "ui/win32/text.h"

#include <limits>
#include <stdexcept>

namespace gerador::win32 {
namespace {
int Length(std::size_t n) {
  if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("text too long for Windows");
  }
  return static_cast<int>(n);
}
}  // namespace

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  // Invalid bytes become U+FFFD rather than failing the whole conversion.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), Length(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), Length(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), Length(utf16.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), Length(utf16.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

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
