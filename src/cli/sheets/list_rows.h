#pragma once

// A device list's rows, whatever file holds them: a CSV's records or a workbook sheet's rows,
// handed over one at a time in the file's order, each with its number as the sheet shows it.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sheets/workbook.h"

namespace gerador::cli {

struct ListRow {
  long number = 0;  // the sheet's row, from 1
  // Views that hold for the call only: a CSV record's fields, as many as it has; a sheet row's
  // cells from column A up to the last that holds something.
  std::span<const std::string_view> cells;
  // A sheet's: what each cell held. Empty for a CSV record, whose fields are all text.
  std::span<const CellKind> kinds;
  bool fromSheet = false;
  bool hidden = false;
  // The row's bytes as read, where a CSV record's fields lie ("" when they lie elsewhere).
  std::string_view bytes;
  // A record that broke the file's format: why, with no cells.
  std::string_view malformed;
};

class ListRows {
 public:
  virtual ~ListRows() = default;
  // Each row from where the last reading stopped (the first time, from the file's first) into
  // `row`, while it returns true; whether the rows came to their end. Throws what reading the
  // file throws (a workbook's WorkbookError) and what `row` throws.
  virtual bool Read(const std::function<bool(const ListRow&)>& row) = 0;
  // Whether the rows now read may be the title above a header, each of its own make (a CSV's
  // then find their separators one by one).
  virtual void LookingForHeader(bool /*looking*/) {}
};

}  // namespace gerador::cli
