#pragma once

// HTTP POST for SOAP over Asio, one connection a request, within a time limit.

#include <chrono>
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

// Sends the request and reads the reply; throws HttpFailure.
HttpReply Post(const HttpUrl& url, const HttpHeaders& headers, const std::string& body,
               std::chrono::milliseconds limit);

}  // namespace gerador::onvif
