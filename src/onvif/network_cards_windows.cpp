// winsock2.h before iphlpapi.h, which needs its types.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <algorithm>
#include <vector>

#include "onvif/network_cards.h"
#include "text/utf16.h"

namespace gerador::onvif {

std::vector<NetworkCard> MulticastCards() {
  std::vector<NetworkCard> cards;
  constexpr ULONG kFlags =
      GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the two calls: a few tries, as the documentation advises.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return cards;
  for (auto* card = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); card != nullptr;
       card = card->Next) {
    if (card->OperStatus != IfOperStatusUp || (card->Flags & IP_ADAPTER_NO_MULTICAST) != 0 ||
        card->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
      continue;
    const std::string name =
        card->FriendlyName != nullptr ? text::Narrow(card->FriendlyName) : card->AdapterName;
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = card->FirstUnicastAddress; unicast != nullptr;
         unicast = unicast->Next) {
      const SOCKADDR* address = unicast->Address.lpSockaddr;
      if (address == nullptr || address->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                    sizeof text) == nullptr)
        continue;
      const bool seen = std::any_of(cards.begin(), cards.end(),
                                    [&](const NetworkCard& c) { return c.address == text; });
      if (!seen) cards.push_back({name, text, static_cast<int>(unicast->OnLinkPrefixLength)});
    }
  }
  return cards;
}

}  // namespace gerador::onvif
