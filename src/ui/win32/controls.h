#pragma once

// Thin C++ classes over the platform's own controls (Static, Edit, ComboBox, Button), so that
// the right-click edit menu, the clipboard, input methods and accessibility come with them.
// Each is created from its block of the layout definition; the parent form destroys the native
// windows, the form owns these objects.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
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
  int maxCharWidth = 0;     // the font's widest character (tmMaxCharWidth)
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
  // The control is entered with the keyboard (Tab, Shift+Tab, the window's first activation):
  // it takes the focus and, where the kind does so, selects its whole text.
  void EnterWithKeyboard() {
    SetFocus(hwnd_);
    if (SelectsAllOnEntry()) SelectAll();
  }

  // Keyboard behaviour, asked by the form's keyboard rules:
  // whether Enter or Escape goes to the control itself (a new line, closing a dropped list);
  virtual bool TakesKey(WPARAM /*key*/) const { return false; }
  // what Enter does on the focused control, when it does not take it itself;
  virtual void PressEnter() {}
  // Ctrl+A: selects the whole text; false where the control has none.
  virtual bool SelectAll() { return false; }

 protected:
  explicit Control(const ControlDefinition& definition) : name_(definition.name) {}
  virtual bool SelectsAllOnEntry() const { return false; }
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
  bool SelectAll() override;

 protected:
  bool SelectsAllOnEntry() const override { return true; }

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
  bool TakesKey(WPARAM) const override { return DroppedDown(); }
  bool SelectAll() override;

  std::function<void()> onChange;

 protected:
  bool SelectsAllOnEntry() const override { return true; }

 private:
  void MatchHeight(int height);    // the closed control's, in pixels
  void SetItemHeight(int height);  // of the list's entries, in pixels
};

// A multi-line, wrapping edit with no scroll bars; Enter makes a new line.
class Memo : public Control {
 public:
  Memo(const ControlDefinition& definition, const ControlContext& context);
  bool TakesKey(WPARAM key) const override { return key == VK_RETURN; }
  bool SelectAll() override;
};

// A push button with a caption; never the default or the cancel button.
class BitBtn : public Control {
 public:
  BitBtn(const ControlDefinition& definition, const ControlContext& context);
  void OnCommand(WORD code) override;
  void PressEnter() override;

  std::function<void()> onClick;
};

// The handler an event of a control's block names: empty for no name; throws LayoutError for a
// name the form does not have.
using HandlerLookup = std::function<std::function<void()>(const std::string& name)>;

// A control of the definition's kind, from the one registry of kinds (kind -> factory).
std::unique_ptr<Control> CreateControl(const ControlDefinition& definition,
                                       const ControlContext& context, const HandlerLookup& handler);

}  // namespace gerador::win32
