// The primitives on CNG (MD5, SHA-1, the system's random generator) and CryptoAPI (Base64).
#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

#include <stdexcept>
#include <vector>

#include "rtsp/crypto.h"

namespace gerador::rtsp {
namespace {

void Check(NTSTATUS status, const char* what) {
  if (!BCRYPT_SUCCESS(status)) {
    // The status is shown as an unsigned decimal number.
    throw std::runtime_error(std::string(what) + " falhou (NTSTATUS " +
                             std::to_string(static_cast<unsigned long>(status)) + ")");
  }
}

// A hash provider, opened once for the process.
BCRYPT_ALG_HANDLE Provider(const wchar_t* algorithm) {
  // The handle is never closed: the callers keep it in a static for the life of the process.
  BCRYPT_ALG_HANDLE handle = nullptr;
  Check(BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, 0), "BCryptOpenAlgorithmProvider");
  return handle;
}

// The digest of the bytes with a provider's algorithm.
std::string Digest(BCRYPT_ALG_HANDLE provider, std::string_view bytes, std::size_t size) {
  BCRYPT_HASH_HANDLE hash = nullptr;
  Check(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0), "BCryptCreateHash");
  // `size` must be the algorithm's own digest length, 16 for MD5 and 20 for SHA-1, because
  // BCryptFinishHash is given it as the output size.
  std::string digest(size, '\0');
  // What is hashed is a login and a challenge's values, far below ULONG's range.
  NTSTATUS status = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                   static_cast<ULONG>(bytes.size()), 0);
  // The status is carried along rather than checked at once, so that the hash object is destroyed
  // before Check can throw.
  if (BCRYPT_SUCCESS(status)) {
    status = BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()),
                              static_cast<ULONG>(size), 0);
  }
  BCryptDestroyHash(hash);
  Check(status, "BCryptHashData");
  return digest;
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  // Opened by the first call and shared by later ones, also across threads. If opening throws, the
  // static stays unset and the next call tries again.
  static const BCRYPT_ALG_HANDLE provider = Provider(BCRYPT_MD5_ALGORITHM);
  const std::string digest = Digest(provider, bytes, 16);
  return Hex(reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
}

std::string Sha1(std::string_view bytes) {
  static const BCRYPT_ALG_HANDLE provider = Provider(BCRYPT_SHA1_ALGORITHM);
  return Digest(provider, bytes, 20);
}

std::string Base64(std::string_view bytes) {
  // Empty input has empty Base64, answered without calling CryptoAPI.
  if (bytes.empty()) return {};
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  const auto size = static_cast<DWORD>(bytes.size());
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD length = 0;
  // With no buffer the call only measures, counting the terminating NUL; the second call writes
  // the text and sets length without it. For 5 bytes that is 9, then 8.
  if (!CryptBinaryToStringA(data, size, flags, nullptr, &length)) {
    throw std::runtime_error("CryptBinaryToStringA falhou");
  }
  std::string out(length, '\0');
  if (!CryptBinaryToStringA(data, size, flags, out.data(), &length)) {
    throw std::runtime_error("CryptBinaryToStringA falhou");
  }
  out.resize(length);  // without the terminating NUL
  return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
  // Empty text is valid and decodes to no bytes, which is distinct from nullopt.
  if (text.empty()) return std::string();
  const auto size = static_cast<DWORD>(text.size());
  DWORD length = 0;
  // The first pass measures and already refuses text that is not Base64. The second decodes into
  // the buffer, and length then holds the bytes written.
  if (!CryptStringToBinaryA(text.data(), size, CRYPT_STRING_BASE64, nullptr, &length, nullptr,
                            nullptr)) {
    return std::nullopt;
  }
  std::string out(length, '\0');
  if (!CryptStringToBinaryA(text.data(), size, CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(out.data()), &length, nullptr, nullptr)) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  // The null algorithm handle is allowed only together with BCRYPT_USE_SYSTEM_PREFERRED_RNG. A
  // failure throws, so the zeros the string starts with are never returned as random bytes.
  Check(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG),
        "BCryptGenRandom");
  return bytes;
}

}  // namespace gerador::rtsp
