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

bool RefusedLogins::Spent(const std::string& host) const {
  std::size_t count = 0;
  for (auto at = refused_.lower_bound({host, std::string(), std::string()});
       at != refused_.end() && std::get<0>(*at) == host; ++at) {
    ++count;
  }
  return count >= kMostRefusedPerDevice;
}

bool RefusedLogins::Refused(std::string_view host, std::string_view port,
                            std::string_view user) const {
  const std::lock_guard lock(mutex_);
  const std::string key = HostKey(host);
  return refused_.count({key, std::string(user), std::string(port)}) != 0 || Spent(key);
}

bool RefusedLogins::RefusedOnHost(std::string_view host, std::string_view user) const {
  const std::lock_guard lock(mutex_);
  const std::string key = HostKey(host);
  const auto at = refused_.lower_bound({key, std::string(user), std::string()});
  return (at != refused_.end() && std::get<0>(*at) == key && std::get<1>(*at) == user) ||
         Spent(key);
}

}  // namespace gerador::rtsp
