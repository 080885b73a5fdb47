#include "rtsp/probe.h"

#include <algorithm>
#include <utility>

#include "rtsp/sdp.h"
#include "rtsp/secret_mask.h"
#include "text/ascii_text.h"

namespace gerador::rtsp {
namespace {

constexpr char kUserAgent[] = "rtspurl/" GERADOR_VERSION;

// The value of a ";"-separated parameter ("interleaved=2-3" in a Transport header).
std::optional<std::string> Parameter(const std::string& header, std::string_view name) {
  for (std::string_view part : ListItems(header, ';')) {
    if (part.size() > name.size() && part.substr(0, name.size()) == name &&
        part[name.size()] == '=') {
      return std::string(part.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Outcome> CheckRequestUri(const std::string& uri) {
  for (char c : uri) {
    if (c == ' ' || text::IsControl(c)) {
      return Outcome{Verdict::kError,
                     c == ' ' ? "o endereço tem espaço e não cabe numa linha de pedido RTSP"
                              : "o endereço tem caractere de controle e não cabe numa linha de "
                                "pedido RTSP"};
    }
  }
  return std::nullopt;
}

std::optional<AddressParts> SplitAddress(std::string_view address) {
  constexpr std::string_view kScheme = "rtsp://";
  if (address.size() < kScheme.size() || !SameName(address.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  const std::string_view rest = address.substr(kScheme.size());
  const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view hostPart = rest.substr(0, end);
  if (const std::size_t at = hostPart.rfind('@'); at != std::string_view::npos) {
    hostPart.remove_prefix(at + 1);
  }
  AddressParts parts;
  std::string_view port;
  if (!hostPart.empty() && hostPart.front() == '[') {
    const std::size_t close = hostPart.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parts.host = hostPart.substr(1, close - 1);
    const std::string_view after = hostPart.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::nullopt;
    if (!after.empty()) port = after.substr(1);
  } else {
    const std::size_t colon = hostPart.find(':');
    parts.host = hostPart.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = hostPart.substr(colon + 1);
      if (port.empty()) return std::nullopt;  // "host:": FFmpeg reads port 0
    }
  }
  if (parts.host.empty() || (!port.empty() && !text::PortNumber(port))) return std::nullopt;
  parts.port = port.empty() ? std::string(kDefaultPort) : std::string(port);
  parts.uri = std::string(address.substr(0, kScheme.size())) + std::string(hostPart) +
              std::string(rest.substr(end));
  return parts;
}

Probe::Probe(Target target, Transport& transport, std::function<std::string()> makeCnonce)
    : target_(std::move(target)),
      scope_(target_.host, target_.addresses),
      withheld_(target_.withheld),
      transport_(transport),
      makeCnonce_(std::move(makeCnonce)) {}

std::string Probe::Seen(std::string_view text) const {
  return Printable(text);
}

std::string Probe::StepMethod() const {
  static constexpr const char* kMethods[] = {"", "OPTIONS", "DESCRIBE", "SETUP", "PLAY", "PLAY"};
  return kMethods[static_cast<int>(step_)];
}

std::string Probe::StatusOf(const Reply& reply) const {
  return method_ + ": " + Seen(reply.statusLine);
}

void Probe::Connected() {
  step_ = Step::kOptions;
  Request("OPTIONS", target_.uri, "");
}

void Probe::Request(std::string method, std::string uri, std::string headers) {
  method_ = std::move(method);
  uri_ = std::move(uri);
  headers_ = std::move(headers);
  Resend();
}

void Probe::Resend() {
  std::string request = method_ + " " + uri_ + " RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) +
                        "\r\nUser-Agent: " + kUserAgent + "\r\n";
  if (auth_) request += "Authorization: " + auth_->Authorization(method_, uri_) + "\r\n";
  if (!session_.empty()) request += "Session: " + session_ + "\r\n";
  request += headers_;
  request += "\r\n";
  transport_.Send(std::move(request));
}

void Probe::Received(std::string_view bytes) {
  if (done_) return;
  parser_.Feed(bytes);
  while (!done_) {
    switch (parser_.Next()) {
      case ReplyParser::Event::kNeedMore:
        return;
      case ReplyParser::Event::kReply:
        OnReply(parser_.reply());
        break;
      case ReplyParser::Event::kFrame:
        OnFrame(parser_.frameChannel(), parser_.frame());
        break;
      case ReplyParser::Event::kError:
        // The parser quotes what it could not read, which may be the password echoed back:
        // Finish masks it.
        Finish(Verdict::kError, StepMethod() + ": " + parser_.error());
        return;
    }
  }
}

void Probe::OnReply(const Reply& reply) {
  if (step_ == Step::kStreaming) return;  // a late reply (to TEARDOWN's kin): nothing to do
  if (const std::string* cseq = reply.Header("CSeq");
      cseq != nullptr && *cseq != std::to_string(cseq_)) {
    return;  // the answer to another request
  }
  const int status = reply.status;
  if (status == 401) {
    const std::vector<Challenge> challenges = ParseChallenges(reply.Headers("WWW-Authenticate"));
    // A Digest nonce the device let go stale is answered once more with the fresh one (RFC
    // 7616); any other 401 after an answer refuses the login.
    const bool stale = std::any_of(challenges.begin(), challenges.end(), [](const Challenge& c) {
      const auto it = c.params.find("stale");
      return c.scheme == "digest" && it != c.params.end() && SameName(it->second, "true");
    });
    if (answered_ && !(stale && !staleAnswered_)) {
      login_ = Login::kRefused;
      return Finish(Verdict::kPasswordRefused, StatusOf(reply));
    }
    if (!withheld_.empty()) {
      return Finish(Verdict::kError,
                    StatusOf(reply) + (visited_.empty() ? "; sem a senha: " + withheld_ : ""));
    }
    if (!target_.credentials) {
      return Finish(Verdict::kPasswordRefused, StatusOf(reply) + ", sem usuário e senha");
    }
    if (answered_) staleAnswered_ = true;
    std::string why;
    auth_ = Authenticator::Choose(challenges, *target_.credentials, why, makeCnonce_);
    if (!auth_) return Finish(Verdict::kError, StatusOf(reply) + ": " + why);
    answered_ = true;
    return Resend();
  }
  if (status == 403 && answered_) {
    login_ = Login::kRefused;
    return Finish(Verdict::kPasswordRefused, StatusOf(reply));
  }
  // Any other answer to a request that carried the login took it; a description served without
  // a challenge needs none.
  if (answered_ || (step_ == Step::kDescribe && status >= 200 && status <= 299)) {
    login_ = Login::kTaken;
  }
  if ((status == 301 || status == 302 || status == 303) &&
      (step_ == Step::kOptions || step_ == Step::kDescribe)) {
    return Redirect(reply);
  }
  // A device that serves RTP over UDP only refuses interleaved TCP with 461, some with a bare
  // 400 (they look for a client_port); a player asks again for UDP.
  if (step_ == Step::kSetup && !udp_ && target_.transport == TransportChoice::kAuto &&
      (status == 461 || status == 400)) {
    tcpRefused_ = true;
    return Setup(true);
  }
  if ((status == 404 || status == 454) && (step_ == Step::kOptions || step_ == Step::kDescribe)) {
    return Finish(Verdict::kNotFound, StatusOf(reply));
  }
  if (status < 200 || status > 299) return Finish(Verdict::kError, StatusOf(reply));
  Advance(reply);
}

void Probe::Advance(const Reply& reply) {
  switch (step_) {
    case Step::kConnecting:
    case Step::kStreaming:
      return;
    case Step::kOptions:
      step_ = Step::kDescribe;
      return Request("DESCRIBE", target_.uri, "Accept: application/sdp\r\n");
    case Step::kDescribe: {
      const SessionDescription sdp = ParseSdp(reply.body);
      if (!sdp.video) {
        return Finish(Verdict::kError, reply.body.empty() ? "DESCRIBE: resposta sem SDP"
                                                          : "DESCRIBE: SDP sem vídeo");
      }
      codec_ = sdp.video->codec.empty() ? "codec não informado" : Seen(sdp.video->codec);
      if (!sdp.video->sps.empty()) {
        picture_ = codec_ == "H265" ? ReadH265Sps(sdp.video->sps) : ReadH264Sps(sdp.video->sps);
      }
      std::string base = target_.uri;
      if (const std::string* b = reply.Header("Content-Base"); b != nullptr && !b->empty()) {
        base = *b;
      } else if (const std::string* l = reply.Header("Content-Location");
                 l != nullptr && !l->empty()) {
        base = *l;
      }
      playUri_ = ResolveControl(base, sdp.control);
      const std::string track = ResolveControl(base, sdp.video->control);
      if (CheckRequestUri(track)) {
        return Finish(Verdict::kError, "DESCRIBE: o SDP dá um endereço de faixa inválido");
      }
      if (CheckRequestUri(playUri_)) playUri_ = target_.uri;  // the address asked for will do
      track_ = track;
      step_ = Step::kSetup;
      return Setup(target_.transport == TransportChoice::kUdp);
    }
    case Step::kSetup: {
      const std::string* session = reply.Header("Session");
      if (session == nullptr || session->empty()) {
        return Finish(Verdict::kError, "SETUP: resposta sem Session");
      }
      session_ = std::string(ListItems(*session, ';').front());  // without ";timeout=60"
      if (CheckRequestUri(session_)) {
        return Finish(Verdict::kError, "SETUP: Session inválida");
      }
      const std::string* transport = reply.Header("Transport");
      if (transport != nullptr && !udp_) {
        if (const auto channels = Parameter(*transport, "interleaved")) {
          try {
            rtpChannel_ = std::stoi(*channels);
          } catch (const std::exception&) {
            return Finish(Verdict::kError, "SETUP: Transport inválido: " + Seen(*transport));
          }
        } else if (transport->find("TCP") == std::string::npos) {
          return Finish(Verdict::kError,
                        "SETUP: o aparelho não aceitou RTP sobre TCP: " + Seen(*transport));
        }
      }
      step_ = Step::kPlay;
      return Request("PLAY", playUri_, "Range: npt=0.000-\r\n");
    }
    case Step::kPlay:
      step_ = Step::kStreaming;
      return;
  }
}

void Probe::Redirect(const Reply& reply) {
  // Followed as FFmpeg does, up to 3 times, each to an address checked as the first was; the
  // login typed goes along only to the host asked first (curl's rule).
  constexpr std::size_t kMaxRedirects = 3;
  const std::string* location = reply.Header("Location");
  if (location == nullptr || location->empty()) {
    return Finish(Verdict::kError, StatusOf(reply) + " sem Location");
  }
  const std::optional<AddressParts> parts = SplitAddress(*location);
  if (!parts || CheckRequestUri(parts->uri)) {
    return Finish(Verdict::kError, StatusOf(reply) + ": redirecionado para um endereço inválido: " +
                                       Seen(*location));
  }
  visited_.push_back(target_.uri);
  if (std::find(visited_.begin(), visited_.end(), parts->uri) != visited_.end()) {
    return Finish(Verdict::kError, StatusOf(reply) + ": redirecionamentos em ciclo");
  }
  if (visited_.size() > kMaxRedirects) {
    return Finish(Verdict::kError, StatusOf(reply) + ": mais de " + std::to_string(kMaxRedirects) +
                                       " redirecionamentos");
  }
  if (target_.credentials && !scope_.Allows(parts->host)) {
    target_.credentials.reset();
    withheld_ = scope_.Refusal(parts->host);
  }
  target_.host = parts->host;
  target_.port = parts->port;
  target_.uri = parts->uri;
  parser_ = ReplyParser{};
  step_ = Step::kConnecting;
  auth_.reset();
  answered_ = staleAnswered_ = false;
  transport_.Reconnect(target_.host, target_.port);
}

void Probe::Setup(bool udp) {
  udp_ = udp;
  if (!udp) {
    return Request("SETUP", track_, "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
  }
  const unsigned port = transport_.OpenUdp();
  if (port == 0) return Finish(Verdict::kError, "SETUP: não foi possível abrir portas UDP");
  Request("SETUP", track_,
          "Transport: RTP/AVP;unicast;client_port=" + std::to_string(port) + "-" +
              std::to_string(port + 1) + "\r\n");
}

namespace {

bool IsRtp(std::string_view data) {
  return data.size() >= 12 && (static_cast<unsigned char>(data[0]) >> 6) == 2;
}

// An RTP packet's payload (RFC 3550 5.1): after the CSRCs and any header extension, before any
// padding; empty when the lengths do not add up.
std::string_view RtpPayload(std::string_view packet) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(packet[i]); };
  std::size_t start = 12 + 4 * std::size_t{byte(0) & 0x0Fu};
  if ((byte(0) & 0x10) != 0) {  // extension: 4 bytes, then as many 32-bit words as it says
    if (start + 4 > packet.size()) return {};
    start += 4 + 4 * ((std::size_t{byte(start + 2)} << 8) | byte(start + 3));
  }
  std::size_t end = packet.size();
  if ((byte(0) & 0x20) != 0 && end > 0) {  // padding: its last byte counts it
    const std::size_t padding = byte(end - 1);
    end = padding <= end ? end - padding : 0;
  }
  return start < end ? packet.substr(start, end - start) : std::string_view();
}

// How many packets of a stream are looked through for its SPS when the SDP gave none: a second
// or two of a camera's stream, enough for the next key frame of a usual GOP.
constexpr unsigned kPacketsForSps = 600;

}  // namespace

void Probe::OnFrame(int channel, std::string_view data) {
  // A device may start sending right after SETUP's reply, before PLAY's.
  if (udp_ || (step_ != Step::kPlay && step_ != Step::kStreaming)) return;
  if (channel != rtpChannel_) return;  // RTCP, or another track
  if (IsRtp(data)) Streaming("TCP", data);
}

void Probe::Datagram(bool rtcp, std::string_view data) {
  if (done_ || !udp_ || rtcp || (step_ != Step::kPlay && step_ != Step::kStreaming)) return;
  if (IsRtp(data)) Streaming("UDP", data);
}

void Probe::Streaming(const char* carrier, std::string_view packet) {
  if (done_) return;
  carrier_ = carrier;
  // The stream plays; what it carries is known from the SDP, or from its own SPS, which comes
  // before each key frame.
  const bool h265 = codec_ == "H265";
  if (!picture_ && (h265 || codec_ == "H264")) {
    const std::string sps = SpsInRtpPayload(RtpPayload(packet), h265);
    if (!sps.empty()) picture_ = h265 ? ReadH265Sps(sps) : ReadH264Sps(sps);
    if (!picture_ && ++packetsSeen_ < kPacketsForSps) return;
  }
  Played();
}

void Probe::Played(bool connected) {
  Measured measured;
  measured.codec = MaskSecret(codec_, target_.secret);  // the device's own words
  measured.transport = carrier_;
  measured.authentication = !auth_ ? "nenhuma" : auth_->digest() ? "digest" : "basic";
  std::string detail = "RTP de " + codec_ + " por " + carrier_;
  if (picture_) {
    measured.resolution = ResolutionText(*picture_);
    measured.frameRate = FrameRateNumber(*picture_);
    detail += ", " + measured.resolution;
    if (!measured.frameRate.empty()) detail += ", " + FrameRateText(*picture_);
  }
  if (connected) Request("TEARDOWN", playUri_, "");
  Finish(Verdict::kOk, detail);
  outcome_.measured = std::move(measured);
}

void Probe::Closed() {
  if (done_) return;
  const std::string method = StepMethod();
  if (carrier_ != nullptr) return Played(false);  // it played; the SPS was still to come
  if (step_ == Step::kStreaming) {
    return Finish(Verdict::kError, "a conexão foi fechada depois de PLAY, sem pacote RTP",
                  Words::kOurOwn);
  }
  Finish(Verdict::kError,
         parser_.EndedCleanly() ? "a conexão foi fechada sem resposta a " + method
                                : "a conexão foi fechada no meio da resposta a " + method,
         Words::kOurOwn);
}

void Probe::TimedOut() {
  if (done_) return;
  if (carrier_ != nullptr) return Played();  // it played; its SPS did not come in time
  const std::string method = StepMethod();
  switch (step_) {
    case Step::kConnecting:
      return Finish(Verdict::kNoAnswer,
                    "sem conexão a " + Printable(target_.host) + ":" + target_.port,
                    Words::kOurOwn);
    case Step::kStreaming:
      if (!udp_) {
        return Finish(
            Verdict::kNoAnswer,
            "nenhum pacote RTP de " + MaskSecret(codec_, target_.secret) + " depois de PLAY",
            Words::kOurOwn);
      }
      return Finish(Verdict::kNoAnswer,
                    "nenhum pacote RTP de " + codec_ + " por UDP depois de PLAY" +
                        (tcpRefused_ ? " (o aparelho recusou TCP; um firewall no caminho "
                                       "costuma barrar o UDP)"
                                     : ""));
    default:
      return Finish(
          Verdict::kNoAnswer,
          parser_.EndedCleanly() ? "sem resposta a " + method : "resposta incompleta a " + method,
          Words::kOurOwn);
  }
}

void Probe::Finish(Verdict verdict, std::string detail, Words words) {
  // After a redirect, the detail says where it ended (the address holds no password).
  if (!visited_.empty()) {
    words = Words::kQuotesDevice;  // the address the device redirected to
    detail += " (redirecionado para " + Seen(target_.uri) +
              (withheld_.empty() ? "" : "; sem a senha: " + withheld_) + ")";
  }
  done_ = true;
  // Every detail quotes the device somewhere (a status line, a challenge, a header), and a device
  // may echo what it was sent: the one place the password is masked, so no message can forget.
  outcome_ = {verdict,
              words == Words::kOurOwn ? std::move(detail) : MaskSecret(detail, target_.secret)};
  transport_.Close();
}

}  // namespace gerador::rtsp
