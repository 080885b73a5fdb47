#pragma once

// One request: the values of every column (from the options, or a CSV row with the options for
// what it leaves out), and the error that refuses one.

#include <array>
#include <stdexcept>
#include <string>

#include "cli/output/record_writer.h"

namespace gerador::cli {

using Request = std::array<std::string, kColumnCount>;

// A bad value in a request: with --csv its row is skipped, on its own it is a usage error.
class RequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace gerador::cli
