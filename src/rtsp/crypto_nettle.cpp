// The primitives on Nettle and the kernel's random generator.
#include <nettle/base64.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "rtsp/crypto.h"

namespace gerador::rtsp {

std::string Md5Hex(std::string_view bytes) {
  md5_ctx context;
  md5_init(&context);
  md5_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  unsigned char digest[MD5_DIGEST_SIZE];
  md5_digest(&context, sizeof digest, digest);
  // 16 digest bytes become 32 digits.
  return Hex(digest, sizeof digest);
}

std::string Base64(std::string_view bytes) {
  // The exact padded length, four characters for every three bytes begun: 5 bytes take 8.
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  base64_encode_raw(out.data(), bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
  base64_decode_ctx context;
  base64_decode_init(&context);
  // An upper bound taken from the text's length; padding makes the result shorter. "YWI=" reserves
  // 3 bytes and decodes to 2, hence the resize below.
  std::string out(BASE64_DECODE_LENGTH(text.size()), '\0');
  std::size_t size = out.size();
  // The update refuses characters outside the alphabet, and the final step refuses text that stops
  // before its padding is complete.
  if (!base64_decode_update(&context, &size, reinterpret_cast<std::uint8_t*>(out.data()),
                            text.size(), text.data()) ||
      !base64_decode_final(&context)) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

std::string Sha1(std::string_view bytes) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::string digest(SHA1_DIGEST_SIZE, '\0');
  sha1_digest(&context, SHA1_DIGEST_SIZE, reinterpret_cast<std::uint8_t*>(digest.data()));
  return digest;
}

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked, so each call continues where the last one ended.
  // A signal before any byte arrived (EINTR) only repeats the call; other errors throw, so a
  // partly filled string is never returned.
  while (filled < count) {
    const ssize_t n = getrandom(bytes.data() + filled, count - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(n);
  }
  return bytes;
}

}  // namespace gerador::rtsp
