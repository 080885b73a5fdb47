#pragma once

// Answers to a device's WWW-Authenticate challenge: Digest (RFC 2617 and 7616 with MD5 or
// MD5-sess, with or without qop=auth) when it offers it, else Basic.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gerador::rtsp {

struct Challenge {
  std::string scheme;                         // lowercase: "digest", "basic"...
  std::map<std::string, std::string> params;  // names lowercase, values unquoted
};

// Every challenge in the WWW-Authenticate header values, in order.
std::vector<Challenge> ParseChallenges(const std::vector<const std::string*>& headers);

struct Credentials {
  std::string user;
  std::string password;
};

class Authenticator {
 public:
  // Picks what to answer from the challenges: nullopt when no scheme here can answer them, with
  // the reason in `why`.
  static std::optional<Authenticator> Choose(const std::vector<Challenge>& challenges,
                                             Credentials credentials, std::string& why,
                                             std::function<std::string()> makeCnonce = {});

  // The Authorization header's value for one request; Digest counts its requests (nc).
  std::string Authorization(const std::string& method, const std::string& uri);
  bool digest() const { return digest_; }

 private:
  Authenticator() = default;

  Credentials credentials_;
  bool digest_ = false;
  std::string realm_, nonce_, opaque_, algorithm_, cnonce_;
  bool sess_ = false, qopAuth_ = false;
  unsigned count_ = 0;
};

}  // namespace gerador::rtsp
