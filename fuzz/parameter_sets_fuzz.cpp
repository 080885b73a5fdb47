// Any bytes as a stream's SPS, and as the RTP payload it may come in: the readers end, and what
// they give is a picture within the standards' bounds; an SPS found in a payload is one of its
// own kind. The first byte picks H.264 or H.265.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rtsp/parameter_sets.h"

namespace {

void CheckFormat(const std::optional<gerador::rtsp::PictureFormat>& format) {
  if (!format) return;
  if (format->width == 0 || format->height == 0 || format->width > 16384 ||
      format->height > 16384 || format->frameRate < 0 || format->frameRate > 1000) {
    std::abort();
  }
  (void)gerador::rtsp::FrameRateText(*format);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool h265 = (data[0] & 1) != 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckFormat(h265 ? gerador::rtsp::ReadH265Sps(bytes) : gerador::rtsp::ReadH264Sps(bytes));
  const std::string sps = gerador::rtsp::SpsInRtpPayload(bytes, h265);
  if (!sps.empty()) {
    if (!gerador::rtsp::IsSps(sps, h265)) std::abort();
    CheckFormat(h265 ? gerador::rtsp::ReadH265Sps(sps) : gerador::rtsp::ReadH264Sps(sps));
  }
  return 0;
}
