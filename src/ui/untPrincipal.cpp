#include "ui/untPrincipal.h"

#include <stdexcept>
#include <string>

#include "ui/generate_command.h"
#include "ui/url_window.h"
#include "ui/win32/text.h"

namespace gerador {
namespace {

// The generate command's window operations over the real controls.
class PrincipalWindow : public URLWindow {
 public:
  explicit PrincipalWindow(TfrmPrincipal& form) : form_(form) {}

  void ClearOutput() override { form_.mURL->SetText(""); }
  std::string ReadText(EditField field) override {
    switch (field) {
      case EditField::kIP:
        return form_.edtIP->Text();
      case EditField::kPorta:
        return form_.edtPorta->Text();
      case EditField::kUsuario:
        return form_.edtUsuario->Text();
      case EditField::kSenha:
        return form_.edtSenha->Text();
      case EditField::kCanal:
        return form_.edtCanal->Text();
    }
    return {};
  }
  std::int32_t ReadPosition(ListField list) override {
    return (list == ListField::kFabricante ? form_.cbFabricante : form_.cbStream)->ItemIndex();
  }
  void FocusFabricante() override { SetFocus(form_.cbFabricante->hwnd()); }
  void SetOutput(std::string_view text) override { form_.mURL->SetText(text); }

 private:
  TfrmPrincipal& form_;
};

template <typename T>
void Bind(T*& member, T* control, const FormDefinition& definition, const char* name) {
  if (control == nullptr) {
    const ControlDefinition* d = definition.Find(name);
    throw LayoutError(d ? d->line : 0, std::string(d ? "wrong kind of control for '"
                                                     : "the window's control is missing: '") +
                                           name + "'");
  }
  member = control;
}

}  // namespace

TfrmPrincipal::TfrmPrincipal(const FormDefinition& definition, HWND owner) {
  if (definition.className != "TfrmPrincipal") {
    throw LayoutError(
        0, "the definition is for '" + definition.className + "', not for TfrmPrincipal");
  }
  Build(definition, owner);
  Bind(btnURL, Find<win32::BitBtn>("btnURL"), definition, "btnURL");
  Bind(cbFabricante, Find<win32::ComboBox>("cbFabricante"), definition, "cbFabricante");
  Bind(cbStream, Find<win32::ComboBox>("cbStream"), definition, "cbStream");
  Bind(Label1, Find<win32::Label>("Label1"), definition, "Label1");
  Bind(edtIP, Find<win32::LabeledEdit>("edtIP"), definition, "edtIP");
  Bind(edtPorta, Find<win32::LabeledEdit>("edtPorta"), definition, "edtPorta");
  Bind(edtUsuario, Find<win32::LabeledEdit>("edtUsuario"), definition, "edtUsuario");
  Bind(edtSenha, Find<win32::LabeledEdit>("edtSenha"), definition, "edtSenha");
  Bind(edtCanal, Find<win32::LabeledEdit>("edtCanal"), definition, "edtCanal");
  Bind(Label2, Find<win32::Label>("Label2"), definition, "Label2");
  Bind(Label3, Find<win32::Label>("Label3"), definition, "Label3");
  Bind(mURL, Find<win32::Memo>("mURL"), definition, "mURL");
}

std::function<void()> TfrmPrincipal::Handler(std::string_view name) {
  if (name == "btnURLClick") return [this] { btnURLClick(); };
  if (name == "cbFabricanteChange") return [this] { cbFabricanteChange(); };
  return {};
}

void TfrmPrincipal::btnURLClick() {
  PrincipalWindow window(*this);
  GenerateURL(window);
}

// Choosing a manufacturer changes nothing else: no default is filled in, the output stays.
void TfrmPrincipal::cbFabricanteChange() {}

FormDefinition LoadMainWindowDefinition() {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC resource = FindResourceW(module, L"TFRMPRINCIPAL", MAKEINTRESOURCEW(10) /*RCDATA*/);
  const HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) {
    throw std::runtime_error(
        "Recurso TFRMPRINCIPAL não encontrado: a definição da janela "
        "principal falta no executável.");
  }
  return ParseLayout(
      std::string_view(static_cast<const char*>(data), SizeofResource(module, resource)));
}

}  // namespace gerador
