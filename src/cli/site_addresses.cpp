#include "cli/site_addresses.h"

#include <algorithm>

#include "cli/address_run.h"
#include "cli/addresses/manufacturer_names.h"
#include "cli/addresses/onvif_records.h"
#include "cli/addresses/stream_names.h"
#include "url/url_layouts.h"

namespace gerador::cli {
namespace {

// Makers whose devices serve another maker's form of address: Intelbras builds on Dahua's.
struct SameAddresses {
  std::string_view maker, entry;
};
constexpr SameAddresses kSameAddresses[] = {{"Dahua", "Intelbras"}};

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

int TestSiteAddresses(const std::vector<discovery::SiteDevice>& site, const Options& o,
                      Environment& env, const std::string& password) {
  OutputShape shape;
  shape.csvColumns = shape.objectColumns = {kFabricante, kIp, kCanal, kStream};
  shape.textShowsColumns = true;
  AddressRun run(o, env, std::move(shape), o.descobrir ? Testing::kOkFirst : Testing::kInputOrder);
  run.maker().QuietAboutIgnoredFields();
  Request request = RequestFromOptions(o, password);
  if (o.descobrir) request[kStream] = kBothStreamsName;
  std::size_t row = 0;
  for (const discovery::SiteDevice& device : site) {
    request[kIp] = device.address;
    std::vector<std::size_t> entries;
    unsigned channels = 1;
    if (const std::optional<std::size_t> entry = EntryOf(device)) {
      entries.push_back(*entry);
      channels = std::max(device.facts.channels.value_or(1), 1u);
    } else if (o.descobrir) {
      for (std::size_t e = 0; e < kManufacturers.size(); ++e) entries.push_back(e);
    } else {
      env.err << "rtspurl: aviso: " << device.address
              << ": não disse de que fabricante da lista é: use --procurar --descobrir ou "
                 "--procurar --onvif para ele\n";
      continue;
    }
    for (const std::size_t entry : entries) {
      request[kFabricante] = kManufacturers[entry].text;
      for (unsigned channel = 1; channel <= channels; ++channel) {
        request[kCanal] = std::to_string(channel);
        try {
          run.maker().Make(ViewOf(request), ++row);
        } catch (const RequestError& e) {
          env.err << "rtspurl: aviso: " << device.address << ": " << e.what() << "\n";
        }
      }
    }
  }
  return run.Finish();
}

}  // namespace gerador::cli
