#pragma once

// Thin C++ classes over the platform's own controls (Static, Edit, ComboBox, Button), so that
// the right-click edit menu, the clipboard, input methods and accessibility come with them.
// Each is created from its block of the layout definition; the parent form destroys the native
// windows, the form owns these objects.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/layout_definition.h"
#include "ui/win32/dpi.h"

namespace gerador::win32 {

// What every control of one form is created with.
struct ControlContext {
  HWND parent = nullptr;
  HFONT font = nullptr;
  Scale scale;
  int textHeight = 0;       // the font's line height (tmHeight)
  HDC measuring = nullptr;  // a device context with the font selected, for text extents
};

class Control {
 public:
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  HWND hwnd() const { return hwnd_; }
  const std::string& name() const { return name_; }

  std::string Text() const;
  void SetText(std::string_view text);

  // A WM_COMMAND notification the control sent its parent.
  virtual void OnCommand(WORD /*code*/) {}
  // The control is entered with the keyboard (Tab, Shift+Tab, the window's first activation).
  virtual void EnterWithKeyboard() { SetFocus(hwnd_); }

 protected:
  explicit Control(const ControlDefinition& definition) : name_(definition.name) {}
  void Create(const ControlContext& context, const wchar_t* windowClass, DWORD style, DWORD exStyle,
              RECT bounds, std::string_view text);

  HWND hwnd_ = nullptr;

 private:
  std::string name_;
};

// A single-line caption that sizes itself to its text.
class Label : public Control {
 public:
  Label(const ControlDefinition& definition, const ControlContext& context);
};

// A single-line edit with its caption label 3 px above it, as wide as it.
class LabeledEdit : public Control {
 public:
  LabeledEdit(const ControlDefinition& definition, const ControlContext& context);
  HWND label() const { return label_; }
  void EnterWithKeyboard() override;

 private:
  HWND label_ = nullptr;
};

// An editable drop-down list; only the chosen entry's position is read.
class ComboBox : public Control {
 public:
  ComboBox(const ControlDefinition& definition, const ControlContext& context);
  // The chosen entry, -1 when none is.
  std::int32_t ItemIndex() const;
  bool DroppedDown() const;
  void OnCommand(WORD code) override;
  void EnterWithKeyboard() override;

  std::function<void()> onChange;
};

// A multi-line, wrapping edit with no scroll bars; Enter makes a new line.
class Memo : public Control {
 public:
  Memo(const ControlDefinition& definition, const ControlContext& context);
};

// A push button with a caption; never the default or the cancel button.
class BitBtn : public Control {
 public:
  BitBtn(const ControlDefinition& definition, const ControlContext& context);
  void OnCommand(WORD code) override;

  std::function<void()> onClick;
};

}  // namespace gerador::win32
