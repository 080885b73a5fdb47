#pragma once

// The bytes the checks of a request look for, as classes: a text's classes are found in one
// pass and every check reads them, so that a text holding none of what a check looks for costs
// it one test. A batch runs every check on every row.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace gerador::text {

enum CharClass : std::uint32_t {
  kAt = 1u << 0,           // '@'
  kColon = 1u << 1,        // ':'
  kSlash = 1u << 2,        // '/'
  kQuestion = 1u << 3,     // '?'
  kHash = 1u << 4,         // '#'
  kPercent = 1u << 5,      // '%'
  kAmpOrEquals = 1u << 6,  // '&', '='
  kBlank = 1u << 7,        // ' '
  kControl = 1u << 8,      // below 0x20, and DEL
  kHigh = 1u << 9,         // 0x80 and above: outside ASCII
  kUnwise = 1u << 10,      // " < > [ ] \ ^ ` { | }: never bare in a URL (RFC 3986 has no place)
  kComma = 1u << 11,       // ','
  kHyphen = 1u << 12,      // '-'
  kDot = 1u << 13,         // '.'
};

inline constexpr std::array<std::uint32_t, 256> kCharClasses = [] {
  std::array<std::uint32_t, 256> t{};
  t['@'] = kAt;
  t[':'] = kColon;
  t['/'] = kSlash;
  t['?'] = kQuestion;
  t['#'] = kHash;
  t['%'] = kPercent;
  t['&'] = t['='] = kAmpOrEquals;
  t[' '] = kBlank;
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = kControl;
  t[0x7F] = kControl;
  for (int c = 0x80; c < 0x100; ++c) t[static_cast<std::size_t>(c)] = kHigh;
  for (unsigned char c : std::string_view("\"<>[]\\^`{|}")) t[c] = kUnwise;
  t[','] = kComma;
  t['-'] = kHyphen;
  t['.'] = kDot;
  return t;
}();

namespace char_classes_detail {

// The n bytes at p (at most 8) in the low bytes of a word, read without going past them: a short
// text in two loads that may overlap, which leaves each byte as it is.
inline std::uint64_t Load(const unsigned char* p, std::size_t n) {
  if (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  }
  if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    return first | (std::uint64_t{last} << (8 * (n - 4)));
  }
  if (n == 0) return 0;
  return std::uint64_t{p[0]} | std::uint64_t{p[n / 2]} << (8 * (n / 2)) |
         std::uint64_t{p[n - 1]} << (8 * (n - 1));
}

// A bit 0x80 in each byte of `word` that is no ASCII letter or digit: those alone are looked up.
// Eight bytes at once, with sums that stay within each byte.
constexpr std::uint64_t NotAlphanumeric(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = kOnes * 0x80;
  const std::uint64_t low = word & ~kHigh;  // each byte below 0x80: no sum carries out of it
  const auto atLeast = [low](unsigned char c) { return (low + kOnes * (0x80 - c)) & kHigh; };
  const auto atMost = [low](unsigned char c) { return ~(low + kOnes * (0x7F - c)) & kHigh; };
  const std::uint64_t folded = low | kOnes * 0x20;  // a letter in lower case
  const auto atLeastFolded = (folded + kOnes * (0x80 - 'a')) & kHigh;
  const auto atMostFolded = ~(folded + kOnes * (0x7F - 'z')) & kHigh;
  const std::uint64_t digit = atLeast('0') & atMost('9');
  const std::uint64_t letter = atLeastFolded & atMostFolded;
  return ((word & kHigh) | ~(digit | letter)) & kHigh;
}

}  // namespace char_classes_detail

// The classes of every byte of `text`.
inline std::uint32_t ClassesOf(std::string_view text) {
  // Most bytes of a request are letters and digits, which are of no class: eight bytes are
  // tested at once, and only the others looked up.
  using namespace char_classes_detail;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  std::uint32_t classes = 0;
  for (;; p += 8, n -= 8) {
    const std::size_t take = n < 8 ? n : 8;
    const std::uint64_t word = Load(p, take);
    // Bytes past the text are NUL, a control character: they are left out.
    std::uint64_t others = NotAlphanumeric(word) &
                           (take == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * take)) - 1);
    for (; others != 0; others &= others - 1) {
      classes |= kCharClasses[p[std::countr_zero(others) / 8]];
    }
    if (n <= 8) return classes;
  }
}

}  // namespace gerador::text
