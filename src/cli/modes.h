#pragma once

// rtspurl's modes, each over the same address run: one request from the options, a CSV batch,
// and the discovery of which manufacturer's address a device answers. Each returns the exit
// code; UsageError for what the user must change.

#include <string>

#include "cli/options.h"
#include "cli/rtspurl.h"

namespace gerador::cli {

int OneRequest(const Options& o, Environment& env, const std::string& password);
int Batch(const Options& o, Environment& env, const std::string& password);
int Discover(const Options& o, Environment& env, const std::string& password);
// The device's own addresses, from ONVIF; and the ONVIF devices of the local network.
int Onvif(const Options& o, Environment& env, const std::string& password);
int Search(const Options& o, Environment& env, const std::string& password);

}  // namespace gerador::cli
