#pragma once

// The order devices are listed and named in, the same in every run whatever order they answered
// in: IPv4 addresses by their number (192.168.1.9 before 192.168.1.10), then names and IPv6 as
// text; a host's ports by their number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "text/ascii_text.h"
#include "text/ipv4.h"

namespace gerador::cli {

inline auto AddressOrderKey(std::string_view host, std::string_view port) {
  const std::optional<std::uint32_t> ipv4 = text::DottedIpv4(host);
  std::string name(host);
  for (char& c : name) c = text::LowerAscii(c);
  unsigned long number = 0;
  for (char c : port.substr(0, 9)) {
    number = c >= '0' && c <= '9' ? number * 10 + static_cast<unsigned long>(c - '0') : number;
  }
  return std::make_tuple(!ipv4.has_value(), ipv4.value_or(0), std::move(name), number,
                         std::string(port));
}

}  // namespace gerador::cli
