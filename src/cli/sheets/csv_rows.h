#pragma once

// A CSV's records as a list's rows.

#include "cli/sheets/csv_reader.h"
#include "cli/sheets/list_rows.h"

namespace gerador::cli {

class CsvRows : public ListRows {
 public:
  // separatorGiven: the user's, which every row is read with; else the rows that may be a
  // title find each their own from their line.
  CsvRows(CsvReader& reader, bool separatorGiven)
      : reader_(reader), separatorGiven_(separatorGiven) {}
  bool Read(const std::function<bool(const ListRow&)>& row) override;
  void LookingForHeader(bool looking) override { findEach_ = looking && !separatorGiven_; }

 private:
  CsvReader& reader_;
  bool separatorGiven_;
  bool findEach_ = false;
  std::vector<std::string_view> fields_;
};

}  // namespace gerador::cli
