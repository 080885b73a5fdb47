#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "cli/address_run.h"
#include "cli/addresses/address_order.h"
#include "cli/addresses/address_range.h"
#include "cli/addresses/onvif_records.h"
#include "cli/addresses/stream_names.h"
#include "cli/modes.h"
#include "cli/output/config_writers.h"
#include "cli/rtspurl.h"
#include "cli/site_addresses.h"
#include "cli/system/output_check.h"
#include "cli/system/system_io.h"
#include "cli/testing/address_tester.h"
#include "discovery/greeting_sweep.h"
#include "discovery/maker_search.h"
#include "discovery/site_devices.h"
#include "onvif/devices_asked.h"
#include "onvif/dialled_host.h"
#include "onvif/network_cards.h"
#include "onvif/ws_discovery.h"
#include "rtsp/probe.h"
#include "text/ascii_text.h"
#include "text/utf8.h"

namespace gerador::cli {
namespace {

std::chrono::milliseconds Limit(const Options& o) {
  return std::chrono::milliseconds(std::llround(o.timeLimitSeconds * 1000));
}

// Which cards the multicast search leaves by, for stderr: a device behind a card that is not
// named was not asked.
std::string CardsSearched(const std::vector<onvif::NetworkCard>& cards) {
  const std::string searches = "busca WS-Discovery, SADP, DHIP, NETIP e UPnP";
  if (cards.empty())
    return "nenhuma placa de rede ligada com multicast: " + searches + " pela rota padrão";
  std::string text =
      searches + (cards.size() == 1 ? " pela placa de rede " : " pelas placas de rede ");
  for (std::size_t i = 0; i < cards.size(); ++i) {
    text += (i > 0 ? ", " : "") + cards[i].name + " (" + cards[i].address + ")";
  }
  return text;
}

// What to do when a device does not answer ONVIF, by how it failed: the installer's next step,
// not the request's name.
struct OnvifHint {
  rtsp::Verdict verdict;
  std::string_view text;
};
constexpr OnvifHint kOnvifHints[] = {
    {rtsp::Verdict::kRefused,
     "o ONVIF está desligado ou em outra porta: ligue-o no aparelho (muitos vêm com ele "
     "desligado de fábrica) e dê a porta dele com --porta-onvif"},
    {rtsp::Verdict::kNoAnswer,
     "nada respondeu na porta ONVIF: confira o IP, se o aparelho está ligado nesta rede e a "
     "porta (--porta-onvif)"},
    {rtsp::Verdict::kPasswordRefused,
     "confira o usuário e a senha ONVIF: em muitos aparelhos o usuário do ONVIF é outro, criado "
     "à parte na configuração de ONVIF, e o relógio do aparelho precisa estar certo"},
    {rtsp::Verdict::kNotFound,
     "o serviço ONVIF não está nesse caminho: dê o do aparelho com --caminho-onvif"},
};

std::string HintFor(const rtsp::Outcome& outcome) {
  if (!outcome.asked) return {};  // left unasked: the detail says why
  for (const OnvifHint& hint : kOnvifHints) {
    if (hint.verdict == outcome.verdict) return "; " + std::string(hint.text);
  }
  return {};
}

// The streams of the devices as each one is asked: written (or, with --testar, tested and
// written); a device's picture saved with --fotos as it comes, and held after that only by its
// records for the site sheet; on stderr, which device did not answer and why.
class DeviceStreams {
 public:
  DeviceStreams(const Options& o, Environment& env, const std::string& password)
      : o_(o),
        env_(env),
        password_(password),
        user_(o.usuario.value_or("")),
        writer_(MakeWriter(o.format, env.out, WithOutputOptions(OnvifShape(o.testar), o))),
        tester_(TestSettingsOf(o), env, *writer_, TestOrder::kInputOrder),
        foundRows_(tester_),
        foundMaker_(o.codificar, env, foundRows_, GivenFieldsOf(o)) {
    foundMaker_.QuietAboutIgnoredFields();
    if (WritesConfig(o)) foundMaker_.ForConfig();
  }

