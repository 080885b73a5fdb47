#pragma once

// The hosts a device names in its answers, against the host the user dialled. A device behind
// NAT, or with its network set up wrong, names itself by an address the user cannot reach (its
// LAN IP, 127.0.1.1, 0.0.0.0, or no host at all); device managers then use the dialled host,
// keeping the rest of the address. And anything may answer as a device: an address on another
// host gets no login unless the user trusts the device's addresses (rtsp/login_scope.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/http_client.h"
#include "rtsp/login_scope.h"

namespace gerador::onvif {

// Empty, unspecified (0.0.0.0, ::), loopback (127/8, ::1), private (10/8, 172.16/12,
// 192.168/16, fc00::/7) or link-local (169.254/16, fe80::/10): no address to give another host.
bool IsLocalOnlyHost(std::string_view host);

// The stream address with the dialled host in place of the device's own, when the device's is
// another one and local-only; its port, path and query kept. nullopt when it stays as it is.
std::optional<std::string> WithDialledHost(std::string_view address, std::string_view dialled);

// An http:// address a device gave for one of its services or its picture, as it is called:
// as given where the login may go there; otherwise on the dialled host and port with its own
// path (an address with no host at all is the dialled host's). nullopt when it is no http://
// address. `elsewhere`, when given, is set to the other host it named ("" when none).
std::optional<HttpUrl> ServiceOnDialledHost(std::string_view address, const HttpUrl& dialled,
                                            const rtsp::LoginScope& scope,
                                            std::string* elsewhere = nullptr);

// A stream address a device gave, as it is written and played.
struct PinnedStream {
  std::string address;        // to play
  std::string deviceAddress;  // as the device gave it, when `address` has the dialled host
  std::string otherHost;      // a host the login does not go to; "" when it goes with it
};
PinnedStream PinStream(const std::string& address, const rtsp::LoginScope& scope);

// Which of a found device's service addresses (XAddrs) is asked, on the address it answered
// from: the first on that host, else the first http:// one with that host put in (its port and
// path kept). nullopt when none is an http:// address. `elsewhere` as above.
std::optional<HttpUrl> ServiceOfAnswer(const std::vector<std::string>& xaddrs,
                                       std::string_view answeredFrom, const rtsp::LoginScope& scope,
                                       std::string* elsewhere = nullptr);

}  // namespace gerador::onvif
