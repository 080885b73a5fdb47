#include "onvif/device_client.h"

#include "onvif/jpeg_picture.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "onvif/dialled_host.h"
#include "rtsp/probe.h"
#include "rtsp/reply_parser.h"
#include "rtsp/secret_mask.h"
#include "text/ascii_text.h"
#include "text/utf8.h"

namespace gerador::onvif {
namespace {

// The reply to one request could not be used: the device's run ends with this outcome.
struct Refusal {
  explicit Refusal(rtsp::Outcome o, bool past = false) : outcome(std::move(o)), timeUp(past) {}
  rtsp::Outcome outcome;
  bool timeUp;  // the device's budget ran out before the request
};

using Steady = std::chrono::steady_clock;

std::string Seconds(std::chrono::milliseconds time) {
  const long long tenths = (time.count() + 50) / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "," + std::to_string(tenths % 10) : "") +
         " s";
}

std::string Printable(std::string_view text, std::size_t limit = 120) {
  std::string out;
  for (char c : text.substr(0, limit)) out += text::IsControl(c) ? '?' : c;
  if (text.size() > limit) out += "...";
  return out;
}

// Every request to one device, and with it every login it is offered: none once the run knows
// the device refused it.
class Session {
 public:
  Session(SoapTransport& transport, const HttpUrl& device, const rtsp::Credentials& login,
          const Clock& now, HttpBasic basic, rtsp::RefusedLogins& refused)
      : transport_(transport),
        device_(device),
        login_(login),
        now_(now),
        basic_(basic),
        refused_(refused) {}

  void SetClockOffset(std::chrono::seconds offset) { offset_ = offset; }
  // No request starts after this, nor runs past it.
  void SetDeadline(Steady::time_point deadline, std::chrono::milliseconds budget) {
    deadline_ = deadline;
    budget_ = budget;
    transport_.Until(deadline);
  }
  bool SentTextNotUtf8() const { return notUtf8_; }

  // The reply's envelope; throws Refusal.
  XmlElement Call(const HttpUrl& url, const SoapRequest& request, bool withLogin) {
    if (withLogin) RefusedBefore();
    bool offered = false;  // whether this request carried the login at all
    try {
      return CallOnce(url, request, withLogin, offered);
    } catch (const Refusal& refusal) {
      if (offered && refusal.outcome.verdict == rtsp::Verdict::kPasswordRefused) Refuse();
      throw;
    }
  }

  // A GET (a snapshot) with the login HTTP asks for: Digest once challenged, Basic only where
  // the user allowed it. The reply as it came, or throws Refusal.
  HttpReply Fetch(const HttpUrl& url) {
    RefusedBefore();
    bool offered = false;
    try {
      return FetchOnce(url, offered);
    } catch (const Refusal& refusal) {
      if (offered && refusal.outcome.verdict == rtsp::Verdict::kPasswordRefused) Refuse();
      throw;
    }
  }

 private:
  void RefusedBefore() const {
    if (!login_.user.empty() && refused_.Refused(device_.host, device_.port, login_.user)) {
      throw Refusal(rtsp::NotAsked());
    }
  }
  void Refuse() { refused_.Refuse(device_.host, device_.port, login_.user); }

