#pragma once

// The password kept out of every detail. A device may echo what it was sent, so a detail that
// quotes the device may hold the password: as typed, percent-encoded (as the address carries
// it, with either case of hex digits), or as Printable shows it ('?' for each byte that is not
// printable ASCII), in any mix.

#include <string>
#include <string_view>

namespace gerador::rtsp {

// The text with each occurrence of the secret, in any of those forms, replaced by "***".
std::string MaskSecret(std::string_view text, std::string_view secret);

}  // namespace gerador::rtsp
