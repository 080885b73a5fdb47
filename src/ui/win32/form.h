#pragma once

// A top-level window built from a layout definition. One window procedure serves every form and
// forwards to member handlers; no exception leaves it.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/layout_definition.h"
#include "ui/win32/controls.h"
#include "ui/win32/dpi.h"
#include "ui/win32/handles.h"

namespace gerador::win32 {

class Form {
 public:
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  HWND hwnd() const { return hwnd_; }
  const Scale& scale() const { return scale_; }

  // The keyboard rules of the window, for the message loop: Tab and Shift+Tab follow the tab
  // order; Enter presses the focused button and nothing elsewhere, Escape nothing (Enter still
  // makes a new line in a multi-line edit, and both still close a dropped-down list); Ctrl+A
  // selects all of an edit. True when the
  // message was handled here and must not be dispatched.
  bool PreTranslateMessage(const MSG& msg);

  // The control that holds the keyboard focus, or nullptr.
  Control* FocusedControl() const;
  // The control of a name in the definition, or nullptr.
  Control* ControlNamed(std::string_view name) const { return Find<Control>(name); }

  // What the application does when an event handler fails (the error's text), and when the
  // window is gone; nothing unless set.
  std::function<void(std::string_view)> onError;
  std::function<void()> onDestroyed;

 protected:
  Form() = default;

  // Creates the window and its controls. Throws LayoutError for a definition that names a handler
  // this form does not have.
  void Build(const FormDefinition& definition, HWND owner);

  template <typename T>
  T* Find(std::string_view name) const {
    for (const auto& control : controls_) {
      if (control->name() == name) return dynamic_cast<T*>(control.get());
    }
    return nullptr;
  }

  // The member that an event of the definition names, or an empty function if there is none.
  virtual std::function<void()> Handler(std::string_view name) = 0;

 private:
  // The handler an event of a control's block names; empty for none, LayoutError if unknown.
  std::function<void()> HandlerFor(const ControlDefinition& d, const std::string& name);
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void MoveFocus(int step);
  Control* ControlOf(HWND hwnd) const;

  HWND hwnd_ = nullptr;
  Scale scale_;
  UniqueFont font_;
  std::vector<std::unique_ptr<Control>> controls_;  // creation order, the stacking order
  std::vector<Control*> tabOrder_;
  HWND lastFocus_ = nullptr;  // given back when the window is activated again
  SIZE designedOuter_{};      // the frame's size for the designed client area
};

}  // namespace gerador::win32
