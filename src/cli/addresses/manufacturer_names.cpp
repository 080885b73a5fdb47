#include "cli/addresses/manufacturer_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>

#include "cli/wording/edit_distance.h"
#include "url/url_layouts.h"

namespace gerador::cli {

namespace {

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string ShortName(std::string_view entryText) {
  std::string out;
  bool dash = false;
  for (char c : Fold(entryText)) {
    if (IsAlnum(c)) {
      if (dash && !out.empty()) out += '-';
      out += c;
      dash = false;
    } else {
      dash = true;
    }
  }
  return out;
}

std::optional<std::int32_t> FindManufacturer(std::string_view name) {
  // A position of the list, written without leading zeros.
  std::size_t position = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), position);
  if (error == std::errc() && end == name.data() + name.size() && (name == "0" || name[0] != '0')) {
    if (position < kManufacturers.size()) return static_cast<std::int32_t>(position);
    return std::nullopt;
  }
  struct Names {
    std::string folded, shortName;
  };
  // Folded once: batches look a name up on every row.
  static const auto kNames = [] {
    std::array<Names, kManufacturers.size()> names;
    for (std::size_t i = 0; i < kManufacturers.size(); ++i) {
      names[i] = {Fold(kManufacturers[i].text), ShortName(kManufacturers[i].text)};
    }
    return names;
  }();
  // As written in most files, short or as listed: no folding needed. Hashed, as a batch's rows
  // name the entries in any order.
  static const auto kSpellings = [] {
    std::unordered_map<std::string_view, std::int32_t> spellings;
    for (std::size_t i = 0; i < kManufacturers.size(); ++i) {
      spellings.emplace(kNames[i].shortName, static_cast<std::int32_t>(i));
      spellings.emplace(kManufacturers[i].text, static_cast<std::int32_t>(i));
    }
    return spellings;
  }();
  if (const auto it = kSpellings.find(name); it != kSpellings.end()) return it->second;
  const std::string folded = Fold(name);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (folded == kNames[i].folded || folded == kNames[i].shortName) {
      return static_cast<std::int32_t>(i);
    }
  }
  return std::nullopt;
}

std::string NearestManufacturer(std::string_view name) {
  const std::string folded = Fold(name.substr(0, 60));
  std::string nearest;
  std::size_t best = 3;
  for (const ManufacturerEntry& entry : kManufacturers) {
    const std::string shortName = ShortName(entry.text);
    const std::size_t d =
        std::min(EditDistance(folded, Fold(entry.text)), EditDistance(folded, shortName));
    if (d < best) {
      best = d;
      nearest = shortName;
    }
  }
  return nearest;
}

std::string ManufacturerNames() {
  std::string out;
  for (std::size_t i = 0; i < kManufacturers.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(i) + " \"" + std::string(kManufacturers[i].text) + "\" (" +
           ShortName(kManufacturers[i].text) + ")";
  }
  return out;
}

}  // namespace gerador::cli
