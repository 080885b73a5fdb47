#pragma once

// The bytes the checks of a request look for, as classes: a text's classes are found in one
// pass and every check reads them, so that a text holding none of what a check looks for costs
// it one test. A batch runs every check on every row.

#include <array>
#include <cstdint>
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

// The classes of every byte of `text`.
inline std::uint32_t ClassesOf(std::string_view text) {
  // Four bytes a step into four sums, which do not wait on each other.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  std::uint32_t a = 0, b = 0, c = 0, d = 0;
  for (; end - p >= 4; p += 4) {
    a |= kCharClasses[p[0]];
    b |= kCharClasses[p[1]];
    c |= kCharClasses[p[2]];
    d |= kCharClasses[p[3]];
  }
  for (; p != end; ++p) a |= kCharClasses[*p];
  return a | b | c | d;
}

}  // namespace gerador::text
