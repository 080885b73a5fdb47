#pragma once

// An IPv4 address as players, resolvers and devices all read it alike: four decimal numbers of 0
// to 255 joined by dots, without a leading zero (glibc's resolver reads "064" as octal 52).

#include <cstdint>
#include <optional>
#include <string_view>

namespace gerador::text {

// The address as a number (the first part in the high byte), or nullopt for anything else.
constexpr std::optional<std::uint32_t> DottedIpv4(std::string_view s) {
  std::uint32_t value = 0;
  for (int part = 0; part < 4; ++part) {
    std::size_t digits = 0;
    unsigned n = 0;
    while (digits < s.size() && digits < 4 && s[digits] >= '0' && s[digits] <= '9') {
      n = n * 10 + static_cast<unsigned>(s[digits] - '0');
      ++digits;
    }
    if (digits == 0 || digits > 3 || n > 255 || (digits > 1 && s[0] == '0')) return std::nullopt;
    value = value << 8 | n;
    s.remove_prefix(digits);
    if (part < 3) {
      if (s.empty() || s.front() != '.') return std::nullopt;
      s.remove_prefix(1);
    }
  }
  if (!s.empty()) return std::nullopt;
  return value;
}

static_assert(DottedIpv4("192.168.1.64") == 0xC0A80140u);
static_assert(!DottedIpv4("192.168.1.064") && !DottedIpv4("192.168.1.256") &&
              !DottedIpv4("192.168.1.") && !DottedIpv4("192.168.1.64.") && !DottedIpv4("1.2.3"));

}  // namespace gerador::text
