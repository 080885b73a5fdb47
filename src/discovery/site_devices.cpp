#include "discovery/site_devices.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "onvif/network_cards.h"
#include "text/ipv4.h"

namespace gerador::discovery {
namespace {

// What to tell of a device that answered its maker's search, or named its maker to a sweep, but
// not ONVIF: how that maker's devices turn ONVIF on (the menus of their web pages, as their
// manuals name them).
struct OnvifOff {
  Protocol protocol;
  std::string_view vendors[2];  // the makers a sweep's fingerprints name for these devices
  std::string_view search;      // the maker's search, as the hint names it
  std::string_view howTo;
};
constexpr OnvifOff kOnvifOff[] = {
    {Protocol::kSadp,
     {"Hikvision"},
     "à busca da Hikvision",
     "na página do aparelho, em Configuração > Rede > Configurações avançadas > Protocolo de "
     "integração, habilite o ONVIF e crie um usuário ONVIF (a lista de usuários ONVIF é outra)"},
    {Protocol::kDhip,
     {"Dahua", "Intelbras"},
     "à busca da Dahua/Intelbras",
     "na página do aparelho, em Rede > Acesso à plataforma (ou Segurança > ONVIF), habilite o "
     "ONVIF e use um usuário ONVIF"},
    {Protocol::kNetip,
     {"Xiongmai"},
     "à busca da Xiongmai (NETIP)",
     "no menu do gravador, em Rede > Serviços de rede, habilite o ONVIF"},
};

bool Has(const std::vector<Protocol>& protocols, Protocol p) {
  return std::find(protocols.begin(), protocols.end(), p) != protocols.end();
}

void Add(std::vector<Protocol>& protocols, Protocol p) {
  if (!Has(protocols, p)) {
    protocols.insert(std::upper_bound(protocols.begin(), protocols.end(), p), p);
  }
}

// Each fact the device did not have yet, from another answer of it.
void Merge(DeviceFacts& into, const DeviceFacts& from) {
  for (std::string DeviceFacts::*text :
       {&DeviceFacts::vendor, &DeviceFacts::model, &DeviceFacts::serial, &DeviceFacts::firmware,
        &DeviceFacts::name, &DeviceFacts::mac, &DeviceFacts::ipv4}) {
    if ((into.*text).empty()) into.*text = from.*text;
  }
  if (!into.httpPort) into.httpPort = from.httpPort;
  if (!into.channels) into.channels = from.channels;
  if (!into.activated) into.activated = from.activated;
  into.problems.insert(into.problems.end(), from.problems.begin(), from.problems.end());
}

SiteDevice NewDevice(const std::string& address) {
  SiteDevice device;
  device.address = address;
  return device;
}

// The card whose network holds `address`, if any; nullptr too when no card says its network.
const onvif::NetworkCard* CardOf(const std::string& address,
                                 const std::vector<onvif::NetworkCard>& cards, bool& anyKnown) {
  const std::optional<std::uint32_t> ip = text::DottedIpv4(address);
  for (const onvif::NetworkCard& card : cards) {
    const std::optional<std::uint32_t> own = text::DottedIpv4(card.address);
    if (!ip || !own || card.prefixLength <= 0 || card.prefixLength > 32) continue;
    anyKnown = true;
    const std::uint32_t mask = card.prefixLength == 32 ? ~0u : ~(~0u >> card.prefixLength);
    if ((*ip & mask) == (*own & mask)) return &card;
  }
  return nullptr;
}

std::vector<std::string> HintsOf(const SiteDevice& device,
                                 const std::vector<onvif::NetworkCard>& cards) {
  std::vector<std::string> hints;
  if (device.facts.activated == false) {
    hints.emplace_back(
        "não está ativado: ative-o com uma senha forte (pela página dele ou pelo programa do "
        "fabricante) antes de qualquer outra coisa");
  }
  if (!Has(device.protocols, Protocol::kOnvif)) {
    for (const OnvifOff& off : kOnvifOff) {
      const bool searched = Has(device.protocols, off.protocol);
      const bool named =
          !device.facts.vendor.empty() &&
          std::find(std::begin(off.vendors), std::end(off.vendors), device.facts.vendor) !=
              std::end(off.vendors) &&
          (Has(device.protocols, Protocol::kRtsp) || Has(device.protocols, Protocol::kHttp));
      if (searched || named) {
        hints.push_back((searched ? "responde " + std::string(off.search) + ", mas não ao ONVIF"
                                  : "é da " + device.facts.vendor +
                                        " pelo que os servidores dele dizem, mas não responde ao "
                                        "ONVIF") +
                        ": " + std::string(off.howTo));
        break;
      }
    }
  }
  bool anyKnown = false;
  if (CardOf(device.address, cards, anyKnown) == nullptr && anyKnown) {
    std::string own;
    for (const onvif::NetworkCard& card : cards) {
      own += (own.empty() ? "" : ", ") + card.name + " " + card.address + "/" +
             std::to_string(card.prefixLength);
    }
    hints.push_back("está em outra rede que a deste computador (placa " + own +
                    "): mude o IP dele para a rede da placa, ou dê à placa um IP da rede dele");
  }
  if (!device.facts.ipv4.empty() && device.facts.ipv4 != device.address) {
    hints.push_back("diz ter o IP " + device.facts.ipv4 + ", mas respondeu de " + device.address +
                    ": confira a rede dele e a desta placa");
  }
  return hints;
}

}  // namespace

std::vector<SiteDevice> SiteDevices(const std::vector<std::string>& onvifFrom,
                                    const std::vector<MakerAnswer>& answers,
                                    const std::vector<onvif::NetworkCard>& cards) {
  std::vector<SiteDevice> devices;
  const auto sameDevice = [](const SiteDevice& d, const std::string& address,
                             const DeviceFacts& facts) {
    if (!d.facts.mac.empty() && !facts.mac.empty()) return d.facts.mac == facts.mac;
    if (!d.facts.serial.empty() && !facts.serial.empty()) return d.facts.serial == facts.serial;
    return d.address == address;
  };
  for (const MakerAnswer& answer : answers) {
    auto it = std::find_if(devices.begin(), devices.end(), [&](const SiteDevice& d) {
      return sameDevice(d, answer.from, answer.facts);
    });
    if (it == devices.end()) it = devices.insert(devices.end(), NewDevice(answer.from));
    Add(it->protocols, answer.protocol);
    Merge(it->facts, answer.facts);
  }
  // An ONVIF answer is the device its address answered for, once: another ONVIF service on the
  // same address (another port, as behind a router's port forwards) is another device.
  for (std::size_t i = 0; i < onvifFrom.size(); ++i) {
    auto it = std::find_if(devices.begin(), devices.end(), [&](const SiteDevice& d) {
      return d.address == onvifFrom[i] && !d.onvif;
    });
    if (it == devices.end()) it = devices.insert(devices.end(), NewDevice(onvifFrom[i]));
    Add(it->protocols, Protocol::kOnvif);
    it->onvif = i;
  }
  for (SiteDevice& device : devices) device.hints = HintsOf(device, cards);
  const auto order = [](const SiteDevice& d) {
    return std::make_pair(text::DottedIpv4(d.address).value_or(0xFFFFFFFF), d.address);
  };
  std::stable_sort(devices.begin(), devices.end(),
                   [&](const SiteDevice& a, const SiteDevice& b) { return order(a) < order(b); });
  return devices;
}

}  // namespace gerador::discovery
