#pragma once

// What the program shows of itself: its icon, its name and its error box.

#include <windows.h>

#include <string>
#include <string_view>

namespace gerador {

// The application's icon MAINICON at a size: loaded once per size, never destroyed.
HICON MainIcon(int size);

// The text shown as the application's name: the executable's file name without folder and
// extension.
std::wstring ApplicationTitle();

// Shows an error in a message box owned by a window, titled with the application's name.
void ShowError(HWND owner, std::string_view text);

}  // namespace gerador
