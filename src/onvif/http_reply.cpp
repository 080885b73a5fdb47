#include "onvif/http_reply.h"

#include <algorithm>
#include <cctype>

#include "text/ascii_text.h"

namespace gerador::onvif {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<const std::string*> HttpReply::Values(std::string_view lowercaseName) const {
  std::vector<const std::string*> out;
  for (const auto& [name, value] : headers) {
    if (name == lowercaseName) out.push_back(&value);
  }
  return out;
}

HttpReplyReader::State HttpReplyReader::Fail(std::string why) {
  error_ = std::move(why);
  return state_ = State::kFailed;
}

HttpReplyReader::State HttpReplyReader::Feed(std::string_view bytes) {
  if (state_ != State::kMore) return state_;
  pending_.append(bytes);
  while (!headDone_) {
    interim_ = false;
    if (const State s = ReadHead(); s != State::kMore || (!headDone_ && !interim_)) return s;
  }
  return ReadBody();
}

HttpReplyReader::State HttpReplyReader::ReadHead() {
  // The bound is on where the head ends, however the bytes come: without its end in sight, the
  // head ends at the earliest where the last three bytes could begin it.
  const std::size_t end = pending_.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (pending_.size() > kMaxHttpHead + 3) return Fail("cabeçalho HTTP grande demais");
    return State::kMore;
  }
  if (end > kMaxHttpHead) return Fail("cabeçalho HTTP grande demais");
  const std::string_view head(pending_.data(), end);
  std::size_t lineEnd = head.find("\r\n");
  const std::string_view statusLine = head.substr(0, lineEnd);
  if (statusLine.size() < 12 || statusLine.substr(0, 7) != "HTTP/1." ||
      !text::IsDigit(statusLine[9]) || !text::IsDigit(statusLine[10]) ||
      !text::IsDigit(statusLine[11]) || (statusLine.size() > 12 && statusLine[12] != ' ')) {
    return Fail("a resposta não é HTTP");
  }
  reply_.status =
      (statusLine[9] - '0') * 100 + (statusLine[10] - '0') * 10 + (statusLine[11] - '0');
  if (reply_.status >= 100 && reply_.status <= 199) {
    // An interim reply (100 Continue, 102 Processing) comes before the real one: skipped, with
    // the same bound on each head.
    pending_.erase(0, end + 4);
    reply_ = HttpReply{};
    interim_ = true;
    return State::kMore;
  }
  while (lineEnd != std::string_view::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string_view line = head.substr(start, lineEnd - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return Fail("cabeçalho HTTP malformado");
    reply_.headers.emplace_back(Lower(text::Trim(line.substr(0, colon))),
                                std::string(text::Trim(line.substr(colon + 1))));
  }
  for (const std::string* v : reply_.Values("transfer-encoding")) {
    if (Lower(*v).find("chunked") != std::string::npos) chunked_ = true;
  }
  if (!chunked_) {
    for (const std::string* v : reply_.Values("content-length")) {
      if (!text::AllDigits(*v) || v->size() > 9) return Fail("Content-Length inválido");
      length_ = std::stoul(*v);
      if (*length_ > maxBody_) return Fail("resposta HTTP grande demais");
    }
  }
  pending_.erase(0, end + 4);
  headDone_ = true;
  return State::kMore;
}

HttpReplyReader::State HttpReplyReader::ReadBody() {
  if (!chunked_) {
    const std::size_t room = maxBody_ - reply_.body.size();
    if (pending_.size() > room && !length_) return Fail("resposta HTTP grande demais");
    const std::size_t want = length_ ? *length_ - reply_.body.size() : pending_.size();
    reply_.body.append(pending_, 0, std::min(want, pending_.size()));
    pending_.clear();
    if (length_ && reply_.body.size() == *length_) return state_ = State::kDone;
    return State::kMore;
  }
  for (;;) {  // chunks: "SIZE\r\nDATA\r\n", ending with a chunk of size 0
    // A size line is at most kMaxSizeLine bytes, whether its end has come yet or not.
    constexpr std::size_t kMaxSizeLine = 1024;
    const std::size_t lineEnd = pending_.find("\r\n");
    if (lineEnd == std::string::npos) {
      return pending_.size() > kMaxSizeLine + 1 ? Fail("pedaço HTTP malformado") : State::kMore;
    }
    if (lineEnd > kMaxSizeLine) return Fail("pedaço HTTP malformado");
    const std::string_view sizeText = std::string_view(pending_).substr(0, lineEnd);
    std::size_t size = 0, digits = 0;
    for (char c : sizeText) {
      if (!text::IsHexDigit(c)) break;
      size =
          size * 16 + static_cast<std::size_t>(text::IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
      if (++digits > 7) return Fail("pedaço HTTP grande demais");
    }
    if (digits == 0) return Fail("pedaço HTTP malformado");
    if (size == 0) return state_ = State::kDone;  // trailers are not read
    if (reply_.body.size() + size > maxBody_) return Fail("resposta HTTP grande demais");
    if (pending_.size() < lineEnd + 2 + size + 2) return State::kMore;
    reply_.body.append(pending_, lineEnd + 2, size);
    pending_.erase(0, lineEnd + 2 + size + 2);
  }
}

HttpReplyReader::State HttpReplyReader::End() {
  if (state_ != State::kMore) return state_;
  if (!headDone_) return Fail("a conexão fechou antes da resposta HTTP");
  if (chunked_ || length_) return Fail("a conexão fechou no meio da resposta HTTP");
  return state_ = State::kDone;
}

}  // namespace gerador::onvif
