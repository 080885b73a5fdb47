#include "onvif/ws_discovery.h"

#include <asio.hpp>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "onvif/datagrams.h"
#include "onvif/http_client.h"
#include "onvif/soap_messages.h"
#include "rtsp/crypto.h"
#include "rtsp/socket_reasons.h"
#include "text/ascii_text.h"

namespace gerador::onvif {
namespace {

using text::TrimXml;

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = s.find_first_not_of(" \t\r\n", i);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(s.find_first_of(" \t\r\n", start), s.size());
    out.emplace_back(s.substr(start, end - start));
    i = end;
  }
  return out;
}

std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && text::IsHexDigit(s[i + 1]) &&
        text::IsHexDigit(s[i + 2])) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// "urn:uuid:" and 36 characters of a random version 4 UUID.
std::string NewMessageId() {
  const std::string r = rtsp::RandomHex(16);
  return "urn:uuid:" + r.substr(0, 8) + "-" + r.substr(8, 4) + "-4" + r.substr(13, 3) + "-a" +
         r.substr(17, 3) + "-" + r.substr(20, 12);
}

}  // namespace

std::string ProbeMessage(const std::string& messageId, const std::string& type) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:w=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
         "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
         "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
         "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
         "<e:Header><w:MessageID>" +
         messageId +
         "</w:MessageID><w:To e:mustUnderstand=\"true\">urn:schemas-xmlsoap-org:ws:2005:04:"
         "discovery</w:To><w:Action e:mustUnderstand=\"true\">http://schemas.xmlsoap.org/ws/"
         "2005/04/discovery/Probe</w:Action></e:Header><e:Body><d:Probe><d:Types>" +
         type + "</d:Types></d:Probe></e:Body></e:Envelope>";
}

std::vector<FoundDevice> ReadProbeMatches(const XmlElement& envelope,
                                          const std::string& messageId) {
  std::vector<FoundDevice> out;
  const XmlElement* header = envelope.Child("Header");
  if (header == nullptr || TrimXml(header->TextOf("RelatesTo")) != messageId) return out;
  for (const XmlElement* match : envelope.FindAll("ProbeMatch")) {
    FoundDevice device;
    const XmlElement* reference = match->Child("EndpointReference");
    device.endpoint =
        std::string(TrimXml(reference != nullptr ? reference->TextOf("Address") : ""));
    device.xaddrs = Words(match->TextOf("XAddrs"));
    for (const std::string& scope : Words(match->TextOf("Scopes"))) {
      static constexpr std::string_view kPrefix = "onvif://www.onvif.org/";
      if (scope.rfind(kPrefix, 0) != 0) continue;
      const std::string_view rest = std::string_view(scope).substr(kPrefix.size());
      const std::size_t slash = rest.find('/');
      if (slash == std::string_view::npos) continue;
      const std::string_view key = rest.substr(0, slash);
      std::string value = PercentDecoded(rest.substr(slash + 1));
      for (char& c : value) {
        if (text::IsControl(c)) c = ' ';
      }
      std::string* into = key == "name"       ? &device.name
                          : key == "hardware" ? &device.hardware
                          : key == "location" ? &device.location
                                              : nullptr;
      if (into != nullptr && into->empty()) *into = value;
    }
    if (!device.endpoint.empty() || !device.xaddrs.empty()) out.push_back(std::move(device));
  }
  return out;
}

std::vector<FoundDevice> Search(const std::vector<NetworkCard>& cards,
                                std::chrono::milliseconds limit,
                                std::vector<std::string>& problems) {
  using asio::ip::udp;
  asio::io_context io;
  const udp::endpoint group(asio::ip::make_address(kDiscoveryGroup), kDiscoveryPort);
  std::vector<std::string> ids;
  std::vector<std::string> probes;
  for (const char* type : {"dn:NetworkVideoTransmitter", "tds:Device"}) {
    ids.push_back(NewMessageId());
    probes.push_back(ProbeMessage(ids.back(), type));
  }

  // One socket a card, bound to its address so that the answers come back by the same card;
  // without cards, one socket that the system's multicast route decides for.
  std::vector<udp::socket> sockets;
  std::string lastError;
  const auto sendFrom = [&](const NetworkCard* card) {
    asio::error_code error;
    udp::socket socket = SearchSocket(io, card, error);
    for (const std::string& probe : probes) {
      if (!error) socket.send_to(asio::buffer(probe), group, 0, error);
    }
    if (error) {
      lastError = rtsp::SocketReason(error);
      if (card != nullptr)
        problems.push_back("a placa " + card->name + " (" + card->address +
                           ") não mandou a busca: " + lastError);
      return;
    }
    sockets.push_back(std::move(socket));
  };
  for (const NetworkCard& card : cards) sendFrom(&card);
  if (cards.empty()) sendFrom(nullptr);
  if (sockets.empty())
    throw std::runtime_error("não foi possível mandar a busca WS-Discovery: " + lastError);

  std::vector<FoundDevice> found;
  std::set<std::string> seen;
  bool capped = false;
  ReceiveUntil(io, sockets, std::chrono::steady_clock::now() + limit,
               [&](std::size_t, const udp::endpoint& sender, std::string_view bytes) {
                 try {
                   const XmlElement envelope = ParseXml(bytes);
                   for (const std::string& id : ids) {
                     for (FoundDevice& device : ReadProbeMatches(envelope, id)) {
                       device.answeredFrom = sender.address().to_string();
                       const std::string key =
                           device.endpoint.empty() ? device.xaddrs.front() : device.endpoint;
                       if (capped || !seen.insert(device.answeredFrom + " " + key).second) {
                         continue;
                       }
                       if (found.size() == kMaxFoundDevices) {  // what is seen stays bounded too
                         problems.push_back("a busca parou em " + std::to_string(kMaxFoundDevices) +
                                            " aparelhos: os outros que responderam ficaram de "
                                            "fora");
                         capped = true;
                         continue;
                       }
                       found.push_back(std::move(device));
                     }
                   }
                 } catch (const XmlError&) {
                   // Not a reply of ours: another program's datagram on the same port.
                 }
               });
  return found;
}

