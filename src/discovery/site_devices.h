#pragma once

// The devices of a site, each once whatever protocols it answered: the answers of one device
// (the same MAC, else the same serial, else the same address) merged into one, with what to do
// about it. ONVIF's answers are one a device: each service address is a device of its own.

#include <optional>
#include <string>
#include <vector>

#include "discovery/maker_search.h"

namespace gerador::discovery {

struct SiteDevice {
  std::string address;               // where it answered from
  std::vector<Protocol> protocols;   // in the order of Protocol, each once
  DeviceFacts facts;                 // each fact from the first answer that said it
  std::optional<std::size_t> onvif;  // its ONVIF answer, by its index, if it gave one
  std::vector<std::string> hints;    // what to do, in the user's words
};

// `onvifFrom`: the address each ONVIF answer came from; `cards`: the cards searched, whose
// networks a device should be on. In address order, so that two runs give the same list.
std::vector<SiteDevice> SiteDevices(const std::vector<std::string>& onvifFrom,
                                    const std::vector<MakerAnswer>& answers,
                                    const std::vector<onvif::NetworkCard>& cards = {});

}  // namespace gerador::discovery
