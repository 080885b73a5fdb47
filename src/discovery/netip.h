#pragma once

// Xiongmai's NETIP (the "DVRIP" of its cameras and recorders, sold under many brands): a search
// broadcast to UDP 34569, a 20-byte header alone (0xFF first, message 1530 at offset 14,
// little-endian, no body), which the devices answer with no login by a header and a JSON body
// whose "NetWork.NetCommon" says the device's address (HostIP, a little-endian word in
// hexadecimal), name, serial, MAC, channel count, ports and firmware. Described in the pull
// request that added it to a video system's client, github.com/AlexxIT/go2rtc/pull/462 (a
// capture of three cameras), and in this project's discovery notes.

#include <optional>
#include <string>
#include <string_view>

#include "discovery/device_facts.h"

namespace gerador::discovery {

inline constexpr unsigned short kNetipPort = 34569;
inline constexpr std::size_t kNetipHeaderBytes = 20;
inline constexpr std::size_t kMostNetipReplyBytes = 65507;

// The search: the header alone.
std::string NetipSearch();

// The facts of a reply's NetWork.NetCommon; nullopt for any other datagram: a search (ours comes
// back by the broadcast), a header whose length passes the datagram, a body that is not JSON or
// lacks the object, or what is past the bound.
std::optional<DeviceFacts> ReadNetipReply(std::string_view datagram);

}  // namespace gerador::discovery
