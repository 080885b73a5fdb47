/*
 * Settles which host is really contacted when a device names an address of its own. A service
 * address outside the login's scope is moved to the host that was dialled or that answered, its
 * path kept, and the host it named is reported through `elsewhere`. A stream address is rewritten
 * only when its host is missing or local and differs from the dialled one; otherwise it stays as
 * given, and a host out of scope is reported so that the caller can withhold the login.
 */
#include "onvif/dialled_host.h"

#include "rtsp/probe.h"
#include "rtsp/reply_parser.h"
#include "text/ascii_text.h"
#include "text/ipv4.h"

namespace gerador::onvif {
namespace {

// Only the host is lowered, so the prefix must be given in lower case.
bool StartsWithHex(std::string_view host, std::string_view prefix) {
  if (host.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text::LowerAscii(host[i]) != prefix[i]) return false;
  }
  return true;
}

// "http://:80/onvif/media" (some devices write their address so) read with the dialled host.
std::optional<HttpUrl> ParseWithHost(std::string_view address, std::string_view host) {
  constexpr std::string_view kScheme = "http://";
  // The scheme followed by nothing, or at once by a port, path, query or fragment, means the host
  // is missing; the dialled one is put in between. Any other address is parsed as it stands.
  if (address.size() >= kScheme.size() &&
      rtsp::SameName(address.substr(0, kScheme.size()), kScheme) &&
      (address.size() == kScheme.size() ||
       std::string_view(":/?#").find(address[kScheme.size()]) != std::string_view::npos)) {
    const bool v6 = host.find(':') != std::string_view::npos;
    return ParseHttpUrl(std::string(kScheme) + (v6 ? "[" : "") + std::string(host) +
                        (v6 ? "]" : "") + std::string(address.substr(kScheme.size())));
  }
  return ParseHttpUrl(address);
}

}  // namespace

// True for a host that means something only on the device itself or on its own network, a missing
// host included. The colon test at the end keeps a name such as "fd-cam" from passing as IPv6.
bool IsLocalOnlyHost(std::string_view host) {
  host = text::Unbracketed(host);
  if (host.empty() || host == "::" || host == "::1" || host == "localhost") return true;
  if (const auto ip = text::DottedIpv4(host)) {
    // The first two octets decide: 172.20 gives a = 172 and b = 20, inside 16 to 31, so it is
    // local, while 172.32 is not.
    const unsigned a = *ip >> 24, b = *ip >> 16 & 0xFF;
    return a == 0 || a == 127 || a == 10 || (a == 172 && b >= 16 && b <= 31) ||
           (a == 192 && b == 168) || (a == 169 && b == 254);
  }
  // IPv6: unique local fc00::/7 and link-local fe80::/10.
  return host.find(':') != std::string_view::npos &&
         (StartsWithHex(host, "fc") || StartsWithHex(host, "fd") || StartsWithHex(host, "fe8") ||
          StartsWithHex(host, "fe9") || StartsWithHex(host, "fea") || StartsWithHex(host, "feb"));
}

// Gives the address with its host replaced, or nullopt when it is to stay as it is. With "cam"
// dialled, the authority "u@localhost:554" becomes "u@cam:554"; login, port and path are kept.
std::optional<std::string> WithDialledHost(std::string_view address, std::string_view dialled) {
  constexpr std::string_view kScheme = "rtsp://";
  if (address.size() < kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (text::LowerAscii(address[i]) != kScheme[i]) return std::nullopt;  // only RTSP addresses
  }
  const std::size_t start = kScheme.size();
  std::size_t end = address.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = address.size();
  const std::string_view authority = address.substr(start, end - start);
  // The last '@' ends the login, since a password may hold one unescaped.
  const std::size_t at = authority.rfind('@');
  const std::size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
  const std::string_view hostPort = authority.substr(hostStart);
  std::string_view host = hostPort, port;
  if (!hostPort.empty() && hostPort.front() == '[') {
    const std::size_t close = hostPort.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = hostPort.substr(0, close + 1);
    port = hostPort.substr(close + 1);
  } else if (const std::size_t colon = hostPort.find(':'); colon != std::string_view::npos) {
    // A second colon outside brackets leaves no sure border between host and port, so the address
    // is not touched.
    if (hostPort.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon);
  }
  if (port == ":") port = {};  // a port left empty is a port missing
  const std::string_view bare = text::Unbracketed(host);
  const std::string_view dialledBare = text::Unbracketed(dialled);
  // An empty host counts as local here and is filled in; a public host is never replaced.
  if (bare == dialledBare || !IsLocalOnlyHost(bare) || dialledBare.empty()) return std::nullopt;
  const bool v6 = dialledBare.find(':') != std::string_view::npos;
  return std::string(address.substr(0, start + hostStart)) + (v6 ? "[" : "") +
         std::string(dialledBare) + (v6 ? "]" : "") + std::string(port) +
         std::string(address.substr(end));
}

