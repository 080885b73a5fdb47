#pragma once

// UPnP's discovery (UPnP Device Architecture 1.0, §1.2 and §2.1): an M-SEARCH for root devices
// sent to 239.255.255.250:1900, answered by HTTP-over-UDP replies whose LOCATION names the
// device's description, an XML document whose root device says its manufacturer, model,
// serial number and friendly name. Cameras and recorders that answer nothing else often answer
// this (a Dahua reply: github.com/home-assistant/core/issues/46822).

#include <optional>
#include <string>
#include <string_view>

#include "discovery/device_facts.h"
#include "onvif/http_client.h"

namespace gerador::discovery {

inline constexpr char kSsdpGroup[] = "239.255.255.250";
inline constexpr unsigned short kSsdpPort = 1900;
inline constexpr std::size_t kMostSsdpReplyBytes = 65507;
// The most header lines a reply may hold, and the most bytes of a description.
inline constexpr std::size_t kMostSsdpHeaders = 32;
inline constexpr std::size_t kMostDescriptionBytes = std::size_t{64} << 10;

// The search: devices answer within `mx` seconds (1 to 5, UDA 1.0 §1.2.2).
std::string SsdpSearch(unsigned mx);

struct SsdpAnswer {
  onvif::HttpUrl location;  // where the description is
  std::string server, usn;  // what it says it runs, and its unique name
};

// A reply to an M-SEARCH: "HTTP/1.1 200 OK" and a LOCATION that is an http:// address; nullopt
// for any other datagram (a NOTIFY, a search, another status, more headers than the bound, or
// what is past the datagram's bound). SERVER and USN are taken as text facts are.
std::optional<SsdpAnswer> ReadSsdpReply(std::string_view datagram);

// The root device's facts in its description: manufacturer, modelName, serialNumber and
// friendlyName; nullopt for what is not a UPnP description (not XML, another root, past the
// bound).
std::optional<DeviceFacts> ReadDeviceDescription(std::string_view xml);

}  // namespace gerador::discovery
