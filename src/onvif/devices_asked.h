#pragma once

// Many devices asked for their own addresses, as a search finds them: several at once, each
// within its own budget and all within the run's, and none made to refuse a login twice.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "onvif/device_client.h"

namespace gerador::onvif {

// The run's budget: the longest a device may take (DeviceBudget with every profile it may give)
// for each device one thread asks in turn.
std::chrono::milliseconds RunBudget(std::chrono::milliseconds limit, std::size_t devices,
                                    std::size_t parallel, Snapshot snapshot);

// Asks the device at each service address: `parallel` hosts at once, the addresses of one host
// one after another, so that a device sees one login at a time; once a host refuses the login,
// its other addresses are not asked (devices lock the user out after a few refusals). Each
// device within its budget (settings.limit, which must be set), the run within RunBudget: a
// device not begun by then is not asked. A host's picture is asked for once, of its first
// address. done(index, report) runs on the calling thread, in the order of the list, each as
// soon as it and all before it are done; an exception from it ends the run and passes on.
// `transport` makes each device's transport (the network's, within the limit, unless given).
using TransportMaker = std::function<std::unique_ptr<SoapTransport>(std::chrono::milliseconds)>;
void AskDevices(const std::vector<HttpUrl>& services, const rtsp::Credentials& login,
                const AskSettings& settings, std::size_t parallel,
                const std::function<void(std::size_t, DeviceReport)>& done,
                const TransportMaker& transport = {});

}  // namespace gerador::onvif