std::optional<HttpUrl> ServiceOnDialledHost(std::string_view address, const HttpUrl& dialled,
                                            const rtsp::LoginScope& scope, std::string* elsewhere) {
  if (elsewhere != nullptr) elsewhere->clear();
  if (text::Unbracketed(dialled.host).empty()) return std::nullopt;  // nowhere to ask
  std::optional<HttpUrl> url = ParseWithHost(address, dialled.host);
  if (!url || scope.Allows(url->host)) return url;
  if (elsewhere != nullptr) *elsewhere = url->host;
  // The port goes with the host, because the one given belonged to the other machine; only the
  // path and what follows it stay the device's.
  url->host = dialled.host;
  url->port = dialled.port;
  return url;
}

// Rewriting is tried before the scope is consulted, so a local host is replaced even where the
// scope would allow it. An address that cannot be split is returned unchanged with no `otherHost`.
PinnedStream PinStream(const std::string& address, const rtsp::LoginScope& scope) {
  PinnedStream pinned{address, {}, {}};
  if (std::optional<std::string> dialled = WithDialledHost(address, scope.dialled())) {
    // Only where the address then names the dialled host as a player reads it (a dialled host
    // that no address holds, with a '/' or an '@' in it, would name another).
    if (const auto parts = rtsp::SplitAddress(*dialled);
        parts && rtsp::SameHost(parts->host, scope.dialled())) {
      pinned.deviceAddress = address;
      pinned.address = std::move(*dialled);
      return pinned;
    }
  }
  const std::optional<rtsp::AddressParts> parts = rtsp::SplitAddress(address);
  if (parts && !scope.Allows(parts->host)) pinned.otherHost = parts->host;
  return pinned;
}

std::optional<HttpUrl> ServiceOfAnswer(const std::vector<std::string>& xaddrs,
                                       std::string_view answeredFrom, const rtsp::LoginScope& scope,
                                       std::string* elsewhere) {
  if (elsewhere != nullptr) elsewhere->clear();
  if (text::Unbracketed(answeredFrom).empty()) return std::nullopt;  // nowhere to ask
  // Order of choice: an address on the answering host, wherever it is in the list; then the first
  // one in scope; then the first that parses, moved to the answering host. If A answers with B, C,
  // A, the result is A; without A it is C if allowed, else B's port and path on A, with B in
  // `elsewhere`.
  std::optional<HttpUrl> first, allowed;
  for (const std::string& xaddr : xaddrs) {
    std::optional<HttpUrl> url = ParseWithHost(xaddr, answeredFrom);
    if (!url) continue;
    if (rtsp::SameHost(url->host, answeredFrom)) return url;
    // Copies the address, and must come before the next line, which moves it away.
    if (!allowed && scope.Allows(url->host)) allowed = url;
    if (!first) first = std::move(url);
  }
  if (allowed) return allowed;
  if (first) {
    if (elsewhere != nullptr) *elsewhere = first->host;
    // Only a host is known of the answering side, so the port the device named is kept.
    first->host = std::string(text::Unbracketed(answeredFrom));
  }
  return first;
}

}  // namespace gerador::onvif
