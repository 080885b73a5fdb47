/*
 * Turns WWW-Authenticate values into the Authorization header of each request. ParseChallenges
 * splits the headers into schemes with their parameters, Choose settles on one challenge and
 * copies what it needs into an Authenticator, and Authorization computes the header from that. The
 * object carries the nonce, the cnonce and a request count, so the same one has to serve
 * successive requests under a nonce for the count to advance.
 */
#include "rtsp/authentication.h"

#include <cctype>
#include <cstdio>

#include "rtsp/crypto.h"
#include "rtsp/reply_parser.h"

namespace gerador::rtsp {
namespace {

// The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsTokenChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A reader over one header value: "Digest realm="x", nonce=y, Basic realm=z".
class ChallengeReader {
 public:
  explicit ChallengeReader(const std::string& text) : s_(text) {}

  // The character after a token decides its role. In `Digest realm="x", Basic realm=z`, "Digest"
  // is followed by no '=' and opens a challenge, "realm" is and joins it, then "Basic" opens the
  // next. A parameter before any scheme is dropped, and a repeated one keeps its last value.
  void Read(std::vector<Challenge>& out) {
    for (;;) {
      SkipSeparators();
      if (i_ >= s_.size()) return;
      std::string token = Token();
      if (token.empty()) return;  // nothing readable is left
      SkipBlanks();
      if (i_ < s_.size() && s_[i_] == '=') {  // name=value: a parameter of the last scheme
        ++i_;
        SkipBlanks();
        std::string value = Value();
        if (!out.empty()) out.back().params[Lower(token)] = std::move(value);
        continue;
      }
      out.push_back({Lower(token), {}});  // a token alone starts a challenge
    }
  }

 private:
  void SkipBlanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  void SkipSeparators() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == ',')) ++i_;
  }
  std::string Token() {
    const std::size_t begin = i_;
    while (i_ < s_.size() && IsTokenChar(s_[i_])) ++i_;
    return s_.substr(begin, i_ - begin);
  }
  // In quotes, commas and blanks belong to the value and a backslash makes the next character
  // literal: `"a\"b"` gives `a"b`. A missing closing quote takes the rest of the header. Without
  // quotes, the value ends at a comma or blank.
  std::string Value() {
    if (i_ < s_.size() && s_[i_] == '"') {
      std::string value;
      for (++i_; i_ < s_.size() && s_[i_] != '"'; ++i_) {
        if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
        value += s_[i_];
      }
      if (i_ < s_.size()) ++i_;  // the closing quote
      return value;
    }
    const std::size_t begin = i_;
    while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != ' ' && s_[i_] != '\t') ++i_;
    return s_.substr(begin, i_ - begin);
  }

  // A reference, so the header text must outlive the reader.
  const std::string& s_;
  std::size_t i_ = 0;
};

// A quoted-string (RFC 7230): '"' and '\' escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Whether a comma-separated list (qop="auth,auth-int") holds the item.
bool ListHas(const std::string& list, std::string_view item) {
  for (std::string_view part : ListItems(list, ',')) {
    if (Lower(std::string(part)) == item) return true;
  }
  return false;
}

}  // namespace

std::vector<Challenge> ParseChallenges(const std::vector<const std::string*>& headers) {
  std::vector<Challenge> challenges;
  for (const std::string* header : headers) ChallengeReader(*header).Read(challenges);
  return challenges;
}

