#include "discovery/ssdp.h"

#include <span>

#include "rtsp/reply_parser.h"
#include "text/ascii_text.h"
#include "xml/xml_stream.h"

namespace gerador::discovery {
namespace {

constexpr std::string_view kDeviceNamespace = "urn:schemas-upnp-org:device-1-0";

// The root device's own elements, and what each gives.
struct DescriptionFact {
  std::string_view element;
  void (*set)(std::string_view, DeviceFacts&);
};
constexpr DescriptionFact kDescriptionFacts[] = {
    {"manufacturer",
     [](std::string_view v, DeviceFacts& f) { SetText(f.vendor, v, "o fabricante", f); }},
    {"modelName", [](std::string_view v, DeviceFacts& f) { SetText(f.model, v, "o modelo", f); }},
    {"serialNumber",
     [](std::string_view v, DeviceFacts& f) { SetText(f.serial, v, "o serial", f); }},
    {"friendlyName", [](std::string_view v, DeviceFacts& f) { SetText(f.name, v, "o nome", f); }},
};

// root > device > each fact: the root device's, not an embedded one's (root > device >
// deviceList > device > ...), each element of UPnP's device namespace.
class DescriptionReader : public xml::Handler {
 public:
  void Start(std::string_view ns, std::string_view local,
             std::span<const xml::Attribute>) override {
    if (++depth_ > 3) return;
    path_[depth_ - 1] = ns == kDeviceNamespace ? local : std::string_view();
    if (depth_ == 1) isDescription_ = path_[0] == "root";
    text_.clear();
  }
  void Text(std::string_view text) override {
    if (depth_ == 3) text_ += text;
  }
  void End() override {
    if (depth_-- != 3 || !isDescription_ || path_[1] != "device") return;
    for (const DescriptionFact& fact : kDescriptionFacts) {
      const auto i = static_cast<std::size_t>(&fact - kDescriptionFacts);
      if (fact.element == path_[2] && !seen_[i]) {
        seen_[i] = true;  // the first of each
        fact.set(text_, facts_);
      }
    }
  }
  bool isDescription() const { return isDescription_; }
  DeviceFacts& facts() { return facts_; }

 private:
  std::size_t depth_ = 0;
  bool isDescription_ = false;
  std::string path_[3];  // the names of the open elements, "" for another namespace's
  std::string text_;
  bool seen_[std::size(kDescriptionFacts)] = {};
  DeviceFacts facts_;
};

}  // namespace

std::string SsdpSearch(unsigned mx) {
  return "M-SEARCH * HTTP/1.1\r\nHOST: " + std::string(kSsdpGroup) + ":" +
         std::to_string(kSsdpPort) + "\r\nMAN: \"ssdp:discover\"\r\nMX: " + std::to_string(mx) +
         "\r\nST: upnp:rootdevice\r\n\r\n";
}

std::optional<SsdpAnswer> ReadSsdpReply(std::string_view datagram) {
  if (datagram.size() > kMostSsdpReplyBytes) return std::nullopt;
  const std::size_t statusEnd = datagram.find("\r\n");
  if (statusEnd == std::string_view::npos) return std::nullopt;
  const std::string_view status = datagram.substr(0, statusEnd);
  if (!(status.starts_with("HTTP/1.1 200") || status.starts_with("HTTP/1.0 200"))) {
    return std::nullopt;
  }
  std::optional<onvif::HttpUrl> location;
  bool locationSeen = false;
  DeviceFacts texts;  // SERVER and USN checked as any text fact
  SsdpAnswer answer;
  std::size_t headers = 0;
  for (std::size_t at = statusEnd + 2; at < datagram.size();) {
    std::size_t end = datagram.find("\r\n", at);
    if (end == std::string_view::npos) end = datagram.size();
    const std::string_view line = datagram.substr(at, end - at);
    at = end + 2;
    if (line.empty()) break;  // the end of the headers
    if (++headers > kMostSsdpHeaders) return std::nullopt;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = text::Trim(line.substr(0, colon));
    const std::string_view value = text::Trim(line.substr(colon + 1));
    if (rtsp::SameName(name, "LOCATION") && !locationSeen) {
      // The first says where the description is: one that cannot be read refuses the reply.
      locationSeen = true;
      location = onvif::ParseHttpUrl(value);
    } else if (rtsp::SameName(name, "SERVER") && answer.server.empty()) {
      SetText(answer.server, value, "o SERVER", texts);
    } else if (rtsp::SameName(name, "USN") && answer.usn.empty()) {
      SetText(answer.usn, value, "o USN", texts);
    }
  }
  if (!location) return std::nullopt;
  answer.location = std::move(*location);
  return answer;
}

std::optional<DeviceFacts> ReadDeviceDescription(std::string_view xml) {
  if (xml.size() > kMostDescriptionBytes) return std::nullopt;
  DescriptionReader reader;
  try {
    xml::ReadXml(xml, reader);
  } catch (const xml::XmlError&) {
    return std::nullopt;
  }
  if (!reader.isDescription()) return std::nullopt;
  return std::move(reader.facts());
}

}  // namespace gerador::discovery
