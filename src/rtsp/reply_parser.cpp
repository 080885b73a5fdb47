#include "rtsp/reply_parser.h"

#include <algorithm>
#include <cctype>

#include "text/ascii_text.h"

namespace gerador::rtsp {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

namespace {

using text::IsDigit;
using text::Trim;

}  // namespace

const std::string* Reply::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (SameName(n, name)) return &v;
  }
  return nullptr;
}

std::vector<const std::string*> Reply::Headers(std::string_view name) const {
  std::vector<const std::string*> found;
  for (const auto& [n, v] : headers) {
    if (SameName(n, name)) found.push_back(&v);
  }
  return found;
}

std::vector<std::string_view> ListItems(std::string_view list, char separator) {
  std::vector<std::string_view> items;
  for (;;) {
    const std::size_t end = list.find(separator);
    items.push_back(Trim(list.substr(0, end)));
    if (end == std::string_view::npos) return items;
    list.remove_prefix(end + 1);
  }
}

std::string Printable(std::string_view text, std::size_t limit) {
  std::string out;
  for (char c : text.substr(0, limit))
    out += text::IsControl(c) || static_cast<unsigned char>(c) >= 0x80 ? '?' : c;
  if (text.size() > limit) out += "...";
  return out;
}

void ReplyParser::Feed(std::string_view bytes) {
  if (!error_.empty()) return;
  Compact();
  buffer_.append(bytes);
}

void ReplyParser::Compact() {
  // Read bytes go once they are a good part of the buffer, so it stays within one item's size.
  if (start_ > 0 && start_ * 2 >= buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

ReplyParser::Event ReplyParser::Fail(std::string reason) {
  error_ = std::move(reason);
  buffer_.clear();
  start_ = 0;
  return Event::kError;
}

bool ReplyParser::TakeLine(std::string_view& line) {
  const std::size_t end = buffer_.find('\n', start_);
  if (end == std::string::npos) return false;
  line = std::string_view(buffer_).substr(start_, end - start_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  start_ = end + 1;
  return true;
}

ReplyParser::Event ReplyParser::StartLine(std::string_view line) {
  // "RTSP/1.0 200 OK"; a server may also send requests of its own ("GET_PARAMETER uri
  // RTSP/1.0"), which a client reads past.
  reply_ = Reply{};
  serverRequest_ = false;
  const bool rtsp = line.size() >= 12 && line.substr(0, 5) == "RTSP/" && IsDigit(line[5]) &&
                    line[6] == '.' && IsDigit(line[7]) && line[8] == ' ' && IsDigit(line[9]) &&
                    IsDigit(line[10]) && IsDigit(line[11]) &&
                    (line.size() == 12 || line[12] == ' ');
  if (rtsp) {
    reply_.status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    reply_.statusLine = Printable(line);
  } else if (line.size() > 9 && line.substr(line.size() - 9) == " RTSP/1.0" &&
             line.find(' ') < line.size() - 9) {
    serverRequest_ = true;
  } else if (line.substr(0, 5) == "HTTP/") {
    return Fail("a resposta não é RTSP, é HTTP: \"" + Printable(line) + "\"");
  } else {
    return Fail("a resposta não é RTSP: \"" + Printable(line, 40) + "\"");
  }
  state_ = kHeaders;
  bodyLength_ = 0;
  return Event::kNeedMore;
}

ReplyParser::Event ReplyParser::HeaderLine(std::string_view line) {
  if (line.empty()) {
    state_ = kBody;
    return Event::kNeedMore;
  }
  if (line.front() == ' ' || line.front() == '\t') {  // a folded continuation
    if (reply_.headers.empty()) return Fail("cabeçalho da resposta malformado");
    reply_.headers.back().second += ' ';
    reply_.headers.back().second += Trim(line);
    return Event::kNeedMore;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return Fail("cabeçalho da resposta malformado: \"" + Printable(line, 40) + "\"");
  }
  if (reply_.headers.size() == kMaxHeaders) {
    return Fail("a resposta tem mais de " + std::to_string(kMaxHeaders) + " cabeçalhos");
  }
  const std::string_view name = Trim(line.substr(0, colon));
  const std::string_view value = Trim(line.substr(colon + 1));
  if (SameName(name, "Content-Length")) {
    if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), IsDigit)) {
      return Fail("Content-Length inválido: \"" + Printable(value, 40) + "\"");
    }
    const std::size_t length = std::stoul(std::string(value));
    if (length > kMaxBody) {
      return Fail("Content-Length de " + std::to_string(length) + " bytes, acima de " +
                  std::to_string(kMaxBody));
    }
    bodyLength_ = length;
  }
  reply_.headers.emplace_back(name, value);
  return Event::kNeedMore;
}

ReplyParser::Event ReplyParser::Next() {
  if (!error_.empty()) return Event::kError;
  for (;;) {
    const std::size_t available = buffer_.size() - start_;
    if (state_ == kBody) {
      if (available < bodyLength_) return Event::kNeedMore;
      reply_.body.assign(buffer_, start_, bodyLength_);
      start_ += bodyLength_;
      state_ = kStart;
      if (serverRequest_) continue;
      return Event::kReply;
    }
    if (available == 0) return Event::kNeedMore;
    if (state_ == kStart && buffer_[start_] == '$') {
      if (available < 4) return Event::kNeedMore;
      const auto byte = [this](std::size_t i) {
        return static_cast<unsigned char>(buffer_[start_ + i]);
      };
      const std::size_t length = (std::size_t{byte(2)} << 8) | byte(3);
      if (available < 4 + length) return Event::kNeedMore;
      frameChannel_ = byte(1);
      frame_.assign(buffer_, start_ + 4, length);
      start_ += 4 + length;
      return Event::kFrame;
    }
    std::string_view line;
    if (!TakeLine(line)) {
      if (available > kMaxLine + 1) {  // + 1: a line at the limit and its CR, before the LF
        return Fail("linha da resposta com mais de " + std::to_string(kMaxLine) + " bytes");
      }
      return Event::kNeedMore;
    }
    if (line.size() > kMaxLine) {
      return Fail("linha da resposta com mais de " + std::to_string(kMaxLine) + " bytes");
    }
    if (state_ == kStart) {
      if (line.empty()) continue;  // blank lines between messages are tolerated
      if (StartLine(line) == Event::kError) return Event::kError;
    } else if (HeaderLine(line) == Event::kError) {
      return Event::kError;
    }
  }
}

}  // namespace gerador::rtsp
