#include "ui/untPrincipal.h"

#include <stdexcept>
#include <string>
#include <type_traits>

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

}  // namespace

TfrmPrincipal::TfrmPrincipal(const FormDefinition& definition, HWND owner) {
  if (definition.className != "TfrmPrincipal") {
    throw LayoutError(0, "a definição é de '" + definition.className + "', não de TfrmPrincipal");
  }
  Build(definition, owner);
  // Each member takes the control of its name, which must be of the member's kind.
  auto bind = [&](auto*& member, const char* name) {
    member = Find<std::remove_pointer_t<std::remove_reference_t<decltype(member)>>>(name);
    if (member != nullptr) return;
    const ControlDefinition* d = definition.Find(name);
    throw LayoutError(d ? d->line : 0, std::string(d ? "tipo de controle errado para '"
                                                     : "falta o controle da janela '") +
                                           name + "'");
  };
  bind(btnURL, "btnURL");
  bind(cbFabricante, "cbFabricante");
  bind(cbStream, "cbStream");
  bind(Label1, "Label1");
  bind(edtIP, "edtIP");
  bind(edtPorta, "edtPorta");
  bind(edtUsuario, "edtUsuario");
  bind(edtSenha, "edtSenha");
  bind(edtCanal, "edtCanal");
  bind(Label2, "Label2");
  bind(Label3, "Label3");
  bind(mURL, "mURL");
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
