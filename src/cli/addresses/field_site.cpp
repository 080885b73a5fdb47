#include "cli/addresses/field_site.h"

#include "url/compose_url.h"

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

std::optional<TextPlace> PlaceOf(const TURLFields& fields, std::string TURLFields::*field) {
  const URLLayout* layout = LayoutFor(fields.FabricanteIndex);
  if (layout == nullptr) return std::nullopt;
  const std::string_view token = StreamTokenFor(*layout, fields.StreamIndex);
  std::size_t at = 0;
  for (const URLPiece& piece : layout->pieces) {
    const std::size_t size = PieceText(piece, fields, token).size();
    if (piece.kind == PieceKind::kField && piece.field == field) return TextPlace{at, size};
    at += size;
  }
  return std::nullopt;
}

}  // namespace gerador::cli
