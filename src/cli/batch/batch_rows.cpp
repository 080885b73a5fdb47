#include "cli/batch/batch_rows.h"

#include <algorithm>

#include "cli/sheets/csv_rows.h"
#include "cli/sheets/spreadsheet_dates.h"
#include "cli/sheets/windows_1252.h"
#include "text/ascii_text.h"
#include "text/utf8.h"

namespace gerador::cli {
namespace {

// A spreadsheet marks a cell as text with a leading apostrophe ('1-16, '0123, '=x), and some
// save it so: the mark goes where what follows would be read as a number, a date or a formula.
// Elsewhere an apostrophe is the cell's own ("'segredo" as a password).
bool IsTextMark(std::string_view cell) {
  if (cell.size() < 2 || cell.front() != '\'') return false;
  const std::string_view rest = cell.substr(1);
  return text::IsDigit(rest.front()) || StartsLikeFormula(rest) ||
         RangeBehindDate(rest).has_value();
}

}  // namespace

std::string Windows1252Notice(long line) {
  return "rtspurl: aviso: o arquivo não é UTF-8 (a linha " + std::to_string(line) +
         " não é); lido como Windows-1252, como o Excel salva CSV\n";
}

bool FileText::Decode(std::vector<std::string_view>& fields, std::string_view record) {
  if (text::IsAscii(record)) return false;  // the same text in both
  sawNonAscii_ = true;
  bool changed = false;
  if (!windows1252_) {
    if (std::all_of(fields.begin(), fields.end(), text::IsUtf8)) return false;
    windows1252_ = changed = true;
  }
  converted_.resize(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    converted_[i] = Utf8FromWindows1252(fields[i]);
    fields[i] = converted_[i];
  }
  return changed;
}

RowsToRequests::RowsToRequests(const RowLayout& layout, FileText& text, RowHandler& handler)
    : layout_(layout),
      text_(text),
      handler_(handler),
      values_(ViewOf(*layout.defaults)),
      extra_(layout.extraColumns) {
  // Which fields are the request's columns and which are kept as they came, found once.
  const std::vector<std::size_t>& columns = layout.columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == kSkippedColumn) continue;
    if (columns[i] < kColumnCount) {
      known_.emplace_back(i, columns[i]);
    } else {
      kept_.emplace_back(i, columns[i] - kColumnCount);
    }
  }
}

void RowsToRequests::Row(std::vector<std::string_view>& fields, std::string_view record,
                         long line) {
  // Each row's values where they lie in the reader's buffer; a column the file does not have, or
  // that a row leaves empty, takes the option's value or the default.
  const Request& defaults = *layout_.defaults;
  if (fields.size() != layout_.columns.size()) {
    handler_.Skip("campos a mais ou a menos que o cabeçalho",
                  std::to_string(fields.size()) + " campos, o cabeçalho tem " +
                      std::to_string(layout_.columns.size()),
                  line);
    return;
  }
  if (text_.Decode(fields, record)) handler_.EncodingChanged(line);
  for (const auto& [field, extraColumn] : kept_) extra_[extraColumn] = fields[field];
  for (const auto& [field, column] : known_) {
    std::string_view cell = fields[field];
    const std::string_view trimmed = text::Trim(cell);
    if (trimmed.size() != cell.size()) {
      handler_.Warn("espaços em volta de " + std::string(ColumnLabel(column)) + " removidos",
                    Place(line, column, field));
      cell = trimmed;
    }
    if (IsTextMark(cell)) {
      handler_.Warn("apóstrofo do começo de " + std::string(ColumnLabel(column)) +
                        " removido: a planilha o usa para marcar a célula como texto",
                    Place(line, column, field));
      cell.remove_prefix(1);
    }
    values_[column] = cell.empty() ? std::string_view(defaults[column]) : cell;
  }
  // A date is no channel anyone meant: the row goes, with the range it likely was.
  if (const std::optional<std::string> range = RangeBehindDate(values_[kCanal])) {
    handler_.Skip("o canal é uma data que a planilha fez de um intervalo",
                  "o canal \"" + std::string(values_[kCanal]) +
                      "\" é uma data que a planilha fez do intervalo \"" + *range +
                      "\"; na planilha, formate a coluna canal como texto ou escreva o intervalo "
                      "com um apóstrofo antes ('" +
                      *range + ")",
                  Place(line, kCanal));
    return;
  }
  handler_.Request(values_, extra_, record, line);
}

namespace {

// Why a sheet's cell refuses its row, if it does: what it holds is no value, or it lies past the
// header's columns.
std::optional<std::string> CellRefusal(CellKind kind, std::string_view text, bool inHeader,
                                       std::string& kindWords) {
  if (kind == CellKind::kEmpty) return std::nullopt;
  if (!inHeader) {
    kindWords = "a célula está fora das colunas do cabeçalho";
    return kindWords;
  }
  if (kind == CellKind::kError) {
    kindWords = "a célula tem um erro da planilha";
    return "a célula tem o erro " + text::Displayable(text) +
           " da planilha; corrija a fórmula ou o valor dela";
  }
  if (kind == CellKind::kNoValue) {
    kindWords =
        "a célula é uma fórmula salva sem o valor dela: abra a planilha, recalcule (F9) e salve";
    return kindWords;
  }
  return std::nullopt;
}

}  // namespace

bool ReadRows(ListRows& rows, const RowLayout& layout, FileText& text, RowHandler& handler) {
  RowsToRequests requests(layout, text, handler);
  const std::size_t width = layout.columns.size();
  std::vector<std::string_view> fields;
  bool anyRow = false;
  rows.Read([&](const ListRow& row) {
    if (!row.malformed.empty()) {
      anyRow = true;
      const std::string why(row.malformed);
      handler.Skip(why, why, row.number);
      return true;
    }
    if (!row.fromSheet) {
      // A blank line, whatever the columns.
      if (row.cells.size() == 1 && row.cells[0].empty()) return true;
      anyRow = true;
      fields.assign(row.cells.begin(), row.cells.end());
      requests.Row(fields, row.bytes, row.number);
      return true;
    }
    anyRow = true;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      const CellKind kind = row.kinds[i];
      // Most cells: said nothing of.
      if (i < width && (kind == CellKind::kText || kind == CellKind::kNumber)) continue;
      std::string kindWords;
      if (const std::optional<std::string> why =
              CellRefusal(kind, row.cells[i], i < width, kindWords)) {
        handler.Skip(kindWords, *why, Place(row.number, kWholeRow, i));
        return true;
      }
    }
    fields.assign(width, std::string_view());
    std::copy_n(row.cells.begin(), std::min(width, row.cells.size()), fields.begin());
    requests.Row(fields, {}, row.number);
    return true;
  });
  return anyRow;
}

bool ReadRows(CsvReader& reader, const RowLayout& layout, FileText& text, RowHandler& handler) {
  CsvRows rows(reader, true);
  return ReadRows(rows, layout, text, handler);
}

}  // namespace gerador::cli