std::vector<FoundDevice> SearchAddresses(const std::vector<std::string>& addresses,
                                         const std::string& onvifPort, std::size_t parallel,
                                         std::chrono::milliseconds limit) {
  using asio::ip::udp;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<std::optional<FoundDevice>> byProbe(addresses.size()), byClock(addresses.size());

  // GetSystemDateAndTime, on a thread of its own while this one reads the Probes' answers.
  std::vector<HttpUrl> urls;
  for (const std::string& address : addresses) {
    urls.push_back({address, onvifPort, "/onvif/device_service"});
  }
  std::thread clock([&] {
    const HttpHeaders headers = {{"Content-Type", "application/soap+xml; charset=utf-8"}};
    PostEach(urls, headers, Envelope(GetSystemDateAndTime(), std::nullopt), parallel, limit,
             [&](std::size_t i, const HttpReply* reply) {
               if (reply == nullptr) return;
               try {  // any SOAP envelope, a Fault too, is an ONVIF device's answer
                 if (ParseXml(reply->body).name != "Envelope") return;
               } catch (const XmlError&) {
                 return;
               }
               byClock[i] = FoundDevice{{}, {HttpUrlText(urls[i])}, {}, {}, {}, addresses[i]};
             });
  });

  // The Probes go out as the sockets take them, within the same limit: a Probe to an address
  // nobody holds waits in the system for its address resolution (about 3 s on Linux) and holds
  // its socket's send buffer meanwhile, so a few of them in one socket would stall the rest. Each
  // socket sends to few addresses, and none of its sends waits.
  asio::io_context io;
  std::vector<udp::socket> sockets;
  const std::string id = NewMessageId();
  const std::string probe = ProbeMessage(id, "tds:Device");
  std::map<asio::ip::address, std::size_t> indexOf;
  std::vector<std::vector<udp::endpoint>> toOf;  // per socket, where it sends
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    asio::error_code error;
    const asio::ip::address address = asio::ip::make_address(addresses[i], error);
    if (error || !address.is_v4()) continue;
    indexOf.emplace(address, i);
    if (toOf.empty() || toOf.back().size() == kProbesPerSocket) {
      udp::socket socket(io);
      socket.open(udp::v4(), error);
      if (!error) socket.bind(udp::endpoint(udp::v4(), 0), error);
      if (!error) socket.non_blocking(true, error);
      if (error) break;  // no more sockets: the addresses so far are asked
      sockets.push_back(std::move(socket));
      toOf.emplace_back();
    }
    toOf.back().emplace_back(address, kDiscoveryPort);
  }
  std::function<void(std::size_t, std::size_t)> send = [&](std::size_t s, std::size_t next) {
    if (next == toOf[s].size()) return;
    sockets[s].async_send_to(asio::buffer(probe), toOf[s][next],
                             [&, s, next](const asio::error_code& error, std::size_t) {
                               if (error == asio::error::operation_aborted) return;
                               send(s, next + 1);  // one that cannot go is left: the next
                             });
  };
  for (std::size_t s = 0; s < sockets.size(); ++s) send(s, 0);
  ReceiveUntil(io, sockets, deadline,
               [&](std::size_t, const udp::endpoint& sender, std::string_view bytes) {
                 const auto at = indexOf.find(sender.address());
                 if (at == indexOf.end() || byProbe[at->second]) return;
                 try {
                   std::vector<FoundDevice> matches = ReadProbeMatches(ParseXml(bytes), id);
                   if (!matches.empty()) {
                     byProbe[at->second] = std::move(matches.front());
                     byProbe[at->second]->answeredFrom = addresses[at->second];
                   }
                 } catch (const XmlError&) {
                   // Not a reply of ours.
                 }
               });
  clock.join();

  std::vector<FoundDevice> found;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (byProbe[i]) {
      found.push_back(std::move(*byProbe[i]));
    } else if (byClock[i]) {
      found.push_back(std::move(*byClock[i]));
    }
  }
  return found;
}

}  // namespace gerador::onvif
