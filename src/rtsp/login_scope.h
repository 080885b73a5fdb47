#pragma once

// Where a login may go. Only to the host the user dialled (--ip, a list's cell) or, in a search,
// the address the device answered from: anything on the network can answer a search or pose as
// a camera, and its answers (service, snapshot and stream addresses, redirects) may name any
// host. A Digest or WS-Security answer sent there can be cracked offline, Basic is the password
// itself. The user may trust the device's addresses (a relay); even then this computer's own
// services get the login only when the user dialled this computer.

#include <string>
#include <string_view>

namespace gerador::rtsp {

// The same host as an address names it: case aside, brackets aside.
bool SameHost(std::string_view a, std::string_view b);

// localhost (and names under .localhost), 127.0.0.0/8, ::1 and ::ffff:127.x.x.x.
bool IsLoopbackHost(std::string_view host);

// Whether a device's answers may send the login to another host than the dialled one.
enum class DeviceAddresses { kPinned, kTrusted };

class LoginScope {
 public:
  explicit LoginScope(std::string_view dialled,
                      DeviceAddresses addresses = DeviceAddresses::kPinned);

  const std::string& dialled() const { return dialled_; }
  bool trusted() const { return addresses_ == DeviceAddresses::kTrusted; }

  // Whether the login may go to `host`.
  bool Allows(std::string_view host) const;
  // Why it may not, for the line on stderr and the detail: "o host X não é o aparelho
  // perguntado (D) e não recebe o usuário e a senha; ...".
  std::string Refusal(std::string_view host) const;

 private:
  std::string dialled_;
  DeviceAddresses addresses_;
};

}  // namespace gerador::rtsp
