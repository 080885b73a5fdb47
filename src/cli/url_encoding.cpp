/*
 * Makes fields fit to stand in an address, or tells why they are not. EncodeFields rewrites the
 * user, the password and the host in place; AmbiguousFields changes nothing and returns warnings.
 * The warnings come from a table of flags per byte, so each field is scanned once and the
 * resulting mask answers several questions.
 */
#include "cli/url_encoding.h"

#include <array>
#include <charconv>
#include <utility>

namespace gerador::cli {
namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool Bracketed(std::string_view host) {
  return host.size() >= 2 && host.front() == '[' && host.back() == ']';
}

bool PortInRange(std::string_view port) {
  unsigned value = 0;
  // Parsing stops at the first character that is not a digit, so "554x" leaves ptr short of the
  // end and fails; a number too large for unsigned sets ec.
  const auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  return !port.empty() && ec == std::errc() && ptr == port.data() + port.size() && value >= 1 &&
         value <= 65535;
}

}  // namespace

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned, so that a byte from 0x80 up gives a valid index into kHex after the shift.
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string BracketHost(std::string_view host) {
  if (host.find(':') == std::string_view::npos || Bracketed(host)) return std::string(host);
  return "[" + std::string(host) + "]";
}

// To be applied once: '%' is itself encoded, so a second pass would turn "a%40b" into "a%2540b".
// The host alone is unchanged by repetition.
void EncodeFields(TURLFields& fields) {
  fields.Usuario = PercentEncode(fields.Usuario);
  fields.Senha = PercentEncode(fields.Senha);
  fields.IP = BracketHost(fields.IP);
}

namespace {

// Separate bits, so one byte can carry several: a blank is kUserinfo | kBlank = 3, a colon
// kUserinfo | kColon = 5.
enum Trouble : unsigned char { kUserinfo = 1, kBlank = 2, kColon = 4, kControl = 8 };

// What each byte may do to a player reading the address, for one pass over each field.
constexpr std::array<unsigned char, 256> kTroubles = [] {
  std::array<unsigned char, 256> t{};
  for (unsigned char c : std::string_view("@:/?#%[] ")) t[c] |= kUserinfo;
  t[' '] |= kBlank;
  t[':'] |= kColon;
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] |= kControl;
  return t;
}();

unsigned Troubles(const std::string& s) {
  unsigned found = 0;
  for (char c : s) found |= kTroubles[static_cast<unsigned char>(c)];
  return found;
}

}  // namespace

std::vector<std::string> AmbiguousFields(const TURLFields& f) {
  std::vector<std::string> out;
  const unsigned user = Troubles(f.Usuario), password = Troubles(f.Senha), host = Troubles(f.IP);
  if (user & kUserinfo) out.emplace_back("usuario contém @ : / ? # % [ ] ou espaço");
  if (password & kUserinfo) out.emplace_back("senha contém @ : / ? # % [ ] ou espaço");
  if (host & kBlank) out.emplace_back("ip contém espaço");
  // "::1" is warned about, "[::1]" is not.
  if ((host & kColon) && !Bracketed(f.IP)) out.emplace_back("ip IPv6 sem colchetes");
  if (!PortInRange(f.Porta)) out.emplace_back("porta não é um número de 1 a 65535");
  // Control characters are checked apart from the rest, so one field can give two warnings.
  const std::pair<const char*, unsigned> control[] = {{"ip", host},
                                                      {"porta", Troubles(f.Porta)},
                                                      {"usuario", user},
                                                      {"senha", password},
                                                      {"canal", Troubles(f.Canal)}};
  for (const auto& [name, troubles] : control) {
    if (troubles & kControl) {
      out.push_back(std::string(name) + " contém quebra de linha ou caractere de controle");
    }
  }
  return out;
}

}  // namespace gerador::cli
