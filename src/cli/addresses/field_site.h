#pragma once

// Where a field sits in a layout's address, which decides how players and the device read it:
// before the host as user or password, the host and port themselves, or after them, where no
// player decodes and the device reads itself: inside a path segment ("/h264/ch1/"), or as the
// value of a "name=" parameter among '&'-separated ones (a query, or a path written as one).

#include <optional>
#include <string>

#include "url/url_layouts.h"

namespace gerador::cli {

enum class Site : unsigned {
  kAbsent = 0,
  kUser = 1,
  kPassword = 2,
  kHost = 4,
  kPort = 8,
  kPath = 16,      // in a path segment
  kParameter = 32  // a parameter's value
};

inline constexpr unsigned kUserinfo =
    static_cast<unsigned>(Site::kUser) | static_cast<unsigned>(Site::kPassword);
// After the host: what no player decodes.
inline constexpr unsigned kAfterHost =
    static_cast<unsigned>(Site::kPath) | static_cast<unsigned>(Site::kParameter);

Site SiteOf(const URLLayout& layout, std::string TURLFields::*field);

// Where `field`'s text lies in the address of `fields` (ComposeURL): its first byte and size;
// nullopt where the layout leaves the field out.
struct TextPlace {
  std::size_t at, size;
};
std::optional<TextPlace> PlaceOf(const TURLFields& fields, std::string TURLFields::*field);

}  // namespace gerador::cli
