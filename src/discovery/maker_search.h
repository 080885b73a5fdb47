#pragma once

// The makers' own discovery and UPnP's, all at once out of each network card within one time
// limit: SADP (Hikvision), DHIP (Dahua, and Intelbras built on it), NETIP (Xiongmai) and SSDP,
// each device's description then fetched from the host that answered. No request carries a
// login.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/device_facts.h"
#include "onvif/network_cards.h"

namespace gerador::discovery {

// RTSP and HTTP: what a device's servers said to a sweep of addresses before any login.
enum class Protocol : unsigned char { kOnvif, kSadp, kDhip, kNetip, kUpnp, kRtsp, kHttp };
inline constexpr std::string_view kProtocolNames[] = {"ONVIF", "SADP", "DHIP", "NETIP",
                                                      "UPnP",  "RTSP", "HTTP"};

// Answers kept of one search (each protocol and host once), and descriptions fetched at most at
// once; the time the descriptions may take past the search's limit.
inline constexpr std::size_t kMostAnswers = 1024;
inline constexpr std::size_t kDescriptionsAtOnce = 8;
inline constexpr std::chrono::milliseconds kDescriptionTime{400};

struct MakerAnswer {
  Protocol protocol;
  std::string from;  // the address it answered from: the only one a login may go to
  DeviceFacts facts;
};

// Sends each protocol's search out of each card (by the system's routes when there is none) and
// gathers the answers for `limit`, then the UPnP descriptions for kDescriptionTime at most; in
// the order they answered. A card or protocol that cannot send is named in `problems`.
std::vector<MakerAnswer> SearchMakers(const std::vector<onvif::NetworkCard>& cards,
                                      std::chrono::milliseconds limit,
                                      std::vector<std::string>& problems);

}  // namespace gerador::discovery
