#pragma once

// What an RTSP server sends a client on one TCP connection, read as it arrives in pieces of any
// size: replies (status line, headers, body) and interleaved frames ('$', channel, 16-bit length,
// data). Whatever the peer sends, the parser keeps a bounded buffer and ends in an error with a
// reason rather than growing or guessing.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gerador::rtsp {

struct Reply {
  int status = 0;
  std::string statusLine;  // "RTSP/1.0 200 OK", as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (case-insensitive), or nullptr.
  const std::string* Header(std::string_view name) const;
  // Every header of that name, in order.
  std::vector<const std::string*> Headers(std::string_view name) const;
};

class ReplyParser {
 public:
  static constexpr std::size_t kMaxLine = 8192;
  static constexpr std::size_t kMaxHeaders = 100;
  static constexpr std::size_t kMaxBody = 1 << 20;

  enum class Event {
    kNeedMore,  // nothing whole yet: feed more
    kReply,     // reply() holds the next reply
    kFrame,     // frameChannel() and frame() hold the next interleaved frame
    kError      // error() says why; the connection is of no more use
  };

  void Feed(std::string_view bytes);
  // The next whole item from what was fed; call until kNeedMore. After kError, always kError.
  Event Next();
  // The connection ended: an error when it ended inside a reply or frame.
  bool EndedCleanly() const {
    return error_.empty() && buffer_.size() == start_ && state_ == kStart;
  }

  const Reply& reply() const { return reply_; }
  int frameChannel() const { return frameChannel_; }
  std::string_view frame() const { return frame_; }
  const std::string& error() const { return error_; }
  // Bytes kept: what is unread, and what was read but not yet dropped.
  std::size_t buffered() const { return buffer_.size(); }

 private:
  enum State { kStart, kHeaders, kBody };

  // The next line (without its CR LF or LF) if a whole one is buffered.
  bool TakeLine(std::string_view& line);
  Event Fail(std::string reason);
  Event StartLine(std::string_view line);
  Event HeaderLine(std::string_view line);
  void Compact();

  std::string buffer_;
  std::size_t start_ = 0;  // where unread bytes begin
  State state_ = kStart;
  bool serverRequest_ = false;  // the item being read is a request from the server: dropped
  std::size_t bodyLength_ = 0;
  Reply reply_;
  int frameChannel_ = -1;
  std::string frame_;
  std::string error_;
};

// The items of a header value's list ("auth,auth-int"; "RTP/AVP/TCP;interleaved=0-1"), blanks
// around each one trimmed.
std::vector<std::string_view> ListItems(std::string_view list, char separator);

// Whether two header names or tokens are the same but for ASCII case.
bool SameName(std::string_view a, std::string_view b);

// Text from the network, fit for a message: printable ASCII kept, anything else '?', cut to
// `limit` bytes.
std::string Printable(std::string_view text, std::size_t limit = 80);

}  // namespace gerador::rtsp
