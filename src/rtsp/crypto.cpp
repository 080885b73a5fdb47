/*
 * Hex encoding shared by the platform versions of the primitives, and random hex built on their
 * RandomBytes.
 */
#include "rtsp/crypto.h"

namespace gerador::rtsp {

std::string RandomHex(std::size_t count) {
  const std::string bytes = RandomBytes(count);
  return Hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // High half first: byte 0xAF becomes "af".
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

}  // namespace gerador::rtsp
