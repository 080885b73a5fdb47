/*
 * Groups the service addresses by host and gives whole hosts to worker threads, which ask the
 * addresses of one host in turn and leave each report in the slot of its index. The slots, the
 * next host and the stop flag are shared under one mutex. The calling thread waits on the slots in
 * list order and hands each report over, so every index must get a report, asked or not, or that
 * wait would never end.
 */
#include "onvif/devices_asked.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "text/ascii_text.h"

namespace gerador::onvif {
namespace {

using Steady = std::chrono::steady_clock;

DeviceReport NotAsked(std::string why) {
  DeviceReport report;
  report.outcome = {rtsp::Verdict::kNoAnswer, "não perguntado: " + std::move(why)};
  // Sets this apart from a device that was asked and stayed silent, which has the same verdict.
  report.outcome.asked = false;
  return report;
}

}  // namespace

std::chrono::milliseconds RunBudget(std::chrono::milliseconds limit, std::size_t devices,
                                    std::size_t parallel, Snapshot snapshot) {
  parallel = std::max<std::size_t>(parallel, 1);
  // Rounds up, so a last turn that is only partly filled still has its time: 10 devices over 4
  // threads make 3 turns, and no devices make none.
  const auto turns = static_cast<long long>((devices + parallel - 1) / parallel);
  return DeviceBudget(limit, kMaxProfiles, snapshot) * turns;
}

void AskDevices(const std::vector<HttpUrl>& services, const rtsp::Credentials& login,
                const AskSettings& settings, std::size_t parallel,
                const std::function<void(std::size_t, DeviceReport)>& done,
                const TransportMaker& transport) {
  // The addresses of each host, in the list's order; the hosts in the order they first come.
  std::vector<std::vector<std::size_t>> hosts;
  std::map<std::string, std::size_t> hostOf;
  for (std::size_t i = 0; i < services.size(); ++i) {
    std::string key = services[i].host;
    for (char& c : key) c = text::LowerAscii(c);  // "Cam.Local" and "cam.local" are one host
    const auto [at, added] = hostOf.try_emplace(key, hosts.size());
    if (added) hosts.emplace_back();
    hosts[at->second].push_back(i);
  }
  const std::size_t threads = std::min(std::max<std::size_t>(parallel, 1), hosts.size());
  // Counts the threads that can have work, not `parallel`: 8 addresses on 2 hosts with `parallel`
  // at 4 get 2 threads and 4 turns.
  const Steady::time_point runEnd =
      Steady::now() + RunBudget(*settings.limit, services.size(), threads, settings.snapshot);

  rtsp::RefusedLogins ownRefused;
  rtsp::RefusedLogins& refused = settings.refused != nullptr ? *settings.refused : ownRefused;
  std::mutex mutex;
  std::condition_variable ready;
  std::vector<std::optional<DeviceReport>> reports(services.size());
  std::size_t nextHost = 0;
  bool stop = false;
  const auto put = [&](std::size_t index, DeviceReport report) {
    const std::lock_guard lock(mutex);
    reports[index] = std::move(report);
    ready.notify_all();
  };
  const auto work = [&] {
    for (;;) {
      std::size_t host;
      {
        const std::lock_guard lock(mutex);
        // The flag is read only between hosts, so a worker finishes every address of the host it
        // holds before it stops.
        if (stop || nextHost == hosts.size()) return;
        host = nextHost++;
      }
      bool pictured = false;
      for (const std::size_t index : hosts[host]) {
        if (!login.user.empty() && refused.RefusedOnHost(services[index].host, login.user)) {
          put(index, NotAsked("o aparelho recusou a senha por outra porta, e não recebe outra "
                              "tentativa, para não bloquear o usuário"));
          continue;
        }
        if (Steady::now() >= runEnd) {
          put(index, NotAsked("a busca passou do tempo que tem"));
          continue;
        }
        AskSettings one = settings;
        // One record for the whole run, which is how a refusal at one address reaches the check
        // above for the host's next one.
        one.refused = &refused;
        if (pictured) one.snapshot = Snapshot::kNone;  // one picture a host
        DeviceReport report;
        try {
          const std::unique_ptr<SoapTransport> made =
              transport ? transport(*settings.limit)
                        : std::make_unique<NetworkTransport>(*settings.limit);
          report = AskDevice(*made, services[index], login, std::chrono::system_clock::now, one);
        } catch (const std::exception& e) {  // no memory, no thread: the device's own outcome
          report.outcome = {rtsp::Verdict::kError, e.what()};
        }
        // Set even when the picture failed, but not by an address skipped above, so the first
        // address really asked gets the one attempt.
        pictured = pictured || one.snapshot == Snapshot::kTaken;
        put(index, std::move(report));
      }
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads: those there are ask the rest
    }
  }
  // The calling thread hands each report over in order as it comes (and asks them all itself
  // where no thread could be had).
  const auto joinAll = [&] {
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    for (std::thread& t : pool) t.join();
  };
  try {
    // Every host is asked here before the first report is handed over.
    if (pool.empty()) work();
    for (std::size_t i = 0; i < services.size(); ++i) {
      DeviceReport report;
      {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return reports[i].has_value(); });
        report = std::move(*reports[i]);
        // A moved-from optional still holds a value; the reset empties the slot. The lock ends
        // before `done`, so workers can store reports while it runs.
        reports[i].reset();
      }
      done(i, std::move(report));
    }
  } catch (...) {
    // The workers use this function's locals by reference, and destroying a joinable thread ends
    // the program, so they are joined before the exception leaves.
    joinAll();
    throw;
  }
  joinAll();
}

}  // namespace gerador::onvif
