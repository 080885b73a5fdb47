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
inline constexpr std::size_t kDefaultParallel = 8;
inline constexpr std::string_view kDefaultOnvifPort = "80";
inline constexpr std::string_view kDefaultOnvifPath = "/onvif/device_service";

}  // namespace gerador::cli