  XmlElement CallOnce(const HttpUrl& url, const SoapRequest& request, bool withLogin,
                      bool& offered) {
    const std::optional<UsernameToken> token =
        withLogin && !login_.user.empty()
            ? std::optional(MakeToken(login_.user, login_.password, now_() + offset_))
            : std::nullopt;
    offered = token.has_value();
    HttpReply reply = Send(url, request, token, offered);
    // HTTP Digest, also for the clock when a device asks; a challenge is kept per path (some
    // devices issue a nonce for one service's address only), and a stale nonce is answered once
    // with the fresh one.
    bool staleAnswered = false;
    while (reply.status == 401 && !login_.user.empty()) {
      std::vector<rtsp::Challenge> challenges =
          rtsp::ParseChallenges(reply.Values("www-authenticate"));
      const bool stale =
          std::any_of(challenges.begin(), challenges.end(), [](const rtsp::Challenge& c) {
            const auto it = c.params.find("stale");
            return c.scheme == "digest" && it != c.params.end() &&
                   rtsp::SameName(it->second, "true");
          });
      if (authenticators_.count(url.path) != 0) {
        if (!stale || staleAnswered) break;  // refused after it was answered
        staleAnswered = true;
      }
      // Basic over plain HTTP gives the password to whoever is on the path: only when allowed.
      const auto basic = [](const rtsp::Challenge& c) { return c.scheme == "basic"; };
      if (basic_ == HttpBasic::kRefused &&
          std::any_of(challenges.begin(), challenges.end(), basic)) {
        std::erase_if(challenges, basic);
        if (challenges.empty()) {
          throw Refusal(
              {rtsp::Verdict::kError,
               "HTTP 401 em " + Operation(request) +
                   ": o aparelho só aceita a senha em texto claro (HTTP Basic sem "
                   "criptografia); para mandá-la assim mesmo, use --permitir-http-basic"});
        }
      }
      std::string why;
      std::optional<rtsp::Authenticator> chosen =
          rtsp::Authenticator::Choose(challenges, login_, why);
      if (!chosen) {
        throw Refusal({rtsp::Verdict::kPasswordRefused,
                       "HTTP 401 em " + Operation(request) + (why.empty() ? "" : ": " + why)});
      }
      authenticators_.insert_or_assign(url.path, std::move(*chosen));
      lastPath_ = url.path;
      reply = Send(url, request, token, offered);
    }
    // A device that speaks only SOAP 1.1 answers 1.2 with nothing, a VersionMismatch Fault or
    // 415: asked again in 1.1, and spoken to in 1.1 from then on.
    if (soap_ == SoapVersion::k12 && WantsSoap11(reply)) {
      soap_ = SoapVersion::k11;
      reply = Send(url, request, token, offered);
    }
    if (reply.status == 401) {
      throw Refusal({rtsp::Verdict::kPasswordRefused,
                     "HTTP 401 em " + Operation(request) +
                         (login_.user.empty() ? ", sem usuário e senha" : "")});
    }
    if (reply.status == 404) {
      throw Refusal({rtsp::Verdict::kNotFound, "HTTP 404 em " + url.path});
    }
    XmlElement envelope;
    if (!text::IsUtf8(reply.body)) {
      // A maker's name in GBK or Latin-1 labelled as UTF-8: read with the bad bytes replaced,
      // never the end of the run.
      reply.body = text::WithReplacementCharacters(reply.body);
      notUtf8_ = true;
    }
    try {
      envelope = ParseXml(reply.body);
    } catch (const XmlError& e) {
      throw Refusal({rtsp::Verdict::kError, "resposta a " + Operation(request) + ": " + e.what() +
                                                " (HTTP " + std::to_string(reply.status) + ")"});
    }
    if (const std::optional<Fault> fault = FaultOf(envelope)) {
      throw Refusal(
          {fault->notAuthorized() ? rtsp::Verdict::kPasswordRefused : rtsp::Verdict::kError,
           "SOAP Fault em " + Operation(request) + ": " + Printable(fault->reason) +
               (fault->code.empty() ? "" : " (" + Printable(fault->code, 60) + ")")});
    }
    if (reply.status < 200 || reply.status > 299) {
      throw Refusal({rtsp::Verdict::kError,
                     "HTTP " + std::to_string(reply.status) + " em " + Operation(request)});
    }
    if (envelope.name != "Envelope" || envelope.Child("Body") == nullptr) {
      throw Refusal({rtsp::Verdict::kError,
                     "a resposta a " + Operation(request) + " não é um envelope SOAP"});
    }
    return envelope;
  }

