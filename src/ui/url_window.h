#pragma once

// What the generate command needs from the main window, and nothing more. The real window
// supplies it over its native controls; tests supply a fake.

#include <cstdint>
#include <string>
#include <string_view>

namespace gerador {

enum class EditField { kIP, kPorta, kUsuario, kSenha, kCanal };  // edtIP .. edtCanal
enum class ListField { kFabricante, kStream };                   // cbFabricante, cbStream

class URLWindow {
 public:
  virtual ~URLWindow() = default;

  // mURL's whole content becomes empty.
  virtual void ClearOutput() = 0;
  // The edit's current text, unchanged (UTF-8).
  virtual std::string ReadText(EditField field) = 0;
  // The 0-based position of the list's chosen entry, read afresh; -1 when none is chosen.
  virtual std::int32_t ReadPosition(ListField list) = 0;
  // cbFabricante becomes the active control and takes the keyboard focus.
  virtual void FocusFabricante() = 0;
  // mURL's whole content is replaced by text.
  virtual void SetOutput(std::string_view text) = 0;
};

}  // namespace gerador
