#pragma once

// An HTTP/1.x reply read as it arrives: status, headers and a body by Content-Length, chunks or
// the connection's end; bounded in every part.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gerador::onvif {

inline constexpr std::size_t kMaxHttpHead = 64 * 1024;
inline constexpr std::size_t kMaxHttpBody = 1 << 20;     // a SOAP reply
inline constexpr std::size_t kMaxPictureBody = 4 << 20;  // a snapshot

struct HttpReply {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names lowercase
  std::string body;
  // The values of a header, in order.
  std::vector<const std::string*> Values(std::string_view lowercaseName) const;
};

class HttpReplyReader {
 public:
  enum class State { kMore, kDone, kFailed };
  explicit HttpReplyReader(std::size_t maxBody = kMaxHttpBody) : maxBody_(maxBody) {}
  // Takes the next bytes; kDone once the reply is whole.
  State Feed(std::string_view bytes);
  // The connection ended: kDone when that ends the reply (no length given), else kFailed.
  State End();
  const HttpReply& reply() const { return reply_; }
  const std::string& error() const { return error_; }

 private:
  State Fail(std::string why);
  State ReadHead();
  State ReadBody();

  std::size_t maxBody_;
  std::string pending_;
  bool headDone_ = false;
  bool interim_ = false;  // the head just read was an interim 1xx reply
  bool chunked_ = false;
  std::optional<std::size_t> length_;
  HttpReply reply_;
  std::string error_;
  State state_ = State::kMore;
};

}  // namespace gerador::onvif
