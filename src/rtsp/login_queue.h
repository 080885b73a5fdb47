#pragma once

// The order in which addresses are asked for, so that a device never sees a refused login twice
// in a run (rtsp/refused_logins.h). One address of each device (host, port and user) goes first;
// the rest of that device wait until its login is taken, then go in parallel, or are left
// unasked once the run knows it refused.

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rtsp/probe.h"
#include "rtsp/refused_logins.h"

namespace gerador::rtsp {

class LoginQueue {
 public:
  // `refused` is the run's: what it holds before the queue starts counts too.
  LoginQueue(const std::vector<Target>& targets, RefusedLogins& refused);

  // An address whose turn it is: to start now, or, when its device already refused the login,
  // to end with NotAsked() and never be asked.
  struct Turn {
    std::size_t index;
    bool refused;
  };
  // The lowest address whose turn it is; nullopt while the others wait on their device.
  std::optional<Turn> Next();
  // An address ended, with what it learned of the login and whether it reached the device at
  // all.
  void Ended(std::size_t index, Login login, bool reached);

 private:
  struct Device {
    std::deque<std::size_t> waiting;
    bool open = false;  // its login was taken (or it could not be reached): the rest go at once
  };

  void Open(Device& device);  // the rest of its addresses have their turn at once

  const std::vector<Target>& targets_;
  RefusedLogins& refused_;
  std::set<std::size_t> ready_;
  std::vector<Device*> deviceOf_;  // per address; nullptr: no login, nothing to guard
  std::map<std::string, Device> devices_;
};

}  // namespace gerador::rtsp
