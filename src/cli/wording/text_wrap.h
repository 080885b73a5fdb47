#pragma once

// Text for the terminal: paragraphs wrapped at a width and lists joined in Portuguese.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gerador::cli {

inline constexpr std::size_t kTextWidth = 79;

// `text` wrapped at blanks to lines of at most `width` characters (UTF-8 characters, not bytes),
// every line indented by `indent` blanks; `lead` takes the first line's indent (followed by
// one blank when it is longer). A word longer than a line stands
// alone on its line. Every line ends in '\n'.
std::string Wrap(std::string_view lead, std::string_view text, std::size_t indent,
                 std::size_t width = kTextWidth);

// "a, b ou c"; `last` joins the last two.
std::string JoinAlternatives(const std::vector<std::string>& items, std::string_view last = "ou");

}  // namespace gerador::cli
