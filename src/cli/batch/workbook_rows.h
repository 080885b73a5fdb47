#pragma once

// A device list kept as a workbook: the sheet to read, its header (the first row that holds
// anything) and the rows after it, each cell checked for what the sheet shows before it is one
// of a request's fields.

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

// The header: the first row that holds anything, when it names one of the request's columns;
// else the first of the next rows, up to kMostRowsAboveHeader in all, that names the fabricante
// or ip column (the rows above are the sheet's title); else the first row, whose header is then
// said to lack them. nullopt for an empty sheet.
std::optional<SheetRow> HeaderRow(Workbook& book, std::size_t sheet);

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

struct SheetRowsRead {
  bool anyRow = false;
  long hidden = 0;  // rows hidden in the sheet, read all the same
};

// The rows after the header, by the layout, into the handler. A cell holding a spreadsheet's
// error, a formula saved without its value, or anything past the header's columns refuses its
// row, naming the cell.
SheetRowsRead ReadSheetRows(Workbook& book, std::size_t sheet, long headerRow,
                            const RowLayout& layout, RowHandler& handler);

}  // namespace gerador::cli