  HttpReply FetchOnce(const HttpUrl& url, bool& offered) {
    std::optional<rtsp::Authenticator> answer;
    for (int attempt = 0;; ++attempt) {
      HttpHeaders headers;
      if (answer) {
        headers.emplace_back("Authorization", answer->Authorization("GET", url.path));
        offered = true;
      }
      WithinBudget("da imagem");
      HttpReply reply;
      try {
        reply = transport_.Get(url, headers, kMaxPictureBody);
      } catch (const HttpFailure& failure) {
        throw Refusal({failure.verdict(), failure.what()});
      }
      if (reply.status != 401 || attempt > 0 || login_.user.empty()) return reply;
      std::vector<rtsp::Challenge> challenges =
          rtsp::ParseChallenges(reply.Values("www-authenticate"));
      if (basic_ == HttpBasic::kRefused) {
        std::erase_if(challenges, [](const rtsp::Challenge& c) { return c.scheme == "basic"; });
        if (challenges.empty()) {
          throw Refusal({rtsp::Verdict::kError,
                         "o aparelho só dá a imagem com a senha em texto claro (HTTP Basic); "
                         "para mandá-la assim mesmo, use --permitir-http-basic"});
        }
      }
      std::string why;
      answer = rtsp::Authenticator::Choose(challenges, login_, why);
      if (!answer) throw Refusal({rtsp::Verdict::kPasswordRefused, "HTTP 401 na imagem: " + why});
    }
  }

  // Throws the device's end when its budget ran out before the request `before` names.
  void WithinBudget(const std::string& before) const {
    if (deadline_ && Steady::now() >= *deadline_) {
      throw Refusal({rtsp::Verdict::kNoAnswer, "o aparelho passou do tempo que tem, " +
                                                   Seconds(budget_) + ", antes " + before},
                    true);
    }
  }

  static bool WantsSoap11(const HttpReply& reply) {
    if (reply.status == 415) return true;
    if (reply.status == 401 || reply.status == 404) return false;
    if (text::Trim(reply.body).empty()) return true;
    if (reply.body.find("VersionMismatch") == std::string::npos) return false;
    try {
      const std::optional<Fault> fault = FaultOf(ParseXml(reply.body));
      return fault && fault->code.size() >= 15 &&
             fault->code.compare(fault->code.size() - 15, 15, "VersionMismatch") == 0;
    } catch (const XmlError&) {
      return false;
    }
  }

  static std::string Operation(const SoapRequest& request) {
    return request.action.substr(request.action.rfind('/') + 1);
  }

  HttpReply Send(const HttpUrl& url, const SoapRequest& request,
                 const std::optional<UsernameToken>& token, bool& offered) {
    HttpHeaders headers;
    if (soap_ == SoapVersion::k12) {
      headers = {{"Content-Type",
                  "application/soap+xml; charset=utf-8; action=\"" + request.action + "\""}};
    } else {
      headers = {{"Content-Type", "text/xml; charset=utf-8"},
                 {"SOAPAction", "\"" + request.action + "\""}};
    }
    WithinBudget("de " + Operation(request));
    // Another service's answer goes along until this path is challenged on its own.
    auto it = authenticators_.find(url.path);
    if (it == authenticators_.end()) it = authenticators_.find(lastPath_);
    if (it != authenticators_.end()) {
      headers.emplace_back("Authorization", it->second.Authorization("POST", url.path));
      offered = true;
    }
    try {
      return transport_.Post(url, headers, Envelope(request, token, soap_));
    } catch (const HttpFailure& failure) {
      // The connection's own failure: which request met it tells the user nothing.
      throw Refusal({failure.verdict(), failure.what()});
    }
  }

