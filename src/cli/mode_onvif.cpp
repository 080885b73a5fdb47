#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "cli/address_run.h"
#include "cli/addresses/address_range.h"
#include "cli/addresses/onvif_records.h"
#include "cli/modes.h"
#include "cli/output/config_writers.h"
#include "cli/rtspurl.h"
#include "cli/system/output_check.h"
#include "cli/system/system_io.h"
#include "cli/testing/address_tester.h"
#include "onvif/dialled_host.h"
#include "onvif/network_cards.h"
#include "onvif/ws_discovery.h"
#include "rtsp/probe.h"
#include "text/ascii_text.h"

namespace gerador::cli {
namespace {

std::chrono::milliseconds Limit(const Options& o) {
  return std::chrono::milliseconds(std::llround(o.timeLimitSeconds * 1000));
}

// Which cards the multicast search leaves by, for stderr: a device behind a card that is not
// named was not asked.
std::string CardsSearched(const std::vector<onvif::NetworkCard>& cards) {
  if (cards.empty())
    return "nenhuma placa de rede ligada com multicast: busca WS-Discovery pela rota padrão";
  std::string text = cards.size() == 1 ? "busca WS-Discovery pela placa de rede "
                                       : "busca WS-Discovery pelas placas de rede ";
  for (std::size_t i = 0; i < cards.size(); ++i) {
    text += (i > 0 ? ", " : "") + cards[i].name + " (" + cards[i].address + ")";
  }
  return text;
}

// --fotos: each device's picture as a JPEG of its own in the folder, named for the device; a
// device without one is said on stderr.
void SavePictures(const Options& o, Environment& env,
                  const std::vector<std::pair<std::string, onvif::DeviceReport>>& devices) {
  if (!o.fotos) return;
  std::error_code error;
  std::filesystem::create_directories(PathFromUtf8(*o.fotos), error);
  std::set<std::string> taken;
  for (const auto& [where, device] : devices) {
    if (device.outcome.verdict != rtsp::Verdict::kOk) continue;
    if (device.snapshot.empty()) {
      env.err << "rtspurl: aviso: " << where << " não deu imagem"
              << (device.snapshotNote.empty() ? "" : ": " + device.snapshotNote) << "\n";
      continue;
    }
    // "Emulador Câmera ONVIF" at "o aparelho 127.0.0.1": emulador_camera_onvif_127_0_0_1.jpg
    constexpr std::string_view kDevice = "o aparelho ";
    const std::string host = where.starts_with(kDevice) ? where.substr(kDevice.size()) : where;
    const std::string base =
        ConfigName(device.information.manufacturer + " " + device.information.model + " " + host);
    std::string name = base;
    for (int n = 2; !taken.insert(name).second; ++n) name = base + "_" + std::to_string(n);
    const std::string path = *o.fotos + "/" + name + ".jpg";
    std::ofstream file(PathFromUtf8(path), std::ios::binary);
    file.write(device.snapshot.data(), static_cast<std::streamsize>(device.snapshot.size()));
    file.close();
    if (!file) throw OutputError("não foi possível salvar a imagem em \"" + path + "\"");
    env.err << "rtspurl: imagem de " << where << " salva em " << path << "\n";
  }
}

// Writes (or, with --testar, tests and writes) the streams of the devices that answered; says on
// stderr which did not. The exit code of the addresses.
int WriteStreams(const Options& o, Environment& env, const std::string& password,
                 const std::vector<std::pair<std::string, onvif::DeviceReport>>& devices) {
  SavePictures(o, env, devices);
  const std::string user = o.usuario.value_or("");
  const std::unique_ptr<RecordWriter> writer =
      MakeWriter(o.format, env.out, WithOutputOptions(OnvifShape(o.testar), o));
  AddressTester tester(TestSettingsOf(o), env, *writer, TestOrder::kInputOrder);
  int code = kExitOk;
  std::size_t written = 0, leftOut = 0;
  for (const auto& [where, device] : devices) {
    for (const std::string& note : device.notes) {
      env.err << "rtspurl: aviso: " << where << ": " << note << "\n";
    }
    if (device.outcome.verdict != rtsp::Verdict::kOk) {
      env.err << "rtspurl: " << where
              << " não respondeu ONVIF: " << rtsp::VerdictName(device.outcome.verdict) << ": "
              << device.outcome.detail << "\n";
      code = kExitNotOk;
      continue;
    }
    for (const onvif::ProfileStream& stream : device.streams) {
      Record record = StreamRecord(device, stream, user, password);
      if (o.testar) {
        tester.Take(record, TargetOfStream(stream, user, password, o.transport));
        continue;
      }
      if (stream.problem) {
        env.err << "rtspurl: aviso: " << where << ", perfil \"" << record.values[kOnvifPerfil]
                << "\": " << stream.problem->detail << "; perfil ignorado\n";
        ++leftOut;
        continue;
      }
      writer->Write(record);
      ++written;
      CheckOutput(env);
    }
  }
  // Profiles left out are as rows skipped; a device that gave none to write, as no answer.
  if (leftOut > 0) code = std::max(code, written > 0 ? kExitRowsSkipped : kExitNotOk);
  if (o.testar) {
    code = std::max(code, tester.Finish());
  } else {
    writer->End();
    CheckOutput(env);
  }
  return code;
}

// A device found, and the device service address it is asked on.
struct FoundService {
  std::size_t device;                    // in the search's list
  std::optional<onvif::HttpUrl> service;  // nullopt: it gave no http:// address
};

// The address each device is asked on: on the address it answered from (where another host is
// named, a line on stderr says so); each host and port once, in the order they answered.
std::vector<FoundService> ServicesFound(const std::vector<onvif::FoundDevice>& found,
                                        const Options& o, Environment& env) {
  std::vector<FoundService> services;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const onvif::FoundDevice& device = found[i];
    const rtsp::LoginScope scope(device.answeredFrom, DeviceAddressesOf(o));
    std::string elsewhere;
    std::optional<onvif::HttpUrl> service =
        onvif::ServiceOfAnswer(device.xaddrs, device.answeredFrom, scope, &elsewhere);
    const std::string key = service ? service->host + " " + service->port
                                    : device.answeredFrom + " " + device.endpoint;
    if (!seen.insert(key).second) continue;
    if (!elsewhere.empty()) {
      env.err << "rtspurl: aviso: o aparelho que respondeu de " << device.answeredFrom
              << " é perguntado em " << onvif::HttpUrlText(*service)
              << ", e não no endereço de serviço que deu: " << scope.Refusal(elsewhere) << "\n";
    }
    services.push_back({i, std::move(service)});
  }
  return services;
}

}  // namespace

