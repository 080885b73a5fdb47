#include "discovery/dhip.h"

#include <cstdint>

#include "discovery/json_facts.h"

namespace gerador::discovery {
namespace {

constexpr std::string_view kSearchBody =
    "{\"method\":\"DHDiscover.search\",\"params\":{\"mac\":\"\",\"uni\":1}}\n";

void PutWord(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t WordAt(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// What each member of the reply's deviceInfo gives, by its name.
constexpr JsonFact kDhipFacts[] = {
    {"Vendor", [](std::string_view v, DeviceFacts& f) { SetText(f.vendor, v, "o fabricante", f); }},
    {"DeviceType", [](std::string_view v, DeviceFacts& f) { SetText(f.model, v, "o modelo", f); }},
    {"SerialNo", [](std::string_view v, DeviceFacts& f) { SetText(f.serial, v, "o serial", f); }},
    {"Version",
     [](std::string_view v, DeviceFacts& f) { SetText(f.firmware, v, "o firmware", f); }},
    {"Mac", [](std::string_view v, DeviceFacts& f) { SetMac(v, f); }},
    {"MachineName", [](std::string_view v, DeviceFacts& f) { SetText(f.name, v, "o nome", f); }},
    {"HttpPort",
     [](std::string_view v, DeviceFacts& f) { SetPort(f.httpPort, v, "a porta HTTP", f); }},
    {"VideoInputChannels",
     [](std::string_view v, DeviceFacts& f) { AddCount(f.channels, v, "os canais", f); }},
};

}  // namespace

std::string DhipSearch() {
  std::string out;
  PutWord(out, kDhipHeaderBytes);
  out += "DHIP";
  for (const std::uint32_t word : {0u, 0u, static_cast<std::uint32_t>(kSearchBody.size()), 0u,
                                   static_cast<std::uint32_t>(kSearchBody.size()), 0u}) {
    PutWord(out, word);
  }
  return out += kSearchBody;
}

std::optional<DeviceFacts> ReadDhipReply(std::string_view datagram) {
  if (datagram.size() < kDhipHeaderBytes || datagram.size() > kMostDhipReplyBytes ||
      WordAt(datagram, 0) != kDhipHeaderBytes || datagram.substr(4, 4) != "DHIP") {
    return std::nullopt;
  }
  // The length said twice, each with its high word zero; past the body, zero bytes at most (some
  // devices pad their reply).
  const std::uint32_t length = WordAt(datagram, 16);
  if (length != WordAt(datagram, 24) || WordAt(datagram, 20) != 0 || WordAt(datagram, 28) != 0 ||
      length > datagram.size() - kDhipHeaderBytes) {
    return std::nullopt;
  }
  const std::string_view body = datagram.substr(kDhipHeaderBytes, length);
  if (datagram.substr(kDhipHeaderBytes + length).find_first_not_of('\0') !=
      std::string_view::npos) {
    return std::nullopt;
  }
  const nlohmann::json reply = ParseBody(body);
  if (!reply.is_object()) return std::nullopt;
  const auto method = reply.find("method");
  if (method == reply.end() || *method != "client.notifyDevInfo") return std::nullopt;
  const auto params = reply.find("params");
  if (params == reply.end()) return std::nullopt;
  const auto info = params->find("deviceInfo");
  if (info == params->end() || !info->is_object()) return std::nullopt;

  DeviceFacts facts;
  ReadJsonFacts(*info, kDhipFacts, facts);
  // The MAC may come beside the device's facts instead.
  if (facts.mac.empty()) {
    if (const auto mac = reply.find("mac"); mac != reply.end() && mac->is_string()) {
      SetMac(mac->get<std::string>(), facts);
    }
  }
  if (const auto address = info->find("IPv4Address");
      address != info->end() && address->is_object()) {
    if (const auto ip = address->find("IPAddress"); ip != address->end() && ip->is_string()) {
      SetIpv4(ip->get<std::string>(), facts);
    }
  }
  return facts;
}

}  // namespace gerador::discovery
