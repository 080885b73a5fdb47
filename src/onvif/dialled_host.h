#pragma once

// A device behind NAT, or with its network set up wrong, names itself in its answers by an
// address the user cannot reach: its LAN IP, 127.0.1.1, 0.0.0.0, or no host at all. Device
// managers then use the host the user dialled, keeping the rest of the address.

#include <optional>
#include <string>
#include <string_view>

namespace gerador::onvif {

// Empty, unspecified (0.0.0.0, ::), loopback (127/8, ::1), private (10/8, 172.16/12,
// 192.168/16, fc00::/7) or link-local (169.254/16, fe80::/10): no address to give another host.
bool IsLocalOnlyHost(std::string_view host);

// The stream address with the dialled host in place of the device's own, when the device's is
// another one and local-only; its port, path and query kept. nullopt when it stays as it is.
std::optional<std::string> WithDialledHost(std::string_view address, std::string_view dialled);

}  // namespace gerador::onvif
