#include "cli/addresses/manufacturer_names.h"

#include <algorithm>
#include <array>
#include <charconv>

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

std::int32_t ManufacturerPosition(std::string_view name) {
  // A position of the list, written without leading zeros.
  std::size_t position = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), position);
  if (error == std::errc() && end == name.data() + name.size() && (name == "0" || name[0] != '0')) {
    if (position < kManufacturers.size()) return static_cast<std::int32_t>(position);
    return -1;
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
  // As written in most files, short or as listed: no folding needed. Found in a small table by
  // the name's size and its first and last bytes, as a batch's rows name the entries in any
  // order: mostly one comparison, and no branch that guesses which entry comes next.
  struct Spelling {
    std::string_view text;
    std::int32_t position = -1;  // -1: an empty slot
  };
  constexpr std::size_t kSlots = 64;  // a power of two, well above the spellings
  static_assert(2 * kManufacturers.size() < kSlots);
  static constexpr auto slotOf = [](std::string_view n) {
    return (n.size() * 31 + static_cast<unsigned char>(n.front()) * 7 +
            static_cast<unsigned char>(n.back())) &
           (kSlots - 1);
  };
  static const auto kSpellings = [] {
    std::array<Spelling, kSlots> slots;
    const auto add = [&slots](std::string_view text, std::int32_t position) {
      std::size_t slot = slotOf(text);
      while (slots[slot].position >= 0 && slots[slot].text != text) slot = (slot + 1) % kSlots;
      if (slots[slot].position < 0) slots[slot] = {text, position};
    };
    for (std::size_t i = 0; i < kManufacturers.size(); ++i) {
      add(kNames[i].shortName, static_cast<std::int32_t>(i));
      add(kManufacturers[i].text, static_cast<std::int32_t>(i));
    }
    return slots;
  }();
  if (name.empty()) return -1;
  for (std::size_t slot = slotOf(name); kSpellings[slot].position >= 0;
       slot = (slot + 1) % kSlots) {
    if (kSpellings[slot].text == name) return kSpellings[slot].position;
  }
  const std::string folded = Fold(name);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (folded == kNames[i].folded || folded == kNames[i].shortName) {
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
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
