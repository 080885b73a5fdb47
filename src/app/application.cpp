#include "app/application.h"

#include <stdexcept>

#include "app/application_shell.h"

namespace gerador {
namespace {

constexpr wchar_t kApplicationClass[] = L"GeradorURLApplication";
constexpr UINT kActivateMainForm = WM_APP + 1;

// The main window is the application window's only owned top-level window.
HWND MainFormOf(HWND application) {
  return reinterpret_cast<HWND>(GetWindowLongPtrW(application, GWLP_USERDATA));
}

}  // namespace

LRESULT CALLBACK Application::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND mainForm = MainFormOf(hwnd);
  switch (message) {
    case WM_ACTIVATE:
      // Clicking the taskbar entry activates this window: hand the activation on.
      if (LOWORD(wParam) != WA_INACTIVE && mainForm != nullptr) {
        PostMessageW(hwnd, kActivateMainForm, 0, 0);
      }
      return 0;
    case kActivateMainForm:
      if (mainForm != nullptr && IsWindowEnabled(mainForm) && !IsIconic(hwnd)) {
        SetActiveWindow(mainForm);
      }
      return 0;
    case WM_CLOSE:  // from the taskbar entry's menu
      if (mainForm != nullptr) PostMessageW(mainForm, WM_CLOSE, 0, 0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

Application::Application() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Application::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = MainIcon(GetSystemMetrics(SM_CXICON));
    wc.lpszClassName = kApplicationClass;
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) throw std::runtime_error("não foi possível registrar a aplicação");
  // A popup of no size: nothing to see, but a taskbar entry with the application's title.
  hwnd_ = CreateWindowExW(0, kApplicationClass, ApplicationTitle().c_str(),
                          WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (hwnd_ == nullptr) throw std::runtime_error("não foi possível criar a janela da aplicação");
}

Application::~Application() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

void Application::Show(win32::Form& mainForm) {
  // The application's policy for its main window: its icons, errors in a message box, and the
  // end of the event loop when it is gone.
  SendMessageW(mainForm.hwnd(), WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(MainIcon(GetSystemMetrics(SM_CXICON))));
  SendMessageW(mainForm.hwnd(), WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(MainIcon(GetSystemMetrics(SM_CXSMICON))));
  const HWND form = mainForm.hwnd();
  mainForm.onError = [form](std::string_view text) { ShowError(form, text); };
  mainForm.onDestroyed = [] { PostQuitMessage(0); };
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(mainForm.hwnd()));
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  ShowWindow(mainForm.hwnd(), SW_SHOWNORMAL);
  UpdateWindow(mainForm.hwnd());
}

void Application::Dispatch(win32::Form& mainForm, const MSG& msg) {
  if (mainForm.PreTranslateMessage(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

int Application::Run(win32::Form& mainForm) {
  Show(mainForm);
  MSG msg{};
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) Dispatch(mainForm, msg);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  return got < 0 ? 1 : static_cast<int>(msg.wParam);
}

}  // namespace gerador
