#pragma once

// What rtspurl takes when an option or a CSV cell gives nothing: each default once, for the
// requests, the option parser and --help.

#include <cstddef>
#include <string_view>

#include "rtsp/verdicts.h"

namespace gerador::cli {

inline constexpr std::string_view kDefaultPort = rtsp::kDefaultPort;
inline constexpr std::string_view kDefaultStream = "primario";
inline constexpr double kDefaultTimeLimitSeconds = 5;
// Addresses asked at once when --paralelo does not say: this many of one device, and across the
// devices of a site or a list, up to kDefaultAtOnce in all, so that a site of a hundred devices
// takes little longer than one. --paralelo N makes both N, as a slow link may need.
inline constexpr std::size_t kDefaultParallel = 8;
inline constexpr std::size_t kDefaultAtOnce = 128;
inline constexpr std::string_view kDefaultOnvifPort = "80";
inline constexpr std::string_view kDefaultOnvifPath = "/onvif/device_service";

}  // namespace gerador::cli
