#include "rtsp/refused_logins.h"

#include "text/ascii_text.h"

namespace gerador::rtsp {
namespace {

std::string HostKey(std::string_view host) {
  std::string key(host);  // "Cam.Local" and "cam.local" are one device
  for (char& c : key) c = text::LowerAscii(c);
  return key;
}

}  // namespace

Outcome NotAsked() {
  return {Verdict::kPasswordRefused,
          "não perguntado: o aparelho já recusou esta senha (evita bloqueio)", false};
}

void RefusedLogins::Refuse(std::string_view host, std::string_view port, std::string_view user) {
  const std::lock_guard lock(mutex_);
  refused_.emplace(HostKey(host), std::string(user), std::string(port));
}

bool RefusedLogins::Refused(std::string_view host, std::string_view port,
                            std::string_view user) const {
  const std::lock_guard lock(mutex_);
  return refused_.count({HostKey(host), std::string(user), std::string(port)}) != 0;
}

bool RefusedLogins::RefusedOnHost(std::string_view host, std::string_view user) const {
  const std::lock_guard lock(mutex_);
  const auto at = refused_.lower_bound({HostKey(host), std::string(user), std::string()});
  return at != refused_.end() && std::get<0>(*at) == HostKey(host) && std::get<1>(*at) == user;
}

}  // namespace gerador::rtsp
