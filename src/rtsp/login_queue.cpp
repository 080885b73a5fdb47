#include "rtsp/login_queue.h"

#include "text/ascii_text.h"

namespace gerador::rtsp {

Outcome NotAsked() {
  return {Verdict::kPasswordRefused,
          "não perguntado: o aparelho já recusou esta senha (evita bloqueio)", false};
}

LoginQueue::LoginQueue(const std::vector<Target>& targets) : deviceOf_(targets.size(), nullptr) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& target = targets[i];
    if (!target.credentials) {
      ready_.insert(i);
      continue;
    }
    std::string key = target.host;  // "Cam.Local" and "cam.local" are one device
    for (char& c : key) c = text::LowerAscii(c);
    key += '\n' + target.port + '\n' + target.credentials->user;
    const auto [at, first] = devices_.try_emplace(key);
    deviceOf_[i] = &at->second;
    if (first) {
      ready_.insert(i);
    } else {
      at->second.waiting.push_back(i);
    }
  }
}

std::optional<std::size_t> LoginQueue::Next() {
  if (ready_.empty()) return std::nullopt;
  const std::size_t index = *ready_.begin();
  ready_.erase(ready_.begin());
  return index;
}

std::vector<std::size_t> LoginQueue::Ended(std::size_t index, Login login, bool reached) {
  Device* device = deviceOf_[index];
  if (device == nullptr || device->open || device->refused) return {};
  if (login == Login::kRefused) {
    device->refused = true;
    std::vector<std::size_t> unasked(device->waiting.begin(), device->waiting.end());
    device->waiting.clear();
    return unasked;
  }
  if (login == Login::kTaken || !reached) {
    // Taken: the rest cannot be refused for the login. Not reached: no login got there, and the
    // rest would only wait out the same silence one after the other.
    device->open = true;
    ready_.insert(device->waiting.begin(), device->waiting.end());
    device->waiting.clear();
  } else if (!device->waiting.empty()) {
    // The device answered without putting the login to the test (a 404 before any challenge):
    // the next address tries again, still alone.
    ready_.insert(device->waiting.front());
    device->waiting.pop_front();
  }
  return {};
}

}  // namespace gerador::rtsp
