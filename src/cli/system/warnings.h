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

// What a Warnings that says nothing itself is asked to say, kept to be said in order by another
// (the rows of a piece of a file, made on a thread of their own).
class WarningsKeeper {
 public:
  static constexpr std::size_t kNotOnce = static_cast<std::size_t>(-1);
  virtual ~WarningsKeeper() = default;
  // onceKey: SayOnce's key, or kNotOnce for Say.
  virtual void Keep(const std::string& kind, const std::string& text, long line,
                    std::size_t onceKey) = 0;
};

class Warnings {
 public:
  explicit Warnings(std::ostream& err) : err_(err) {}

  // `line`: the CSV line it came from, or 0.
  void Say(const std::string& kind, long line) { Say(kind, kind, line); }
  // A kind whose words change from row to row (the cell's value): `text` the first time, and
  // `kind`, in words that fit every row, in the count at the end.
  void Say(const std::string& kind, const std::string& text, long line);
  // Said the first time a run for `key` (the caller's own numbering) and never again, not even
  // counted: what holds for every row after it ("nesta linha e nas seguintes").
  void SayOnce(std::size_t key, const std::string& kind, const std::string& text, long line);
  bool SaidOnce(std::size_t key) const { return key < once_.size() && once_[key]; }
  // After the last line: each kind that more than one line had, with their count.
  void Finish();

  // From here on every warning goes to `keeper` instead (nullptr: said again), which is given
  // each once-a-run warning again: what is kept may be said in another order, or not at all.
  void KeepIn(WarningsKeeper* keeper) {
    keeper_ = keeper;
    once_.clear();
  }
  // What a keeper was given, said here.
  void SayKept(const std::string& kind, const std::string& text, long line, std::size_t onceKey) {
    if (onceKey == WarningsKeeper::kNotOnce) {
      Say(kind, text, line);
    } else {
      SayOnce(onceKey, kind, text, line);
    }
  }

 private:
  struct Seen {
    long first = 0, last = 0;
    std::size_t lines = 0;
  };
  std::ostream& err_;
  WarningsKeeper* keeper_ = nullptr;
  std::unordered_map<std::string, Seen> seen_;
  std::vector<std::string> order_;  // the kinds as they first came
  std::vector<bool> once_;          // by SayOnce's key: said
};

}  // namespace gerador::cli
