/*
 * Finds a field's place by walking the layout's pieces in order and noting whether the host has
 * gone by.
 */
#include "cli/field_site.h"

namespace gerador::cli {

Site SiteOf(const URLLayout& layout, std::string TURLFields::*field) {
  if (field == &TURLFields::IP) return Site::kHost;
  if (field == &TURLFields::Porta) return Site::kPort;
  bool beforeHost = true, firstField = true;
  for (const URLPiece& piece : layout.pieces) {
    if (piece.kind != PieceKind::kField) continue;
    if (piece.field == &TURLFields::IP) beforeHost = false;
    if (piece.field == field) {
      if (!beforeHost) return Site::kPath;
      return firstField ? Site::kUser : Site::kPassword;
    }
    // A later field before the host therefore counts as the password, whichever field it is.
    firstField = false;
  }
  return Site::kAbsent;
}

}  // namespace gerador::cli
