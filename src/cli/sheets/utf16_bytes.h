#pragma once

// UTF-16 as Excel saves "Texto Unicode": bytes in little- or big-endian order, read as UTF-8.

#include <string>
#include <string_view>

namespace gerador::cli {

// Whole code units (an even number of bytes); an unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian);

}  // namespace gerador::cli
