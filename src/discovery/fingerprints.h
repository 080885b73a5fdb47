#pragma once

// Naming a device that answers no discovery from what its servers say before any login: the
// RTSP server's Server header and the realm of its challenge to a DESCRIBE without credentials,
// and the web server's Server header, challenge realm and page title. One row a fingerprint,
// each with where it was seen; the first row that matches names the maker.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/device_facts.h"

namespace gerador::discovery {

// What a device's servers said before any login; empty where a server did not answer or did
// not say it.
struct Greeting {
  bool rtsp = false, http = false;  // whether the server answered at all
  std::string rtspServer, httpServer, httpTitle;
  std::vector<std::string> rtspRealms, httpRealms;
};

enum class Said : unsigned char { kRtspServer, kRtspRealm, kHttpServer, kHttpRealm, kHttpTitle };
// How the row's text is compared, the case of ASCII letters aside.
enum class Match : unsigned char { kEquals, kStartsWith, kContains };
// What the rest of a kStartsWith text, past the row's, says of the device.
enum class Rest : unsigned char { kNothing, kSerial };

struct Fingerprint {
  Said said;
  Match match;
  std::string_view text;
  std::string_view vendor;
  std::string_view seenIn;  // where it was reported
  Rest rest = Rest::kNothing;
};

// Names the most specific first: Intelbras devices answer with Dahua's servers.
inline constexpr Fingerprint kFingerprints[] = {
    {Said::kHttpTitle, Match::kContains, "Intelbras", "Intelbras", "nmap-service-probes"},
    {Said::kRtspRealm, Match::kStartsWith, "IP Camera(", "Hikvision",
     "github.com/google/ExoPlayer/issues/9800"},
    {Said::kRtspRealm, Match::kEquals, "Hikvision", "Hikvision", "nmap-service-probes"},
    {Said::kHttpServer, Match::kStartsWith, "App-webs/", "Hikvision", "nmap-service-probes"},
    {Said::kHttpServer, Match::kStartsWith, "Hikvision-Webs", "Hikvision", "nmap-service-probes"},
    {Said::kHttpServer, Match::kStartsWith, "DNVRS-Webs", "Hikvision", "nmap-service-probes"},
    {Said::kHttpServer, Match::kStartsWith, "DVRDVS-Webs", "Hikvision", "nmap-service-probes"},
    {Said::kRtspRealm, Match::kStartsWith, "Login to ", "Dahua",
     "github.com/scottlamb/retina/issues/62", Rest::kSerial},
    {Said::kRtspServer, Match::kStartsWith, "Dahua Rtsp Server", "Dahua", "nmap-service-probes"},
    {Said::kHttpRealm, Match::kEquals, "Device_CGI", "Dahua",
     "github.com/rroller/dahua/issues/583"},
    {Said::kRtspServer, Match::kStartsWith, "H264DVR", "Xiongmai", "nmap-service-probes"},
    {Said::kHttpServer, Match::kStartsWith, "uc-httpd", "Xiongmai", "nmap-service-probes"},
    {Said::kRtspRealm, Match::kStartsWith, "TP-LINK IP-Camera", "TP-Link",
     "github.com/mpromonet/webrtc-streamer/issues/698"},
    {Said::kRtspRealm, Match::kEquals, "NET-i", "Samsung", "nmap-service-probes"},
    {Said::kRtspRealm, Match::kStartsWith, "Arecont Vision", "Arecont Vision",
     "nmap-service-probes"},
    {Said::kRtspServer, Match::kStartsWith, "Hipcam RealServer", "Hipcam", "nmap-service-probes"},
};

// The bytes of a page looked through for its title: a camera's login page is a few KiB.
inline constexpr std::size_t kMostPageBytes = 64 * 1024;

// The first row the greeting matches, or nullptr.
const Fingerprint* Identify(const Greeting& greeting);

// The maker the greeting names, and the serial a realm carries; empty facts when no row names
// it. A serial that fails its checks is said in the facts' problems.
DeviceFacts FactsOfGreeting(const Greeting& greeting);

// The text of a page's <title>, blanks trimmed; empty when its "</title>" does not end within
// the page's first kMostPageBytes.
std::string PageTitle(std::string_view page);

}  // namespace gerador::discovery
