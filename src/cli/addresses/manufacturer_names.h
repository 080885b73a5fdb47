#pragma once

// Naming a manufacturer on the command line or in a CSV row: the entry text as the window lists
// it (case and accents ignored), its short name, or its position in the manufacturer table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/wording/fold.h"

namespace gerador::cli {

// "Motorola DVR / NVR" -> "motorola-dvr-nvr": accents and case folded, every other run of
// characters that are not letters or digits made one '-'.
std::string ShortName(std::string_view entryText);

// The manufacturer position for a name, or -1.
std::int32_t ManufacturerPosition(std::string_view name);
// The same, or nullopt. Inline: made where it is read, not in memory and read back, as a batch
// asks on every row.
inline std::optional<std::int32_t> FindManufacturer(std::string_view name) {
  const std::int32_t position = ManufacturerPosition(name);
  if (position < 0) return std::nullopt;
  return position;
}

// The short name of the entry a mistyped name most likely meant ("hikvison" -> "hikvision"),
// within two edits of its text or short name; "" when none is that near.
std::string NearestManufacturer(std::string_view name);

// "Giga Security (giga-security), Intelbras (intelbras), ..." for messages.
std::string ManufacturerNames();

}  // namespace gerador::cli
