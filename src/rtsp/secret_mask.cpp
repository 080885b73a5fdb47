#include "rtsp/secret_mask.h"

#include "text/ascii_text.h"

namespace gerador::rtsp {
namespace {

int HexValue(char c) {
  if (text::IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ShownAsQuestionMark(char c) {
  return text::IsControl(c) || static_cast<unsigned char>(c) >= 0x80;
}

// The length of the secret's occurrence at the start of `text`, or 0. Each byte of the secret
// may stand as itself, as %XX, or as '?' when Printable would show it so. Only "%25" for a '%'
// can be read two ways, so the search tries both there.
std::size_t MatchAt(std::string_view text, std::string_view secret) {
  if (secret.empty()) return 0;
  const char b = secret.front();
  const std::string_view rest = secret.substr(1);
  const auto tail = [&](std::size_t used) -> std::size_t {
    if (rest.empty()) return used;
    const std::size_t more = MatchAt(text.substr(used), rest);
    return more == 0 ? 0 : used + more;
  };
  if (text.empty()) return 0;
  if (text.size() >= 3 && text[0] == '%' && HexValue(text[1]) >= 0 && HexValue(text[2]) >= 0 &&
      static_cast<char>(HexValue(text[1]) * 16 + HexValue(text[2])) == b) {
    if (const std::size_t n = tail(3)) return n;
  }
  if (text[0] == b || (text[0] == '?' && ShownAsQuestionMark(b))) return tail(1);
  return 0;
}

}  // namespace

std::string MaskSecret(std::string_view text, std::string_view secret) {
  if (secret.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t n = MatchAt(text.substr(at), secret)) {
      out += "***";
      at += n;
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace gerador::rtsp