  // `name`: what the device calls itself in its search answer, if it was found by one.
  void Take(const std::string& where, onvif::DeviceReport device, const std::string& name = {}) {
    if (device.outcome.verdict == rtsp::Verdict::kOk) SavePicture(where, device);
    for (const std::string& note : device.notes) {
      env_.err << "rtspurl: aviso: " << where << ": " << note << "\n";
    }
    if (device.outcome.verdict != rtsp::Verdict::kOk) {
      env_.err << "rtspurl: " << where
               << " não respondeu ONVIF: " << rtsp::VerdictName(device.outcome.verdict) << ": "
               << device.outcome.detail << HintFor(device.outcome) << "\n";
      code_ = kExitNotOk;
      return;
    }
    const auto picture = device.snapshot.empty() || !WantsPictures()
                             ? nullptr
                             : std::make_shared<const std::string>(std::move(device.snapshot));
    for (const onvif::ProfileStream& stream : device.streams) {
      Record record = StreamRecord(device, stream, user_, password_, picture);
      record.values[kOnvifNome] = text::Displayable(name);
      if (o_.testar) {
        tester_.Take(record, TargetOfStream(stream, user_, password_, o_.transport));
        continue;
      }
      if (stream.problem) {
        env_.err << "rtspurl: aviso: " << where << ", perfil \"" << record.values[kOnvifPerfil]
                 << "\": " << stream.problem->detail << "; perfil ignorado\n";
        ++leftOut_;
        continue;
      }
      writer_->Write(record);
      ++written_;
      CheckOutput(env_);
    }
  }

  // A device found that answered no ONVIF: its maker's addresses, for both streams of each
  // channel it said it has (as a device's profiles come), to be tested. False: its maker is not
  // known, and it is said so.
  bool TakeFound(const discovery::SiteDevice& device) {
    Request request = RequestFromOptions(o_, password_);
    request[kStream] = kBothStreamsName;
    foundRows_.For(device);
    if (!MakeFoundAddresses(device, request, foundMaker_, foundMade_, false, env_)) {
      env_.err << "rtspurl: aviso: " << device.address
               << ": não respondeu ao ONVIF nem disse de que fabricante da lista é: use "
                  "--procurar --descobrir para ele\n";
      return false;
    }
    return true;
  }

  // The exit code of the addresses.
  int Finish() {
    // Profiles left out are as rows skipped; a device that gave none to write, as no answer.
    int code = code_;
    if (foundMade_ > 0) foundMaker_.warnings().Finish();
    if (leftOut_ > 0) code = std::max(code, written_ > 0 ? kExitRowsSkipped : kExitNotOk);
    if (o_.testar) return std::max(code, tester_.Finish());
    writer_->End();
    CheckOutput(env_);
    return code;
  }

 private:
  bool WantsPictures() const { return o_.format == "html"; }

  // --fotos: the picture as a JPEG of its own in the folder, named for the device; a device
  // without one is said on stderr.
  void SavePicture(const std::string& where, const onvif::DeviceReport& device) {
    if (!o_.fotos) return;
    if (!madeFolder_) {
      std::error_code error;
      std::filesystem::create_directories(PathFromUtf8(*o_.fotos), error);
      madeFolder_ = true;
    }
    if (device.snapshot.empty()) {
      env_.err << "rtspurl: aviso: " << where << " não deu imagem"
               << (device.snapshotNote.empty() ? "" : ": " + device.snapshotNote) << "\n";
      return;
    }
    // "Emulador Câmera ONVIF" at "o aparelho 127.0.0.1": emulador_camera_onvif_127_0_0_1.jpg
    constexpr std::string_view kDevice = "o aparelho ";
    const std::string host = where.starts_with(kDevice) ? where.substr(kDevice.size()) : where;
    const std::string base =
        ConfigName(device.information.manufacturer + " " + device.information.model + " " + host);
    std::string name = base;
    for (int n = 2; !taken_.insert(name).second; ++n) name = base + "_" + std::to_string(n);
    const std::string path = *o_.fotos + "/" + name + ".jpg";
    std::ofstream file(PathFromUtf8(path), std::ios::binary);
    file.write(device.snapshot.data(), static_cast<std::streamsize>(device.snapshot.size()));
    file.close();
    if (!file) throw OutputError("não foi possível salvar a imagem em \"" + path + "\"");
    env_.err << "rtspurl: imagem " << Of(where) << " salva em " << path << "\n";
  }

