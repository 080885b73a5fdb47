#pragma once

// rtspurl: the window's addresses from the command line, one at a time or a CSV batch.
// Portable; the program's entry supplies the streams, the environment and the terminal.

#include <string>
#include <vector>

#include "cli/system/environment.h"
#include "cli/system/exit_codes.h"

namespace gerador::cli {

// The project's version, from the build (CMake's project version).
inline constexpr char kVersion[] = "rtspurl " GERADOR_VERSION;

// The process's exit code.
int RunRtspurl(const std::vector<std::string>& args, Environment& env);

}  // namespace gerador::cli