// Returns at the first Digest that can be answered. Basic is only noted on the way and used after
// the loop, so Digest wins even when Basic was offered first. `why` is written only when nothing
// is returned.
std::optional<Authenticator> Authenticator::Choose(const std::vector<Challenge>& challenges,
                                                   Credentials credentials, std::string& why,
                                                   std::function<std::string()> makeCnonce) {
  const Challenge* basic = nullptr;
  std::string digestProblem;  // why an offered Digest could not be answered
  for (const Challenge& c : challenges) {
    if (c.scheme == "digest") {
      const auto algorithm = c.params.find("algorithm");
      // A challenge that names no algorithm means MD5.
      const std::string name = algorithm == c.params.end() ? "md5" : Lower(algorithm->second);
      const auto nonce = c.params.find("nonce");
      if (name != "md5" && name != "md5-sess") {
        digestProblem = "o aparelho pede Digest com um algoritmo que não é MD5";
        continue;
      }
      if (nonce == c.params.end()) {
        digestProblem = "o aparelho pede Digest sem nonce";
        continue;
      }
      const auto get = [&c](const char* key) {
        const auto it = c.params.find(key);
        return it == c.params.end() ? std::string() : it->second;
      };
      // A qop list without auth (auth-int alone) wants a qop in the answer that this client
      // does not give; answered without one, the device would take the password as wrong.
      const std::string qop = get("qop");
      if (!qop.empty() && !ListHas(qop, "auth")) {
        digestProblem =
            "o aparelho pede Digest com qop=" + Printable(qop, 40) + ", que não é suportado";
        continue;
      }
      Authenticator a;
      // Moving inside the loop is sound because this branch returns: the credentials are moved at
      // most once.
      a.credentials_ = std::move(credentials);
      a.digest_ = true;
      a.realm_ = get("realm");
      a.nonce_ = nonce->second;
      a.opaque_ = get("opaque");
      // Kept as the device spelled it, to be echoed back; empty when it sent none, and then
      // Authorization leaves it out.
      a.algorithm_ = algorithm == c.params.end() ? std::string() : algorithm->second;
      a.sess_ = name == "md5-sess";
      a.qopAuth_ = !qop.empty();
      // Both qop=auth and MD5-sess hash a client nonce. It is made once and kept for the object's
      // life: 8 random bytes as 16 hex digits, unless the caller supplies a generator.
      if (a.qopAuth_ || a.sess_) a.cnonce_ = makeCnonce ? makeCnonce() : RandomHex(8);
      return a;
    }
    if (c.scheme == "basic" && basic == nullptr) basic = &c;
  }
  if (basic != nullptr) {
    Authenticator a;
    a.credentials_ = std::move(credentials);
    return a;
  }
  // A Digest that was offered but unusable explains more than the scheme list, so it comes first;
  // with several, the last one's problem is told.
  if (!digestProblem.empty()) {
    why = digestProblem;
  } else if (challenges.empty()) {
    why = "401 sem desafio WWW-Authenticate";
  } else {
    why = "o aparelho pede autenticação " + challenges.front().scheme +
          ", que não é Digest nem Basic";
  }
  return std::nullopt;
}

// Basic ignores the method and the URI. Digest hashes both, so they must be those of the request
// being sent, and each request needs its own call.
std::string Authenticator::Authorization(const std::string& method, const std::string& uri) {
  const Credentials& c = credentials_;
  if (!digest_) return "Basic " + Base64(c.user + ":" + c.password);
  std::string ha1 = Md5Hex(c.user + ":" + realm_ + ":" + c.password);
  // MD5-sess hashes the first digest again with both nonces.
  if (sess_) ha1 = Md5Hex(ha1 + ":" + nonce_ + ":" + cnonce_);
  const std::string ha2 = Md5Hex(method + ":" + uri);
  std::string header = "Digest username=" + Quoted(c.user) + ", realm=" + Quoted(realm_) +
                       ", nonce=" + Quoted(nonce_) + ", uri=" + Quoted(uri);
  if (qopAuth_) {
    char nc[9];
    // Incremented before use, so the first request carries 00000001. The same eight digits go into
    // the hash and the header, and the device needs them equal to check the response.
    std::snprintf(nc, sizeof nc, "%08x", ++count_);
    header += ", response=" +
              Quoted(Md5Hex(ha1 + ":" + nonce_ + ":" + nc + ":" + cnonce_ + ":auth:" + ha2)) +
              ", qop=auth, nc=" + nc + ", cnonce=" + Quoted(cnonce_);
  } else {
    header += ", response=" + Quoted(Md5Hex(ha1 + ":" + nonce_ + ":" + ha2));
    // Without qop the cnonce is not in the response's own formula, but MD5-sess used it in ha1, so
    // the device still has to receive it.
    if (sess_) header += ", cnonce=" + Quoted(cnonce_);
  }
  if (!algorithm_.empty()) header += ", algorithm=" + algorithm_;
  if (!opaque_.empty()) header += ", opaque=" + Quoted(opaque_);
  return header;
}

}  // namespace gerador::rtsp
