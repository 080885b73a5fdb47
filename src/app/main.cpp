// GeradorURL.exe: creates the main window from its layout definition and runs until it is closed.
// Command-line arguments are ignored.

#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <string>

#include "app/application.h"
#include "app/application_shell.h"
#include "ui/untPrincipal.h"

namespace {

// A definition that cannot be used stops start-up with a message and no window.
int StartupError(const std::string& text) {
  gerador::ShowError(nullptr, text);
  return 1;
}

std::string Describe(const gerador::LayoutError& e) {
  std::string where = "Definição inválida no recurso TFRMPRINCIPAL";
  if (e.line() > 0) where += ", linha " + std::to_string(e.line());
  return where + ": " + e.what();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&init);

    // The definition first: a start-up error then leaves no window of any kind behind.
    const gerador::FormDefinition definition = gerador::LoadMainWindowDefinition();
    gerador::Application application;
    gerador::TfrmPrincipal frmPrincipal(definition, application.hwnd());
    return application.Run(frmPrincipal);
  } catch (const gerador::LayoutError& e) {
    return StartupError(Describe(e));
  } catch (const std::exception& e) {
    return StartupError(e.what());
  }
}
