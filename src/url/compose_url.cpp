#include "url/compose_url.h"

#include <array>
#include <cstring>
#include <utility>

namespace gerador {
namespace {

// A text copied in place: eight bytes a move, then what is left by size, where a call to memcpy
// for each short field would cost more than the copy.
inline char* CopyText(char* out, std::string_view text) {
  const char* in = text.data();
  std::size_t n = text.size();
  for (; n >= 8; n -= 8, in += 8, out += 8) std::memcpy(out, in, 8);
  if (n & 4) std::memcpy(out, in, 4), in += 4, out += 4;
  if (n & 2) std::memcpy(out, in, 2), in += 2, out += 2;
  if (n & 1) *out++ = *in;
  return out;
}

// Each layout's composer is written out from its pieces by the compiler: a literal is a copy of
// a size known here, a field or the token one of the request's texts. A batch composes every row
// so; the table stays the one description of the addresses.
constexpr std::size_t kTokenSlot = std::size(kTextFields);

template <std::size_t M>
constexpr const URLPiece& PieceOf(std::size_t i) {
  return kManufacturers[M].layout->pieces[i];
}

// The slot of the texts a field piece takes.
constexpr std::size_t SlotOf(const URLPiece& piece) {
  if (piece.kind == PieceKind::kStreamToken) return kTokenSlot;
  for (std::size_t f = 0; f < std::size(kTextFields); ++f) {
    if (piece.field == kTextFields[f]) return f;
  }
  return kTokenSlot + 1;  // no text of the request: refused below
}

template <std::size_t M, std::size_t I>
std::size_t TextSize(const FieldTexts& texts, std::string_view token) {
  constexpr const URLPiece& piece = PieceOf<M>(I);
  if constexpr (piece.kind == PieceKind::kLiteral) {
    return piece.literal.size();
  } else if constexpr (SlotOf(piece) == kTokenSlot) {
    return token.size();
  } else {
    static_assert(SlotOf(piece) < kTokenSlot, "a layout's field that is none of the texts");
    return texts[SlotOf(piece)].size();
  }
}

template <std::size_t M, std::size_t I>
char* CopyPiece(char* out, const FieldTexts& texts, std::string_view token) {
  constexpr const URLPiece& piece = PieceOf<M>(I);
  if constexpr (piece.kind == PieceKind::kLiteral) {
    std::memcpy(out, piece.literal.data(), piece.literal.size());
    return out + piece.literal.size();
  } else if constexpr (SlotOf(piece) == kTokenSlot) {
    return CopyText(out, token);
  } else {
    return CopyText(out, texts[SlotOf(piece)]);
  }
}

template <std::size_t M, std::size_t... I>
void ComposeLayout(std::index_sequence<I...>, const FieldTexts& texts, std::string_view token,
                   std::string& address) {
  address.resize((TextSize<M, I>(texts, token) + ...));  // the one allocation, when short
  char* out = address.data();
  ((out = CopyPiece<M, I>(out, texts, token)), ...);
}

using Composer = void (*)(const FieldTexts&, std::string_view, std::string&);

template <std::size_t M>
void ComposeAt(const FieldTexts& texts, std::string_view token, std::string& address) {
  ComposeLayout<M>(std::make_index_sequence<kManufacturers[M].layout->pieces.size()>(), texts,
                   token, address);
}

template <std::size_t... M>
constexpr std::array<Composer, sizeof...(M)> ComposersOf(std::index_sequence<M...>) {
  return {&ComposeAt<M>...};
}
constexpr auto kComposers = ComposersOf(std::make_index_sequence<kManufacturers.size()>());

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
  kComposers[static_cast<std::size_t>(fabricanteIndex)](
      fieldTexts, StreamTokenFor(*layout, streamIndex), address);
  return true;
}

std::optional<std::string> ComposeURL(const TURLFields& fields) {
  std::optional<std::string> address(std::in_place);
  if (!ComposeURLInto(fields, *address)) return std::nullopt;
  return address;
}

}  // namespace gerador
