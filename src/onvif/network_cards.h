#pragma once

// The computer's network cards a multicast search can leave by: a laptop with Wi-Fi and a cable
// to the cameras' switch has two, and the default route reaches only one of them.

#include <string>
#include <vector>

namespace gerador::onvif {

struct NetworkCard {
  std::string name;      // as the system names it: "eth0", "Wi-Fi"
  std::string address;   // its IPv4 address, dotted
  int prefixLength = 0;  // of its network ("/24"); 0 when the system did not say
};

// Every IPv4 address of a card that is up and takes multicast, each address once, in the
// system's order. On Windows the loopback adapter is left out, as Linux leaves out its lo,
// which has no multicast unless it is given it.
std::vector<NetworkCard> MulticastCards();

}  // namespace gerador::onvif
