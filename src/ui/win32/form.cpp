#include "ui/win32/form.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "ui/win32/text.h"

namespace gerador::win32 {
namespace {

constexpr wchar_t kFormClass[] = L"GeradorURLForm";
// Sizeable frame, system menu and close button; no minimise or maximise button.
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = 0;

void RegisterFormClass(WNDPROC windowProc) {
  static const bool registered = [windowProc] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) throw std::runtime_error("não foi possível registrar a classe da janela");
}

}  // namespace

Form::~Form() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void Form::Build(const FormDefinition& definition, HWND owner) {
  RegisterFormClass(&Form::WindowProc);
  const POINT origin{definition.left, definition.top};
  scale_.dpi = MonitorDpiAt(origin);

  LOGFONTW logFont = MessageFontFor(scale_.dpi);
  font_.reset(CreateFontIndirectW(&logFont));
  if (!font_) throw std::runtime_error("não foi possível criar a fonte da janela");

  const SIZE client{scale_.Px(definition.clientWidth), scale_.Px(definition.clientHeight)};
  const SIZE outer = OuterSizeFor(client, kFormStyle, kFormExStyle, scale_.dpi);
  designedOuter_ = outer;
  // The outer top-left corner stays where designed: not scaled, not moved onto a screen.
  hwnd_ = CreateWindowExW(kFormExStyle, kFormClass, Widen(definition.caption).c_str(), kFormStyle,
                          definition.left, definition.top, outer.cx, outer.cy, owner, nullptr,
                          GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) throw std::runtime_error("não foi possível criar a janela");

  // The frame may differ from what was asked for (a theme, a wrapped title): make the client
  // area exact.
  RECT clientRect{};
  GetClientRect(hwnd_, &clientRect);
  if (clientRect.right != client.cx || clientRect.bottom != client.cy) {
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx + (client.cx - clientRect.right),
                 outer.cy + (client.cy - clientRect.bottom),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  ControlContext context;
  context.parent = hwnd_;
  context.font = font_.get();
  context.scale = scale_;
  ScreenDC measuring;
  SelectObjectScope select(measuring.get(), font_.get());
  context.measuring = measuring.get();
  TEXTMETRICW metrics{};
  GetTextMetricsW(measuring.get(), &metrics);
  context.textHeight = metrics.tmHeight;
  context.maxCharWidth = metrics.tmMaxCharWidth;

  for (const ControlDefinition& d : definition.controls) {
    controls_.push_back(
        CreateControl(d, context, [&](const std::string& name) { return HandlerFor(d, name); }));
  }
  for (const ControlDefinition* d : definition.TabSequence()) {
    tabOrder_.push_back(Find<Control>(d->name));
  }
}

std::function<void()> Form::HandlerFor(const ControlDefinition& d, const std::string& name) {
  if (name.empty()) return {};
  std::function<void()> handler = Handler(name);
  if (!handler) throw LayoutError(d.line, "tratador de evento desconhecido '" + name + "'");
  return handler;
}

LRESULT CALLBACK Form::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The Form is known from here on; hwnd_ is set before CreateWindowExW returns.
    auto* created = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // The one exception fence: an error in a handler is reported and the program goes on.
  try {
    return form->HandleMessage(message, wParam, lParam);
  } catch (const std::exception& e) {
    if (form->onError) form->onError(e.what());
  } catch (...) {
    if (form->onError) form->onError("Erro desconhecido.");
  }
  return 0;
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (lParam != 0) {
        if (Control* control = ControlOf(reinterpret_cast<HWND>(lParam))) {
          control->OnCommand(HIWORD(wParam));
        }
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd_, focus)) lastFocus_ = focus;
      } else if (lastFocus_ != nullptr && IsWindow(lastFocus_)) {
        SetFocus(lastFocus_);
      } else if (!tabOrder_.empty()) {
        tabOrder_.front()->EnterWithKeyboard();
      }
      return 0;
    case WM_GETMINMAXINFO: {
      // No maximum size: the window keeps its designed size even where the screen is smaller
      // than it (the system's limit would cut it to the screen).
      DefWindowProcW(hwnd_, message, wParam, lParam);
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMaxTrackSize.x = std::max<LONG>(info->ptMaxTrackSize.x, designedOuter_.cx);
      info->ptMaxTrackSize.y = std::max<LONG>(info->ptMaxTrackSize.y, designedOuter_.cy);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // Labels draw on the window's own background.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CLOSE:
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      if (onDestroyed) onDestroyed();
      return 0;
    case WM_NCDESTROY: {
      const HWND hwnd = std::exchange(hwnd_, nullptr);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

Control* Form::ControlOf(HWND hwnd) const {
  // A combo box's edit is a child of the combo box: climb to the form's own child.
  while (hwnd != nullptr && GetParent(hwnd) != hwnd_) hwnd = GetParent(hwnd);
  if (hwnd == nullptr) return nullptr;
  for (const auto& control : controls_) {
    if (control->hwnd() == hwnd) return control.get();
  }
  return nullptr;
}

Control* Form::FocusedControl() const {
  const HWND focus = GetFocus();
  return focus != nullptr && IsChild(hwnd_, focus) ? ControlOf(focus) : nullptr;
}

void Form::MoveFocus(int step) {
  if (tabOrder_.empty()) return;
  const auto n = static_cast<int>(tabOrder_.size());
  int index = step > 0 ? -1 : 0;  // from nowhere, Tab enters the first, Shift+Tab the last
  if (Control* focused = FocusedControl()) {
    for (int i = 0; i < n; ++i) {
      if (tabOrder_[static_cast<std::size_t>(i)] == focused) index = i;
    }
  }
  tabOrder_[static_cast<std::size_t>(((index + step) % n + n) % n)]->EnterWithKeyboard();
}

bool Form::PreTranslateMessage(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || hwnd_ == nullptr) return false;
  if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  Control* focused = FocusedControl();
  switch (msg.wParam) {
    case VK_TAB:
      if (ctrl || alt) return false;
      MoveFocus(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
      return true;
    case VK_RETURN:
    case VK_ESCAPE:
      if (focused != nullptr && focused->TakesKey(msg.wParam)) return false;
      // Enter presses the focused button, once however long the key is held; elsewhere, and
      // Escape anywhere, it presses nothing.
      if (msg.wParam == VK_RETURN && focused != nullptr && (msg.lParam & (1 << 30)) == 0) {
        focused->PressEnter();
      }
      return true;
    case 'A':
      if (!ctrl || alt || focused == nullptr) return false;
      return focused->SelectAll();
  }
  return false;
}

}  // namespace gerador::win32
