#pragma once

// WS-Discovery (2005/04, as ONVIF devices speak it): a Probe for NetworkVideoTransmitter and
// Device sent to 239.255.255.250:3702, and the ProbeMatches that answer it until the time limit.

#include <chrono>
#include <string>
#include <vector>

#include "onvif/network_cards.h"
#include "onvif/xml_document.h"

namespace gerador::onvif {

inline constexpr char kDiscoveryGroup[] = "239.255.255.250";
inline constexpr unsigned short kDiscoveryPort = 3702;
// Devices kept of one search, as many as a sweep asks (an answer may list any number).
inline constexpr std::size_t kMaxFoundDevices = 1024;

// Probes sent by one socket of a sweep: what its send buffer holds while they all wait for their
// address resolution (about 2 KiB of the system's each, of some 200 KiB).
inline constexpr std::size_t kProbesPerSocket = 32;

struct FoundDevice {
  std::string endpoint;                  // its EndpointReference address ("urn:uuid:...")
  std::vector<std::string> xaddrs;       // its device service addresses
  std::string name, hardware, location;  // from its onvif:// scopes, percent-decoded
  std::string answeredFrom;              // the address its answer came from
};

// A Probe for the type ("dn:NetworkVideoTransmitter" or "tds:Device").
std::string ProbeMessage(const std::string& messageId, const std::string& type);

// The devices a ProbeMatches that answers `messageId` lists; none for any other message.
std::vector<FoundDevice> ReadProbeMatches(const XmlElement& envelope, const std::string& messageId);

// Sends the Probes out of each card (by the system's multicast route when there is none) and
// gathers the answers that come back by any of them for `limit`, each device once, in the order
// they answered. A card that cannot send is named in `problems`; throws std::runtime_error when
// none can.
std::vector<FoundDevice> Search(const std::vector<NetworkCard>& cards,
                                std::chrono::milliseconds limit,
                                std::vector<std::string>& problems);

// Asks each address directly, for devices that multicast does not reach (another subnet, a
// VLAN, a VPN): a unicast Probe to its port 3702, and GetSystemDateAndTime without a login on
// its ONVIF port (`parallel` connections at once), all within `limit`. One device an address
// that answered either, in the order of the addresses; an address that answered only HTTP gets
// its device service address.
std::vector<FoundDevice> SearchAddresses(const std::vector<std::string>& addresses,
                                         const std::string& onvifPort, std::size_t parallel,
                                         std::chrono::milliseconds limit);

}  // namespace gerador::onvif
