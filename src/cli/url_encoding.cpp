#include "cli/url_encoding.h"

#include <algorithm>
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

void EncodeFields(TURLFields& fields) {
  fields.Usuario = PercentEncode(fields.Usuario);
  fields.Senha = PercentEncode(fields.Senha);
  fields.IP = BracketHost(fields.IP);
}

std::vector<std::string> AmbiguousFields(const TURLFields& f) {
  std::vector<std::string> out;
  constexpr std::string_view kUserinfoTroubles = "@:/?#%[] ";
  if (f.Usuario.find_first_of(kUserinfoTroubles) != std::string::npos) {
    out.emplace_back("usuario contém @ : / ? # % [ ] ou espaço");
  }
  if (f.Senha.find_first_of(kUserinfoTroubles) != std::string::npos) {
    out.emplace_back("senha contém @ : / ? # % [ ] ou espaço");
  }
  if (f.IP.find(' ') != std::string::npos) out.emplace_back("ip contém espaço");
  if (f.IP.find(':') != std::string::npos && !Bracketed(f.IP)) {
    out.emplace_back("ip IPv6 sem colchetes");
  }
  if (!PortInRange(f.Porta)) out.emplace_back("porta não é um número de 1 a 65535");
  auto hasControl = [](const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  };
  const std::pair<const char*, const std::string*> texts[] = {{"ip", &f.IP},
                                                              {"porta", &f.Porta},
                                                              {"usuario", &f.Usuario},
                                                              {"senha", &f.Senha},
                                                              {"canal", &f.Canal}};
  for (const auto& [name, text] : texts) {
    if (hasControl(*text))
      out.push_back(std::string(name) + " contém quebra de linha ou caractere de controle");
  }
  return out;
}

}  // namespace gerador::cli
