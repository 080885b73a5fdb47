#pragma once

// UTF-8 inside, UTF-16 only where Win32 is called.

#include <windows.h>

#include <string>
#include <string_view>

#include "text/utf16.h"

namespace gerador::win32 {

using text::Narrow;
using text::Widen;

// The whole text of a window or control, as UTF-8.
std::string WindowTextUtf8(HWND hwnd);
void SetWindowTextUtf8(HWND hwnd, std::string_view text);

}  // namespace gerador::win32
