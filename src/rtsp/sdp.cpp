#include "rtsp/sdp.h"

#include <cctype>
#include <string>

#include "rtsp/crypto.h"
#include "rtsp/parameter_sets.h"
#include "rtsp/reply_parser.h"

namespace gerador::rtsp {
namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// The codec of a static payload type (RFC 3551) a device may use without an rtpmap line.
std::string StaticCodec(std::string_view type) {
  if (type == "26") return "JPEG";
  if (type == "32") return "MPV";
  if (type == "34") return "H263";
  return "";
}

// The SPS among the comma-separated Base64 sets of a sprop parameter (H.264's also hold the PPS).
std::string SpsAmong(std::string_view sets, bool h265) {
  while (!sets.empty()) {
    const std::size_t comma = sets.find(',');
    std::string set(sets.substr(0, comma));
    sets = comma == std::string_view::npos ? std::string_view() : sets.substr(comma + 1);
    while (set.size() % 4 != 0) set += '=';  // some devices leave the padding out
    const std::optional<std::string> nal = FromBase64(set);
    if (nal && IsSps(*nal, h265)) return *nal;
  }
  return {};
}

// The SPS of an a=fmtp line's parameters ("packetization-mode=1;sprop-parameter-sets=Z0..,aM..").
std::string SpsOfFormat(std::string_view parameters) {
  while (!parameters.empty()) {
    const std::size_t semicolon = parameters.find(';');
    std::string_view parameter = parameters.substr(0, semicolon);
    parameters =
        semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
    while (!parameter.empty() && (parameter.front() == ' ' || parameter.front() == '\t')) {
      parameter.remove_prefix(1);
    }
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = parameter.substr(0, equals);
    const auto is = [&](std::string_view known) {
      return name.size() == known.size() && StartsWithNoCase(name, known);
    };
    if (is("sprop-parameter-sets") || is("sprop-sps")) {  // RFC 6184 (H.264), RFC 7798 (H.265)
      std::string sps = SpsAmong(parameter.substr(equals + 1), is("sprop-sps"));
      if (!sps.empty()) return sps;
    }
  }
  return {};
}

}  // namespace

SessionDescription ParseSdp(std::string_view text) {
  SessionDescription sdp;
  enum { kSession, kVideo, kOther, kDone } where = kSession;
  std::string payloadType;  // the first format of the video track's m= line
  while (!text.empty() && where != kDone) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (line.substr(0, 2) == "m=") {
      if (where == kVideo) {
        where = kDone;
        break;
      }
      if (line.substr(2, 6) == "video ") {
        where = kVideo;
        sdp.video.emplace();
        // m=video PORT PROTO FMT...
        std::string_view rest = line.substr(8);
        for (int field = 0; field < 2; ++field) {
          const std::size_t blank = rest.find(' ');
          rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
        payloadType = std::string(rest.substr(0, rest.find(' ')));
        sdp.video->codec = StaticCodec(payloadType);
      } else {
        where = kOther;
      }
      continue;
    }
    if (line.substr(0, 10) == "a=control:") {
      const std::string value(line.substr(10));
      if (where == kSession) sdp.control = value;
      if (where == kVideo) sdp.video->control = value;
      continue;
    }
    if (where == kVideo && line.substr(0, 7) == "a=fmtp:" && !payloadType.empty()) {
      std::string_view format = line.substr(7);
      const std::size_t blank = format.find(' ');
      if (blank != std::string_view::npos && format.substr(0, blank) == payloadType &&
          sdp.video->sps.empty()) {
        sdp.video->sps = SpsOfFormat(format.substr(blank + 1));
      }
      continue;
    }
    if (where == kVideo && line.substr(0, 9) == "a=rtpmap:" && !payloadType.empty()) {
      std::string_view map = line.substr(9);
      const std::size_t blank = map.find(' ');
      if (blank != std::string_view::npos && map.substr(0, blank) == payloadType) {
        const std::string_view encoding = map.substr(blank + 1);
        sdp.video->codec = Printable(encoding.substr(0, encoding.find('/')), 20);
      }
    }
  }
  return sdp;
}

std::string ResolveControl(const std::string& base, const std::string& control) {
  if (control.empty() || control == "*") return base;
  if (StartsWithNoCase(control, "rtsp://") || StartsWithNoCase(control, "rtsps://")) {
    return control;
  }
  if (!base.empty() && base.back() == '/') return base + control;
  return base + "/" + control;
}

}  // namespace gerador::rtsp
