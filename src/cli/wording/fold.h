#pragma once

// How names are matched: manufacturers, streams, column names, the months of a date.

#include <string>
#include <string_view>

namespace gerador::cli {

// Lower-case ASCII with the accents of Latin-1 letters (U+00C0..U+00FF) dropped; other bytes are
// kept as they are. The one way names are matched.
std::string Fold(std::string_view text);

}  // namespace gerador::cli
