#include "cli/batch/workbook_rows.h"

#include <algorithm>

#include "cli/system/usage_error.h"
#include "cli/wording/fold.h"
#include "cli/wording/text_wrap.h"
#include "text/utf8.h"

namespace gerador::cli {
namespace {

// Thrown by the first row's handler: the header is all the first reading wants.
struct HeaderFound {};

}  // namespace

std::string RestOf(std::istream& in, std::string_view start, std::uint64_t most) {
  std::string bytes(start);
  char piece[1 << 16];
  while (bytes.size() <= most) {
    const auto want = static_cast<std::streamsize>(
        std::min<std::uint64_t>(sizeof piece, most + 1 - bytes.size()));
    in.read(piece, want);
    if (in.gcount() == 0) break;
    bytes.append(piece, static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

std::size_t ChooseSheet(const Workbook& book, const std::optional<std::string>& wanted) {
  const std::vector<std::string>& names = book.sheetNames();
  if (!wanted) return 0;
  for (const bool exact : {true, false}) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (exact ? names[i] == *wanted : Fold(names[i]) == Fold(*wanted)) return i;
    }
  }
  std::vector<std::string> quoted;
  for (const std::string& name : names) quoted.push_back("\"" + text::Displayable(name) + "\"");
  throw UsageError("a planilha não tem a aba \"" + *wanted + "\"; as abas são " +
                   JoinAlternatives(quoted, "e"));
}

std::string SheetCellName(std::string_view sheet, std::size_t column, long row) {
  const std::string shown = text::Displayable(sheet);  // the workbook's name, fit for a terminal
  const bool plain = !shown.empty() && std::all_of(shown.begin(), shown.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  });
  std::string name = plain ? shown : "'";
  if (!plain) {
    for (const char c : shown) name += c == '\'' ? std::string("''") : std::string(1, c);
    name += "'";
  }
  return name + "!" + CellName(column, row);
}

std::size_t SheetPlaces::FieldOf(const Place& place) const {
  if (place.field != kWholeRow || place.column == kWholeRow) return place.field;
  const auto it = std::find(columns_.begin(), columns_.end(), place.column);
  return it == columns_.end() ? kWholeRow : static_cast<std::size_t>(it - columns_.begin());
}

std::string SheetPlaces::Name(const Place& place) const {
  const std::size_t field = FieldOf(place);
  if (field != kWholeRow) return SheetCellName(sheet_, field, place.row);
  return "linha " + std::to_string(place.row) + " da aba \"" + text::Displayable(sheet_) + "\"";
}

std::string SheetPlaces::First(const Place& place) const {
  return (FieldOf(place) != kWholeRow ? "a primeira em " : "a primeira a ") + Name(place);
}

std::optional<SheetRow> HeaderRow(Workbook& book, std::size_t sheet) {
  std::optional<SheetRow> header, first;
  long rows = 0;
  try {
    book.ReadSheet(sheet, [&](const SheetRow& row) {
      std::vector<std::string_view> fields;
      for (const SheetCell& cell : row.cells) fields.emplace_back(cell.text);
      if (!first) first = row;
      if (rows == 0 ? NamesAnyColumn(fields) : NamesMakerOrAddress(fields)) {
        header = row;
        throw HeaderFound{};
      }
      if (++rows == kMostRowsAboveHeader) throw HeaderFound{};
    });
  } catch (const HeaderFound&) {
  }
  return header ? header : first;
}

SheetRowsRead ReadSheetRows(Workbook& book, std::size_t sheet, long headerRow,
                            const RowLayout& layout, RowHandler& handler) {
  FileText text;  // a workbook's text is UTF-8 throughout
  RowsToRequests requests(layout, text, handler);
  const std::size_t width = layout.columns.size();
  std::vector<std::string_view> fields(width);
  SheetRowsRead read;
  book.ReadSheet(sheet, [&](const SheetRow& row) {
    if (row.number <= headerRow) return;
    read.anyRow = true;
    if (row.hidden) ++read.hidden;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      const SheetCell& cell = row.cells[i];
      if (cell.kind == CellKind::kEmpty || cell.kind == CellKind::kText ||
          cell.kind == CellKind::kNumber) {
        if (i < width || cell.kind == CellKind::kEmpty) continue;  // most cells: said nothing of
      }
      const Place where(row.number, kWholeRow, i);
      if (i >= width) {
        const std::string outside = "a célula está fora das colunas do cabeçalho";
        handler.Skip(outside, outside, where);
        return;
      }
      if (cell.kind == CellKind::kError) {
        handler.Skip("a célula tem um erro da planilha",
                     "a célula tem o erro " + text::Displayable(cell.text) +
                         " da planilha; corrija a fórmula ou o valor dela",
                     where);
        return;
      }
      if (cell.kind == CellKind::kNoValue) {
        const std::string noValue =
            "a célula é uma fórmula salva sem o valor dela: abra a planilha, recalcule (F9) e "
            "salve";
        handler.Skip(noValue, noValue, where);
        return;
      }
    }
    for (std::size_t i = 0; i < width; ++i) {
      fields[i] = i < row.cells.size() ? std::string_view(row.cells[i].text) : std::string_view();
    }
    requests.Row(fields, {}, row.number);
  });
  return read;
}

}  // namespace gerador::cli
