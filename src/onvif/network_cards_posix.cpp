#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <bit>
#include <memory>

#include "onvif/network_cards.h"

namespace gerador::onvif {

std::vector<NetworkCard> MulticastCards() {
  std::vector<NetworkCard> cards;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return cards;
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, freeifaddrs);
  for (const ifaddrs* card = list; card != nullptr; card = card->ifa_next) {
    if (card->ifa_addr == nullptr || card->ifa_addr->sa_family != AF_INET) continue;
    if ((card->ifa_flags & IFF_UP) == 0 || (card->ifa_flags & IFF_MULTICAST) == 0) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(card->ifa_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
    const bool seen = std::any_of(cards.begin(), cards.end(),
                                  [&](const NetworkCard& c) { return c.address == text; });
    int prefix = 0;
    if (card->ifa_netmask != nullptr && card->ifa_netmask->sa_family == AF_INET) {
      const auto* mask = reinterpret_cast<const sockaddr_in*>(card->ifa_netmask);
      prefix = std::popcount(ntohl(mask->sin_addr.s_addr));
    }
    if (!seen) cards.push_back({card->ifa_name, text, prefix});
  }
  return cards;
}

}  // namespace gerador::onvif
