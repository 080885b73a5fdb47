#pragma once

// How far a slip is from what was meant, for "quis dizer ...?" in messages.

#include <cstddef>
#include <string_view>

namespace gerador::cli {

// Edits (insert, delete, replace, swap two neighbours) from one text to the other.
std::size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace gerador::cli
