#pragma once

// Channel lists: "1-16", "1,3,5-8", or one channel. A value with a ',', or with a '-' after a
// leading digit, is meant as a list and must be one: each item a number or a range FROM-TO with
// FROM <= TO, zero-padded to FROM's width when FROM has leading zeros ("01-03" gives 01 02 03).
// Blanks (space, tab) around an item and around a range's '-' are no part of it: "1, 2" and
// "5 - 8" are lists, as a person types them. Any other value is one channel, verbatim, as the
// window takes it.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/char_classes.h"

namespace gerador::cli {

class ChannelListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// At most this many channels from one value, so a typing slip cannot flood the output.
inline constexpr std::size_t kMaxChannels = 100000;

// Whether a value is meant as a list.
bool IsChannelList(std::string_view value);
// A list holds one of these; most channels, a number alone, do not.
inline constexpr std::uint32_t kChannelListMarks = text::kComma | text::kHyphen;

// A list whose ranges are written as people write them in words or in other tools: "1..16",
// "1 a 16", "1 até 16" give "1-16" (each item of a ',' list alike); nullopt when no item is
// written so.
std::optional<std::string> RangesWrittenInWords(std::string_view value);
// Each way of writing a range in words holds one of these ("..", or a word between blanks).
inline constexpr std::uint32_t kRangeInWordsMarks = text::kDot | text::kBlank;

// Throws ChannelListError for a malformed list.
std::vector<std::string> ExpandChannels(std::string_view value);

}  // namespace gerador::cli
