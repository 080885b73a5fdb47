#pragma once

// Where a CSV reader must stop in 64 bytes of text: a bit for each byte that is one of four
// characters (the separator, '"', CR, LF), by kind. Found 16 bytes at a time where the processor
// has SSE2 (every x86-64), so that a row costs a few instructions per field, not a branch per
// byte; and by kind, so that a field's end is told from the bits without reading the byte.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gerador::cli {

// Bit i of a mask: byte i of the block is of the mask's kind.
struct StopBits {
  std::uint64_t separators = 0;  // the first of the four
  std::uint64_t lineFeeds = 0;   // the last
  std::uint64_t others = 0;      // the two between: a quote, a CR
  std::uint64_t Any() const { return separators | lineFeeds | others; }
};

class StopBytes {
 public:
  static constexpr std::size_t kBlock = 64;

  // The separator, then the two others, then the line feed.
  explicit StopBytes(const char (&chars)[4]) { std::memcpy(chars_, chars, sizeof chars_); }

  // The stop bytes from p on. Bytes from `end` on count as none.
  StopBits Find(const char* p, const char* end) const {
    if (static_cast<std::size_t>(end - p) >= kBlock) return InWholeBlock(p);
    char block[kBlock] = {};  // NUL is none of the four: a reader never looks for it
    std::memcpy(block, p, static_cast<std::size_t>(end - p));
    return InWholeBlock(block);
  }
  // Any of them.
  std::uint64_t In(const char* p, const char* end) const { return Find(p, end).Any(); }

 private:
  StopBits InWholeBlock(const char* p) const {
    StopBits bits;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(chars_[0]), b = _mm_set1_epi8(chars_[1]),
                  c = _mm_set1_epi8(chars_[2]), d = _mm_set1_epi8(chars_[3]);
    const auto mask = [](__m128i hit, std::size_t at) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << at;
    };
    for (std::size_t i = 0; i < kBlock; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      bits.separators |= mask(_mm_cmpeq_epi8(x, a), i);
      bits.others |= mask(_mm_or_si128(_mm_cmpeq_epi8(x, b), _mm_cmpeq_epi8(x, c)), i);
      bits.lineFeeds |= mask(_mm_cmpeq_epi8(x, d), i);
    }
#else
    for (std::size_t i = 0; i < kBlock; ++i) {
      const char x = p[i];
      bits.separators |= static_cast<std::uint64_t>(x == chars_[0]) << i;
      bits.others |= static_cast<std::uint64_t>(x == chars_[1] || x == chars_[2]) << i;
      bits.lineFeeds |= static_cast<std::uint64_t>(x == chars_[3]) << i;
    }
#endif
    return bits;
  }

  char chars_[4];
};

}  // namespace gerador::cli
