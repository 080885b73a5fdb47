#pragma once

// A workbook sheet's rows as a list's rows.

#include <cstddef>
#include <vector>

#include "cli/sheets/list_rows.h"
#include "cli/sheets/workbook.h"

namespace gerador::cli {

class SheetRows : public ListRows {
 public:
  SheetRows(Workbook& book, std::size_t sheet) : book_(book), sheet_(sheet) {}
  // A reading that stopped goes on by reading the sheet again past the last row it gave: the
  // sheet's XML is read as it is inflated, with nothing kept.
  bool Read(const std::function<bool(const ListRow&)>& row) override;
  // The hidden rows given so far.
  long hidden() const { return hidden_; }

 private:
  Workbook& book_;
  std::size_t sheet_;
  long given_ = 0;  // the last row given
  long hidden_ = 0;
  std::vector<std::string_view> cells_;
  std::vector<CellKind> kinds_;
};

}  // namespace gerador::cli
