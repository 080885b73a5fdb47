#include "onvif/http_client.h"

#include <asio.hpp>

#include <algorithm>
#include <functional>

#include <array>
#include <memory>

#include "rtsp/reply_parser.h"
#include "text/ascii_text.h"

namespace gerador::onvif {

std::optional<HttpUrl> ParseHttpUrl(std::string_view url) {
  constexpr std::string_view kScheme = "http://";
  if (url.size() < kScheme.size() || !rtsp::SameName(url.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  const std::string_view rest = url.substr(kScheme.size());
  const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  HttpUrl out;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::nullopt;
    if (!after.empty()) port = after.substr(1);
  } else {
    const std::size_t colon = authority.find(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (out.host.empty()) return std::nullopt;
  for (char c : out.host) {
    if (c == ' ' || text::IsControl(c)) return std::nullopt;
  }
  if (!port.empty() && !text::PortNumber(port)) return std::nullopt;
  out.port = port.empty() ? "80" : std::string(port);
  std::string_view path = rest.substr(end);
  if (const std::size_t hash = path.find('#'); hash != std::string_view::npos) {
    path = path.substr(0, hash);
  }
  out.path = path.empty() || path.front() != '/' ? "/" + std::string(path) : std::string(path);
  for (char c : out.path) {
    if (c == ' ' || text::IsControl(c)) return std::nullopt;
  }
  return out;
}

std::string HttpUrlText(const HttpUrl& url) {
  const bool v6 = url.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + url.host + "]" : url.host) +
         (url.port == "80" ? "" : ":" + url.port) + url.path;
}

namespace {

using asio::ip::tcp;

class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(asio::io_context& io, const HttpUrl& url, std::string request,
           std::chrono::milliseconds limit, std::size_t maxBody = kMaxHttpBody)
      : url_(url),
        request_(std::move(request)),
        resolver_(io),
        socket_(io),
        timer_(io),
        reader_(maxBody) {
    timer_.expires_after(limit);
  }

  void Start() {
    timer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
      if (error) return;
      self->Finish(rtsp::Verdict::kNoAnswer, self->stage_);
    });
    resolver_.async_resolve(
        url_.host, url_.port,
        [self = shared_from_this()](const asio::error_code& error,
                                    const tcp::resolver::results_type& endpoints) {
          if (self->done_) return;
          if (error)
            return self->Finish(rtsp::Verdict::kError,
                                "o nome \"" + self->url_.host + "\" não foi encontrado");
          self->stage_ = "sem conexão com " + self->url_.host + ":" + self->url_.port;
          asio::async_connect(
              self->socket_, endpoints,
              [self](const asio::error_code& e, const tcp::endpoint&) { self->OnConnected(e); });
        });
  }

  void SetEnded(std::function<void()> ended) { ended_ = std::move(ended); }
  bool failed() const { return failed_; }
  rtsp::Verdict verdict() const { return verdict_; }
  const std::string& why() const { return why_; }
  const HttpReply& reply() const { return reader_.reply(); }

 private:
  void OnConnected(const asio::error_code& error) {
    if (done_) return;
    if (error == asio::error::connection_refused) {
      return Finish(rtsp::Verdict::kRefused, "conexão recusada em " + url_.host + ":" + url_.port);
    }
    if (error) return Finish(rtsp::Verdict::kNoAnswer, stage_);
    stage_ = "sem resposta HTTP";
    asio::async_write(socket_, asio::buffer(request_),
                      [self = shared_from_this()](const asio::error_code& e, std::size_t) {
                        if (self->done_) return;
                        if (e) return self->Finish(rtsp::Verdict::kNoAnswer, "a conexão caiu");
                        self->Read();
                      });
  }

  void Read() {
    socket_.async_read_some(
        asio::buffer(buffer_),
        [self = shared_from_this()](const asio::error_code& error, std::size_t n) {
          if (self->done_) return;
          HttpReplyReader::State state =
              self->reader_.Feed(std::string_view(self->buffer_.data(), n));
          if (error && state == HttpReplyReader::State::kMore) state = self->reader_.End();
          if (state == HttpReplyReader::State::kMore) return self->Read();
          if (state == HttpReplyReader::State::kFailed) {
            return self->Finish(rtsp::Verdict::kError, self->reader_.error());
          }
          self->Finish(std::nullopt, {});
        });
  }

  void Finish(std::optional<rtsp::Verdict> failure, const std::string& why) {
    if (done_) return;
    done_ = true;
    failed_ = failure.has_value();
    if (failure) verdict_ = *failure;
    why_ = why;
    asio::error_code ignored;
    timer_.cancel();
    resolver_.cancel();
    socket_.close(ignored);
    if (ended_) ended_();
  }

  HttpUrl url_;
  std::string request_;
  tcp::resolver resolver_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  std::array<char, 16384> buffer_{};
  HttpReplyReader reader_;
  std::string stage_ = "sem resposta";
  bool done_ = false, failed_ = false;
  rtsp::Verdict verdict_ = rtsp::Verdict::kError;
  std::string why_;
  std::function<void()> ended_;
};

// A POST with the body, or a GET (no body).
std::string RequestText(const HttpUrl& url, const HttpHeaders& headers,
                        const std::optional<std::string>& body) {
  const bool ipv6 = url.host.find(':') != std::string::npos;
  std::string request = (body ? "POST " : "GET ") + url.path +
                        " HTTP/1.1\r\nHost: " + (ipv6 ? "[" + url.host + "]" : url.host) +
                        (url.port == "80" ? "" : ":" + url.port) + "\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  if (body) request += "Content-Length: " + std::to_string(body->size()) + "\r\n";
  request += "Connection: close\r\n\r\n";
  return body ? request + *body : request;
}

}  // namespace

void PostEach(const std::vector<HttpUrl>& urls, const HttpHeaders& headers, const std::string& body,
              std::size_t parallel, std::chrono::milliseconds limit,
              const std::function<void(std::size_t, const HttpReply*)>& done) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  asio::io_context io;
  std::size_t next = 0;
  std::function<void()> startNext = [&] {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (next == urls.size() || left.count() <= 0) return;
    const std::size_t index = next++;
    auto exchange =
        std::make_shared<Exchange>(io, urls[index], RequestText(urls[index], headers, body), left);
    std::weak_ptr<Exchange> weak = exchange;
    // Reported once it ends, then the next one starts in its place.
    exchange->SetEnded([&, index, weak] {
      if (const auto ended = weak.lock()) done(index, ended->failed() ? nullptr : &ended->reply());
      startNext();
    });
    exchange->Start();
  };
  for (std::size_t i = 0; i < std::max<std::size_t>(parallel, 1); ++i) startNext();
  io.run();
}

namespace {

HttpReply Exchanged(const HttpUrl& url, std::string request, std::chrono::milliseconds limit,
                    std::size_t maxBody) {
  asio::io_context io;
  auto exchange = std::make_shared<Exchange>(io, url, std::move(request), limit, maxBody);
  exchange->Start();
  io.run();
  if (exchange->failed()) throw HttpFailure(exchange->verdict(), exchange->why());
  return exchange->reply();
}

}  // namespace

HttpReply Post(const HttpUrl& url, const HttpHeaders& headers, const std::string& body,
               std::chrono::milliseconds limit) {
  return Exchanged(url, RequestText(url, headers, body), limit, kMaxHttpBody);
}

HttpReply Get(const HttpUrl& url, const HttpHeaders& headers, std::chrono::milliseconds limit,
              std::size_t maxBody) {
  return Exchanged(url, RequestText(url, headers, std::nullopt), limit, maxBody);
}

}  // namespace gerador::onvif
