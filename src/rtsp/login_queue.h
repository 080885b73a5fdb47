#pragma once

// The order in which addresses are asked for, so that a device never sees a refused login twice
// in a run: cameras and recorders lock the user out after a few refusals (5 to 7 on common
// firmware, for 30 minutes). One address of each device (host, port and user) goes first; the
// rest of that device wait until its login is taken, then go in parallel, or are left unasked
// once it is refused.

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rtsp/probe.h"

namespace gerador::rtsp {

// The outcome of an address left unasked because its device refused the same login.
Outcome NotAsked();

class LoginQueue {
 public:
  explicit LoginQueue(const std::vector<Target>& targets);

  // The address to start now, the lowest first; nullopt while the others wait on their device.
  std::optional<std::size_t> Next();
  // An address ended, with what it learned of the login and whether it reached the device at
  // all; returns the addresses of that device that will never be asked.
  std::vector<std::size_t> Ended(std::size_t index, Login login, bool reached);

 private:
  struct Device {
    std::deque<std::size_t> waiting;
    bool open = false;  // its login was taken (or it could not be reached): the rest go at once
    bool refused = false;
  };

  std::set<std::size_t> ready_;
  std::vector<Device*> deviceOf_;  // per address; nullptr: no login, nothing to guard
  std::map<std::string, Device> devices_;
};

}  // namespace gerador::rtsp
