#pragma once

// The window layout definition: a small text format, one block a control in creation order.
//
//   form frmPrincipal          # first block: the window itself
//     class = TfrmPrincipal
//     caption = "Gerador de URL RTSP - Veltoro"
//     position = 248 117       # outer top-left corner, screen pixels (never scaled)
//     clientSize = 500 409
//     tabOrder = cbFabricante edtIP edtPorta   # the controls Tab visits, in order
//   end
//   labeledit edtPorta         # kinds: combobox label labeledit bitbtn memo
//     bounds = 400 81 80 23    # left top width height, pixels at 96 dpi
//     caption = "Porta RTSP"
//     text = "554"
//   end
//
// Lines are "KIND NAME", "key = value" or "end"; blank lines and lines starting with '#' are
// skipped. Texts are UTF-8 in double quotes with \" and \\ as the only escapes. Anything else
// (an unknown kind or key, a key the kind does not take, a bad number, a repeated key or name,
// a missing block end) is an error naming the line.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gerador {

// kCount is no kind: it counts them, so that a kind without its block word or its factory is a
// build error.
enum class ControlKind { kComboBox, kLabel, kLabeledEdit, kBitBtn, kMemo, kCount };

struct PixelRect {
  int left = 0, top = 0, width = 0, height = 0;
};

struct ControlDefinition {
  ControlKind kind{};
  std::string name;
  int line = 0;  // where the block starts
  PixelRect bounds;
  std::string caption;  // label, labeledit (its caption label), bitbtn
  std::string text;     // combobox text part, edit and memo contents
  std::vector<std::string> items;
  int itemIndex = -1;  // chosen entry at start, -1 none
  int itemHeight = 0;  // combobox: its list entries' height; 0 the control's own
  bool password = false;
  int labelWidth = 0, labelHeight = 0;  // labeledit's caption label as designed
  std::string onClick, onChange;        // handler names
};

struct FormDefinition {
  std::string name, className, caption;
  int left = 0, top = 0;
  int clientWidth = 0, clientHeight = 0;
  std::vector<ControlDefinition> controls;  // creation order
  std::vector<std::string> tabOrder;        // the names of the controls Tab visits, in order

  const ControlDefinition* Find(std::string_view controlName) const;
  // The controls of the tab order.
  std::vector<const ControlDefinition*> TabSequence() const;
};

class LayoutError : public std::runtime_error {
 public:
  LayoutError(int line, const std::string& what);
  int line() const { return line_; }  // 0: the definition as a whole

 private:
  int line_;
};

// Throws LayoutError on malformed input.
FormDefinition ParseLayout(std::string_view text);

}  // namespace gerador
