#include "discovery/sadp.h"

#include <functional>
#include <span>

#include "text/ascii_text.h"
#include "xml/xml_stream.h"

namespace gerador::discovery {
namespace {

// What each element of a ProbeMatch gives, by its name.
struct SadpField {
  std::string_view element;
  void (*set)(std::string_view, DeviceFacts&);
};
constexpr SadpField kSadpFields[] = {
    {"DeviceDescription",
     [](std::string_view v, DeviceFacts& f) { SetText(f.model, v, "o modelo", f); }},
    {"DeviceSN", [](std::string_view v, DeviceFacts& f) { SetText(f.serial, v, "o serial", f); }},
    {"SoftwareVersion",
     [](std::string_view v, DeviceFacts& f) { SetText(f.firmware, v, "o firmware", f); }},
    {"MAC", [](std::string_view v, DeviceFacts& f) { SetMac(v, f); }},
    {"IPv4Address", [](std::string_view v, DeviceFacts& f) { SetIpv4(v, f); }},
    {"HttpPort",
     [](std::string_view v, DeviceFacts& f) { SetPort(f.httpPort, v, "a porta HTTP", f); }},
    {"AnalogChannelNum",
     [](std::string_view v, DeviceFacts& f) {
       AddCount(f.channels, v, "os canais analógicos", f);
     }},
    {"DigitalChannelNum",
     [](std::string_view v, DeviceFacts& f) { AddCount(f.channels, v, "os canais IP", f); }},
    {"Activated",
     [](std::string_view v, DeviceFacts& f) { SetBoolean(f.activated, v, "o Activated", f); }},
};

// The ProbeMatch's children's texts (a datagram's worth at most).
class ProbeMatchReader : public xml::Handler {
 public:
  void Start(std::string_view ns, std::string_view local,
             std::span<const xml::Attribute>) override {
    ++depth_;
    if (depth_ == 1) {
      isMatch_ = ns.empty() && local == "ProbeMatch";
    } else if (depth_ == 2) {
      name_ = local;
      text_.clear();
    }
  }
  void Text(std::string_view text) override {
    if (depth_ == 2) text_ += text;
  }
  void End() override {
    if (depth_-- != 2 || !isMatch_) return;
    if (name_ == "Uuid") {
      uuid_ = text::Trim(text_);
      return;
    }
    for (const SadpField& field : kSadpFields) {
      if (field.element == name_ && !seen_[&field - kSadpFields]) {
        seen_[&field - kSadpFields] = true;  // the first of each, as a repeated one may lie
        field.set(text_, facts_);
      }
    }
  }

  bool isMatch() const { return isMatch_; }
  const std::string& uuid() const { return uuid_; }
  DeviceFacts& facts() { return facts_; }

 private:
  int depth_ = 0;
  bool isMatch_ = false;
  std::string name_, text_, uuid_;
  bool seen_[std::size(kSadpFields)] = {};
  DeviceFacts facts_;
};

bool SameUuid(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (text::LowerAscii(a[i]) != text::LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string SadpProbe(std::string_view uuid) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Probe><Uuid>" + std::string(uuid) +
         "</Uuid><Types>inquiry</Types></Probe>";
}

std::optional<DeviceFacts> ReadSadpReply(std::string_view datagram, std::string_view uuid) {
  if (datagram.size() > kMostSadpReplyBytes) return std::nullopt;
  ProbeMatchReader reader;
  try {
    xml::ReadXml(datagram, reader);
  } catch (const xml::XmlError&) {
    return std::nullopt;
  }
  if (!reader.isMatch() || !SameUuid(reader.uuid(), uuid)) return std::nullopt;
  return std::move(reader.facts());
}

}  // namespace gerador::discovery
