// An .ods workbook (OpenDocument 1.2, Part 1: §9.1 tables, §19.385 value types): content.xml
// holds every sheet, in order, each row and cell with its repeat counts.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/sheets/cell_formats.h"
#include "cli/sheets/ods_workbook.h"
#include "cli/sheets/workbook_parts.h"

namespace gerador::cli {
namespace {

constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kCalcExtNs =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
constexpr std::string_view kContent = "content.xml";

// A repeat count: 1 when absent; most + 1 past most.
std::size_t Repeats(std::string_view text, std::size_t most) {
  if (text.empty()) return 1;
  return std::max<std::size_t>(Count(text, most), 1);
}

// "PT12H30M05S" as "12:30:05".
std::string TimeText(std::string_view duration) {
  long parts[3] = {0, 0, 0};
  long number = 0;
  for (const char c : duration) {
    if (c >= '0' && c <= '9') {
      if (number < 100000) number = number * 10 + (c - '0');
    } else {
      if (c == 'H') parts[0] = number;
      if (c == 'M') parts[1] = number;
      if (c == 'S') parts[2] = number;
      if (c == '.') {
        parts[2] = number;
        break;  // fractions of a second are not shown
      }
      number = 0;
    }
  }
  std::string text;
  for (const long part : parts) {
    const std::string digits = std::to_string(part);
    text += (text.empty() ? "" : ":") + std::string(digits.size() < 2 ? "0" : "") + digits;
  }
  return text;
}

// The tables' names, in order.
class TableNames : public xml::Handler {
 public:
  std::vector<std::string> names;
  void Start(std::string_view ns, std::string_view local,
             std::span<const xml::Attribute> a) override {
    if (ns == kTableNs && local == "table") {
      if (names.size() >= kMostSheets) {
        throw WorkbookError("a planilha tem mais de " + std::to_string(kMostSheets) + " abas");
      }
      names.emplace_back(xml::AttributeOf(a, "name", kTableNs));
    }
  }
  void Text(std::string_view) override {}
  void End() override {}
};

class TableRows : public xml::Handler {
 public:
  TableRows(std::size_t table, const std::function<void(const SheetRow&)>& row)
      : wanted_(table), hand_(row) {}

  void Start(std::string_view ns, std::string_view local,
             std::span<const xml::Attribute> a) override {
    open_.push_back(Open(ns, local, a));
  }

  void Text(std::string_view text) override {
    if (!open_.empty() && open_.back() == Element::kParagraph)
      AppendCellText(text_, text, [this] { return Here(); });
  }

  void End() override {
    const Element element = open_.back();
    open_.pop_back();
    if (element == Element::kCell) {
      EndCell();
    } else if (element == Element::kRow) {
      EndRow();
    } else if (element == Element::kTable) {
      inTable_ = false;
    }
  }

 private:
  enum class Element { kOther, kTable, kRow, kCell, kParagraph };

  Element Open(std::string_view ns, std::string_view local, std::span<const xml::Attribute> a) {
    const Element around = open_.empty() ? Element::kOther : open_.back();
    // A comment (office:annotation) is no paragraph of its cell: its text:p are not read.
    if (ns == kTableNs && local == "table") {
      inTable_ = table_++ == wanted_;
      return Element::kTable;
    }
    if (!inTable_) return Element::kOther;
    if (ns == kTableNs && local == "table-row") {
      rowRepeats_ = Repeats(xml::AttributeOf(a, "number-rows-repeated", kTableNs),
                            static_cast<std::size_t>(kMostSheetRows));
      const std::string_view visibility = xml::AttributeOf(a, "visibility", kTableNs);
      row_.hidden = visibility == "collapse" || visibility == "filter";
      row_.cells.clear();
      column_ = 0;
      return Element::kRow;
    }
    if (ns == kTableNs && (local == "table-cell" || local == "covered-table-cell")) {
      paragraphs_ = 0;
      text_.clear();
      cellRepeats_ =
          Repeats(xml::AttributeOf(a, "number-columns-repeated", kTableNs), kMostSheetColumns);
      cell_ = local == "covered-table-cell" ? SheetCell{} : Value(a);
      covered_ = local == "covered-table-cell";
      return Element::kCell;
    }
    if (ns == kTextNs && !covered_) {
      if (local == "p" && around == Element::kCell) {
        if (paragraphs_++ > 0) AppendCellText(text_, "\n", [this] { return Here(); });
        return Element::kParagraph;
      }
      if (around != Element::kParagraph) return Element::kOther;
      if (local == "s") {
        const std::size_t spaces = Repeats(xml::AttributeOf(a, "c", kTextNs), kMostCellBytes);
        AppendCellText(text_, std::string(std::min(spaces, kMostCellBytes + 1), ' '),
                       [this] { return Here(); });
      } else if (local == "tab") {
        AppendCellText(text_, "\t", [this] { return Here(); });
      } else if (local == "line-break") {
        AppendCellText(text_, "\n", [this] { return Here(); });
      }
      return Element::kParagraph;  // a span or a link: its text is the paragraph's
    }
    return Element::kOther;
  }

