#pragma once

// The few byte-level rules several layers read text by: what a control character is, a blank,
// a host in brackets, the digits of a port, trimming. ASCII only; other bytes are never blanks
// or digits, so UTF-8 passes through untouched.

#include <optional>
#include <string_view>

namespace gerador::text {

// Below 0x20, and DEL.
constexpr bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A blank of a line: space, tab, and the CR a CR LF line leaves behind.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

constexpr bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// The text without blanks at either end.
constexpr std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The text without XML's white space (space, tab, CR, LF) at either end: element values as a
// device may indent them.
constexpr std::string_view TrimXml(std::string_view s) {
  constexpr std::string_view kWhite = " \t\r\n";
  while (!s.empty() && kWhite.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && kWhite.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// "[::1]": an IPv6 host as an address writes it.
constexpr bool IsBracketed(std::string_view host) {
  return host.size() >= 2 && host.front() == '[' && host.back() == ']';
}

// The host without its brackets, when it has them.
constexpr std::string_view Unbracketed(std::string_view host) {
  return IsBracketed(host) ? host.substr(1, host.size() - 2) : host;
}

// A TCP or UDP port written as digits, 1 to 65535; nullopt for anything else ("", "0", "+1",
// " 554", "65536").
constexpr std::optional<unsigned> PortNumber(std::string_view s) {
  if (!AllDigits(s) || s.size() > 5) return std::nullopt;
  unsigned n = 0;
  for (char c : s) n = n * 10 + static_cast<unsigned>(c - '0');
  if (n == 0 || n > 65535) return std::nullopt;
  return n;
}

}  // namespace gerador::text
