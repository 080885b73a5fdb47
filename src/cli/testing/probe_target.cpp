/*
 * Turns the fields of one address into what a probe needs: a request URI without login, the host
 * and port to connect to, and the credentials. The checks run in order and the first that fails
 * returns its outcome, so a Target comes back only when all have passed. The URI is built from the
 * composed fields, while the connection and the login use the typed ones.
 */
#include "cli/testing/probe_target.h"

#include <algorithm>

#include "cli/addresses/field_site.h"
#include "cli/addresses/url_encoding.h"
#include "text/ascii_text.h"
#include "url/compose_url.h"

namespace gerador::cli {

std::variant<rtsp::Target, rtsp::Outcome> TargetFor(const TURLFields& composed,
                                                    const TURLFields& typed) {
  const URLLayout& layout = *LayoutFor(composed.FabricanteIndex);
  rtsp::Target target;

  // The scheme, then everything from the host on: what lies between is "user:password@".
  const std::string_view token = StreamTokenFor(layout, composed.StreamIndex);
  // Locates the host by the field a piece points to, since its position depends on the layout.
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

  // Brackets belong in the URI only; the host to connect to goes without them.
  target.host = text::Unbracketed(typed.IP);
  if (target.host.empty())
    return rtsp::Outcome{rtsp::Verdict::kError, "falta o endereço do aparelho"};

  target.port = typed.Porta.empty() ? std::string(rtsp::kDefaultPort) : typed.Porta;
  const std::optional<unsigned> number = text::PortNumber(target.port);
  if (!number) {
    return rtsp::Outcome{rtsp::Verdict::kError,
                         "porta inválida: \"" + rtsp::Printable(typed.Porta, 20) + "\""};
  }

  // The verdict is about the address as printed: a player must read from it the host and port
  // that are tried.
  const std::optional<rtsp::AddressParts> read = rtsp::SplitAddress(*ComposeURL(composed));
  // Ports are compared as numbers, not as text.
  if (!read || read->host != target.host || text::PortNumber(read->port) != number) {
    // Only picks the message: a typed IPv6 host without brackets gets its own advice.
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
    // Either one is enough: a user with an empty password still makes credentials.
    target.credentials = rtsp::Credentials{typed.Usuario, typed.Senha};
  }
  // Set even without credentials, as the layout may carry the password after the host.
  target.secret = typed.Senha;
  return target;
}

}  // namespace gerador::cli
