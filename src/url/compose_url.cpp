#include "url/compose_url.h"

#include <cstring>

namespace gerador {

const URLLayout* LayoutFor(std::int32_t fabricanteIndex) {
  if (fabricanteIndex < 0 || static_cast<std::size_t>(fabricanteIndex) >= kManufacturers.size()) {
    return nullptr;
  }
  return kManufacturers[static_cast<std::size_t>(fabricanteIndex)].layout;
}

bool ComposeURLInto(const TURLFields& fields, std::string& address) {
  const URLLayout* layout = LayoutFor(fields.FabricanteIndex);
  if (layout == nullptr) return false;

  const std::string_view token = StreamTokenFor(*layout, fields.StreamIndex);
  std::size_t size = 0;
  for (const URLPiece& piece : layout->pieces) size += PieceText(piece, fields, token).size();

  address.resize(size);  // the one allocation, when the room is short
  char* out = address.data();
  for (const URLPiece& piece : layout->pieces) {
    const std::string_view t = PieceText(piece, fields, token);
    if (!t.empty()) std::memcpy(out, t.data(), t.size());
    out += t.size();
  }
  return true;
}

std::optional<std::string> ComposeURL(const TURLFields& fields) {
  std::optional<std::string> address(std::in_place);
  if (!ComposeURLInto(fields, *address)) return std::nullopt;
  return address;
}

}  // namespace gerador
