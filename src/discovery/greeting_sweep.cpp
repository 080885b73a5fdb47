#include "discovery/greeting_sweep.h"

#include <asio.hpp>

#include <array>
#include <limits>
#include <memory>

#include "onvif/http_reply.h"
#include "rtsp/authentication.h"
#include "rtsp/reply_parser.h"

namespace gerador::discovery {
namespace {

using asio::ip::tcp;

std::vector<std::string> RealmsOf(const std::vector<const std::string*>& challenges) {
  std::vector<std::string> realms;
  for (const rtsp::Challenge& challenge : rtsp::ParseChallenges(challenges)) {
    if (const auto realm = challenge.params.find("realm"); realm != challenge.params.end()) {
      realms.push_back(realm->second);
    }
  }
  return realms;
}

// The HTTP reply as far as it came: nullopt before its head is whole or when it is no HTTP.
std::optional<onvif::HttpReply> HttpReplyOf(std::string_view bytes, bool& whole) {
  // Any length of page may be said: only the bytes within the bound are read of it.
  onvif::HttpReplyReader reader(std::numeric_limits<std::size_t>::max() / 2);
  const auto state = reader.Feed(bytes.substr(0, onvif::kMaxHttpHead + kMostPageBytes));
  whole = state == onvif::HttpReplyReader::State::kDone;
  if (state == onvif::HttpReplyReader::State::kFailed || reader.reply().status == 0) {
    return std::nullopt;
  }
  return reader.reply();
}

// One connection: the request, then the reply until it is whole, the server ends it, or the
// bytes reach the bound.
class Greeter : public std::enable_shared_from_this<Greeter> {
 public:
  // `bytes`: where what comes is kept, read when the sweep ends (or the time is up);
  // `whole`: whether they are a whole reply; `ended`: called once the connection is done with.
  Greeter(asio::io_context& io, tcp::endpoint to, std::string request, std::size_t most,
          std::string& bytes, bool (*whole)(std::string_view), std::function<void()> ended)
      : socket_(io),
        to_(to),
        request_(std::move(request)),
        most_(most),
        bytes_(bytes),
        whole_(whole),
        ended_(std::move(ended)) {}

  void Start() {
    socket_.async_connect(to_, [self = shared_from_this()](const asio::error_code& error) {
      if (error) return self->End();
      asio::async_write(self->socket_, asio::buffer(self->request_),
                        [self](const asio::error_code& e, std::size_t) {
                          if (e) return self->End();
                          self->Read();
                        });
    });
  }

 private:
  void Read() {
    socket_.async_read_some(
        asio::buffer(buffer_),
        [self = shared_from_this()](const asio::error_code& error, std::size_t n) {
          self->bytes_.append(self->buffer_.data(), std::min(n, self->most_ - self->bytes_.size()));
          if (error || self->bytes_.size() == self->most_ || self->whole_(self->bytes_)) {
            return self->End();
          }
          self->Read();
        });
  }

  void End() {
    asio::error_code ignored;
    socket_.close(ignored);
    if (ended_) std::exchange(ended_, nullptr)();
  }

  tcp::socket socket_;
  tcp::endpoint to_;
  std::string request_;
  std::size_t most_;
  std::string& bytes_;
  bool (*whole_)(std::string_view);
  std::function<void()> ended_;
  std::array<char, 16384> buffer_{};
};

}  // namespace

bool ReadRtspGreeting(std::string_view bytes, Greeting& greeting) {
  rtsp::ReplyParser parser;
  parser.Feed(bytes.substr(0, kMostGreetingBytes));
  rtsp::ReplyParser::Event event = parser.Next();
  while (event == rtsp::ReplyParser::Event::kFrame) event = parser.Next();
  if (event != rtsp::ReplyParser::Event::kReply) return false;
  const rtsp::Reply& reply = parser.reply();
  greeting.rtsp = true;
  if (const std::string* server = reply.Header("Server")) greeting.rtspServer = *server;
  greeting.rtspRealms = RealmsOf(reply.Headers("WWW-Authenticate"));
  return true;
}

bool ReadHttpGreeting(std::string_view bytes, Greeting& greeting) {
  bool whole = false;
  const std::optional<onvif::HttpReply> reply = HttpReplyOf(bytes, whole);
  if (!reply) return false;
  greeting.http = true;
  if (const auto servers = reply->Values("server"); !servers.empty()) {
    greeting.httpServer = *servers.front();
  }
  greeting.httpRealms = RealmsOf(reply->Values("www-authenticate"));
  greeting.httpTitle = PageTitle(reply->body);
  return true;
}

namespace {

bool RtspWhole(std::string_view bytes) {
  Greeting scratch;
  return ReadRtspGreeting(bytes, scratch);
}

bool HttpWhole(std::string_view bytes) {
  bool whole = false;
  return HttpReplyOf(bytes, whole) && whole;
}

}  // namespace

std::vector<Greeting> SweepGreetings(const std::vector<std::string>& addresses, std::size_t atOnce,
                                     std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<Greeting> greetings(addresses.size());
  std::vector<std::size_t> asked;  // the addresses asked, IPv4 literals
  std::vector<asio::ip::address> ips;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    asio::error_code error;
    const asio::ip::address ip = asio::ip::make_address(addresses[i], error);
    if (error || !ip.is_v4()) continue;
    asked.push_back(i);
    ips.push_back(ip);
  }
  // What each server said, by server and address asked; outlives the connections.
  std::vector<std::string> said[2] = {std::vector<std::string>(asked.size()),
                                      std::vector<std::string>(asked.size())};
  {
    asio::io_context io;
    std::size_t next[2] = {0, 0};
    std::function<void(std::size_t)> startNext = [&](std::size_t kind) {
      if (next[kind] == asked.size()) return;
      const std::size_t a = next[kind]++;
      const std::string& host = addresses[asked[a]];
      const bool rtsp = kind == 0;
      // RTSP: a DESCRIBE, as a player's first request for a stream, the one a device
      // challenges.
      const std::string request =
          rtsp ? "DESCRIBE rtsp://" + host + ":" + std::to_string(kGreetingRtspPort) +
                     "/ RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\nUser-Agent: " +
                     kGreetingAgent + "\r\n\r\n"
               : "GET / HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: " + kGreetingAgent +
                     "\r\nConnection: close\r\n\r\n";
      std::make_shared<Greeter>(
          io, tcp::endpoint(ips[a], rtsp ? kGreetingRtspPort : kGreetingHttpPort), request,
          rtsp ? kMostGreetingBytes : onvif::kMaxHttpHead + kMostPageBytes, said[kind][a],
          rtsp ? RtspWhole : HttpWhole, [&startNext, kind] { startNext(kind); })
          ->Start();
    };
    for (std::size_t kind = 0; kind < 2; ++kind) {
      for (std::size_t i = 0; i < std::max<std::size_t>(atOnce, 1); ++i) startNext(kind);
    }
    io.run_until(deadline);
  }
  for (std::size_t a = 0; a < asked.size(); ++a) {
    ReadRtspGreeting(said[0][a], greetings[asked[a]]);
    ReadHttpGreeting(said[1][a], greetings[asked[a]]);
  }
  return greetings;
}

}  // namespace gerador::discovery
