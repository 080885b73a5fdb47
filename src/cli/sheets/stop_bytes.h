#pragma once

// Where a CSV reader must stop in 64 bytes of text: a bit for each byte that is one of four
// characters (the separator, '"', CR, LF). Found 16 bytes at a time where the processor has SSE2
// (every x86-64), so that a row costs a few instructions per field, not a branch per byte.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gerador::cli {

class StopBytes {
 public:
  static constexpr std::size_t kBlock = 64;

  explicit StopBytes(const char (&chars)[4]) { std::memcpy(chars_, chars, sizeof chars_); }

  // Bit i set: p[i] is one of the four characters. Bytes from `end` on count as none.
  std::uint64_t In(const char* p, const char* end) const {
    if (static_cast<std::size_t>(end - p) >= kBlock) return InWholeBlock(p);
    char block[kBlock] = {};  // NUL is none of the four: a reader never looks for it
    std::memcpy(block, p, static_cast<std::size_t>(end - p));
    return InWholeBlock(block);
  }

 private:
  std::uint64_t InWholeBlock(const char* p) const {
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(chars_[0]), b = _mm_set1_epi8(chars_[1]),
                  c = _mm_set1_epi8(chars_[2]), d = _mm_set1_epi8(chars_[3]);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kBlock; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b)),
                                       _mm_or_si128(_mm_cmpeq_epi8(x, c), _mm_cmpeq_epi8(x, d)));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << i;
    }
    return bits;
#else
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      const char x = p[i];
      const bool hit = x == chars_[0] || x == chars_[1] || x == chars_[2] || x == chars_[3];
      bits |= static_cast<std::uint64_t>(hit) << i;
    }
    return bits;
#endif
  }

  char chars_[4];
};

}  // namespace gerador::cli
