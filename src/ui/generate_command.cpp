/*
 * Collects the window's fields through URLWindow, composes the address and writes it back. The
 * output box, cleared first, stays empty unless composing yields an address.
 */
#include "ui/generate_command.h"

#include "url/compose_url.h"

namespace gerador {

void GenerateURL(URLWindow& window) {
  window.ClearOutput();

  TURLFields fields;
  fields.IP = window.ReadText(EditField::kIP);
  fields.Porta = window.ReadText(EditField::kPorta);
  fields.Usuario = window.ReadText(EditField::kUsuario);
  fields.Senha = window.ReadText(EditField::kSenha);
  fields.Canal = window.ReadText(EditField::kCanal);

  if (window.ReadPosition(ListField::kFabricante) == -1) window.FocusFabricante();

  // Read afresh: the list may have changed with the focus move.
  fields.FabricanteIndex = window.ReadPosition(ListField::kFabricante);
  // The sign is tested first, so LayoutFor is asked only about positions of 0 or more.
  if (fields.FabricanteIndex < 0 || LayoutFor(fields.FabricanteIndex) == nullptr) return;

  fields.StreamIndex = window.ReadPosition(ListField::kStream);
  if (const auto address = ComposeURL(fields)) window.SetOutput(*address);
}

}  // namespace gerador
