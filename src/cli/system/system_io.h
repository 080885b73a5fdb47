#pragma once

// What rtspurl takes from the system: its standard output and error, its environment, and the
// way a UTF-8 file name becomes a path. On Windows every text crosses as UTF-16.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli/system/output_sink.h"

namespace gerador::cli {

// Standard output (1) or error (2): a console gets whole characters through the console's own
// wide API, a file or a pipe the UTF-8 bytes unchanged.
std::unique_ptr<OutputSink> StandardSink(int which);

// The variable's value as UTF-8, nullopt when it is not set. Throws UsageError when it is not
// valid text (Windows: not valid UTF-16), rather than guessing.
std::optional<std::string> EnvironmentVariable(const std::string& name);

// Why the file a UTF-8 name names cannot be read, in the system's words and language (a folder:
// "é uma pasta, não um arquivo"); nullopt when it can.
std::optional<std::string> WhyUnreadable(const std::string& name);

// The path a UTF-8 file name names.
inline std::filesystem::path PathFromUtf8(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// Raises how many files and connections this process may hold at once to as many as the system
// allows it (POSIX: the soft limit to the hard one, past the 1024 a session often starts with),
// and says how many that is; nullopt where there is no such limit (Windows).
std::optional<std::size_t> RaiseOpenFiles();

// How many processors this process may run on: those its affinity allows (taskset, a
// container's CPU set), which may be fewer than the machine has; 0 when it cannot be told.
unsigned UsableProcessors();

// Whether a UTF-8 name names a regular file, whose reads never wait (a pipe's and a terminal's
// do); false when it cannot be told.
inline bool IsRegularFile(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(PathFromUtf8(name), error);
}

}  // namespace gerador::cli
