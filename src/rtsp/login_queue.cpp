#include "rtsp/login_queue.h"

#include "text/ascii_text.h"

namespace gerador::rtsp {

LoginQueue::LoginQueue(const std::vector<Target>& targets, RefusedLogins& refused)
    : targets_(targets), refused_(refused), deviceOf_(targets.size(), nullptr) {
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

std::optional<LoginQueue::Turn> LoginQueue::Next() {
  if (ready_.empty()) return std::nullopt;
  const std::size_t index = *ready_.begin();
  ready_.erase(ready_.begin());
  const Target& target = targets_[index];
  const bool refused =
      target.credentials && refused_.Refused(target.host, target.port, target.credentials->user);
  if (refused) Open(*deviceOf_[index]);  // the rest of it end unasked too, each in its turn
  return Turn{index, refused};
}

void LoginQueue::Open(Device& device) {
  device.open = true;
  ready_.insert(device.waiting.begin(), device.waiting.end());
  device.waiting.clear();
}

void LoginQueue::Ended(std::size_t index, Login login, bool reached) {
  Device* device = deviceOf_[index];
  if (device == nullptr || device->open) return;
  if (login == Login::kRefused) {
    // The rest have their turn at once, and end unasked (Next).
    const Target& target = targets_[index];
    refused_.Refuse(target.host, target.port, target.credentials->user);
    Open(*device);
  } else if (login == Login::kTaken || !reached) {
    // Taken: the rest cannot be refused for the login. Not reached: no login got there, and the
    // rest would only wait out the same silence one after the other.
    Open(*device);
  } else if (!device->waiting.empty()) {
    // The device answered without putting the login to the test (a 404 before any challenge):
    // the next address tries again, still alone.
    ready_.insert(device->waiting.front());
    device->waiting.pop_front();
  }
}

}  // namespace gerador::rtsp