  SoapTransport& transport_;
  const HttpUrl device_;  // whose refusals count: the device service's host and port
  rtsp::Credentials login_;
  const Clock& now_;
  HttpBasic basic_;
  rtsp::RefusedLogins& refused_;
  std::chrono::seconds offset_{0};
  std::map<std::string, rtsp::Authenticator> authenticators_;  // per path
  std::string lastPath_;                                       // the one challenged last
  SoapVersion soap_ = SoapVersion::k12;
  bool notUtf8_ = false;
  std::optional<Steady::time_point> deadline_;
  std::chrono::milliseconds budget_{0};
};

// The picture of the first profile that plays: GetSnapshotUri, then that address, checked to be a
// whole JPEG. The site sheet's only: whatever fails is said in the note, never the device's
// outcome.
void TakeSnapshot(Session& session, const HttpUrl& service, bool media2,
                  const HttpUrl& deviceService, const rtsp::LoginScope& scope,
                  DeviceReport& report) {
  const auto stream = std::find_if(report.streams.begin(), report.streams.end(),
                                   [](const ProfileStream& s) { return !s.problem; });
  if (stream == report.streams.end()) return;
  try {
    const std::string address =
        ReadSnapshotUri(session.Call(service, GetSnapshotUri(media2, stream->profile.token), true));
    std::string elsewhere;
    const std::optional<HttpUrl> url =
        ServiceOnDialledHost(address, deviceService, scope, &elsewhere);
    if (!url) {
      report.snapshotNote = "o aparelho deu um endereço de imagem que não é http://";
      return;
    }
    if (!elsewhere.empty()) {
      report.notes.push_back("imagem pedida a " + deviceService.host + ":" + deviceService.port +
                             ", e não ao endereço que o aparelho deu: " + scope.Refusal(elsewhere));
    }
    const HttpReply reply = session.Fetch(*url);
    if (reply.status < 200 || reply.status > 299) {
      report.snapshotNote = "HTTP " + std::to_string(reply.status) + " no endereço da imagem";
      return;
    }
    const std::optional<PictureSize> size = JpegSize(reply.body);
    if (!size) {
      report.snapshotNote = "o aparelho deu uma imagem que não é um JPEG inteiro";
      return;
    }
    report.snapshot = reply.body;
    report.snapshotSize = *size;
  } catch (const Refusal& refusal) {
    report.snapshotNote = refusal.outcome.detail;
  }
}

}  // namespace

std::chrono::milliseconds DeviceBudget(std::chrono::milliseconds limit, std::size_t profiles,
                                       Snapshot snapshot) {
  const auto count = static_cast<long long>(std::min(profiles, kMaxProfiles));
  return limit * kCallsBeforeProfiles + limit * count / kProfilesPerLimit +
         (snapshot == Snapshot::kTaken ? limit * kPictureCalls : std::chrono::milliseconds(0));
}

std::optional<rtsp::Outcome> CheckStreamAddress(const std::string& address) {
  constexpr std::string_view kScheme = "rtsp://";
  if (address.size() <= kScheme.size() ||
      !rtsp::SameName(std::string_view(address).substr(0, kScheme.size()), kScheme)) {
    return rtsp::Outcome{rtsp::Verdict::kError, "o aparelho deu um endereço que não é rtsp://: \"" +
                                                    Printable(address, 60) + "\""};
  }
  for (std::size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    if (c == ' ' || text::IsControl(c) ||
        text::IsC1Control(address, i, text::Utf8Length(address, i))) {
      return rtsp::Outcome{rtsp::Verdict::kError,
                           c == ' ' ? "o aparelho deu um endereço com espaço"
                                    : "o aparelho deu um endereço com caractere de controle"};
    }
  }
  if (address.size() > 4096) {
    return rtsp::Outcome{rtsp::Verdict::kError, "o aparelho deu um endereço longo demais"};
  }
  return std::nullopt;
}

