#pragma once

// ComposeURL: the RTSP address under which the chosen manufacturer's device serves its stream.
//
// Contract:
//  - FabricanteIndex picks the entry of kManufacturers (0 "Giga Security", 1 "Intelbras", ...)
//    and so the layout. Outside the table (-1 included) there is no address: std::nullopt.
//  - StreamIndex == 0 gives the layout's primary token ("0", "main", "/profile1"); every other
//    value, -1 and anything above 1 included, gives the secondary one ("1", "sub", "/profile2").
//  - The address is the layout's pieces joined with nothing between them. The five texts go in
//    verbatim: no trimming, no percent-encoding, no check, no default for an empty field. So
//      {FabricanteIndex = 2, IP = "10.0.0.7", Porta = "554", Usuario = "admin", Senha = "a@b",
//       Canal = "01", StreamIndex = 0}
//    gives "rtsp://admin:a@b@10.0.0.7:554/h264/ch01/main/av_stream".
//  - Every layout ends in a literal or a token, so the address never ends in a blank; it holds a
//    line break only if a text does.
//  - Pure: reads only its argument. It is measured first and built with one allocation; the only
//    error it can raise is the standard library's when that allocation fails.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "url/url_fields.h"
#include "url/url_layouts.h"

namespace gerador {

std::optional<std::string> ComposeURL(const TURLFields& fields);

// The five texts of a request in this order, wherever they lie (a CSV row's in its reader's
// buffer), for the composer that takes them so.
inline constexpr std::string TURLFields::*kTextFields[] = {&TURLFields::IP, &TURLFields::Porta,
                                                           &TURLFields::Usuario, &TURLFields::Senha,
                                                           &TURLFields::Canal};
using FieldTexts = std::array<std::string_view, std::size(kTextFields)>;

// The same into `address`, in the room it already has: for a batch, which composes one address
// after another. False, and `address` untouched, outside the table.
bool ComposeURLInto(const TURLFields& fields, std::string& address);
bool ComposeURLInto(std::int32_t fabricanteIndex, std::int32_t streamIndex, const FieldTexts& texts,
                    std::string& address);

// The layout of a manufacturer position, or nullptr outside the list.
const URLLayout* LayoutFor(std::int32_t fabricanteIndex);

// The layout's stream token for a stream position: primary for 0, secondary for any other.
inline std::string_view StreamTokenFor(const URLLayout& layout, std::int32_t streamIndex) {
  return streamIndex == 0 ? layout.primaryToken : layout.secondaryToken;
}

// What one piece puts into the address, given the fields and the chosen stream token. Inline:
// the composer runs it twice per piece, once to measure and once to copy.
inline std::string_view PieceText(const URLPiece& piece, const TURLFields& fields,
                                  std::string_view token) {
  switch (piece.kind) {
    case PieceKind::kLiteral:
      return piece.literal;
    case PieceKind::kField:
      return fields.*piece.field;
    case PieceKind::kStreamToken:
      return token;
  }
  return {};
}

}  // namespace gerador
