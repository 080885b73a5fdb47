#include "onvif/ws_discovery.h"

#include <asio.hpp>

#include <array>
#include <set>

#include "rtsp/crypto.h"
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

std::vector<FoundDevice> Search(std::chrono::milliseconds limit) {
  using asio::ip::udp;
  asio::io_context io;
  udp::socket socket(io, udp::endpoint(udp::v4(), 0));
  socket.set_option(asio::ip::multicast::hops(1));  // the local network only
  const udp::endpoint group(asio::ip::make_address(kDiscoveryGroup), kDiscoveryPort);
  std::vector<std::string> ids;
  for (const char* type : {"dn:NetworkVideoTransmitter", "tds:Device"}) {
    ids.push_back(NewMessageId());
    const std::string probe = ProbeMessage(ids.back(), type);
    asio::error_code error;
    socket.send_to(asio::buffer(probe), group, 0, error);
    if (error)
      throw std::runtime_error("não foi possível mandar a busca WS-Discovery: " + error.message());
  }

  std::vector<FoundDevice> found;
  std::set<std::string> seen;
  std::array<char, 65536> buffer{};
  udp::endpoint sender;
  asio::steady_timer timer(io, limit);
  std::function<void()> receive = [&] {
    socket.async_receive_from(
        asio::buffer(buffer), sender, [&](const asio::error_code& error, std::size_t n) {
          if (error) return;
          try {
            const XmlElement envelope = ParseXml(std::string_view(buffer.data(), n));
            for (const std::string& id : ids) {
              for (FoundDevice& device : ReadProbeMatches(envelope, id)) {
                const std::string key =
                    device.endpoint.empty() ? device.xaddrs.front() : device.endpoint;
                if (seen.insert(key).second) found.push_back(std::move(device));
              }
            }
          } catch (const XmlError&) {
            // Not a reply of ours: another program's datagram on the same port.
          }
          receive();
        });
  };
  receive();
  timer.async_wait([&](const asio::error_code&) {
    asio::error_code ignored;
    socket.close(ignored);
  });
  io.run();
  return found;
}

}  // namespace gerador::onvif
