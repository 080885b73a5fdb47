#pragma once

// Hikvision's SADP (Search Active Devices Protocol) in its XML form: a Probe of type "inquiry"
// sent to 239.255.255.250:37020, which the maker's cameras and recorders answer with no login,
// ONVIF on or off, by a ProbeMatch that repeats the probe's Uuid and says the device's model,
// serial, MAC, addresses, ports, channels, firmware and whether it is activated. Described in
// www.mhzhuji.com/zhuji_info_958/ (a capture of probe and reply) and in the makers' camera
// manuals' appendix on the SADP tool.

#include <optional>
#include <string>
#include <string_view>

#include "discovery/device_facts.h"

namespace gerador::discovery {

inline constexpr char kSadpGroup[] = "239.255.255.250";
inline constexpr unsigned short kSadpPort = 37020;
// The most bytes a reply may hold: a UDP datagram's payload.
inline constexpr std::size_t kMostSadpReplyBytes = 65507;

// The probe; `uuid` is the search's own ("8282F1DB-2FA6-4709-B261-3C6B6A48CA17"), so that the
// replies to it are told from those to another program's.
std::string SadpProbe(std::string_view uuid);

// The facts of a ProbeMatch that answers the probe of `uuid` (the case of its letters aside);
// nullopt for any other datagram: another search's reply, a probe (the group carries them too),
// what is not XML, or what is past the bound.
std::optional<DeviceFacts> ReadSadpReply(std::string_view datagram, std::string_view uuid);

}  // namespace gerador::discovery
