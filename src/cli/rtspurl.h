#pragma once

// rtspurl: the window's addresses from the command line, one at a time or a CSV batch.
// Portable; the program's entry supplies the streams, the environment and the terminal.

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace gerador::cli {

struct Environment {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  std::function<std::optional<std::string>(const std::string&)> getenv;
  // Asks for the password on the terminal without echo; nullopt when there is no terminal.
  std::function<std::optional<std::string>()> askPassword;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitRowsSkipped = 1;
inline constexpr int kExitUsage = 2;

// The process's exit code.
int RunRtspurl(const std::vector<std::string>& args, Environment& env);

}  // namespace gerador::cli
