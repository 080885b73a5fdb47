// Any addresses a device may name, against any dialled host: wherever the pinning rule sends a
// request or a stream's login, the login may go there. Input: the dialled host, a byte whose low
// bit trusts the device's addresses, then addresses, one a line (the first also as a stream and a
// service, all of them as a found device's XAddrs).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/dialled_host.h"
#include "rtsp/login_scope.h"
#include "rtsp/probe.h"

using namespace gerador;

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// A request made on `host` may carry the login: the scope lets it, or it is the dialled host.
void MayCarryLogin(const rtsp::LoginScope& scope, std::string_view host) {
  if (!scope.Allows(host) && !rtsp::SameHost(host, scope.dialled())) std::abort();
  // This computer only when it was the one dialled.
  if (rtsp::IsLoopbackHost(host) && !rtsp::IsLoopbackHost(scope.dialled())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines =
      Lines(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lines.size() < 3 || lines[1].empty()) return 0;
  const std::string dialled = lines[0];
  if (dialled.empty()) return 0;
  const rtsp::DeviceAddresses trust =
      lines[1][0] & 1 ? rtsp::DeviceAddresses::kTrusted : rtsp::DeviceAddresses::kPinned;
  const rtsp::LoginScope scope(dialled, trust);
  const std::vector<std::string> addresses(lines.begin() + 2, lines.end());

  const onvif::HttpUrl service{std::string(scope.dialled()), "80", "/onvif/device_service"};
  if (const auto url = onvif::ServiceOnDialledHost(addresses[0], service, scope)) {
    MayCarryLogin(scope, url->host);
  }
  const onvif::PinnedStream stream = onvif::PinStream(addresses[0], scope);
  if (const auto parts = rtsp::SplitAddress(stream.address); parts && stream.otherHost.empty()) {
    MayCarryLogin(scope, parts->host);
  }
  if (!stream.otherHost.empty() && scope.Allows(stream.otherHost)) std::abort();
  // A found device is asked on the address it answered from, or where the scope lets it.
  if (const auto url = onvif::ServiceOfAnswer(addresses, dialled, scope)) {
    MayCarryLogin(scope, url->host);
  }
  return 0;
}
