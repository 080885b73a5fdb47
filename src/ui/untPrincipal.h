#pragma once

// The main window: the manufacturer list, the five fields, the stream list, the generate button
// and the output box, built from the layout definition TFRMPRINCIPAL.

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>

#include "ui/layout_definition.h"
#include "ui/win32/controls.h"
#include "ui/win32/form.h"

namespace gerador {

class TfrmPrincipal : public win32::Form {
 public:
  // Throws LayoutError when the definition lacks a control of the window or gives it another
  // kind, or names a handler the window does not have.
  TfrmPrincipal(const FormDefinition& definition, HWND owner);

  void btnURLClick();
  void cbFabricanteChange();

  // The controls, as the layout created them; the window owns them.
  win32::BitBtn* btnURL = nullptr;
  win32::ComboBox* cbFabricante = nullptr;
  win32::ComboBox* cbStream = nullptr;
  win32::Label* Label1 = nullptr;
  win32::LabeledEdit* edtIP = nullptr;
  win32::LabeledEdit* edtPorta = nullptr;
  win32::LabeledEdit* edtUsuario = nullptr;
  win32::LabeledEdit* edtSenha = nullptr;
  win32::LabeledEdit* edtCanal = nullptr;
  win32::Label* Label2 = nullptr;
  win32::Label* Label3 = nullptr;
  win32::Memo* mURL = nullptr;

 protected:
  std::function<void()> Handler(std::string_view name) override;
};

// Reads the layout definition from the executable's resource TFRMPRINCIPAL. Throws
// std::runtime_error naming the resource when it is missing, LayoutError when it is malformed.
FormDefinition LoadMainWindowDefinition();

}  // namespace gerador
