#pragma once

// Cameras and recorders lock the user out after a few refused logins (5 to 7 on common firmware,
// for 30 minutes). A run keeps here each device that refused its login, and every sender asks
// here before it offers one: the ONVIF session before each request, the ONVIF search before each
// address of a host, the RTSP queue before each address. So a device sees a refused login once
// in a run, whichever mode and whichever request it came by; and a device that refused
// kMostRefusedPerDevice logins in all (other users, other ports: its RTSP, ONVIF and web
// servers count one lockout) is offered none more.

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "rtsp/verdicts.h"

namespace gerador::rtsp {

// Below the fewest failures that lock a user out on common firmware (Samsung's 5, Hikvision's 5
// for other users than admin).
inline constexpr std::size_t kMostRefusedPerDevice = 3;

// The outcome of a request left unasked because its device refused the same login.
Outcome NotAsked();

class RefusedLogins {
 public:
  // The device at host (without case) and port refused user's login.
  void Refuse(std::string_view host, std::string_view port, std::string_view user);
  // Whether a login must not go there: that one was refused, or the host's budget is spent.
  bool Refused(std::string_view host, std::string_view port, std::string_view user) const;
  // On any port of the host: the service addresses a search finds on one host are one device's.
  bool RefusedOnHost(std::string_view host, std::string_view user) const;

 private:
  bool Spent(const std::string& host) const;  // with the mutex held

  mutable std::mutex mutex_;  // the devices of a search are asked from several threads
  std::set<std::tuple<std::string, std::string, std::string>> refused_;  // host, user, port
};

}  // namespace gerador::rtsp
