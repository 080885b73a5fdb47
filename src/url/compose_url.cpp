#include "url/compose_url.h"

#include <cstring>

namespace gerador {

const URLLayout* LayoutFor(std::int32_t fabricanteIndex) {
  if (fabricanteIndex < 0 || static_cast<std::size_t>(fabricanteIndex) >= kManufacturers.size()) {
    return nullptr;
  }
  return kManufacturers[static_cast<std::size_t>(fabricanteIndex)].layout;
}

std::optional<std::string> ComposeURL(const TURLFields& fields) {
  const URLLayout* layout = LayoutFor(fields.FabricanteIndex);
  if (layout == nullptr) return std::nullopt;

  const std::string_view token =
      fields.StreamIndex == 0 ? layout->primaryToken : layout->secondaryToken;
  auto text = [&](const URLPiece& piece) -> std::string_view {
    switch (piece.kind) {
      case PieceKind::kLiteral:
        return piece.literal;
      case PieceKind::kField:
        return fields.*piece.field;
      case PieceKind::kStreamToken:
        return token;
    }
    return {};
  };

  std::size_t size = 0;
  for (const URLPiece& piece : layout->pieces) size += text(piece).size();

  std::optional<std::string> address(std::in_place, size, '\0');  // the one allocation
  char* out = address->data();
  for (const URLPiece& piece : layout->pieces) {
    const std::string_view t = text(piece);
    if (!t.empty()) std::memcpy(out, t.data(), t.size());
    out += t.size();
  }
  return address;
}

}  // namespace gerador
