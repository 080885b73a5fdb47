#pragma once

// Where a field sits in a layout's address, which decides how players and the device read it:
// before the host as user or password, the host and port themselves, or in the path (and the
// query) that no player decodes and the device reads itself.

#include <string>

#include "url/url_layouts.h"

namespace gerador::cli {

enum class Site : unsigned {
  kAbsent = 0,
  kUser = 1,
  kPassword = 2,
  kHost = 4,
  kPort = 8,
  kPath = 16
};

inline constexpr unsigned kUserinfo =
    static_cast<unsigned>(Site::kUser) | static_cast<unsigned>(Site::kPassword);

Site SiteOf(const URLLayout& layout, std::string TURLFields::*field);

}  // namespace gerador::cli