  // "do aparelho 10.0.0.9" for "o aparelho 10.0.0.9": Portuguese joins "de" and "o".
  static std::string Of(const std::string& where) {
    return where.starts_with("o ") ? "d" + where : "de " + where;
  }

  const Options& o_;
  Environment& env_;
  const std::string& password_;
  std::string user_;
  std::unique_ptr<RecordWriter> writer_;
  AddressTester tester_;
  int code_ = kExitOk;
  std::size_t written_ = 0, leftOut_ = 0;
  // The addresses of the devices found that answered no ONVIF: made by their maker's form, as
  // rows of the device streams' columns.
  FoundStreamRows foundRows_;
  AddressMaker foundMaker_;
  long foundMade_ = 0;
  bool madeFolder_ = false;
  std::set<std::string> taken_;  // the pictures' file names
};

// A device found, and the device service address it is asked on.
struct FoundService {
  std::size_t device;                     // in the search's list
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
    const std::string key =
        service ? service->host + " " + service->port : device.answeredFrom + " " + device.endpoint;
    if (!seen.insert(key).second) continue;
    if (!elsewhere.empty()) {
      env.err << "rtspurl: aviso: o aparelho que respondeu de " << device.answeredFrom
              << " é perguntado em " << onvif::HttpUrlText(*service)
              << ", e não no endereço de serviço que deu: " << scope.Refusal(elsewhere) << "\n";
    }
    services.push_back({i, std::move(service)});
  }
  // In address order, whatever order they answered in: the same devices give the same list,
  // and their cameras the same names, run after run.
  const auto order = [&](const FoundService& one) {
    return one.service ? AddressOrderKey(one.service->host, one.service->port)
                       : AddressOrderKey(found[one.device].answeredFrom, "");
  };
  std::stable_sort(
      services.begin(), services.end(),
      [&](const FoundService& a, const FoundService& b) { return order(a) < order(b); });
  return services;
}

// Runs `aside` on a thread of its own while `here` runs on this one (in turn where no thread can
// be had); the thread is joined before anything either threw goes on, `here`'s first.
template <typename Aside, typename Here>
void RunAlongside(const Aside& aside, const Here& here) {
  std::exception_ptr asideError;
  const auto guarded = [&] {
    try {
      aside();
    } catch (...) {
      asideError = std::current_exception();
    }
  };
  std::optional<std::thread> thread;
  try {
    thread.emplace(guarded);
  } catch (const std::system_error&) {
  }
  try {
    here();
  } catch (...) {
    if (thread) thread->join();
    throw;
  }
  if (thread) {
    thread->join();
  } else {
    guarded();
  }
  if (asideError) std::rethrow_exception(asideError);
}

// WS-Discovery here while the makers' searches and UPnP's run on a thread of their own, all
// within the same limit. Throws what WS-Discovery's throws when it cannot send at all.
std::vector<onvif::FoundDevice> SearchEveryWay(const std::vector<onvif::NetworkCard>& cards,
                                               std::chrono::milliseconds limit,
                                               std::vector<std::string>& problems,
                                               std::vector<discovery::MakerAnswer>& makers,
                                               std::vector<std::string>& makerProblems) {
  std::vector<onvif::FoundDevice> found;
  RunAlongside(
      [&] {
        try {
          makers = discovery::SearchMakers(cards, limit, makerProblems);
        } catch (const std::exception& e) {
          makerProblems.push_back(std::string("a busca dos fabricantes falhou: ") + e.what());
        }
      },
      [&] { found = onvif::Search(cards, limit, problems); });
  return found;
}

// Descriptors a sweep leaves to the rest of the run: its files, its streams, the resolver's.
constexpr std::size_t kDescriptorsKept = 64;

// Each address asked by ONVIF (a unicast Probe and a request without login) while their RTSP
// and web servers are asked what they are, on a thread of their own, all within the same limit.
std::vector<onvif::FoundDevice> SweepEveryWay(const std::vector<std::string>& addresses,
                                              const Options& o, Environment& env,
                                              std::vector<discovery::MakerAnswer>& greeted) {
  // Connections to addresses nobody holds wait for their address resolution: a range is asked
  // all at once unless the user says how many, and as many at once as the system lets this run
  // hold: each address asked holds a connection for each of ONVIF, RTSP and HTTP.
  std::size_t atOnce = o.paralelo ? o.parallel : discovery::kSweepAtOnce;
  if (const std::optional<std::size_t> files = RaiseOpenFiles()) {
    const std::size_t kept = kDescriptorsKept + addresses.size() / onvif::kProbesPerSocket;
    const std::size_t fit = std::max<std::size_t>(*files > kept ? (*files - kept) / 3 : 0, 1);
    if (fit < atOnce) {
      atOnce = fit;
      env.err << "rtspurl: aviso: o sistema deixa o rtspurl abrir só " << *files
              << " arquivos e conexões: a faixa é perguntada " << atOnce
              << (atOnce == 1 ? " endereço" : " endereços")
              << " por vez, e pode não caber no tempo limite (aumente o limite com ulimit -n)\n";
    }
  }
  std::vector<discovery::Greeting> greetings;
  std::vector<onvif::FoundDevice> found;
  RunAlongside([&] { greetings = discovery::SweepGreetings(addresses, atOnce, Limit(o)); },
               [&] {
                 found = onvif::SearchAddresses(
                     addresses, o.portaOnvif.value_or(std::string(kDefaultOnvifPort)), atOnce,
                     Limit(o));
               });
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const discovery::Greeting& greeting = greetings[i];
    // What the servers said is one device's facts, said once.
    discovery::DeviceFacts facts = discovery::FactsOfGreeting(greeting);
    if (greeting.rtsp) greeted.push_back({discovery::Protocol::kRtsp, addresses[i], facts});
    if (greeting.http) {
      greeted.push_back({discovery::Protocol::kHttp, addresses[i],
                         greeting.rtsp ? discovery::DeviceFacts{} : facts});
    }
  }
  return found;
}