  void EndCell() {
    SheetCell cell = std::move(cell_);
    if (cell.kind == CellKind::kText || cell.kind == CellKind::kError) cell.text = text_;
    if (cell.kind == CellKind::kText && cell.text.empty()) cell.kind = CellKind::kEmpty;
    const std::size_t repeats = cellRepeats_;
    if (cell.kind != CellKind::kEmpty) {
      // Repeated only where it holds something: a row's trailing empty cells stay none.
      if (column_ + repeats > kMostSheetColumns) {
        throw WorkbookError("a linha " + std::to_string(row_.number + 1) +
                            " da planilha passa da coluna " +
                            CellName(kMostSheetColumns - 1, row_.number + 1));
      }
      row_.cells.resize(column_ + repeats);
      for (std::size_t k = 0; k < repeats; ++k) row_.cells[column_ + k] = cell;
    }
    column_ = std::min(column_ + repeats, kMostSheetColumns + 1);
    covered_ = false;
  }

  void EndRow() {
    const std::size_t repeats = rowRepeats_;
    if (row_.cells.empty()) {
      row_.number = std::min(row_.number + static_cast<long>(repeats), kMostSheetRows + 1);
      return;
    }
    for (std::size_t k = 0; k < repeats; ++k) {
      if (++row_.number > kMostSheetRows) {
        throw WorkbookError("a planilha passa da linha " + std::to_string(kMostSheetRows));
      }
      hand_(row_);
    }
  }

  std::string Here() const { return CellName(column_, row_.number + 1); }

  static SheetCell Value(std::span<const xml::Attribute> a) {
    const std::string_view type = xml::AttributeOf(a, "value-type", kOfficeNs);
    if (xml::AttributeOf(a, "value-type", kCalcExtNs) == "error") return {"", CellKind::kError};
    if (type.empty()) {
      return xml::AttributeOf(a, "formula", kTableNs).empty() ? SheetCell{"", CellKind::kText}
                                                              : SheetCell{"", CellKind::kNoValue};
    }
    if (type == "float" || type == "percentage" || type == "currency") {
      return {NumberText(xml::AttributeOf(a, "value", kOfficeNs)), CellKind::kNumber};
    }
    if (type == "date") {
      std::string text(xml::AttributeOf(a, "date-value", kOfficeNs));
      if (const std::size_t t = text.find('T'); t != std::string::npos) {
        text[t] = ' ';
        if (const std::size_t dot = text.find('.', t); dot != std::string::npos) text.erase(dot);
        return {text, CellKind::kDateTime};
      }
      return {text, CellKind::kDate};
    }
    if (type == "time")
      return {TimeText(xml::AttributeOf(a, "time-value", kOfficeNs)), CellKind::kTime};
    if (type == "boolean") {
      return {xml::AttributeOf(a, "boolean-value", kOfficeNs) == "true" ? "VERDADEIRO" : "FALSO",
              CellKind::kBoolean};
    }
    return {"", CellKind::kText};  // a string: its paragraphs
  }

  std::size_t wanted_;
  const std::function<void(const SheetRow&)>& hand_;
  std::vector<Element> open_;
  std::size_t table_ = 0;
  bool inTable_ = false;
  SheetRow row_;
  std::size_t column_ = 0, rowRepeats_ = 1, cellRepeats_ = 1;
  bool covered_ = false;
  int paragraphs_ = 0;
  std::string text_;
  SheetCell cell_;
};

class OdsWorkbook : public Workbook {
 public:
  explicit OdsWorkbook(std::unique_ptr<ZipArchive> zip) : zip_(std::move(zip)) {
    TableNames tables;
    ReadPart(*zip_, kContent, tables, true);
    names_ = std::move(tables.names);
    if (names_.empty()) throw WorkbookError("a planilha não tem nenhuma aba de células");
  }
  std::string_view kind() const override { return "planilha do LibreOffice (.ods)"; }
  const std::vector<std::string>& sheetNames() const override { return names_; }
  void ReadSheet(std::size_t sheet, const std::function<void(const SheetRow&)>& row) override {
    TableRows rows(sheet, row);
    ReadPart(*zip_, kContent, rows, true);
  }

 private:
  std::unique_ptr<ZipArchive> zip_;
  std::vector<std::string> names_;
};

}  // namespace

std::unique_ptr<Workbook> OpenOds(std::unique_ptr<ZipArchive> zip) {
  return std::make_unique<OdsWorkbook>(std::move(zip));
}

}  // namespace gerador::cli
