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

  const std::string_view token = StreamTokenFor(*layout, fields.StreamIndex);
  std::size_t size = 0;
  for (const URLPiece& piece : layout->pieces) size += PieceText(piece, fields, token).size();

  std::optional<std::string> address(std::in_place, size, '\0');  // the one allocation
  char* out = address->data();
  for (const URLPiece& piece : layout->pieces) {
    const std::string_view t = PieceText(piece, fields, token);
    if (!t.empty()) std::memcpy(out, t.data(), t.size());
    out += t.size();
  }
  return address;
}

}  // namespace gerador
