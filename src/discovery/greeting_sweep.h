#pragma once

// What each address's RTSP and web servers say before any login, for devices that answer no
// discovery: a DESCRIBE without credentials to its RTSP port (the reply's Server header and its
// challenge's realm) and a GET of its web server's first page (Server header, challenge realm,
// the page's title). No request carries a login.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "discovery/fingerprints.h"

namespace gerador::discovery {

inline constexpr unsigned short kGreetingRtspPort = 554;
inline constexpr unsigned short kGreetingHttpPort = 80;
inline constexpr char kGreetingAgent[] = "rtspurl/" GERADOR_VERSION;
// Connections a sweep holds open at once for each server: a /24 at once, since an address
// nobody holds keeps its connection waiting for its address resolution (about 3 s on Linux).
inline constexpr std::size_t kSweepAtOnce = 256;
// The most bytes read of an RTSP reply (a challenge, or a description served without one); of
// an HTTP reply, its head (within onvif::kMaxHttpHead) and kMostPageBytes of its page.
inline constexpr std::size_t kMostGreetingBytes = 16 * 1024;

// The greeting of each address (IPv4 literals; another is left unasked), in the addresses'
// order, all within `limit`; `atOnce` connections at once for each server.
std::vector<Greeting> SweepGreetings(const std::vector<std::string>& addresses, std::size_t atOnce,
                                     std::chrono::milliseconds limit);

// What an RTSP reply and an HTTP reply (read as far as they came) say, into the greeting; false
// when the bytes are no reply of that protocol yet.
bool ReadRtspGreeting(std::string_view bytes, Greeting& greeting);
bool ReadHttpGreeting(std::string_view bytes, Greeting& greeting);

}  // namespace gerador::discovery
