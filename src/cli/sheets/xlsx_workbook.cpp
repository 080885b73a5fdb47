// An .xlsx workbook (ECMA-376 Part 1, SpreadsheetML): the package's relationships lead to the
// workbook part, its sheets in order (§18.2.19), the shared strings (§18.4), the styles' number
// formats (§18.8) and each sheet's cells (§18.3.1.4).
#include <map>
#include <optional>
#include <vector>

#include "cli/sheets/cell_formats.h"
#include "cli/sheets/workbook_parts.h"
#include "cli/sheets/xlsx_workbook.h"

namespace gerador::cli {
namespace {

constexpr std::string_view kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

using xml::AttributeOf;

bool True(std::string_view value) {
  return value == "1" || value == "true";
}

// Elements by local name, with the names of those open around them.
class Nested : public xml::Handler {
 public:
  void Start(std::string_view, std::string_view local,
             std::span<const xml::Attribute> attributes) override {
    open_.emplace_back(local);
    Open(local, attributes);
  }
  void End() override {
    const std::string local = std::move(open_.back());
    open_.pop_back();
    Close(local);
  }
  void Text(std::string_view) override {}

 protected:
  virtual void Open(std::string_view local, std::span<const xml::Attribute> attributes) = 0;
  virtual void Close(std::string_view) {}
  // The element open `up` levels above the current one ("" above the root).
  std::string_view Around(std::size_t up = 1) const {
    return open_.size() > up ? std::string_view(open_[open_.size() - 1 - up]) : "";
  }
  bool Inside(std::string_view local) const {
    for (const std::string& name : open_) {
      if (name == local) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> open_;
};

struct Relationship {
  std::string type, target;
};

class Relationships : public Nested {
 public:
  std::map<std::string, Relationship, std::less<>> byId;

 protected:
  void Open(std::string_view local, std::span<const xml::Attribute> a) override {
    if (local != "Relationship" || AttributeOf(a, "TargetMode") == "External") return;
    byId[std::string(AttributeOf(a, "Id"))] = {std::string(AttributeOf(a, "Type")),
                                               std::string(AttributeOf(a, "Target"))};
  }
};

Relationships RelationshipsOf(ZipArchive& zip, std::string_view part) {
  const std::size_t slash = part.rfind('/');
  const std::string folder(slash == std::string_view::npos ? "" : part.substr(0, slash + 1));
  const std::string name(part.substr(slash == std::string_view::npos ? 0 : slash + 1));
  Relationships found;
  ReadPart(zip, folder + "_rels/" + name + ".rels", found, false);
  return found;
}

struct SheetEntry {
  std::string name, relationship;
};

class WorkbookPart : public Nested {
 public:
  std::vector<SheetEntry> sheets;
  bool date1904 = false;

 protected:
  void Open(std::string_view local, std::span<const xml::Attribute> a) override {
    if (local == "workbookPr") date1904 = True(AttributeOf(a, "date1904"));
    if (local == "sheet" && Around() == "sheets") {
      if (sheets.size() >= kMostSheets) {
        throw WorkbookError("a planilha tem mais de " + std::to_string(kMostSheets) + " abas");
      }
      sheets.push_back({std::string(AttributeOf(a, "name")),
                        std::string(AttributeOf(a, "id", kRelationshipsNs))});
    }
  }
};

// Each shared string: its runs' text joined, the phonetic runs (rPh) left out.
class SharedStrings : public Nested {
 public:
  std::vector<std::string> strings;
  void Text(std::string_view text) override {
    if (inText_ && !Inside("rPh"))
      AppendCellText(current_, text, [] { return std::string("de texto compartilhado"); });
  }

 protected:
  void Open(std::string_view local, std::span<const xml::Attribute>) override {
    if (local == "si") current_.clear();
    inText_ = local == "t";
  }
  void Close(std::string_view local) override {
    inText_ = false;
    if (local != "si") return;
    if (strings.size() >= kMostSharedStrings) {
      throw WorkbookError("a planilha tem mais de " + std::to_string(kMostSharedStrings) +
                          " textos");
    }
    strings.push_back(std::move(current_));
    current_.clear();
  }

 private:
  std::string current_;
  bool inText_ = false;
};

// What each cell style (cellXfs, by position) shows its numbers as.
class Styles : public Nested {
 public:
  std::vector<CellKind> kinds;

 protected:
  void Open(std::string_view local, std::span<const xml::Attribute> a) override {
    if (local == "numFmt" && Around() == "numFmts") {
      codes_[std::string(AttributeOf(a, "numFmtId"))] = std::string(AttributeOf(a, "formatCode"));
    } else if (local == "xf" && Around() == "cellXfs") {
      const std::string id(AttributeOf(a, "numFmtId"));
      const auto code = codes_.find(id);
      const int number = static_cast<int>(Count(id, 100000));
      kinds.push_back(FormatKind(number, code == codes_.end() ? "" : code->second));
    }
  }

 private:
  std::map<std::string, std::string> codes_;
};

// A sheet's rows, each handed over at its end.
class SheetPart : public Nested {
 public:
  SheetPart(const std::vector<std::string>& strings, const std::vector<CellKind>& styles,
            bool date1904, const std::function<void(const SheetRow&)>& row)
      : strings_(strings), styles_(styles), date1904_(date1904), hand_(row) {}

  void Text(std::string_view text) override {
    if (into_ != nullptr && !Inside("rPh")) AppendCellText(*into_, text, [this] { return Here(); });
  }

 protected:
  void Open(std::string_view local, std::span<const xml::Attribute> a) override {
    if (local == "row") {
      long number = row_.number + 1;
      if (const std::string_view r = AttributeOf(a, "r"); !r.empty()) {
        number = static_cast<long>(Count(r, kMostSheetRows));
      }
      if (number <= row_.number || number > kMostSheetRows) {
        throw WorkbookError("a linha " + std::string(AttributeOf(a, "r")) +
                            " da planilha está fora de ordem ou além da última");
      }
      row_.number = number;
      row_.hidden = True(AttributeOf(a, "hidden"));
      row_.cells.clear();
      column_ = 0;
    } else if (local == "c") {
      std::size_t column = column_;
      if (const std::string_view ref = AttributeOf(a, "r"); !ref.empty()) {
        long refRow = 0;
        column = ColumnOfRef(ref, refRow);
        if (column == std::string_view::npos || refRow != row_.number || column < column_) {
          throw WorkbookError("a célula \"" + std::string(ref) + "\" da linha " +
                              std::to_string(row_.number) + " não é uma célula dela");
        }
      }
      if (column >= kMostSheetColumns) {
        throw WorkbookError("a linha " + std::to_string(row_.number) + " passa da coluna XFD");
      }
      column_ = column;
      type_ = std::string(AttributeOf(a, "t"));
      const std::string_view s = AttributeOf(a, "s");
      const std::size_t style = s.empty() ? 0 : Count(s, styles_.size());
      style_ = style < styles_.size() ? styles_[style] : CellKind::kNumber;
      value_.clear();
      inline_.clear();
      formula_ = false;
    } else if (local == "v" && Around() == "c") {
      into_ = &value_;
    } else if (local == "t" && Inside("is")) {
      into_ = &inline_;
    } else if (local == "f" && Around() == "c") {
      formula_ = true;
    }
  }

  void Close(std::string_view local) override {
    if (local == "v" || local == "t") into_ = nullptr;
    if (local == "c") {
      SheetCell cell = Cell();
      if (cell.kind != CellKind::kEmpty) {
        row_.cells.resize(column_ + 1);
        row_.cells[column_] = std::move(cell);
      }
      ++column_;
    } else if (local == "row" && !row_.cells.empty()) {
      hand_(row_);
    }
  }

 private:
  std::string Here() const { return CellName(column_, row_.number); }

  SheetCell Cell() const {
    if (type_ == "inlineStr") return {inline_, CellKind::kText};
    if (value_.empty()) {
      return formula_ ? SheetCell{"", CellKind::kNoValue} : SheetCell{"", CellKind::kEmpty};
    }
    if (type_ == "s") {
      const std::size_t index = Count(value_, strings_.size());
      if (index >= strings_.size()) {
        throw WorkbookError("a célula " + Here() + " aponta para um texto que a planilha não tem");
      }
      return {strings_[index], strings_[index].empty() ? CellKind::kEmpty : CellKind::kText};
    }
    if (type_ == "str") return {value_, CellKind::kText};
    if (type_ == "b") return {value_ == "1" ? "VERDADEIRO" : "FALSO", CellKind::kBoolean};
    if (type_ == "e") return {value_, CellKind::kError};
    if (type_ == "d") {
      // An ISO 8601 date as it is, with a blank for its 'T'.
      std::string text = value_;
      if (const std::size_t t = text.find('T'); t != std::string::npos) text[t] = ' ';
      return {text, text.find(' ') != std::string::npos ? CellKind::kDateTime : CellKind::kDate};
    }
    if (style_ != CellKind::kNumber) {
      double serial = 0;
      try {
        serial = std::stod(value_);
      } catch (const std::exception&) {
        return {value_, CellKind::kText};
      }
      if (const std::optional<std::string> text = SerialText(serial, style_, date1904_)) {
        return {*text, style_};
      }
    }
    return {NumberText(value_), CellKind::kNumber};
  }

  const std::vector<std::string>& strings_;
  const std::vector<CellKind>& styles_;
  bool date1904_;
  const std::function<void(const SheetRow&)>& hand_;
  SheetRow row_;
  std::size_t column_ = 0;
  std::string type_, value_, inline_;
  CellKind style_ = CellKind::kNumber;
  bool formula_ = false;
  std::string* into_ = nullptr;
};

class XlsxWorkbook : public Workbook {
 public:
  explicit XlsxWorkbook(std::unique_ptr<ZipArchive> zip) : zip_(std::move(zip)) {
    const Relationships package = RelationshipsOf(*zip_, "");
    for (const auto& [id, r] : package.byId) {
      if (r.type.ends_with("/officeDocument")) workbookPath_ = ResolvePart("", r.target);
    }
    if (workbookPath_.empty()) workbookPath_ = "xl/workbook.xml";
    WorkbookPart workbook;
    ReadPart(*zip_, workbookPath_, workbook, true);
    date1904_ = workbook.date1904;
    const Relationships parts = RelationshipsOf(*zip_, workbookPath_);
    std::string stringsPath, stylesPath;
    for (const auto& [id, r] : parts.byId) {
      if (r.type.ends_with("/sharedStrings")) stringsPath = ResolvePart(workbookPath_, r.target);
      if (r.type.ends_with("/styles")) stylesPath = ResolvePart(workbookPath_, r.target);
    }
    for (const SheetEntry& sheet : workbook.sheets) {
      const auto r = parts.byId.find(sheet.relationship);
      if (r == parts.byId.end() || !r->second.type.ends_with("/worksheet")) continue;  // a chart
      names_.push_back(sheet.name);
      paths_.push_back(ResolvePart(workbookPath_, r->second.target));
    }
    if (names_.empty()) throw WorkbookError("a planilha não tem nenhuma aba de células");
    SharedStrings strings;
    if (!stringsPath.empty()) ReadPart(*zip_, stringsPath, strings, false);
    strings_ = std::move(strings.strings);
    Styles styles;
    if (!stylesPath.empty()) ReadPart(*zip_, stylesPath, styles, false);
    styles_ = std::move(styles.kinds);
  }

  std::string_view kind() const override { return "planilha do Excel (.xlsx)"; }
  const std::vector<std::string>& sheetNames() const override { return names_; }
  void ReadSheet(std::size_t sheet, const std::function<void(const SheetRow&)>& row) override {
    SheetPart part(strings_, styles_, date1904_, row);
    ReadPart(*zip_, paths_.at(sheet), part, true);
  }

 private:
  std::unique_ptr<ZipArchive> zip_;
  std::string workbookPath_;
  bool date1904_ = false;
  std::vector<std::string> names_, paths_, strings_;
  std::vector<CellKind> styles_;
};

}  // namespace

std::unique_ptr<Workbook> OpenXlsx(std::unique_ptr<ZipArchive> zip) {
  return std::make_unique<XlsxWorkbook>(std::move(zip));
}

}  // namespace gerador::cli
