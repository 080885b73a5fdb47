#pragma once

// A device list kept as a workbook: its bytes, the sheet to read, and how messages name the
// sheet's cells.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch/batch_rows.h"
#include "cli/batch/list_header.h"
#include "cli/sheets/workbook.h"

namespace gerador::cli {

// The bytes `start` begins with and the rest of `in` after them, up to `most` and one past it
// (for the bound's own message): a pipe that never ends is read no further.
std::string RestOf(std::istream& in, std::string_view start, std::uint64_t most);

// The sheet --planilha names (exactly, or with case and accents ignored), or the first. Throws
// UsageError naming the sheets there are.
std::size_t ChooseSheet(const Workbook& book, const std::optional<std::string>& wanted);

// "Aparelhos!F3", or "'Lista 2'!F3" for a sheet whose name needs quotes, as spreadsheets write
// a reference to another sheet.
std::string SheetCellName(std::string_view sheet, std::size_t column, long row);

// How messages name a place in the sheet: a cell as "Aparelhos!F3", by its place in the row or
// by the request's column (a column of the layout's); a row as "linha 5 da aba \"Aparelhos\"".
class SheetPlaces : public PlaceNames {
 public:
  SheetPlaces(std::string sheet, std::vector<std::size_t> columns)
      : sheet_(std::move(sheet)), columns_(std::move(columns)) {}
  std::string Name(const Place& place) const override;
  std::string First(const Place& place) const override;

 private:
  // The cell's place in the row; kWholeRow for none.
  std::size_t FieldOf(const Place& place) const;
  std::string sheet_;
  std::vector<std::size_t> columns_;  // the layout's: what each field is
};

}  // namespace gerador::cli
