#include "rtsp/device_queue.h"

#include "text/ascii_text.h"

namespace gerador::rtsp {

DeviceQueue::DeviceQueue(const std::vector<Target>& targets, RefusedLogins& refused,
                         std::size_t perHost)
    : targets_(targets),
      refused_(refused),
      perHost_(perHost == 0 ? 1 : perHost),
      deviceOf_(targets.size(), nullptr),
      hostOf_(targets.size(), nullptr) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& target = targets[i];
    std::string key = target.host;  // "Cam.Local" and "cam.local" are one device
    for (char& c : key) c = text::LowerAscii(c);
    hostOf_[i] = &hosts_[key];
    key += '\n' + target.port;
    const auto [at, first] = devices_.try_emplace(key);
    Device& device = at->second;
    deviceOf_[i] = &device;
    if (!first) {
      device.waiting.push_back(i);
      continue;
    }
    device.name = target.host + ":" + target.port;
    MakeReady(i);
    if (UserTurns* user = UserOf(i)) user->started = true;
  }
}

DeviceQueue::UserTurns* DeviceQueue::UserOf(std::size_t index) {
  const Target& target = targets_[index];
  if (!target.credentials) return nullptr;  // no login, nothing to guard
  return &deviceOf_[index]->users[target.credentials->user];
}

void DeviceQueue::MakeReady(std::size_t index) {
  Host& host = *hostOf_[index];
  host.ready.insert(index);
  Refresh(host);
}

void DeviceQueue::Refresh(Host& host) {
  std::optional<std::size_t> head;
  if (!host.ready.empty() && host.out < perHost_) head = *host.ready.begin();
  if (head == host.head) return;
  if (host.head) heads_.erase(*host.head);
  if (head) heads_.insert(*head);
  host.head = head;
}

std::optional<DeviceQueue::Turn> DeviceQueue::Next() {
  if (heads_.empty()) return std::nullopt;
  const std::size_t index = *heads_.begin();
  Host& host = *hostOf_[index];
  host.ready.erase(index);
  Refresh(host);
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
      MakeReady(next);
      if (UserTurns* user = UserOf(next)) user->started = true;
    }
    return Turn{index, NotAsked()};
  }
  ++host.out;
  Refresh(host);
  return Turn{index, std::nullopt};
}

void DeviceQueue::Admit(std::size_t index) {
  UserTurns* user = UserOf(index);
  if (user == nullptr || user->open || !user->started) {
    if (user != nullptr) user->started = true;
    MakeReady(index);
    return;
  }
  user->waiting.push_back(index);
}

void DeviceQueue::Open(UserTurns& user) {
  user.open = true;
  for (const std::size_t waiting : user.waiting) MakeReady(waiting);
  user.waiting.clear();
}

void DeviceQueue::Connected(std::size_t index) {
  Device& device = *deviceOf_[index];
  if (device.state != Device::State::kUnknown) return;
  device.state = Device::State::kAnswers;
  for (const std::size_t waiting : device.waiting) Admit(waiting);
  device.waiting.clear();
}

void DeviceQueue::Taken(std::size_t index) {
  UserTurns* user = UserOf(index);
  if (user != nullptr && !user->open) Open(*user);
}

std::size_t DeviceQueue::Ended(std::size_t index, const Outcome& outcome, Login login,
                               bool reached) {
  Host& host = *hostOf_[index];
  --host.out;  // it was out: Next counted it
  Refresh(host);
  Device& device = *deviceOf_[index];
  if (device.state == Device::State::kUnknown) {
    if (reached) {
      Connected(index);
    } else {
      // Its first address could not connect: the rest take that, each in its turn (Next).
      device.state = Device::State::kSilent;
      device.silence = outcome;
      const std::size_t unasked = device.waiting.size();
      for (const std::size_t waiting : device.waiting) MakeReady(waiting);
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
    MakeReady(user->waiting.front());
    user->waiting.pop_front();
  }
  return 0;
}

}  // namespace gerador::rtsp
