#include "cli/probe_target.h"

#include <algorithm>

#include "cli/field_site.h"
#include "cli/url_encoding.h"
#include "url/compose_url.h"

namespace gerador::cli {
namespace {

// The host and port a player reads from an address, split as FFmpeg's av_url_split does (the
// host part ends at the first '/', '?' or '#'; user and password end at its last '@'; a host in
// brackets, else up to the first ':'; the port is the digits after it, 554 without one).
std::pair<std::string, unsigned long> AsAPlayerReadsIt(std::string_view address) {
  std::string_view rest = address.substr(address.find("://") + 3);
  std::string_view part = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = part.rfind('@'); at != std::string_view::npos) {
    part.remove_prefix(at + 1);
  }
  std::string_view host = part, port;
  const bool bracketed = !part.empty() && part.front() == '[' && part.find(']') != part.npos;
  if (bracketed) {
    const std::size_t close = part.find(']');
    host = part.substr(1, close - 1);
    if (close + 1 < part.size() && part[close + 1] == ':') port = part.substr(close + 2);
  } else if (const std::size_t colon = part.find(':'); colon != std::string_view::npos) {
    host = part.substr(0, colon);
    port = part.substr(colon + 1);
    if (port.empty()) port = "x";  // "host:" has no port to read
  }
  if (port.empty()) return {std::string(host), 554};
  std::size_t digits = 0;
  while (digits < port.size() && digits < 6 && port[digits] >= '0' && port[digits] <= '9') {
    ++digits;
  }
  return {std::string(host), digits == 0 ? 0 : std::stoul(std::string(port.substr(0, digits)))};
}

}  // namespace

std::variant<rtsp::Target, rtsp::Outcome> TargetFor(const TURLFields& composed,
                                                    const TURLFields& typed) {
  const URLLayout& layout = *LayoutFor(composed.FabricanteIndex);
  rtsp::Target target;

  // The scheme, then everything from the host on: what lies between is "user:password@".
  const std::string_view token = StreamTokenFor(layout, composed.StreamIndex);
  const auto host = std::find_if(layout.pieces.begin(), layout.pieces.end(), [](const URLPiece& p) {
    return p.kind == PieceKind::kField && p.field == &TURLFields::IP;
  });
  target.uri = PieceText(layout.pieces.front(), composed, token);
  for (auto piece = host; piece != layout.pieces.end(); ++piece) {
    if (piece == host) {
      target.uri += BracketHost(composed.IP);  // an IPv6 host is only readable in brackets
    } else {
      target.uri += PieceText(*piece, composed, token);
    }
  }
  if (auto bad = rtsp::CheckRequestUri(target.uri)) return *bad;

  target.host = typed.IP;
  if (target.host.size() >= 2 && target.host.front() == '[' && target.host.back() == ']') {
    target.host = target.host.substr(1, target.host.size() - 2);
  }
  if (target.host.empty())
    return rtsp::Outcome{rtsp::Verdict::kError, "falta o endereço do aparelho"};

  target.port = typed.Porta.empty() ? "554" : typed.Porta;
  const bool digits =
      target.port.size() <= 5 && std::all_of(target.port.begin(), target.port.end(),
                                             [](char c) { return c >= '0' && c <= '9'; });
  const unsigned long number = digits ? std::stoul(target.port) : 0;
  if (number == 0 || number > 65535) {
    return rtsp::Outcome{rtsp::Verdict::kError,
                         "porta inválida: \"" + rtsp::Printable(typed.Porta, 20) + "\""};
  }

  // The verdict is about the address as printed: a player must read from it the host and port
  // that are tried.
  const auto [readHost, readPort] = AsAPlayerReadsIt(*ComposeURL(composed));
  if (readHost != target.host || readPort != number) {
    const bool ipv6 = target.host.find(':') != std::string::npos && typed.IP.front() != '[';
    return rtsp::Outcome{
        rtsp::Verdict::kError,
        ipv6 ? "um player não lê este endereço: o IPv6 vai sem colchetes; use --codificar ou "
               "escreva o IPv6 entre colchetes"
             : "um player leria neste endereço outro host ou outra porta que os testados; use "
               "--codificar"};
  }

  if ((static_cast<unsigned>(SiteOf(layout, &TURLFields::Usuario)) & kUserinfo) != 0 &&
      (!typed.Usuario.empty() || !typed.Senha.empty())) {
    target.credentials = rtsp::Credentials{typed.Usuario, typed.Senha};
  }
  target.secret = typed.Senha;
  return target;
}

}  // namespace gerador::cli
