#pragma once

// Dahua's discovery in DHIP framing, which the maker's cameras and recorders (and the brands
// built on them: many Intelbras models) answer with no login: a search sent to
// 239.255.255.251:37810, a 32-byte header (its size 0x20, "DHIP", the body's length at offsets
// 16 and 24, little-endian) and a JSON body; the reply, "client.notifyDevInfo", says the device's
// type (its model), serial, vendor, MAC, address, ports and firmware. Framing as the console
// captures of github.com/rroller/dahua/issues/6 show it; the search and reply as described in
// github.com/openhab/openhab-addons/pull/20508 and this project's discovery notes.

#include <optional>
#include <string>
#include <string_view>

#include "discovery/device_facts.h"

namespace gerador::discovery {

inline constexpr char kDhipGroup[] = "239.255.255.251";
inline constexpr unsigned short kDhipPort = 37810;
inline constexpr std::size_t kDhipHeaderBytes = 32;
// The most bytes a reply may hold: a UDP datagram's payload.
inline constexpr std::size_t kMostDhipReplyBytes = 65507;

// The search, header and body.
std::string DhipSearch();

// The facts of a "client.notifyDevInfo"; nullopt for any other datagram: a search (the group
// carries ours back), a header that does not frame its body (zero bytes after it aside), a body
// that is not JSON, another method, or what is past the bound.
std::optional<DeviceFacts> ReadDhipReply(std::string_view datagram);

}  // namespace gerador::discovery
