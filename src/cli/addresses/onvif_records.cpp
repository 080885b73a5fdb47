#include "cli/addresses/onvif_records.h"

#include "cli/addresses/manufacturer_names.h"
#include "url/url_layouts.h"
#include "cli/addresses/url_encoding.h"
#include "text/utf8.h"

#include <algorithm>
#include <map>
#include <memory>

namespace gerador::cli {
namespace {

std::vector<std::size_t> Indices(std::size_t count) {
  std::vector<std::size_t> all(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = i;
  return all;
}

// What a device sends is written as text: a control character would break a line or a cell, or
// act on the terminal.
std::string Clean(const std::string& text) {
  return text::Displayable(text);
}

// The device a stream record came from: the host and port of the address it gave.
std::string DeviceOf(const Record& r) {
  const std::optional<rtsp::AddressParts> parts = rtsp::SplitAddress(r.values[kOnvifUrlAparelho]);
  return parts ? std::string(parts->host) + ":" + parts->port : std::string();
}

}  // namespace

OutputShape OnvifShape(bool tested) {
  OutputShape shape;
  shape.names.assign(std::begin(kOnvifColumns), std::end(kOnvifColumns));
  shape.csvColumns = shape.objectColumns = Indices(kOnvifColumnCount);
  shape.textColumns = {kOnvifPerfil, kOnvifCodificacao, kOnvifResolucao};
  shape.textShowsColumns = true;
  shape.tested = tested;
  shape.devicesAddresses = true;
  shape.title = [](const Record& r) {
    return r.values[kOnvifFabricante] + " " + r.values[kOnvifModelo] + " " + r.values[kOnvifPerfil];
  };
  // For a config: a device's profiles come as its cameras' main and sub streams, in turn (a
  // camera's two; a recorder's channel 1 main, channel 1 sub, channel 2 main...). A camera is
  // named by what it calls itself, else by its maker and model; two of one name are told apart
  // in the order of their addresses (the devices are asked in that order).
  shape.camera = [](const Record& r) {
    return !r.values[kOnvifNome].empty()
               ? r.values[kOnvifNome]
               : r.values[kOnvifFabricante] + " " + r.values[kOnvifModelo];
  };
  shape.sheetDevice = [](const Record& r) {
    const std::string host = DeviceOf(r);
    return SheetDevice{host,
                       r.values[kOnvifFabricante] + " " + r.values[kOnvifModelo],
                       {{"Fabricante", r.values[kOnvifFabricante]},
                        {"Modelo", r.values[kOnvifModelo]},
                        {"Firmware", r.values[kOnvifFirmware]},
                        {"Número de série", r.values[kOnvifSerie]},
                        {"MAC", r.values[kOnvifMac]},
                        {"Endereço", host.substr(0, host.rfind(':'))}}};
  };
  shape.sheetStream = [](const Record& r) {
    return r.values[kOnvifPerfil] +
           (r.values[kOnvifResolucao].empty() ? "" : " (" + r.values[kOnvifResolucao] + ")");
  };
  shape.announcedResolution = [](const Record& r) { return r.values[kOnvifResolucao]; };
  shape.secondary = [seen = std::make_shared<std::map<std::string, std::size_t>>()](
                        const Record& r) { return (*seen)[DeviceOf(r)]++ % 2 == 1; };
  return shape;
}

OutputShape FoundShape() {
  OutputShape shape;
  shape.names.assign(std::begin(kFoundColumns), std::end(kFoundColumns));
  shape.csvColumns = shape.objectColumns = Indices(kFoundColumnCount);
  shape.textColumns = {kFoundNome, kFoundHardware, kFoundLocal, kFoundProtocolos, kFoundIp};
  shape.textShowsColumns = true;
  shape.title = [](const Record& r) {
    return r.values[kFoundNome] + " " + r.values[kFoundHardware];
  };
  return shape;
}

std::string WithLogin(const std::string& address, const std::string& user,
                      const std::string& password, std::size_t* passwordAt) {
  if (passwordAt != nullptr) *passwordAt = std::string::npos;
  if (user.empty() && password.empty()) return address;
  const std::size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string::npos) return address;
  const std::size_t hostStart = schemeEnd + 3;
  const std::size_t authorityEnd =
      std::min(address.find_first_of("/?#", hostStart), address.size());
  const std::size_t at = address.rfind('@', authorityEnd);
  const std::size_t host = at != std::string::npos && at >= hostStart ? at + 1 : hostStart;
  const std::string login = PercentEncode(user) + ":";
  if (passwordAt != nullptr) *passwordAt = hostStart + login.size();
  return address.substr(0, hostStart) + login + PercentEncode(password) + "@" +
         address.substr(host);
}

Record StreamRecord(const onvif::DeviceReport& device, const onvif::ProfileStream& stream,
                    const std::string& user, const std::string& password,
                    std::shared_ptr<const std::string> picture) {
  Record r;
  r.values.resize(kOnvifColumnCount);
  r.values[kOnvifFabricante] = Clean(device.information.manufacturer);
  r.values[kOnvifModelo] = Clean(device.information.model);
  r.values[kOnvifFirmware] = Clean(device.information.firmware);
  r.values[kOnvifSerie] = Clean(device.information.serial);
  r.values[kOnvifMac] = Clean(device.information.mac);
  r.values[kOnvifPerfil] = Clean(stream.profile.name);
  r.values[kOnvifToken] = Clean(stream.profile.token);
  r.values[kOnvifCodificacao] = Clean(stream.profile.encoding);
  if (stream.profile.width > 0 && stream.profile.height > 0) {
    r.values[kOnvifResolucao] =
        std::to_string(stream.profile.width) + "x" + std::to_string(stream.profile.height);
  }
  r.values[kOnvifUrlAparelho] = stream.problem                 ? std::string()
                                : stream.deviceAddress.empty() ? stream.address
                                                               : stream.deviceAddress;
  if (!stream.problem && !stream.withheld.empty()) {
    r.url = stream.address;  // another host than the device asked: no login goes there
  } else if (!stream.problem) {
    r.url = WithLogin(stream.address, user, password, &r.passwordAt);
    r.passwordSize = r.passwordAt != std::string::npos ? PercentEncode(password).size() : 0;
  }
  if (stream.problem) r.outcome = *stream.problem;
  r.picture = std::move(picture);
  r.pictureNote = device.snapshotNote;
  return r;
}

std::variant<rtsp::Target, rtsp::Outcome> TargetOfStream(const onvif::ProfileStream& stream,
                                                         const std::string& user,
                                                         const std::string& password,
                                                         rtsp::TransportChoice transport) {
  if (stream.problem) return *stream.problem;
  const std::optional<rtsp::AddressParts> parts = rtsp::SplitAddress(stream.address);
  if (!parts) {
    return rtsp::Outcome{rtsp::Verdict::kError,
                         "o endereço do aparelho não tem host ou porta legível"};
  }
  rtsp::Target target;
  target.host = std::string(parts->host);
  target.port = parts->port;
  target.uri = parts->uri;
  if (!stream.withheld.empty()) {
    target.withheld = stream.withheld;
  } else if (!user.empty() || !password.empty()) {
    target.credentials = rtsp::Credentials{user, password};
  }
  target.secret = password;
  target.transport = transport;
  return target;
}

namespace {

// The maker whose own search a protocol is, for a device that does not name its maker.
struct ProtocolMaker {
  discovery::Protocol protocol;
  std::string_view maker;
};
constexpr ProtocolMaker kProtocolMakers[] = {
    {discovery::Protocol::kSadp, "Hikvision"},
    {discovery::Protocol::kDhip, "Dahua"},
    {discovery::Protocol::kNetip, "Xiongmai"},
};

}  // namespace

std::string MakerOf(const discovery::SiteDevice& device) {
  if (!device.facts.vendor.empty()) {
    const std::optional<std::int32_t> entry = FindManufacturer(device.facts.vendor);
    return entry ? std::string(kManufacturers[static_cast<std::size_t>(*entry)].text)
                 : device.facts.vendor;
  }
  for (const ProtocolMaker& p : kProtocolMakers) {
    if (std::find(device.protocols.begin(), device.protocols.end(), p.protocol) !=
        device.protocols.end()) {
      return std::string(p.maker);
    }
  }
  return {};
}

Record FoundRecord(const discovery::SiteDevice& device, const onvif::FoundDevice* onvif,
                   const std::string& service) {
  Record r;
  r.values.resize(kFoundColumnCount);
  const discovery::DeviceFacts& facts = device.facts;
  if (onvif != nullptr) {
    r.values[kFoundNome] = Clean(onvif->name);
    r.values[kFoundHardware] = Clean(onvif->hardware);
    r.values[kFoundLocal] = Clean(onvif->location);
    r.values[kFoundEndpoint] = Clean(onvif->endpoint);
    for (const std::string& xaddr : onvif->xaddrs) {
      r.values[kFoundEnderecos] += (r.values[kFoundEnderecos].empty() ? "" : " ") + Clean(xaddr);
    }
  }
  // What the other answers say where ONVIF's says nothing: they were checked as they came.
  if (r.values[kFoundNome].empty()) r.values[kFoundNome] = facts.name;
  if (r.values[kFoundHardware].empty()) r.values[kFoundHardware] = facts.model;
  for (const discovery::Protocol p : device.protocols) {
    r.values[kFoundProtocolos] +=
        (r.values[kFoundProtocolos].empty() ? "" : ", ") +
        std::string(discovery::kProtocolNames[static_cast<std::size_t>(p)]);
  }
  r.values[kFoundIp] = device.address;
  r.values[kFoundFabricante] = MakerOf(device);
  r.values[kFoundModelo] = facts.model;
  r.values[kFoundSerie] = facts.serial;
  r.values[kFoundMac] = facts.mac;
  r.values[kFoundFirmware] = facts.firmware;
  r.values[kFoundCanais] = facts.channels ? std::to_string(*facts.channels) : std::string();
  for (const std::string& hint : device.hints) {
    r.values[kFoundDica] += (r.values[kFoundDica].empty() ? "" : "; ") + hint;
  }
  r.url = service;
  return r;
}

}  // namespace gerador::cli
