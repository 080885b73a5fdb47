#include "discovery/netip.h"

#include <cstdint>

#include "discovery/json_facts.h"
#include "text/ascii_text.h"

namespace gerador::discovery {
namespace {

constexpr unsigned kSearchMessage = 1530;  // 0x05FA

std::uint32_t WordAt(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// "0x0A01A8C0": the address's bytes in a little-endian word, as 192.168.1.10.
void SetHexIpv4(std::string_view value, DeviceFacts& facts) {
  value = text::Trim(value);
  std::uint32_t word = 0;
  bool ok = value.size() == 10 && (value.starts_with("0x") || value.starts_with("0X"));
  for (std::size_t i = 2; ok && i < value.size(); ++i) {
    const char c = text::LowerAscii(value[i]);
    ok = text::IsHexDigit(c);
    word = word << 4 | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  if (!ok) {
    facts.problems.push_back("o HostIP não é um endereço em hexadecimal: deixado de fora");
    return;
  }
  SetIpv4(std::to_string(word & 0xFF) + "." + std::to_string(word >> 8 & 0xFF) + "." +
              std::to_string(word >> 16 & 0xFF) + "." + std::to_string(word >> 24),
          facts);
}

constexpr JsonFact kNetipFacts[] = {
    {"HostIP", [](std::string_view v, DeviceFacts& f) { SetHexIpv4(v, f); }},
    {"HostName", [](std::string_view v, DeviceFacts& f) { SetText(f.name, v, "o nome", f); }},
    {"SN", [](std::string_view v, DeviceFacts& f) { SetText(f.serial, v, "o serial", f); }},
    {"MAC", [](std::string_view v, DeviceFacts& f) { SetMac(v, f); }},
    {"Version",
     [](std::string_view v, DeviceFacts& f) { SetText(f.firmware, v, "o firmware", f); }},
    {"HttpPort",
     [](std::string_view v, DeviceFacts& f) { SetPort(f.httpPort, v, "a porta HTTP", f); }},
    {"ChannelNum",
     [](std::string_view v, DeviceFacts& f) { AddCount(f.channels, v, "os canais", f); }},
};

}  // namespace

std::string NetipSearch() {
  std::string out(kNetipHeaderBytes, '\0');
  out[0] = '\xFF';
  out[14] = static_cast<char>(kSearchMessage & 0xFF);
  out[15] = static_cast<char>(kSearchMessage >> 8);
  return out;
}

std::optional<DeviceFacts> ReadNetipReply(std::string_view datagram) {
  if (datagram.size() <= kNetipHeaderBytes || datagram.size() > kMostNetipReplyBytes ||
      datagram[0] != '\xFF') {
    return std::nullopt;
  }
  const std::uint32_t length = WordAt(datagram, 16);
  if (length > datagram.size() - kNetipHeaderBytes) return std::nullopt;
  const nlohmann::json reply = ParseBody(datagram.substr(kNetipHeaderBytes, length));
  if (!reply.is_object()) return std::nullopt;
  const auto common = reply.find("NetWork.NetCommon");
  if (common == reply.end() || !common->is_object()) return std::nullopt;
  DeviceFacts facts;
  ReadJsonFacts(*common, kNetipFacts, facts);
  return facts;
}

}  // namespace gerador::discovery
