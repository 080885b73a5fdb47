#include "onvif/jpeg_picture.h"

namespace gerador::onvif {

std::optional<PictureSize> JpegSize(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
  if (byte(bytes.size() - 2) != 0xFF || byte(bytes.size() - 1) != 0xD9) return std::nullopt;
  for (std::size_t at = 2; at + 1 < bytes.size();) {
    if (byte(at) != 0xFF) return std::nullopt;
    const unsigned marker = byte(at + 1);
    at += 2;
    if (marker == 0xFF) {  // fill byte before a marker
      --at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // ended, or a scan, with no frame
    if (at + 2 > bytes.size()) return std::nullopt;
    const std::size_t length = (std::size_t{byte(at)} << 8) | byte(at + 1);
    if (length < 2 || at + length > bytes.size()) return std::nullopt;
    // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC): precision, lines, samples per line.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7) return std::nullopt;
      const unsigned height = (unsigned{byte(at + 3)} << 8) | byte(at + 4);
      const unsigned width = (unsigned{byte(at + 5)} << 8) | byte(at + 6);
      if (width == 0 || height == 0) return std::nullopt;  // a size given later (DNL): refused
      return PictureSize{width, height};
    }
    at += length;
  }
  return std::nullopt;
}

}  // namespace gerador::onvif
