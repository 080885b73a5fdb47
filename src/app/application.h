#pragma once

// The application: its own hidden-in-plain-sight window, which carries the taskbar entry under
// the executable's name while the main window's title bar shows its caption, and the event loop.

#include <windows.h>

#include "ui/win32/form.h"

namespace gerador {

class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The owner of the main window.
  HWND hwnd() const { return hwnd_; }

  // Shows the main window and processes events until it is closed; the process's exit code.
  int Run(win32::Form& mainForm);

  // Shows the main window and makes it the one the taskbar entry activates.
  void Show(win32::Form& mainForm);

  // One message through the main window's keyboard rules, then to its window.
  static void Dispatch(win32::Form& mainForm, const MSG& msg);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = nullptr;
};

}  // namespace gerador
