#pragma once

// The first manufacturer entry of a layout, by the layout's letter: cases written out for a
// layout hold for any entry of it, whatever its position in the list.

#include <gtest/gtest.h>

#include <cstdint>

#include "url/url_layouts.h"

namespace gerador::testing {

inline std::int32_t EntryOfLayout(char letter) {
  for (std::size_t i = 0; i < kManufacturers.size(); ++i) {
    if (kManufacturers[i].layout->name == letter) return static_cast<std::int32_t>(i);
  }
  ADD_FAILURE() << "no entry has layout " << letter;
  return -1;
}

}  // namespace gerador::testing
