#include "rtsp/device_queue.h"

#include "text/ascii_text.h"

namespace gerador::rtsp {

DeviceQueue::DeviceQueue(const std::vector<Target>& targets, RefusedLogins& refused)
    : targets_(targets), refused_(refused), deviceOf_(targets.size(), nullptr) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& target = targets[i];
    std::string key = target.host;  // "Cam.Local" and "cam.local" are one device
    for (char& c : key) c = text::LowerAscii(c);
    key += '\n' + target.port;
    const auto [at, first] = devices_.try_emplace(key);
    Device& device = at->second;
    deviceOf_[i] = &device;
    if (!first) {
      device.waiting.push_back(i);
      continue;
    }
    device.name = target.host + ":" + target.port;
    ready_.insert(i);
    if (UserTurns* user = UserOf(i)) user->started = true;
  }
}

DeviceQueue::UserTurns* DeviceQueue::UserOf(std::size_t index) {
  const Target& target = targets_[index];
  if (!target.credentials) return nullptr;  // no login, nothing to guard
  return &deviceOf_[index]->users[target.credentials->user];
}

std::optional<DeviceQueue::Turn> DeviceQueue::Next() {
  if (ready_.empty()) return std::nullopt;
  const std::size_t index = *ready_.begin();
  ready_.erase(ready_.begin());
  const Device& device = *deviceOf_[index];
  if (device.state == Device::State::kSilent) {
    Outcome unasked = device.silence;
    unasked.detail =
        "não perguntado: o aparelho " + device.name + " não responde (" + unasked.detail + ")";
    unasked.asked = false;
    return Turn{index, std::move(unasked)};
  }
  const Target& target = targets_[index];
  if (target.credentials && refused_.Refused(target.host, target.port, target.credentials->user)) {
    Open(*UserOf(index));  // the rest of that user's end unasked too, each in its turn
    Device& own = *deviceOf_[index];
    if (own.state == Device::State::kUnknown && !own.waiting.empty()) {
      // It was its device's first: the next one is, so that the rest are not left waiting on an
      // address never asked.
      const std::size_t next = own.waiting.front();
      own.waiting.pop_front();
      ready_.insert(next);
      if (UserTurns* user = UserOf(next)) user->started = true;
    }
    return Turn{index, NotAsked()};
  }
  return Turn{index, std::nullopt};
}

void DeviceQueue::Admit(std::size_t index) {
  UserTurns* user = UserOf(index);
  if (user == nullptr || user->open || !user->started) {
    if (user != nullptr) user->started = true;
    ready_.insert(index);
    return;
  }
  user->waiting.push_back(index);
}

void DeviceQueue::Open(UserTurns& user) {
  user.open = true;
  ready_.insert(user.waiting.begin(), user.waiting.end());
  user.waiting.clear();
}

void DeviceQueue::Connected(std::size_t index) {
  Device& device = *deviceOf_[index];
  if (device.state != Device::State::kUnknown) return;
  device.state = Device::State::kAnswers;
  for (const std::size_t waiting : device.waiting) Admit(waiting);
  device.waiting.clear();
}

std::size_t DeviceQueue::Ended(std::size_t index, const Outcome& outcome, Login login,
                               bool reached) {
  Device& device = *deviceOf_[index];
  if (device.state == Device::State::kUnknown) {
    if (reached) {
      Connected(index);
    } else {
      // Its first address could not connect: the rest take that, each in its turn (Next).
      device.state = Device::State::kSilent;
      device.silence = outcome;
      const std::size_t unasked = device.waiting.size();
      ready_.insert(device.waiting.begin(), device.waiting.end());
      device.waiting.clear();
      return unasked;
    }
  }
  UserTurns* user = UserOf(index);
  if (user == nullptr || user->open) return 0;
  if (login == Login::kRefused) {
    // The rest have their turn at once, and end unasked (Next).
    const Target& target = targets_[index];
    refused_.Refuse(target.host, target.port, target.credentials->user);
    Open(*user);
  } else if (login == Login::kTaken || !reached) {
    // Taken: the rest cannot be refused for the login. Not reached: no login got there, and the
    // rest would only wait out the same silence one after the other.
    Open(*user);
  } else if (!user->waiting.empty()) {
    // The device answered without putting the login to the test (a 404 before any challenge):
    // the next address tries again, still alone.
    ready_.insert(user->waiting.front());
    user->waiting.pop_front();
  }
  return 0;
}

}  // namespace gerador::rtsp
