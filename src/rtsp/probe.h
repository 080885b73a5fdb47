#pragma once

// Asks a device, as a player would, whether it serves an address: OPTIONS, DESCRIBE (answering
// one authentication challenge), SETUP of the first video track (interleaved TCP first and, when
// the device refuses that transport, RTP over UDP), PLAY, and the first RTP packet on that
// track; then TEARDOWN. A state machine over a small transport, so
// that it runs on sockets in rtspurl and on recorded replies in the tests.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtsp/authentication.h"
#include "rtsp/login_scope.h"
#include "rtsp/parameter_sets.h"
#include "rtsp/reply_parser.h"
#include "rtsp/verdicts.h"

namespace gerador::rtsp {

// How RTP is asked for: interleaved TCP, then UDP when the device refuses TCP (as players do);
// or only one of them.
enum class TransportChoice { kAuto, kTcp, kUdp };

struct Target {
  std::string host;  // a name or an IP literal, without brackets
  std::string port;  // the port's digits
  std::string uri;   // the request URI: the address without "user:password@"
  // The login the device may ask for: set when the address carries one before the host.
  std::optional<Credentials> credentials;
  std::string secret;  // the password as typed, kept out of every detail
  TransportChoice transport = TransportChoice::kAuto;
  // Whether a redirect to another host takes the login along (the host above is the dialled
  // one).
  DeviceAddresses addresses = DeviceAddresses::kPinned;
  // Why no login goes to this host, when it is not the one the user asked (an address a device
  // gave on another host): the detail of a challenge says so.
  std::string withheld;
};

// Whether the address can go on a request line ("METHOD uri RTSP/1.0"): no blank, no control.
// Otherwise an error outcome saying so.
std::optional<Outcome> CheckRequestUri(const std::string& uri);

class Transport {
 public:
  virtual ~Transport() = default;
  virtual void Send(std::string bytes) = 0;
  // Ends the connection once what was sent has gone.
  virtual void Close() = 0;
  // Binds a pair of UDP ports next to the connection for RTP and RTCP, whose datagrams from the
  // device's address then come through Probe::Datagram; the RTP port (even), 0 when none could
  // be bound.
  virtual unsigned OpenUdp() = 0;
  // Ends this connection and opens one to another host and port (a redirect), then calls
  // Probe::Connected again; the time limit goes on.
  virtual void Reconnect(const std::string& host, const std::string& port) = 0;
};

// The host, port and request URI of an "rtsp://" address split as FFmpeg does (user and password
// dropped; 554 without a port); nullopt for another scheme or a host or port that cannot be read
// ("host:" included: FFmpeg reads it as port 0).
struct AddressParts {
  std::string host, port, uri;
};
std::optional<AddressParts> SplitAddress(std::string_view address);

// What a probe learned of the device's login, for the other addresses of the same device.
enum class Login {
  kUnknown,  // not put to the test: no challenge answered, no description served
  kTaken,    // the device took it, or served without asking for one
  kRefused,  // the device refused it after it was sent
};

class Probe {
 public:
  // makeCnonce: the Digest client nonce (tests fix it); empty: random.
  Probe(Target target, Transport& transport, std::function<std::string()> makeCnonce = {});

  void Connected();
  void Received(std::string_view bytes);
  // A datagram from the device's address on the RTP port (rtcp false) or the RTCP port.
  void Datagram(bool rtcp, std::string_view data);
  void Closed();    // the device ended the connection
  void TimedOut();  // the time limit passed, connected or not; the caller closes the connection

  bool done() const { return done_; }
  const Outcome& outcome() const { return outcome_; }
  Login login() const { return login_; }
  // PLAY was answered: every request that carried the login has been, and the rest is waiting
  // for what the stream shows.
  bool playing() const { return step_ == Step::kStreaming && !done_; }

 private:
  enum class Step { kConnecting, kOptions, kDescribe, kSetup, kPlay, kStreaming };

  void Request(std::string method, std::string uri, std::string headers);
  void Resend();
  void OnReply(const Reply& reply);
  void OnFrame(int channel, std::string_view data);
  void Advance(const Reply& reply);
  void Setup(bool udp);
  void Redirect(const Reply& reply);
  void Streaming(const char* carrier, std::string_view packet);  // an RTP packet of the track
  // The stream is seen to play: ok, with what was measured; TEARDOWN while still connected.
  void Played(bool connected = true);
  // The detail quotes the device somewhere (a status line, a header), or is all our own words
  // (whatever of the device it holds masked already): only the first is searched for the
  // password, so that a short one does not take letters out of our words ("cone***ão").
  enum class Words { kQuotesDevice, kOurOwn };
  void Finish(Verdict verdict, std::string detail, Words words = Words::kQuotesDevice);
  // Text the device sent, fit for the detail: printable, cut short. Finish masks the password.
  std::string Seen(std::string_view text) const;
  std::string StatusOf(const Reply& reply) const;
  std::string StepMethod() const;  // the method whose reply is awaited

  Target target_;
  LoginScope scope_;      // of the host first asked
  std::string withheld_;  // why a redirect went on without the login
  Transport& transport_;
  std::function<std::string()> makeCnonce_;
  ReplyParser parser_;
  Step step_ = Step::kConnecting;
  unsigned cseq_ = 0;
  std::string method_, uri_, headers_;  // the request awaiting its reply
  std::optional<Authenticator> auth_;
  bool answered_ = false;       // a challenge was answered
  bool staleAnswered_ = false;  // and then a stale nonce's fresh one
  std::string session_, playUri_, codec_, track_;
  std::optional<PictureFormat> picture_;  // from the SDP's SPS, or the stream's own
  const char* carrier_ = nullptr;         // once RTP came: "TCP" or "UDP"
  unsigned packetsSeen_ = 0;              // of the track, while its SPS is looked for
  int rtpChannel_ = 0;
  bool udp_ = false;                  // SETUP asked for UDP
  bool tcpRefused_ = false;           // after the device refused interleaved TCP
  std::vector<std::string> visited_;  // the addresses asked for before a redirect
  bool done_ = false;
  Login login_ = Login::kUnknown;
  Outcome outcome_;
};

}  // namespace gerador::rtsp
