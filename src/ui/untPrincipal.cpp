/*
 * Ties the main window's members to the controls that a parsed layout names, and runs the generate
 * command on them. The constructor builds the window, then walks one table that binds each control
 * member by name or throws; Handler finds the event methods in the same table. A click wraps the
 * form in an adapter, through which GenerateURL reads and writes the real controls. The layout
 * text comes from a resource in the executable.
 */
#include "ui/untPrincipal.h"

#include <stdexcept>
#include <string>
#include <string_view>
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
  // Borrowed, not owned: btnURLClick makes the adapter for a single click on its own form.
  TfrmPrincipal& form_;
};

// One row a member of the window that the layout names: a control, bound to the control of its
// name (which must be of the member's kind), or an event handler.
struct Member {
  std::string_view name;
  // Each row sets either bind or handler and leaves the other null; the constructor and Handler
  // tell the rows apart by that.
  bool (*bind)(TfrmPrincipal& form, win32::Control* control);  // a control's; false: wrong kind
  void (TfrmPrincipal::*handler)();                            // a handler's
};

// The member is a template argument, so each control gets a function of its own whose address fits
// the table. Kind is the class the member points to. The dynamic_cast gives null for a control of
// another class and for a null control alike, so false covers both.
template <auto kMember>
bool Bind(TfrmPrincipal& form, win32::Control* control) {
  using Kind = std::remove_pointer_t<std::remove_reference_t<decltype(form.*kMember)>>;
  form.*kMember = dynamic_cast<Kind*>(control);
  return form.*kMember != nullptr;
}

template <auto kMember>
constexpr Member ControlMember(std::string_view name) {
  return {name, Bind<kMember>, nullptr};
}
constexpr Member HandlerMember(std::string_view name, void (TfrmPrincipal::*handler)()) {
  return {name, nullptr, handler};
}

// A control member without a row here is not bound by the constructor, and a handler without one
// is not found by Handler.
constexpr Member kMembers[] = {
    ControlMember<&TfrmPrincipal::btnURL>("btnURL"),
    ControlMember<&TfrmPrincipal::cbFabricante>("cbFabricante"),
    ControlMember<&TfrmPrincipal::cbStream>("cbStream"),
    ControlMember<&TfrmPrincipal::Label1>("Label1"),
    ControlMember<&TfrmPrincipal::edtIP>("edtIP"),
    ControlMember<&TfrmPrincipal::edtPorta>("edtPorta"),
    ControlMember<&TfrmPrincipal::edtUsuario>("edtUsuario"),
    ControlMember<&TfrmPrincipal::edtSenha>("edtSenha"),
    ControlMember<&TfrmPrincipal::edtCanal>("edtCanal"),
    ControlMember<&TfrmPrincipal::Label2>("Label2"),
    ControlMember<&TfrmPrincipal::Label3>("Label3"),
    ControlMember<&TfrmPrincipal::mURL>("mURL"),
    HandlerMember("btnURLClick", &TfrmPrincipal::btnURLClick),
    HandlerMember("cbFabricanteChange", &TfrmPrincipal::cbFabricanteChange),
};

}  // namespace

TfrmPrincipal::TfrmPrincipal(const FormDefinition& definition, HWND owner) {
  // Checked before Build, so a definition meant for another class is refused before it is used.
  if (definition.className != "TfrmPrincipal") {
    throw LayoutError(0, "a definição é de '" + definition.className + "', não de TfrmPrincipal");
  }
  Build(definition, owner);
  for (const Member& member : kMembers) {
    if (member.bind == nullptr || member.bind(*this, Find<win32::Control>(member.name))) continue;
    // A failed bind does not say why, so the definition is asked: if it has the name, the kind is
    // wrong and the error names the block's line; if not, the control is missing and the line is
    // 0.
    const ControlDefinition* d = definition.Find(member.name);
    throw LayoutError(d ? d->line : 0, std::string(d ? "tipo de controle errado para '"
                                                     : "falta o controle da janela '") +
                                           std::string(member.name) + "'");
  }
}

// An unknown name, or that of a control, gives an empty function, which must be tested before it
// is called. The returned function keeps this, so it must not outlive the form.
std::function<void()> TfrmPrincipal::Handler(std::string_view name) {
  for (const Member& member : kMembers) {
    if (member.handler != nullptr && member.name == name) {
      return [this, handler = member.handler] { (this->*handler)(); };
    }
  }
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
  // Each step runs only if the one before succeeded, so a failure at any of them leaves data null
  // and ends in the one exception below.
  const HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) {
    throw std::runtime_error(
        "Recurso TFRMPRINCIPAL não encontrado: a definição da janela "
        "principal falta no executável.");
  }
  // The resource has no terminating null to rely on, so its length comes from SizeofResource. Its
  // memory belongs to the module and needs no release.
  return ParseLayout(
      std::string_view(static_cast<const char*>(data), SizeofResource(module, resource)));
}

}  // namespace gerador
