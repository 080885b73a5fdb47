#pragma once

// Warnings and refused rows on standard error, each kind once: the first time with the place it
// came from, and at the end how many rows had it. A list of 200,000 rows with the same slip gives
// two lines, not one a row.

#include <cstddef>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace gerador::cli {

// Where a message about a list points: its row (0: none), and when it is about one cell, which.
inline constexpr std::size_t kWholeRow = static_cast<std::size_t>(-1);
struct Place {
  // A row as a whole, as most messages say: implicit, so that a row number is a place.
  Place(long row = 0) : row(row) {}  // NOLINT(google-explicit-constructor)
  Place(long row, std::size_t column, std::size_t field = kWholeRow)
      : row(row), column(column), field(field) {}
  Place Moved(long rows) const {
    Place moved = *this;
    moved.row += rows;
    return moved;
  }
  long row;
  std::size_t column = kWholeRow;  // the list's column, as the caller numbers them
  std::size_t field = kWholeRow;   // or the cell's own place in its row, from 0
};

// How messages name a place: a CSV's rows by number ("linha 5").
class PlaceNames {
 public:
  virtual ~PlaceNames() = default;
  // Before a message: "linha 5".
  virtual std::string Name(const Place& place) const;
  // In the count at the end, after "em N linhas, ": "a primeira a 5".
  virtual std::string First(const Place& place) const;
};

// What a Warnings that says nothing itself is asked to say, kept to be said in order by another
// (the rows of a piece of a file, made on a thread of their own).
class WarningsKeeper {
 public:
  static constexpr std::size_t kNotOnce = static_cast<std::size_t>(-1);
  virtual ~WarningsKeeper() = default;
  // onceKey: SayOnce's key, or kNotOnce for Say.
  virtual void Keep(const std::string& kind, const std::string& text, const Place& place,
                    std::size_t onceKey) = 0;
};

// Row numbers a refusal's count names at most: past them, how many more.
inline constexpr std::size_t kMostRowsNamed = 10;

class Warnings {
 public:
  explicit Warnings(std::ostream& err) : err_(err) {}

  // How places are named from here on (nullptr: as a CSV's rows); `names` outlives its use.
  void NameBy(const PlaceNames* names) { names_ = names; }

  void Say(const std::string& kind, const Place& place) { Say(kind, kind, place); }
  // A kind whose words change from row to row (the cell's value): `text` the first time, and
  // `kind`, in words that fit every row, in the count at the end.
  void Say(const std::string& kind, const std::string& text, const Place& place);
  // Said the first time a run for `key` (the caller's own numbering) and never again, not even
  // counted: what holds for every row after it ("nesta linha e nas seguintes").
  void SayOnce(std::size_t key, const std::string& kind, const std::string& text,
               const Place& place);
  bool SaidOnce(std::size_t key) const { return key < once_.size() && once_[key]; }
  // A row that gives no address: said with `text` the first time of its kind, and counted, with
  // its row, for the end.
  void Refuse(const std::string& kind, const std::string& text, const Place& place);
  // After the last row: each kind that more than one row had, with their count (a refusal's with
  // the rows).
  void Finish();

  // From here on every warning goes to `keeper` instead (nullptr: said again), which is given
  // each once-a-run warning again: what is kept may be said in another order, or not at all.
  void KeepIn(WarningsKeeper* keeper) {
    keeper_ = keeper;
    once_.clear();
  }
  // What a keeper was given, said here.
  void SayKept(const std::string& kind, const std::string& text, const Place& place,
               std::size_t onceKey) {
    if (onceKey == WarningsKeeper::kNotOnce) {
      Say(kind, text, place);
    } else {
      SayOnce(onceKey, kind, text, place);
    }
  }

 private:
  struct Seen {
    Place first;
    long last = 0;
    std::size_t rows = 0;
    std::vector<long> named;  // a refusal's rows, up to kMostRowsNamed
  };
  // The kind's count, with its place (and its row, for nameRows); whether it is the kind's first.
  bool Count(std::unordered_map<std::string, Seen>& seen, std::vector<std::string>& order,
             const std::string& kind, const Place& place, bool nameRows);
  const PlaceNames& Names() const;

  std::ostream& err_;
  const PlaceNames* names_ = nullptr;
  WarningsKeeper* keeper_ = nullptr;
  std::unordered_map<std::string, Seen> seen_, refused_;
  std::vector<std::string> order_, refusedOrder_;  // the kinds as they first came
  std::vector<bool> once_;                         // by SayOnce's key: said
};

}  // namespace gerador::cli
