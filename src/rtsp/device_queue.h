#pragma once

// The order in which addresses are asked for, device by device (a host and port):
// - a device's first address goes alone until it connects; when it cannot (refused, no route,
//   no answer in the time limit, a name that does not resolve), the device's other addresses
//   take its verdict without being asked, so that a device that is off costs one time limit;
// - once it connects, the addresses of each user wait on that user's first until the device has
//   taken the login (as soon as it has, not when that address ends), then go in parallel, or are
//   left unasked once the run knows the device refused it (rtsp/refused_logins.h), so that a device
//   never sees a refused login twice;
// - a host (a device, on whichever port) has at most `perHost` of its addresses out at once, so
//   that a run across many devices asks them all at once without crowding any one of them.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rtsp/probe.h"
#include "rtsp/refused_logins.h"

namespace gerador::rtsp {

class DeviceQueue {
 public:
  // `refused` is the run's: what it holds before the queue starts counts too.
  DeviceQueue(const std::vector<Target>& targets, RefusedLogins& refused,
              std::size_t perHost = SIZE_MAX);

  // An address whose turn it is: to start now, or, with `unasked`, to end with that outcome
  // and never be asked (its device did not answer, or refused the login).
  struct Turn {
    std::size_t index;
    std::optional<Outcome> unasked;
  };
  // The lowest address whose turn it is, of a host with room for one more; nullopt while the
  // others wait on their device or their host. An address to start counts against its host
  // until it Ended.
  std::optional<Turn> Next();
  // The address connected to its device: the device answers.
  void Connected(std::size_t index);
  // The device took the address's login and plays it while it is still out: the rest of that
  // user's go at once, without waiting for it to end (a stream may take a key frame's time to
  // show its picture).
  void Taken(std::size_t index);
  // An address ended, with its outcome, what it learned of the login and whether it connected
  // at all. Returns how many of its device's addresses will take its outcome unasked because
  // the device did not answer it (0 but for a device's first address).
  std::size_t Ended(std::size_t index, const Outcome& outcome, Login login, bool reached);

 private:
  struct UserTurns {
    std::deque<std::size_t> waiting;
    bool started = false;  // its first is out
    bool open = false;     // its login was taken (or did not get there): the rest go at once
  };
  struct Device {
    std::string name;  // "host:port", for the outcome of the addresses it leaves unasked
    std::deque<std::size_t> waiting;  // until it is known to answer
    enum class State { kUnknown, kAnswers, kSilent } state = State::kUnknown;
    Outcome silence;  // its first address's outcome, once kSilent
    std::map<std::string, UserTurns> users;
  };

  // The addresses of one host whose turn it is, and how many of its are out.
  struct Host {
    std::set<std::size_t> ready;
    std::size_t out = 0;
    std::optional<std::size_t> head;  // its lowest ready one, in heads_, while it has room
  };

  void Admit(std::size_t index);  // the device answers: the address waits on its user's turn
  void Open(UserTurns& user);     // the rest of its addresses have their turn at once
  UserTurns* UserOf(std::size_t index);
  void MakeReady(std::size_t index);
  void Refresh(Host& host);  // its place in heads_, after its ready ones or its room changed

  const std::vector<Target>& targets_;
  RefusedLogins& refused_;
  std::size_t perHost_;
  std::set<std::size_t> heads_;    // of each host with room, its lowest ready address
  std::vector<Device*> deviceOf_;  // per address
  std::vector<Host*> hostOf_;      // per address
  std::map<std::string, Device> devices_;
  std::map<std::string, Host> hosts_;
};

}  // namespace gerador::rtsp
