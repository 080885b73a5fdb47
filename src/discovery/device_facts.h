#pragma once

// What a device says of itself before any login, in its makers' own discovery: each fact
// checked as read (an address is dotted IPv4, a MAC six bytes, a port 1 to 65535, a count within
// its bound, a text without control characters and within its bound); one that is not is left
// out and said in `problems`, never shown as the device wrote it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gerador::discovery {

// The most bytes a text fact may hold (a model, a serial, a firmware version), and the most
// channels a device may say it has (recorders reach 256).
inline constexpr std::size_t kMostFactBytes = 128;
inline constexpr unsigned kMostChannels = 1024;

struct DeviceFacts {
  std::string vendor;  // the maker it says it is ("Intelbras" on a Dahua-built device)
  std::string model, serial, firmware;
  std::string name;  // the name it was given on the site
  std::string mac;   // "68:6d:bc:ee:f8:f0"
  std::string ipv4;  // the address it says it has, which may not be the one it answered from
  std::optional<unsigned> httpPort;
  std::optional<unsigned> channels;
  std::optional<bool> activated;  // false: it must be given a password before anything else
  std::vector<std::string> problems;
};

// Setters for a fact as a reply wrote it: `what` names it in a problem ("o MAC").
void SetText(std::string& into, std::string_view value, std::string_view what, DeviceFacts& facts);
void SetMac(std::string_view value, DeviceFacts& facts);
void SetIpv4(std::string_view value, DeviceFacts& facts);
void SetPort(std::optional<unsigned>& into, std::string_view value, std::string_view what,
             DeviceFacts& facts);
// A count added to `into` (a recorder's analog and IP channels are one sum).
void AddCount(std::optional<unsigned>& into, std::string_view value, std::string_view what,
              DeviceFacts& facts);
void SetBoolean(std::optional<bool>& into, std::string_view value, std::string_view what,
                DeviceFacts& facts);

}  // namespace gerador::discovery
