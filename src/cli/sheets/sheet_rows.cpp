#include "cli/sheets/sheet_rows.h"

namespace gerador::cli {
namespace {

// Thrown through the workbook's reading when the caller wants no more rows.
struct Stop {};

}  // namespace

bool SheetRows::Read(const std::function<bool(const ListRow&)>& row) {
  try {
    book_.ReadSheet(sheet_, [&](const SheetRow& sheetRow) {
      if (sheetRow.number <= given_) return;
      given_ = sheetRow.number;
      if (sheetRow.hidden) ++hidden_;
      cells_.clear();
      kinds_.clear();
      for (const SheetCell& cell : sheetRow.cells) {
        cells_.emplace_back(cell.text);
        kinds_.push_back(cell.kind);
      }
      ListRow r;
      r.number = sheetRow.number;
      r.cells = cells_;
      r.kinds = kinds_;
      r.fromSheet = true;
      r.hidden = sheetRow.hidden;
      if (!row(r)) throw Stop{};
    });
  } catch (const Stop&) {
    return false;
  }
  return true;
}

}  // namespace gerador::cli
