#include "onvif/dialled_host.h"

#include <array>
#include <charconv>

#include "text/ascii_text.h"

namespace gerador::onvif {
namespace {

// The four numbers of a dotted IPv4, or nullopt.
std::optional<std::array<unsigned, 4>> Ipv4(std::string_view host) {
  std::array<unsigned, 4> parts{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [end, error] = std::from_chars(host.data(), host.data() + host.size(), parts[i]);
    if (error != std::errc() || parts[i] > 255 || end == host.data()) return std::nullopt;
    host.remove_prefix(static_cast<std::size_t>(end - host.data()));
    if (i < 3) {
      if (host.empty() || host.front() != '.') return std::nullopt;
      host.remove_prefix(1);
    }
  }
  if (!host.empty()) return std::nullopt;
  return parts;
}

bool StartsWithHex(std::string_view host, std::string_view prefix) {
  if (host.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text::LowerAscii(host[i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsLocalOnlyHost(std::string_view host) {
  host = text::Unbracketed(host);
  if (host.empty() || host == "::" || host == "::1" || host == "localhost") return true;
  if (const auto ip = Ipv4(host)) {
    const unsigned a = (*ip)[0], b = (*ip)[1];
    return a == 0 || a == 127 || a == 10 || (a == 172 && b >= 16 && b <= 31) ||
           (a == 192 && b == 168) || (a == 169 && b == 254);
  }
  // IPv6: unique local fc00::/7 and link-local fe80::/10.
  return host.find(':') != std::string_view::npos &&
         (StartsWithHex(host, "fc") || StartsWithHex(host, "fd") || StartsWithHex(host, "fe8") ||
          StartsWithHex(host, "fe9") || StartsWithHex(host, "fea") || StartsWithHex(host, "feb"));
}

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
    if (hostPort.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon);
  }
  if (port == ":") port = {};  // a port left empty is a port missing
  const std::string_view bare = text::Unbracketed(host);
  const std::string_view dialledBare = text::Unbracketed(dialled);
  if (bare == dialledBare || !IsLocalOnlyHost(bare) || dialledBare.empty()) return std::nullopt;
  const bool v6 = dialledBare.find(':') != std::string_view::npos;
  return std::string(address.substr(0, start + hostStart)) + (v6 ? "[" : "") +
         std::string(dialledBare) + (v6 ? "]" : "") + std::string(port) +
         std::string(address.substr(end));
}

}  // namespace gerador::onvif
