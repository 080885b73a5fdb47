#pragma once

// An IP field as users paste it from a browser or a player: with its port ("10.0.0.1:8554",
// "[fe80::1]:8554"), its scheme ("rtsp://10.0.0.1") or a path ("10.0.0.1/live"). Read so, the
// address would carry a second port or path, and a player would read another host.

#include <optional>
#include <string>
#include <string_view>

#include "text/char_classes.h"

namespace gerador::cli {

struct PastedHost {
  std::string host;       // what the field should hold
  bool withPort = false;  // a ':' and a port after the host
  std::string port;       // that port, which may be empty ("host:")
  std::string scheme;     // "rtsp://" when it carried one
  bool path = false;      // it carried a path, a query or a fragment
};

// What was pasted with the host; nullopt for a host alone (a name, an IPv4, an IPv6 with or
// without brackets), and for what does not split as one (a login before it, a bracket left open):
// the warnings speak of those.
std::optional<PastedHost> SplitPastedHost(std::string_view ip);

// Only a scheme, a path or a port is pasted, and each needs one of these (a bracketed host alone
// is none): a host with none of them is never pasted.
inline constexpr std::uint32_t kPastedHostMarks =
    text::kColon | text::kSlash | text::kQuestion | text::kHash;

// Why such a field is refused and what to give instead: the options (`line` 0) or the CSV cells.
std::string PastedHostRemedy(std::string_view ip, const PastedHost& pasted, long line);

}  // namespace gerador::cli