// What each device said that was left out, and what to do about it (the list's "dica" column
// too), on stderr.
void SayHints(const std::vector<discovery::SiteDevice>& site, Environment& env) {
  for (const discovery::SiteDevice& device : site) {
    for (const std::string& problem : device.facts.problems) {
      env.err << "rtspurl: aviso: " << device.address << ": " << problem << "\n";
    }
    // "(Hikvision DS-2CD2143G2-I)", as much of it as is known.
    std::string what = MakerOf(device);
    if (!device.facts.model.empty()) what += (what.empty() ? "" : " ") + device.facts.model;
    if (!what.empty()) what = " (" + what + ")";
    for (const std::string& hint : device.hints) {
      env.err << "rtspurl: dica: " << device.address << what << " " << hint << "\n";
    }
  }
}

}  // namespace

int Onvif(const Options& o, Environment& env, const std::string& password) {
  onvif::HttpUrl service;
  service.host = std::string(text::Unbracketed(*o.ip));
  service.port = o.portaOnvif.value_or(std::string(kDefaultOnvifPort));
  service.path = o.caminhoOnvif.value_or(std::string(kDefaultOnvifPath));
  onvif::NetworkTransport transport(Limit(o));
  DeviceStreams streams(o, env, password);
  streams.Take("o aparelho " + *o.ip,
               onvif::AskDevice(transport, service, {o.usuario.value_or(""), password},
                                std::chrono::system_clock::now, AskSettingsOf(o)));
  return streams.Finish();
}

