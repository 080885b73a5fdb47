#include "cli/addresses/field_site.h"

namespace gerador::cli {

Site SiteOf(const URLLayout& layout, std::string TURLFields::*field) {
  if (field == &TURLFields::IP) return Site::kHost;
  if (field == &TURLFields::Porta) return Site::kPort;
  bool beforeHost = true, firstField = true;
  std::string_view before;  // the literal text just before the piece
  for (const URLPiece& piece : layout.pieces) {
    if (piece.kind != PieceKind::kField) {
      if (piece.kind == PieceKind::kLiteral) before = piece.literal;
      continue;
    }
    if (piece.field == &TURLFields::IP) beforeHost = false;
    if (piece.field == field) {
      if (!beforeHost)
        return !before.empty() && before.back() == '=' ? Site::kParameter : Site::kPath;
      return firstField ? Site::kUser : Site::kPassword;
    }
    firstField = false;
    before = {};
  }
  return Site::kAbsent;
}

}  // namespace gerador::cli
