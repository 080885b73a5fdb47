#pragma once

// HTTP POST for SOAP, and GET for a snapshot, over Asio, one connection a request, within a time
// limit.

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onvif/http_reply.h"
#include "rtsp/verdicts.h"

namespace gerador::onvif {

struct HttpUrl {
  std::string host;  // a name or an IP literal, without brackets
  std::string port;  // digits
  std::string path;  // "/onvif/device_service", with any query
};

// "http://host[:port][/path]"; nullopt for another scheme, userinfo, or a host or port that
// cannot be read.
std::optional<HttpUrl> ParseHttpUrl(std::string_view url);

// The address as devices write it: "http://host[:port]/path", the port left out when it is 80.
std::string HttpUrlText(const HttpUrl& url);

// What ended a request before a reply: the verdict it gives (recusado, sem-resposta, erro) and
// what was seen.
class HttpFailure : public std::runtime_error {
 public:
  HttpFailure(rtsp::Verdict verdict, const std::string& what)
      : std::runtime_error(what), verdict_(verdict) {}
  rtsp::Verdict verdict() const { return verdict_; }

 private:
  rtsp::Verdict verdict_;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Sends the same request to each address, `parallel` at once on the calling thread, all ending
// by `limit` from now; done(index, the reply or nullptr) as each ends, in the order they end.
void PostEach(const std::vector<HttpUrl>& urls, const HttpHeaders& headers, const std::string& body,
              std::size_t parallel, std::chrono::milliseconds limit,
              const std::function<void(std::size_t, const HttpReply*)>& done);

// Sends the request and reads the reply; throws HttpFailure.
HttpReply Post(const HttpUrl& url, const HttpHeaders& headers, const std::string& body,
               std::chrono::milliseconds limit);
// The same for a GET whose reply may hold up to maxBody bytes.
HttpReply Get(const HttpUrl& url, const HttpHeaders& headers, std::chrono::milliseconds limit,
              std::size_t maxBody);

}  // namespace gerador::onvif