int Onvif(const Options& o, Environment& env, const std::string& password) {
  onvif::HttpUrl service;
  service.host = std::string(text::Unbracketed(*o.ip));
  service.port = o.portaOnvif.value_or(std::string(kDefaultOnvifPort));
  service.path = o.caminhoOnvif.value_or(std::string(kDefaultOnvifPath));
  onvif::NetworkTransport transport(Limit(o));
  const onvif::DeviceReport report =
      onvif::AskDevice(transport, service, {o.usuario.value_or(""), password},
                       std::chrono::system_clock::now, HttpBasicOf(o), SnapshotOf(o), DeviceAddressesOf(o));
  return WriteStreams(o, env, password, {{"o aparelho " + *o.ip, report}});
}

int Search(const Options& o, Environment& env, const std::string& password) {
  std::vector<onvif::FoundDevice> found;
  if (o.ip) {
    found = onvif::SearchAddresses(ExpandRange(*o.ip),
                                   o.portaOnvif.value_or(std::string(kDefaultOnvifPort)),
                                   o.parallel, Limit(o));
  } else {
    const std::vector<onvif::NetworkCard> cards = onvif::MulticastCards();
    env.err << "rtspurl: " << CardsSearched(cards) << "\n";
    std::vector<std::string> problems;
    found = onvif::Search(cards, Limit(o), problems);
    for (const std::string& problem : problems) env.err << "rtspurl: " << problem << "\n";
  }
  const std::vector<FoundService> services = ServicesFound(found, o, env);
  if (!o.onvif) {
    const std::unique_ptr<RecordWriter> writer = MakeWriter(o.format, env.out, WithOutputOptions(FoundShape(), o));
    for (const FoundService& one : services) {
      writer->Write(FoundRecord(found[one.device],
                                one.service ? onvif::HttpUrlText(*one.service) : std::string()));
      CheckOutput(env);
    }
    writer->End();
    CheckOutput(env);
    env.err << "rtspurl: " << services.size()
            << (services.size() == 1 ? " aparelho encontrado\n" : " aparelhos encontrados\n");
    return services.empty() ? kExitNotOk : kExitOk;
  }
  std::vector<std::pair<std::string, onvif::DeviceReport>> devices;
  onvif::NetworkTransport transport(Limit(o));
  for (const FoundService& one : services) {
    const onvif::FoundDevice& device = found[one.device];
    const std::string where =
        "o aparelho " + (one.service ? onvif::HttpUrlText(*one.service) : device.endpoint);
    if (!one.service) {
      onvif::DeviceReport none;
      none.outcome = {rtsp::Verdict::kError, "sem endereço http:// do serviço ONVIF"};
      devices.emplace_back(where, none);
      continue;
    }
    devices.emplace_back(
        where, onvif::AskDevice(transport, *one.service, {o.usuario.value_or(""), password},
                                std::chrono::system_clock::now, HttpBasicOf(o), SnapshotOf(o),
                                DeviceAddressesOf(o)));
  }
  if (services.empty()) {
    env.err << "rtspurl: nenhum aparelho ONVIF respondeu à busca\n";
    WriteStreams(o, env, password, {});  // the format's header still, as every empty output has
    return kExitNotOk;
  }
  return WriteStreams(o, env, password, devices);
}

}  // namespace gerador::cli
