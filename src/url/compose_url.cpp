#include "url/compose_url.h"

#include <algorithm>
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

// Where each piece of a layout takes its text from: its literal, one of the five texts, or the
// stream's token; found once for each manufacturer position.
constexpr std::size_t kTokenSlot = std::size(kTextFields), kSlots = kTokenSlot + 1;
constexpr unsigned char kLiteralSlot = 0xFF;
struct PieceSource {
  std::string_view literal;
  unsigned char slot;
};

const std::array<PieceSource, kMaxPieces>& SourcesOf(std::int32_t position) {
  static const auto kSources = [] {
    std::array<std::array<PieceSource, kMaxPieces>, kManufacturers.size()> all{};
    for (std::size_t m = 0; m < kManufacturers.size(); ++m) {
      const auto& pieces = kManufacturers[m].layout->pieces;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        PieceSource& source = all[m][i];
        source.slot = kLiteralSlot;
        if (pieces[i].kind == PieceKind::kLiteral) source.literal = pieces[i].literal;
        if (pieces[i].kind == PieceKind::kStreamToken) source.slot = kTokenSlot;
        for (std::size_t f = 0; f < std::size(kTextFields); ++f) {
          if (pieces[i].kind == PieceKind::kField && pieces[i].field == kTextFields[f]) {
            source.slot = static_cast<unsigned char>(f);
          }
        }
      }
    }
    return all;
  }();
  return kSources[static_cast<std::size_t>(position)];
}

}  // namespace

const URLLayout* LayoutFor(std::int32_t fabricanteIndex) {
  if (fabricanteIndex < 0 || static_cast<std::size_t>(fabricanteIndex) >= kManufacturers.size()) {
    return nullptr;
  }
  return kManufacturers[static_cast<std::size_t>(fabricanteIndex)].layout;
}

bool ComposeURLInto(const TURLFields& fields, std::string& address) {
  FieldTexts texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = fields.*kTextFields[i];
  return ComposeURLInto(fields.FabricanteIndex, fields.StreamIndex, texts, address);
}

bool ComposeURLInto(std::int32_t fabricanteIndex, std::int32_t streamIndex,
                    const FieldTexts& fieldTexts, std::string& address) {
  const URLLayout* layout = LayoutFor(fabricanteIndex);
  if (layout == nullptr) return false;
  const auto& sources = SourcesOf(fabricanteIndex);

  // Each piece's text found once, then measured and copied.
  std::array<std::string_view, kSlots> slots;
  std::copy(fieldTexts.begin(), fieldTexts.end(), slots.begin());
  slots[kTokenSlot] = StreamTokenFor(*layout, streamIndex);
  std::array<std::string_view, kMaxPieces> texts;
  std::size_t size = 0;
  for (std::size_t i = 0; i < layout->pieces.size(); ++i) {
    const PieceSource& source = sources[i];
    texts[i] = source.slot == kLiteralSlot ? source.literal : slots[source.slot];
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
