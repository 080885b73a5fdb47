#pragma once

// The part of a session description (RFC 4566) a player needs to start the video: the session's
// control address and the first video track's control address and codec.

#include <optional>
#include <string>
#include <string_view>

namespace gerador::rtsp {

struct VideoTrack {
  std::string control;  // a=control of the track, as written ("trackID=0", an address, or "")
  std::string codec;    // "H264", "H265", "JPEG"...; "" when the SDP does not say
  // The sequence parameter set the a=fmtp line gives (H.264 sprop-parameter-sets, RFC 6184;
  // H.265 sprop-sps, RFC 7798), decoded, from its NAL header on; "" when it gives none.
  std::string sps;
};

struct SessionDescription {
  std::string control;  // session-level a=control ("" or "*": the base address)
  std::optional<VideoTrack> video;
};

SessionDescription ParseSdp(std::string_view text);

// Where a control attribute points: an absolute rtsp:// address as it is; "" or "*" the base;
// anything else appended to the base with one '/' between.
std::string ResolveControl(const std::string& base, const std::string& control);

}  // namespace gerador::rtsp
