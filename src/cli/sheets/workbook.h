#pragma once

// A workbook's sheets (.xlsx, ECMA-376; .ods, OpenDocument), read from its ZIP archive: the
// sheets' names in the workbook's own order, and a sheet's rows as the user sees their cells.
// Rows are handed over one at a time as the sheet's XML is read, so a sheet of any length takes
// the memory of one row (and, for .xlsx, of its shared strings).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gerador::cli {

// Bounds of what a sheet may hold: Excel's own (columns A to XFD, 1,048,576 rows), and what a
// device list could never need.
inline constexpr std::size_t kMostSheetColumns = 16384;
inline constexpr long kMostSheetRows = 1048576;
inline constexpr std::size_t kMostSharedStrings = 2000000;
inline constexpr std::size_t kMostSheets = 1000;
inline constexpr std::size_t kMostCellBytes = 32767;  // Excel's limit of a cell's text

// What a cell held, beyond its text.
enum class CellKind {
  kEmpty,
  kText,
  kNumber,    // written as the sheet shows an integer: "554", never "554.0"
  kDate,      // "2024-01-16"
  kTime,      // "12:30:00"
  kDateTime,  // "2024-01-16 12:30:00"
  kBoolean,
  kError,    // the error's text: "#N/A", "#REF!"
  kNoValue,  // a formula saved without the value it had
};

struct SheetCell {
  std::string text;
  CellKind kind = CellKind::kEmpty;
};

struct SheetRow {
  long number = 0;  // the sheet's row, from 1
  bool hidden = false;
  std::vector<SheetCell> cells;  // from column A, up to the last that holds something
};

// The workbook cannot be read; what() says why, in the user's words.
class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Workbook {
 public:
  virtual ~Workbook() = default;
  // "planilha do Excel (.xlsx)" or "planilha do LibreOffice (.ods)".
  virtual std::string_view kind() const = 0;
  virtual const std::vector<std::string>& sheetNames() const = 0;
  // Each row of the sheet that holds anything, in order; throws WorkbookError (or what `row`
  // throws).
  virtual void ReadSheet(std::size_t sheet, const std::function<void(const SheetRow&)>& row) = 0;
};

// The workbook whose ZIP archive is `bytes`: .xlsx or .ods, told by what it holds. Throws
// WorkbookError for a ZIP that is neither, or that cannot be read.
std::unique_ptr<Workbook> OpenWorkbook(std::string bytes);

// "F3": a cell's name, its column (from 0) as letters and its row.
std::string CellName(std::size_t column, long row);

}  // namespace gerador::cli
