#pragma once

// What the user must change (an option, a value, a file that cannot be read): exit 2, with the
// reason and where to look.

#include <stdexcept>

namespace gerador::cli {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace gerador::cli
