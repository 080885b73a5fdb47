#pragma once

// What rtspurl writes of a device's own addresses (--onvif) and of the devices found
// (--procurar): their columns, and the records.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cli/output/record_writer.h"
#include "discovery/site_devices.h"
#include "onvif/device_client.h"
#include "onvif/ws_discovery.h"
#include "rtsp/probe.h"

namespace gerador::cli {

// The columns of a device's stream, before the url (the address with user and password).
enum OnvifColumn : std::size_t {
  kOnvifFabricante,
  kOnvifModelo,
  kOnvifPerfil,
  kOnvifToken,
  kOnvifCodificacao,
  kOnvifResolucao,
  kOnvifUrlAparelho,
  kOnvifFirmware,
  kOnvifSerie,
  kOnvifMac,
  kOnvifNome,  // what the device calls itself in its search answer, when it was found by one
  kOnvifColumnCount
};
inline constexpr std::string_view kOnvifColumns[] = {
    "fabricante",   "modelo",   "perfil", "token", "codificacao", "resolucao",
    "url_aparelho", "firmware", "serie",  "mac",   "nome"};
static_assert(std::size(kOnvifColumns) == kOnvifColumnCount);

// The columns of a device found, before the url (its ONVIF device service address, when it has
// one): what its ONVIF answer says, then what every answer of it says, and what to do.
enum FoundColumn : std::size_t {
  kFoundNome,
  kFoundHardware,
  kFoundLocal,
  kFoundEndpoint,
  kFoundEnderecos,
  kFoundProtocolos,
  kFoundIp,
  kFoundFabricante,
  kFoundModelo,
  kFoundSerie,
  kFoundMac,
  kFoundFirmware,
  kFoundCanais,
  kFoundDica,
  kFoundColumnCount
};
inline constexpr std::string_view kFoundColumns[] = {
    "nome",       "hardware", "local", "endpoint", "enderecos", "protocolos", "ip",
    "fabricante", "modelo",   "serie", "mac",      "firmware",  "canais",     "dica"};
static_assert(std::size(kFoundColumns) == kFoundColumnCount);

OutputShape OnvifShape(bool tested);
OutputShape FoundShape();

// The device's address with the user and password put in before the host, percent-encoded (the
// device's own address is a URL, so encoding is right); as it is without a login.
// `passwordAt`, when given, is set to where the encoded password begins (npos: no login).
std::string WithLogin(const std::string& address, const std::string& user,
                      const std::string& password, std::size_t* passwordAt = nullptr);

// What --testar asks for a device's own address: the address itself, with the login given.
std::variant<rtsp::Target, rtsp::Outcome> TargetOfStream(const onvif::ProfileStream& stream,
                                                         const std::string& user,
                                                         const std::string& password,
                                                         rtsp::TransportChoice transport);

// `picture`: the device's, shared by its records.
Record StreamRecord(const onvif::DeviceReport& device, const onvif::ProfileStream& stream,
                    const std::string& user, const std::string& password,
                    std::shared_ptr<const std::string> picture = nullptr);
// A device of the site: `onvif` its ONVIF answer, if it gave one, and `service` the device
// service address it is asked on.
Record FoundRecord(const discovery::SiteDevice& device, const onvif::FoundDevice* onvif,
                   const std::string& service);

// The maker a device is, in the words of the list where it has an entry ("Hikvision",
// "Intelbras"): by what it says, else by the maker's protocol it answered.
std::string MakerOf(const discovery::SiteDevice& device);

}  // namespace gerador::cli
