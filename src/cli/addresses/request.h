#pragma once

// One request: the values of every column (from the options, or a CSV row with the options for
// what it leaves out), and the error that refuses one.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/output/record_writer.h"
#include "cli/system/warnings.h"

namespace gerador::cli {

using Request = std::array<std::string, kColumnCount>;

// The same values seen where they lie (a CSV row's in the reader's buffer), for as long as they
// are not changed there.
using RequestView = std::array<std::string_view, kColumnCount>;

inline RequestView ViewOf(const Request& request) {
  RequestView view;
  for (std::size_t i = 0; i < kColumnCount; ++i) view[i] = request[i];
  return view;
}

// A bad value in a request: with --csv its row is skipped, on its own it is a usage error.
class RequestError : public std::runtime_error {
 public:
  // column: the request's column the value is in (kWholeRow: none); kind: what() in words that
  // fit every row refused so, for the count at the end (empty: what() fits them).
  explicit RequestError(const std::string& what, std::size_t column = kWholeRow,
                        std::string kind = {})
      : std::runtime_error(what), column_(column), kind_(std::move(kind)) {}
  std::size_t column() const { return column_; }
  std::string kind() const { return kind_.empty() ? std::string(what()) : kind_; }

 private:
  std::size_t column_;
  std::string kind_;
};

}  // namespace gerador::cli
