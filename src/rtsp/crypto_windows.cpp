// The primitives on CNG (MD5, the system's random generator) and CryptoAPI (Base64).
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
    throw std::runtime_error(std::string(what) + " falhou (NTSTATUS " +
                             std::to_string(static_cast<unsigned long>(status)) + ")");
  }
}

// The MD5 provider, opened once for the process.
BCRYPT_ALG_HANDLE Md5Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    Check(BCryptOpenAlgorithmProvider(&handle, BCRYPT_MD5_ALGORITHM, nullptr, 0),
          "BCryptOpenAlgorithmProvider(MD5)");
    return handle;
  }();
  return provider;
}

class Hash {
 public:
  Hash() {
    Check(BCryptCreateHash(Md5Provider(), &handle_, nullptr, 0, nullptr, 0, 0), "BCryptCreateHash");
  }
  ~Hash() { BCryptDestroyHash(handle_); }
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;
  BCRYPT_HASH_HANDLE get() const { return handle_; }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  Hash hash;
  // What is hashed is a login and a challenge's values, far below ULONG's range.
  Check(BCryptHashData(hash.get(), reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                       static_cast<ULONG>(bytes.size()), 0),
        "BCryptHashData");
  unsigned char digest[16];
  Check(BCryptFinishHash(hash.get(), digest, sizeof digest, 0), "BCryptFinishHash");
  return Hex(digest, sizeof digest);
}

std::string Base64(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  const auto size = static_cast<DWORD>(bytes.size());
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD length = 0;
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

std::string RandomHex(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  Check(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(count),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG),
        "BCryptGenRandom");
  return Hex(bytes.data(), count);
}

}  // namespace gerador::rtsp
