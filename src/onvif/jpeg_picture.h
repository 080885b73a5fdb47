#pragma once

// Whether what a snapshot address gave is a whole JPEG picture (ITU-T T.81 B.2): SOI first, EOI
// last, and a frame header (SOFn) before the first scan, with the picture's size. A device may
// give an HTML error page, a cut-off transfer or a picture of 0x0: none of those goes on a sheet.

#include <optional>
#include <string_view>

namespace gerador::onvif {

struct PictureSize {
  unsigned width = 0, height = 0;
};

std::optional<PictureSize> JpegSize(std::string_view bytes);

}  // namespace gerador::onvif
