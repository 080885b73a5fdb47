#pragma once

// The primitives HTTP-style authentication needs, from the system's own libraries: Nettle on
// Linux, CNG and CryptoAPI on Windows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gerador::rtsp {

// MD5 of the bytes, as 32 lowercase hex digits.
std::string Md5Hex(std::string_view bytes);

// SHA-1 of the bytes: the 20 raw bytes (WS-Security's password digest).
std::string Sha1(std::string_view bytes);

// Base64 (RFC 4648, with padding, no line breaks).
std::string Base64(std::string_view bytes);
// The bytes of padded Base64 text; nullopt for text that is not Base64.
std::optional<std::string> FromBase64(std::string_view text);

// `count` random bytes from the system's generator.
std::string RandomBytes(std::size_t count);

// The same as 2 * count lowercase hex digits.
std::string RandomHex(std::size_t count);

// Lowercase hex of raw bytes.
std::string Hex(const unsigned char* bytes, std::size_t count);

}  // namespace gerador::rtsp
