#pragma once

// Probes addresses on real connections: name resolution (every IPv4 and IPv6 address a name
// has, tried in turn), TCP, a time limit for each address as a whole, several at once.

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "rtsp/probe.h"
#include "rtsp/refused_logins.h"

namespace gerador::rtsp {

struct RunSettings {
  std::size_t atOnce = 8;                 // addresses probed at once, in all
  std::size_t perHost = 8;                // of those, at most this many on one host
  std::chrono::milliseconds limit{5000};  // for each address, from resolution to the verdict
  RefusedLogins* refused = nullptr;       // the run's, when its other requests share it
  // A device whose first address could not connect, and how many of its others take that
  // outcome unasked.
  std::function<void(const Target& first, const Outcome& outcome, std::size_t unasked)> silent;
};

// Probes every target on the calling thread; done(index, outcome) is called as each one ends,
// in the order they end. The addresses of one device wait on its first (see DeviceQueue); those
// left unasked end with the outcome it gives them. An exception from `done` ends the run and
// passes on.
void ProbeAll(const std::vector<Target>& targets, const RunSettings& settings,
              const std::function<void(std::size_t, Outcome)>& done);

}  // namespace gerador::rtsp