DeviceReport AskDevice(SoapTransport& transport, const HttpUrl& deviceService,
                       const rtsp::Credentials& login, const Clock& now,
                       const AskSettings& settings) {
  DeviceReport report;
  const rtsp::LoginScope scope(deviceService.host, settings.addresses);
  rtsp::RefusedLogins ownRefused;
  Session session(transport, deviceService, login, now, settings.basic,
                  settings.refused != nullptr ? *settings.refused : ownRefused);
  const Steady::time_point started = Steady::now();
  const auto budgetFor = [&](std::size_t profiles) {
    if (!settings.limit) return;
    const std::chrono::milliseconds budget =
        DeviceBudget(*settings.limit, profiles, settings.snapshot);
    session.SetDeadline(started + budget, budget);
  };
  budgetFor(0);
  try {
    // The device's clock first, without a login: the token's time must be the device's. A
    // device that answers it with a Fault is asked on, on our clock.
    try {
      const XmlElement time = session.Call(deviceService, GetSystemDateAndTime(), false);
      if (const std::optional<DeviceClock> clock = ReadDeviceClock(time)) {
        report.clockOffset = std::chrono::duration_cast<std::chrono::seconds>(clock->utc - now());
        session.SetClockOffset(report.clockOffset);
        if (clock->local) {
          report.notes.push_back(clock->zoned
                                     ? "o aparelho não deu a hora UTC: usada a hora local dele, "
                                       "com o fuso que ele informa"
                                     : "o aparelho não deu a hora UTC nem o fuso: usada a hora "
                                       "local dele como UTC");
        }
      }
    } catch (const Refusal& refusal) {
      if (refusal.outcome.detail.rfind("SOAP Fault", 0) != 0) throw;
    }
    report.information =
        ReadDeviceInformation(session.Call(deviceService, GetDeviceInformation(), true));
    // The MAC is for the site's record only: a device that will not tell it is asked on.
    try {
      report.information.mac =
          ReadMacAddress(session.Call(deviceService, GetNetworkInterfaces(), true));
    } catch (const Refusal& refusal) {
      if (refusal.outcome.verdict == rtsp::Verdict::kPasswordRefused) throw;
    }

    MediaService media;
    try {
      media = ReadMediaService(session.Call(deviceService, GetServices(), true));
    } catch (const Refusal& refusal) {
      if (refusal.outcome.verdict == rtsp::Verdict::kPasswordRefused) throw;
    }
    if (media.address.empty()) {
      media = ReadMediaService(session.Call(deviceService, GetCapabilities(), true));
    }
    if (media.address.empty()) {
      throw Refusal({rtsp::Verdict::kError, "o aparelho não diz onde está o serviço de mídia"});
    }
    // A service address on another host (the device's LAN IP behind NAT, 0.0.0.0) is called on
    // the host and port the user gave, with its own path, as device managers do.
    const auto onDialledHost = [&](const std::string& address) {
      return ServiceOnDialledHost(address, deviceService, scope);
    };
    const std::optional<HttpUrl> mediaUrl = onDialledHost(media.address);
    if (!mediaUrl) {
      throw Refusal(
          {rtsp::Verdict::kError, "o serviço de mídia não tem um endereço http:// legível: \"" +
                                      Printable(media.address, 60) + "\""});
    }
    std::optional<HttpUrl> serviceUrl = mediaUrl;
    std::vector<Profile> profiles;
    std::string fallback;  // why Media2 was left for Media
    try {
      profiles = ReadProfiles(session.Call(*serviceUrl, GetProfiles(media.media2), true));
    } catch (const Refusal& refusal) {
      // Media2 advertised but refused (ActionNotSupported, or any Fault): the older Media
      // service, as device managers fall back to it.
      const std::optional<HttpUrl> older =
          media.mediaAddress.empty() ? std::nullopt : onDialledHost(media.mediaAddress);
      if (!media.media2 || !older || refusal.outcome.verdict == rtsp::Verdict::kPasswordRefused) {
        throw;
      }
      fallback = " (Media2 recusou: " + refusal.outcome.detail + ")";
      media.media2 = false;
      serviceUrl = older;
      profiles = ReadProfiles(session.Call(*serviceUrl, GetProfiles(false), true));
    }
    report.media2 = media.media2;
    if (profiles.size() > kMaxProfiles) {
      report.notes.push_back("o aparelho deu " + std::to_string(profiles.size()) +
                             " perfis: lidos os " + std::to_string(kMaxProfiles) + " primeiros");
      profiles.resize(kMaxProfiles);
    }
    budgetFor(profiles.size());

    std::set<std::string> replacedHosts;  // of the stream addresses, as the device gave them
    std::set<std::string> otherHosts;     // where the login does not go
    // Each profile costs only itself: one without video, or whose GetStreamUri fails (a
    // recorder's channel with its camera offline), is named with its reason and the rest go on.
    std::optional<rtsp::Outcome> timeUp;  // once the budget ran out: the rest are not asked
    for (Profile& profile : profiles) {
      ProfileStream stream;
      if (timeUp) {
        stream.problem = {rtsp::Verdict::kNoAnswer, "não perguntado: " + timeUp->detail};
        stream.problem->asked = false;
      } else if (!profile.video) {
        stream.problem = {rtsp::Verdict::kError, "o perfil não tem codificador de vídeo"};
      } else {
        try {
          stream.address = ReadStreamUri(
              session.Call(*serviceUrl, GetStreamUri(media.media2, profile.token), true));
          stream.problem = CheckStreamAddress(stream.address);
          if (!stream.problem) {
            PinnedStream pinned = PinStream(stream.address, scope);
            if (!pinned.deviceAddress.empty()) {
              const auto parts = rtsp::SplitAddress(stream.address);
              replacedHosts.insert(parts && !parts->host.empty() ? parts->host : "(vazio)");
            }
            if (!pinned.otherHost.empty()) {
              otherHosts.insert(pinned.otherHost);
              stream.withheld = scope.Refusal(pinned.otherHost);
            }
            stream.address = std::move(pinned.address);
            stream.deviceAddress = std::move(pinned.deviceAddress);
          }
        } catch (const Refusal& refusal) {
          if (refusal.outcome.verdict == rtsp::Verdict::kPasswordRefused) throw;
          stream.problem = refusal.outcome;
          if (refusal.timeUp) {
            timeUp = refusal.outcome;
            stream.problem->detail = "não perguntado: " + refusal.outcome.detail;
            stream.problem->asked = false;
          }
        }
      }
      stream.profile = std::move(profile);
      report.streams.push_back(std::move(stream));
    }
    if (report.streams.empty()) {
      throw Refusal({rtsp::Verdict::kNotFound, "o aparelho não tem perfis de mídia"});
    }
    if (!replacedHosts.empty()) {
      std::string hosts;
      for (const std::string& host : replacedHosts) hosts += (hosts.empty() ? "" : ", ") + host;
      report.notes.push_back("o aparelho deu endereços de stream com o host " + Printable(hosts) +
                             ", que é de outra rede: escritos com " + deviceService.host +
                             " (url_aparelho tem o que ele deu)");
    }
    for (const std::string& host : otherHosts) {
      report.notes.push_back("endereços de stream escritos e testados sem o usuário e a senha: " +
                             scope.Refusal(host));
    }
    if (timeUp) {
      report.notes.push_back(timeUp->detail + ": os perfis que faltavam ficaram sem endereço");
    } else if (settings.snapshot == Snapshot::kTaken) {
      TakeSnapshot(session, *serviceUrl, media.media2, deviceService, scope, report);
    }
    report.outcome = {rtsp::Verdict::kOk, std::string(media.media2 ? "Media2" : "Media") +
                                              fallback + ", " +
                                              std::to_string(report.streams.size()) + " perfis"};
  } catch (const Refusal& refusal) {
    report.outcome = refusal.outcome;
    // A login refused by a device whose clock is far from ours: the clock is the likely cause.
    const long long minutes = std::llabs(report.clockOffset.count()) / 60;
    if (report.outcome.verdict == rtsp::Verdict::kPasswordRefused &&
        std::llabs(report.clockOffset.count()) > 300) {
      report.outcome.detail +=
          "; o relógio do aparelho está " +
          (minutes >= 48 * 60 ? std::to_string(minutes / (24 * 60)) + " dias"
           : minutes >= 120   ? std::to_string(minutes / 60) + " h"
                              : std::to_string(minutes) + " min") +
          (report.clockOffset.count() > 0 ? " à frente" : " atrás") +
          " deste computador, causa provável da recusa: acerte o relógio do aparelho (NTP)";
    }
  }
  if (session.SentTextNotUtf8()) {
    report.notes.push_back(
        "o aparelho mandou texto que não é UTF-8 (GBK, Latin-1...): os bytes inválidos foram "
        "trocados por \xEF\xBF\xBD");
  }
  // The details quote the device (a Fault's reason, an address), which may echo the password.
  report.outcome.detail = rtsp::MaskSecret(report.outcome.detail, login.password);
  for (ProfileStream& stream : report.streams) {
    if (stream.problem)
      stream.problem->detail = rtsp::MaskSecret(stream.problem->detail, login.password);
  }
  report.snapshotNote = rtsp::MaskSecret(report.snapshotNote, login.password);
  return report;
}

}  // namespace gerador::onvif
