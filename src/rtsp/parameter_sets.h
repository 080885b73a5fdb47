#pragma once

// The picture a stream carries, read from its sequence parameter set: ITU-T H.264 7.3.2.1.1
// (with E.1.1, the VUI) and H.265 7.3.2.2 (with E.2.1). That is what the device sends, whatever
// its ONVIF profile claims. Outside input: every read is bounded, and a set that does not parse
// gives nothing rather than a guess.

#include <optional>
#include <string>
#include <string_view>

namespace gerador::rtsp {

struct PictureFormat {
  unsigned width = 0, height = 0;  // after the cropping (conformance) window
  double frameRate = 0;            // 0: the set has no timing information
};

// The type of a NAL unit from its first header byte: 5 bits in H.264, 6 after the F bit in H.265.
constexpr unsigned NalType(unsigned char header, bool h265) {
  return h265 ? (header >> 1) & 0x3Fu : header & 0x1Fu;
}
// Whether a NAL unit is a sequence parameter set: type 7 in H.264, 33 in H.265.
constexpr bool IsSps(std::string_view nal, bool h265) {
  return !nal.empty() && NalType(static_cast<unsigned char>(nal[0]), h265) == (h265 ? 33u : 7u);
}

// An H.264 SPS NAL unit, from its header byte (type 7) on, emulation prevention bytes in.
std::optional<PictureFormat> ReadH264Sps(std::string_view nal);
// An H.265 SPS NAL unit, from its two header bytes (type 33) on.
std::optional<PictureFormat> ReadH265Sps(std::string_view nal);

// "1920x1080"; "25" or "29.97" (frames a second, "" without timing) for the columns; "25 fps"
// or "29,97 fps" for the detail, which people read.
std::string ResolutionText(const PictureFormat& format);
std::string FrameRateNumber(const PictureFormat& format);
std::string FrameRateText(const PictureFormat& format);

// The SPS among the NAL units of one RTP payload (RFC 6184 for H.264: a single unit, STAP-A, or
// the start of an FU-A; RFC 7798 for H.265: a single unit, an AP, or the start of an FU), from its
// header on; empty when the payload holds none. `h265` for H.265.
std::string SpsInRtpPayload(std::string_view payload, bool h265);

}  // namespace gerador::rtsp
