#pragma once

// The stream addresses of the devices a search found, by the maker each one named before any
// login: that maker's form of address, for the channels the device said it has, tested; so that
// a typical device costs one login. With --descobrir, a device that named no maker of the list
// is tried with every maker's first channel.

#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/rtspurl.h"
#include "discovery/site_devices.h"

namespace gerador::cli {

// The list's entry whose addresses the device serves, if its maker is known.
std::optional<std::size_t> EntryOf(const discovery::SiteDevice& device);

int TestSiteAddresses(const std::vector<discovery::SiteDevice>& site, const Options& o,
                      Environment& env, const std::string& password);

}  // namespace gerador::cli
