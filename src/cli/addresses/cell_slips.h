#pragma once

// What spreadsheets and hurried typing leave in the host, the port or the channel, which a device
// and the players would read otherwise than meant, or not at all: an invisible character, digits
// of full width, an error value or a formula kept as text, an IP the import turned into a
// number, a port with a thousands separator, a channel with decimals. Each is refused with how
// to write it right; a channel 0 or with a leading zero is only warned (devices count channels
// from 1, and the address keeps what was typed).

#include <optional>
#include <string>
#include <string_view>

namespace gerador::cli {

enum class SlipField { kHost, kPort, kChannel };

struct Slip {
  bool refused;      // false: a warning, and the address is written as typed
  std::string text;  // after the field's name ("a porta ..."): what is wrong and what to do
  std::string kind;  // what is wrong in words that fit every value wrong so, after the name too
};

// The first slip of the text of that field; nullopt for a text without one (and for an empty
// text, which the options fill).
std::optional<Slip> FieldSlip(SlipField field, std::string_view text);

}  // namespace gerador::cli
