#include "cli/site_addresses.h"

#include <algorithm>

#include "cli/address_run.h"
#include "cli/addresses/manufacturer_names.h"
#include "cli/addresses/onvif_records.h"
#include "cli/addresses/stream_names.h"
#include "url/compose_url.h"
#include "url/url_layouts.h"

namespace gerador::cli {
namespace {

// Makers whose devices serve another maker's form of address: Intelbras builds on Dahua's.
struct SameAddresses {
  std::string_view maker, entry;
};
constexpr SameAddresses kSameAddresses[] = {{"Dahua", "Intelbras"}};

// An address made with the user and password left empty, as the device names it: a layout that
// puts the login before the host leaves "rtsp://:@host"; one that puts it in the path keeps it
// there, empty, since that is its address's form.
std::string WithoutEmptyLogin(std::string address) {
  constexpr std::string_view kEmptyLogin = "://:@";
  if (const std::size_t at = address.find(kEmptyLogin); at != std::string::npos) {
    address.erase(at + 3, kEmptyLogin.size() - 3);
  }
  return address;
}

}  // namespace

std::optional<std::size_t> EntryOf(const discovery::SiteDevice& device) {
  std::string maker = MakerOf(device);
  for (const SameAddresses& same : kSameAddresses) {
    if (maker == same.maker) maker = same.entry;
  }
  if (maker.empty()) return std::nullopt;
  const std::optional<std::int32_t> entry = FindManufacturer(maker);
  if (!entry) return std::nullopt;
  return static_cast<std::size_t>(*entry);
}

bool MakeFoundAddresses(const discovery::SiteDevice& device, Request& request, AddressMaker& maker,
                        long& row, bool everyMaker, Environment& env) {
  request[kIp] = device.address;
  std::vector<std::size_t> entries;
  unsigned channels = 1;
  if (const std::optional<std::size_t> entry = EntryOf(device)) {
    entries.push_back(*entry);
    channels = std::max(device.facts.channels.value_or(1), 1u);
  } else if (everyMaker) {
    for (std::size_t e = 0; e < kManufacturers.size(); ++e) entries.push_back(e);
  } else {
    return false;
  }
  for (const std::size_t entry : entries) {
    request[kFabricante] = kManufacturers[entry].text;
    for (unsigned channel = 1; channel <= channels; ++channel) {
      request[kCanal] = std::to_string(channel);
      try {
        maker.Make(ViewOf(request), ++row);
      } catch (const RequestError& e) {
        env.err << "rtspurl: aviso: " << device.address << ": " << e.what() << "\n";
      }
    }
  }
  return true;
}

void FoundStreamRows::Take(const Record& made, const TURLFields& composed,
                           const TURLFields& typed) {
  const discovery::DeviceFacts& facts = device_->facts;
  Record r;
  r.values.resize(kOnvifColumnCount);
  r.values[kOnvifFabricante] = made.values[kFabricante];
  r.values[kOnvifModelo] = facts.model;
  r.values[kOnvifPerfil] = "canal " + made.values[kCanal] + ", " + made.values[kStream];
  TURLFields withoutLogin = composed;
  withoutLogin.Usuario.clear();
  withoutLogin.Senha.clear();
  r.values[kOnvifUrlAparelho] = WithoutEmptyLogin(ComposeURL(withoutLogin).value_or(""));
  r.values[kOnvifFirmware] = facts.firmware;
  r.values[kOnvifSerie] = facts.serial;
  r.values[kOnvifMac] = facts.mac;
  r.values[kOnvifNome] = facts.name;
  r.url = made.url;
  r.passwordAt = made.passwordAt;
  r.passwordSize = made.passwordSize;
  tester_.Take(r, composed, typed);
}

int TestSiteAddresses(const std::vector<discovery::SiteDevice>& site, const Options& o,
                      Environment& env, const std::string& password) {
  OutputShape shape;
  shape.csvColumns = shape.objectColumns = {kFabricante, kIp, kCanal, kStream};
  shape.textShowsColumns = true;
  AddressRun run(o, env, std::move(shape), o.descobrir ? Testing::kOkFirst : Testing::kInputOrder);
  run.maker().QuietAboutIgnoredFields();
  Request request = RequestFromOptions(o, password);
  if (o.descobrir) request[kStream] = kBothStreamsName;
  long row = 0;
  for (const discovery::SiteDevice& device : site) {
    if (!MakeFoundAddresses(device, request, run.maker(), row, o.descobrir, env)) {
      env.err << "rtspurl: aviso: " << device.address
              << ": não disse de que fabricante da lista é: use --procurar --descobrir ou "
                 "--procurar --onvif para ele\n";
    }
  }
  return run.Finish();
}

}  // namespace gerador::cli
