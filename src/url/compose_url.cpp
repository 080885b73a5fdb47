#include "url/compose_url.h"

#include <array>
#include <cstring>

namespace gerador {
namespace {

// A piece's text copied in place: eight bytes a move, then what is left by size, where a call to
// memcpy for each short piece would cost more than the copy.
char* CopyText(char* out, std::string_view text) {
  const char* in = text.data();
  std::size_t n = text.size();
  for (; n >= 8; n -= 8, in += 8, out += 8) std::memcpy(out, in, 8);
  if (n & 4) std::memcpy(out, in, 4), in += 4, out += 4;
  if (n & 2) std::memcpy(out, in, 2), in += 2, out += 2;
  if (n & 1) *out++ = *in;
  return out;
}

}  // namespace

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
  // Each piece's text found once, then measured and copied.
  std::array<std::string_view, kMaxPieces> texts;
  std::size_t size = 0;
  for (std::size_t i = 0; i < layout->pieces.size(); ++i) {
    texts[i] = PieceText(layout->pieces[i], fields, token);
    size += texts[i].size();
  }

  address.resize(size);  // the one allocation, when the room is short
  char* out = address.data();
  for (std::size_t i = 0; i < layout->pieces.size(); ++i) out = CopyText(out, texts[i]);
  return true;
}

std::optional<std::string> ComposeURL(const TURLFields& fields) {
  std::optional<std::string> address(std::in_place);
  if (!ComposeURLInto(fields, *address)) return std::nullopt;
  return address;
}

}  // namespace gerador
