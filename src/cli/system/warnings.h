#pragma once

// Warnings on standard error, each kind once: the first time with the CSV line it came from, and
// at the end how many lines had it. A list of 200,000 rows with the same slip gives two lines,
// not one a row.

#include <cstddef>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace gerador::cli {

class Warnings {
 public:
  explicit Warnings(std::ostream& err) : err_(err) {}

  // `line`: the CSV line it came from, or 0.
  void Say(const std::string& kind, long line) { Say(kind, kind, line); }
  // A kind whose words change from row to row (the cell's value): `text` the first time, and
  // `kind`, in words that fit every row, in the count at the end.
  void Say(const std::string& kind, const std::string& text, long line);
  // After the last line: each kind that more than one line had, with their count.
  void Finish();

 private:
  struct Seen {
    long first = 0, last = 0;
    std::size_t lines = 0;
  };
  std::ostream& err_;
  std::unordered_map<std::string, Seen> seen_;
  std::vector<std::string> order_;  // the kinds as they first came
};

}  // namespace gerador::cli
