#pragma once

// UTF-8 inside, UTF-16 only where Win32 is called.

#include <windows.h>

#include <string>
#include <string_view>

namespace gerador::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The whole text of a window or control, as UTF-8.
std::string WindowTextUtf8(HWND hwnd);
void SetWindowTextUtf8(HWND hwnd, std::string_view text);

}  // namespace gerador::win32