int Search(const Options& o, Environment& env, const std::string& password) {
  std::vector<onvif::FoundDevice> found;
  std::vector<discovery::MakerAnswer> makers;
  std::vector<onvif::NetworkCard> cards;  // searched by multicast, whose networks devices are on
  if (o.ip) {
    const std::vector<std::string> addresses = ExpandRange(*o.ip);
    env.err << "rtspurl: " << addresses.size()
            << (addresses.size() == 1 ? " endereço perguntado" : " endereços perguntados")
            << " por ONVIF, RTSP (porta " << discovery::kGreetingRtspPort << ") e HTTP (porta "
            << discovery::kGreetingHttpPort << ")\n";
    found = SweepEveryWay(addresses, o, env, makers);
  } else {
    cards = onvif::MulticastCards();
    env.err << "rtspurl: " << CardsSearched(cards) << "\n";
    std::vector<std::string> problems, makerProblems;
    found = SearchEveryWay(cards, Limit(o), problems, makers, makerProblems);
    for (const std::string& problem : problems) env.err << "rtspurl: " << problem << "\n";
    for (const std::string& problem : makerProblems) env.err << "rtspurl: " << problem << "\n";
  }
  const std::vector<FoundService> services = ServicesFound(found, o, env);
  std::vector<std::string> onvifFrom;
  for (const FoundService& one : services) onvifFrom.push_back(found[one.device].answeredFrom);
  const std::vector<discovery::SiteDevice> site = discovery::SiteDevices(onvifFrom, makers, cards);
  SayHints(site, env);
  if (o.descobrir || (o.testar && !o.onvif)) return TestSiteAddresses(site, o, env, password);
  if (!o.onvif) {
    const std::unique_ptr<RecordWriter> writer =
        MakeWriter(o.format, env.out, WithOutputOptions(FoundShape(), o));
    for (const discovery::SiteDevice& device : site) {
      if (device.onvif) {
        const FoundService& one = services[*device.onvif];
        writer->Write(FoundRecord(device, &found[one.device],
                                  one.service ? onvif::HttpUrlText(*one.service) : std::string()));
      } else {
        writer->Write(FoundRecord(device, nullptr, std::string()));
      }
      CheckOutput(env);
    }
    writer->End();
    env.out.flush();  // the summary after the list, on a terminal too
    CheckOutput(env);
    env.err << "rtspurl: " << site.size()
            << (site.size() == 1 ? " aparelho encontrado\n" : " aparelhos encontrados\n");
    return site.empty() ? kExitNotOk : kExitOk;
  }
  DeviceStreams streams(o, env, password);
  std::vector<onvif::HttpUrl> asked;
  std::vector<std::string> where, names;
  for (const FoundService& one : services) {
    if (one.service) {
      asked.push_back(*one.service);
      where.push_back("o aparelho " + onvif::HttpUrlText(*one.service));
      names.push_back(found[one.device].name);
    } else {
      onvif::DeviceReport none;
      none.outcome = {rtsp::Verdict::kError, "sem endereço http:// do serviço ONVIF"};
      streams.Take("o aparelho " + found[one.device].endpoint, std::move(none));
    }
  }
  // Each host is asked one request at a time: as many hosts at once as addresses are tested.
  onvif::AskDevices(asked, {o.usuario.value_or(""), password}, AskSettingsOf(o), o.atOnce,
                    [&](std::size_t i, onvif::DeviceReport report) {
                      streams.Take(where[i], std::move(report), names[i]);
                    });
  // With --testar, a device that answered no ONVIF is tested on its maker's addresses instead,
  // so that one command tests the whole site.
  std::size_t made = 0;
  if (o.testar) {
    for (const discovery::SiteDevice& device : site) {
      if (!device.onvif && streams.TakeFound(device)) ++made;
    }
  }
  if (services.empty() && made == 0) {
    env.err << "rtspurl: nenhum aparelho ONVIF respondeu à busca\n";
    streams.Finish();  // the format's header still, as every empty output has
    return kExitNotOk;
  }
  return streams.Finish();
}

}  // namespace gerador::cli
