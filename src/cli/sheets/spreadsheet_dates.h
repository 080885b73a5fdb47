#pragma once

// A channel range typed in a spreadsheet cell ("1-16") is often taken for a date and saved as
// one ("16/jan", "jan/16", "Jan-16", "1-Apr", "16/jan/2024", "16-Jan-24", "01/04/2024",
// "2024-01-16", "16.01.24", with or without a time: "2024-01-16 00:00:00"). Such a cell is no
// channel anyone meant.

#include <optional>
#include <string>
#include <string_view>

#include "text/char_classes.h"

namespace gerador::cli {

// The range the date likely was, its two numbers in ascending order (a range never descends):
// "16/jan" and "jan/16" give "1-16", "01/04/2024" gives "1-4". Months in Portuguese or English,
// any case. nullopt when the cell does not look like a date.
std::optional<std::string> RangeBehindDateOf(std::string_view cell);

// Every such date holds one of these; most cells, plain numbers, do not.
inline constexpr std::uint32_t kDateMarks = text::kSlash | text::kHyphen | text::kDot;

// The same, told at one test for a cell without them. Inline: a batch asks of every row.
inline std::optional<std::string> RangeBehindDate(std::string_view cell) {
  if (!(text::ClassesOf(cell) & kDateMarks)) return std::nullopt;
  return RangeBehindDateOf(cell);
}

}  // namespace gerador::cli
